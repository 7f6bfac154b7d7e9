// Printing to a real CUPS queue: a cups-pdf queue of the test's own, on a scheduler of its own.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "foundation/tests/CommandOutput.h"
#include "platform/sheet/TF1Book6.h"
#include "report/book/F1BookReport.h"
#include "report/ui/QtPrintBackend.h"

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

// Adds the queue for the test and removes it afterwards.
class CupsPdfQueue {
 public:
  CupsPdfQueue() : name_("tolvaren-test-" + std::to_string(getpid())) {
    added_ = std::system(("lpadmin -p " + name_ +
                          " -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
                          " >/dev/null 2>&1")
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

TEST(CupsQueue, ARosterPrintsToACupsPdfQueue) {
  if (!fs::exists("/usr/sbin/cupsd"))
    GTEST_SKIP() << "cups is not installed (scripts/install-deps installs it)";
  if (!fs::exists("/usr/lib/cups/backend/cups-pdf") ||
      !fs::exists("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"))
    GTEST_SKIP() << "printer-driver-cups-pdf is not installed (scripts/install-deps installs it)";
  // cups-pdf runs only as root; a scheduler started by another user cannot run it.
  if (geteuid() != 0) GTEST_SKIP() << "the cups-pdf queue needs a scheduler started as root";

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

}  // namespace
}  // namespace tolvaren
