// Printing to a real CUPS queue: a cups-pdf queue of the test's own, on a scheduler of its own.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/PublicVars.h"
#include "foundation/tests/CommandOutput.h"
#include "platform/sheet/TF1Book6.h"
#include "report/book/F1BookReport.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PrintQueue.h"
#include "report/ui/QtPrintBackend.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
  return testing::CommandOutput(command + " 2>&1");
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where cups-pdf writes the jobs of this user: its "Out" setting with ${USER} and ${HOME} of the
// user's account filled in.
fs::path CupsPdfFolder() {
  std::string out = "/var/spool/cups-pdf/${USER}";
  std::ifstream conf("/etc/cups/cups-pdf.conf");
  for (std::string line; std::getline(conf, line);)
    if (line.rfind("Out ", 0) == 0) out = line.substr(4);
  const passwd* account = getpwuid(geteuid());
  const std::string user = account ? account->pw_name : "";
  const std::string home = account ? account->pw_dir : "";
  for (auto [key, value] :
       {std::pair<std::string, std::string>{"${USER}", user}, {"${HOME}", home}}) {
    for (std::size_t at; (at = out.find(key)) != std::string::npos;)
      out.replace(at, key.size(), value);
  }
  return out;
}

// A CUPS scheduler of the test's own on a socket in its temporary folder: the queue the test
// adds is seen by this test alone, not by the tests that ask what printers the machine has, nor
// by other test runs on the machine. It ends with the test.
class PrivateScheduler {
 public:
  explicit PrivateScheduler(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_ / "etc");
    std::ofstream(folder_ / "cupsd.conf") << "Listen " << Socket().string() << "\n"
                                          << "LogLevel warn\n"
                                             "Browsing No\n"
                                             "DefaultPolicy open\n"
                                             "<Policy open>\n"
                                             "  <Limit All>\n"
                                             "    Order deny,allow\n"
                                             "  </Limit>\n"
                                             "</Policy>\n";
    // The spool's temporary folder is left to cupsd, which gives it to the filters' user.
    std::ofstream(folder_ / "cups-files.conf")
        << "ServerRoot " << (folder_ / "etc").string() << "\n"
        << "RequestRoot " << (folder_ / "spool").string() << "\n"
        << "CacheDir " << (folder_ / "cache").string() << "\n"
        << "StateDir " << (folder_ / "state").string() << "\n"
        << "ErrorLog " << ErrorLogPath().string() << "\n"
        << "AccessLog " << (folder_ / "access_log").string() << "\n"
        << "PageLog " << (folder_ / "page_log").string() << "\n"
        << "SystemGroup root\n";
    pid_ = fork();
    if (pid_ == 0) {
      const std::string conf = (folder_ / "cupsd.conf").string();
      const std::string files = (folder_ / "cups-files.conf").string();
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      _exit(127);
    }
  }
  ~PrivateScheduler() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateScheduler(const PrivateScheduler&) = delete;
  PrivateScheduler& operator=(const PrivateScheduler&) = delete;

  fs::path Socket() const { return folder_ / "cups.sock"; }
  fs::path ErrorLogPath() const { return folder_ / "error_log"; }

  // Waits until it answers, or has ended: however slowly a machine just set up starts it.
  bool WaitUntilRunning() {
    while (pid_ > 0) {
      if (Output("lpstat -r").find("scheduler is running") != std::string::npos) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
};

// Adds the queue for the test and removes it afterwards. A held queue keeps its jobs, with the
// document as it was handed over, in the scheduler's spool.
class CupsPdfQueue {
 public:
  explicit CupsPdfQueue(const std::string& suffix = "", bool held = false)
      : name_("tolvaren-test-" + std::to_string(getpid()) + suffix) {
    added_ =
        std::system(("lpadmin -p " + name_ +
                     " -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd" +
                     (held ? " -o job-hold-until-default=indefinite" : "") + " >/dev/null 2>&1")
                        .c_str()) == 0;
  }
  ~CupsPdfQueue() {
    if (added_) std::system(("lpadmin -x " + name_ + " >/dev/null 2>&1").c_str());
  }
  bool Added() const { return added_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  bool added_ = false;
};

// Why the queues of these tests cannot be had here; empty when they can.
std::string CupsMissing() {
  if (!fs::exists("/usr/sbin/cupsd"))
    return "cups is not installed (scripts/install-deps installs it)";
  if (!fs::exists("/usr/lib/cups/backend/cups-pdf") ||
      !fs::exists("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"))
    return "printer-driver-cups-pdf is not installed (scripts/install-deps installs it)";
  // cups-pdf runs only as root; a scheduler started by another user cannot run it.
  if (geteuid() != 0) return "the cups-pdf queue needs a scheduler started as root";
  return {};
}

TEST(CupsQueue, ARosterPrintsToACupsPdfQueue) {
  if (const std::string missing = CupsMissing(); !missing.empty()) GTEST_SKIP() << missing;

  PrivateScheduler scheduler(fs::temp_directory_path() / "cups");
  // lpadmin and lpstat, and the print dialog's CUPS library, reach this scheduler alone.
  setenv("CUPS_SERVER", scheduler.Socket().c_str(), 1);
  ASSERT_TRUE(scheduler.WaitUntilRunning()) << "cupsd ended before it answered:\n"
                                            << ReadAll(scheduler.ErrorLogPath());
  CupsPdfQueue queue;
  ASSERT_TRUE(queue.Added()) << "lpadmin could not add " << queue.Name();

  TvoPrintDevice device(std::make_shared<QtPrintBackend>());
  const int index = device.IndexOfPrinter(queue.Name());
  ASSERT_GE(index, 0) << "the desktop does not list " << queue.Name();
  device.SetPrinterIndex(index);
  TReportInfo info(device);
  TvoF1BookReport report(info);
  TF1Book6 sheet;
  sheet.SetText(1, 1, "第一页的人");
  sheet.SetText(2, 1, "第二页的人");
  sheet.SetRowPageBreak(2);
  report.F1Book = &sheet;
  report.SetMaxRow(2);
  report.SetMaxCol(1);
  // cups-pdf names the file after the job's title: the queue's name in it finds this job's file.
  report.PrinterTitle = "花名册 " + queue.Name();
  report.Print(false);

  // The job is handed over when Print returns; cups-pdf has written the file when it is done.
  while (!Output("lpstat -W not-completed -o " + queue.Name()).empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const fs::path folder = CupsPdfFolder();
  fs::path pdf;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".pdf" &&
        entry.path().filename().string().find(queue.Name()) != std::string::npos)
      pdf = entry.path();
  ASSERT_FALSE(pdf.empty()) << "no PDF of " << queue.Name() << " in " << folder << "\n"
                            << ReadAll(scheduler.ErrorLogPath());
  const std::string pdfInfo = Output("pdfinfo '" + pdf.string() + "'");
  int pages = 0;
  const auto at = pdfInfo.find("Pages:");
  ASSERT_NE(at, std::string::npos) << pdfInfo;
  std::sscanf(pdfInfo.c_str() + at, "Pages: %d", &pages);
  EXPECT_EQ(pages, 2);
  EXPECT_NE(pdfInfo.find("595 x 842 pts"), std::string::npos) << pdfInfo;
  // cups-pdf distils the job again without a text mapping of the glyphs, so each page is
  // checked for its line of text, not for the words.
  const std::string text = Output("pdftotext '" + pdf.string() + "' -");
  const auto pageBreak = text.find('\f');
  ASSERT_NE(pageBreak, std::string::npos) << text;
  EXPECT_NE(text.substr(0, pageBreak).find_first_not_of(" \n"), std::string::npos);
  EXPECT_NE(text.substr(pageBreak + 1).find_first_not_of(" \n\f"), std::string::npos);
  fs::remove(pdf);
}

int Pages(const fs::path& pdf) {
  int pages = -1;
  const std::string info = Output("pdfinfo '" + pdf.string() + "'");
  const auto at = info.find("Pages:");
  if (at != std::string::npos) std::sscanf(info.c_str() + at, "Pages: %d", &pages);
  return pages;
}

// The jobs a queue holds, by their ids, oldest first.
std::vector<int> HeldJobs(const std::string& queue) {
  std::vector<int> jobs;
  std::istringstream lines(Output("lpstat -o " + queue));
  for (std::string line; std::getline(lines, line);) {
    const std::string id = line.substr(0, line.find(' '));
    if (id.rfind(queue + "-", 0) == 0) jobs.push_back(std::stoi(id.substr(queue.size() + 1)));
  }
  return jobs;
}

// The window's print jobs on held queues of a scheduler of the test's own: the document a queue
// receives is what the scheduler keeps in its spool.
class HeldQueues : public ::testing::Test {
 protected:
  // The folder of the other test's scheduler: the CUPS library keeps the first server it met
  // for the life of the process.
  fs::path folder = fs::temp_directory_path() / "cups";
  std::unique_ptr<PrivateScheduler> scheduler;
  std::unique_ptr<CupsPdfQueue> first, chosen;
  std::shared_ptr<HeadlessUiHost> host = std::make_shared<HeadlessUiHost>();
  // A home of the test's own: the scratch files of its jobs are looked for there.
  std::shared_ptr<FixedSysInfo> sysInfo = std::make_shared<FixedSysInfo>();
  std::unique_ptr<testsupport::CallScope> call;
  std::unique_ptr<TvoPrintDevice> device;
  std::unique_ptr<TReportInfo> info;
  std::unique_ptr<TvoF1BookReport> report;
  TF1Book6 sheet;
  static constexpr const char* kTitle = "江城市人事局工资统计表";

  void SetUp() override {
    if (const std::string missing = CupsMissing(); !missing.empty()) GTEST_SKIP() << missing;
    fs::remove_all(folder);
    scheduler = std::make_unique<PrivateScheduler>(folder);
    setenv("CUPS_SERVER", scheduler->Socket().c_str(), 1);
    ASSERT_TRUE(scheduler->WaitUntilRunning()) << ReadAll(scheduler->ErrorLogPath());
    // The first queue is the default one; a job meant for the other must not land on it.
    first = std::make_unique<CupsPdfQueue>("-first", true);
    chosen = std::make_unique<CupsPdfQueue>("-chosen", true);
    ASSERT_TRUE(first->Added() && chosen->Added());
    ASSERT_EQ(std::system(("lpadmin -d " + first->Name() + " >/dev/null 2>&1").c_str()), 0);
    call = std::make_unique<testsupport::CallScope>(sysInfo, host);
    device = std::make_unique<TvoPrintDevice>(std::make_shared<QtPrintBackend>());
    info = std::make_unique<TReportInfo>(*device);
    report = std::make_unique<TvoF1BookReport>(*info);
    // Three pages, each with the bold title: a CJK face's bold weight names some of its
    // ideographs' glyphs as radicals.
    for (int r = 1; r <= 3; ++r) {
      sheet.SetText(r, 1, kTitle);
      sheet.SetText(r, 2, "第" + std::to_string(r) + "页");
      if (r > 1) sheet.SetRowPageBreak(r);
    }
    sheet.SetSelection(1, 1, 3, 1);
    CellFormat bold;
    bold.bold.Set(true);
    sheet.ApplyFormat(bold);
    sheet.SetColWidth(1, 6000);
    report->F1Book = &sheet;
    report->SetMaxRow(3);
    report->SetMaxCol(2);
    report->PrinterTitle = "花名册";
    report->CalcPages();
  }
  void TearDown() override {
    report.reset();
    info.reset();
    device.reset();
    call.reset();
    chosen.reset();
    first.reset();
    scheduler.reset();
    unsetenv("CUPS_SERVER");
    fs::remove_all(folder);
    fs::remove_all(sysInfo->home);
  }

  // The document of a held job as the queue received it.
  fs::path Document(int job) const {
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", job);
    return folder / "spool" / name;
  }
  // An attribute of a job as the scheduler holds it ("copies (integer) = 2").
  std::string JobAttribute(int job, const std::string& name) const {
    std::string socket;
    for (const char c : scheduler->Socket().string())
      socket += c == '/' ? std::string("%2F") : std::string(1, c);
    const std::string said = Output("ipptool -tv 'ipp://" + socket + "/jobs/" +
                                    std::to_string(job) + "' get-job-attributes.test");
    const auto at = said.find(" " + name + " (");
    if (at == std::string::npos) return {};
    return said.substr(at + 1, said.find('\n', at) - at - 1);
  }
};

// The preview's print dialog sends the job to the queue chosen, with its pages, copies and
// sides, as a whole PDF whose text reads as the ideographs drawn.
TEST_F(HeldQueues, TheDialogsQueueGetsACheckedPdfWithTheDialogsSettings) {
  TfrmVoF1BookPreview preview(nullptr, *report);
  preview.show();
  preview.choosePrinter = [&](TfrmVoF1BookPreview::PrintChoice& choice) {
    choice.printer = chosen->Name();
    choice.fromPage = 2;
    choice.toPage = 3;
    choice.copies = 2;
    return true;
  };
  preview.Action("btnCopies")->trigger();
  for (const auto& event : host->Events()) ADD_FAILURE() << "said: " << event.text;
  EXPECT_TRUE(HeldJobs(first->Name()).empty()) << "the default queue got the job";
  const std::vector<int> jobs = HeldJobs(chosen->Name());
  ASSERT_EQ(jobs.size(), 1u);
  const fs::path pdf = Document(jobs[0]);
  ASSERT_TRUE(fs::exists(pdf)) << pdf;
  EXPECT_EQ(Pages(pdf), 2);
  const std::string text = Output("pdftotext '" + pdf.string() + "' -");
  EXPECT_NE(text.find("第2页"), std::string::npos) << text;
  EXPECT_EQ(text.find("第1页"), std::string::npos) << text;
  // Two pages, each with the title in its ideographs.
  std::size_t titles = 0;
  for (auto at = text.find("人事局"); at != std::string::npos; at = text.find("人事局", at + 1))
    ++titles;
  EXPECT_EQ(titles, 2u) << text;
  EXPECT_EQ(JobAttribute(jobs[0], "copies"), "copies (integer) = 2");
}

// A job whose PDF the disk cuts short never reaches the queue; the window says so.
TEST_F(HeldQueues, ACutJobIsSaidAndNeverQueued) {
  device->SetPrinterIndex(device->IndexOfPrinter(first->Name()));
  report->Print(false);
  std::vector<int> jobs = HeldJobs(first->Name());
  ASSERT_EQ(jobs.size(), 1u);
  const auto whole = fs::file_size(Document(jobs[0]));
  EXPECT_EQ(Pages(Document(jobs[0])), 3);

  // The same job on a disk that takes half of it.
  const auto handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit kept{};
  ::getrlimit(RLIMIT_FSIZE, &kept);
  rlimit small = kept;
  small.rlim_cur = whole / 2;
  ::setrlimit(RLIMIT_FSIZE, &small);
  report->Print(false);
  ::setrlimit(RLIMIT_FSIZE, &kept);
  ::signal(SIGXFSZ, handler);
  EXPECT_EQ(HeldJobs(first->Name()), jobs) << "a cut job reached the queue";
  ASSERT_FALSE(host->Events().empty()) << "nothing was said";
  EXPECT_NE(host->Events().back().text.find("没有收到打印作业"), std::string::npos)
      << host->Events().back().text;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(PublicVar().GetTempDir(), ignored))
    EXPECT_EQ(entry.path().filename().string().find("PrintJob"), std::string::npos)
        << "left behind: " << entry.path();
}

// The copies and sides of a job go to the queue with it; a queue that does not exist says so.
TEST_F(HeldQueues, TheJobsCopiesAndSidesGoWithIt) {
  report->Print(false);  // the default queue's job: a PDF to hand over again
  const std::vector<int> printed = HeldJobs(first->Name());
  ASSERT_EQ(printed.size(), 1u);
  TvoDevMode devMode;
  devMode.fields = kDmCopies | kDmDuplex;
  devMode.copies = 3;
  devMode.duplex = 3;
  EXPECT_EQ(SendPdfToQueue(chosen->Name(), Document(printed[0]).string(), "工资", devMode), "");
  const std::vector<int> jobs = HeldJobs(chosen->Name());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(JobAttribute(jobs[0], "copies"), "copies (integer) = 3");
  EXPECT_EQ(JobAttribute(jobs[0], "sides"), "sides (keyword) = two-sided-short-edge");
  EXPECT_NE(SendPdfToQueue("tolvaren-no-such-queue", Document(printed[0]).string(), "", devMode),
            "");
}

}  // namespace
}  // namespace tolvaren
