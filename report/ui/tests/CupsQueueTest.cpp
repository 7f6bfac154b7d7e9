// Printing to a real CUPS queue: a cups-pdf queue of the test's own, when a scheduler answers.
#include <gtest/gtest.h>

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

// Where cups-pdf writes jobs of this user: its "Out" setting with ${USER} and ${HOME} filled in.
fs::path CupsPdfFolder() {
  std::string out = "/var/spool/cups-pdf/${USER}";
  std::ifstream conf("/etc/cups/cups-pdf.conf");
  for (std::string line; std::getline(conf, line);)
    if (line.rfind("Out ", 0) == 0) out = line.substr(4);
  const char* user = std::getenv("USER");
  const std::string name = user ? user : Output("id -un").substr(0, Output("id -un").size() - 1);
  const char* home = std::getenv("HOME");
  for (auto [key, value] :
       {std::pair<std::string, std::string>{"${USER}", name}, {"${HOME}", home ? home : ""}}) {
    for (std::size_t at; (at = out.find(key)) != std::string::npos;)
      out.replace(at, key.size(), value);
  }
  return out;
}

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
  // lpstat answers 0 also when the scheduler is down; its text tells.
  if (Output("lpstat -r").find("scheduler is running") == std::string::npos)
    GTEST_SKIP() << "no CUPS scheduler answers (lpstat -r): install cups and start cupsd to "
                    "print to a real queue";
  if (!fs::exists("/usr/lib/cups/backend/cups-pdf") ||
      !fs::exists("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"))
    GTEST_SKIP() << "printer-driver-cups-pdf is not installed";
  CupsPdfQueue queue;
  ASSERT_TRUE(queue.Added()) << "lpadmin could not add " << queue.Name();

  const fs::path folder = CupsPdfFolder();
  const auto started = fs::file_time_type::clock::now();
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
  report.PrinterTitle = "花名册";
  report.Print(false);

  // cups-pdf writes the job a moment later, under a name of its own.
  fs::path pdf;
  for (int wait = 0; wait < 300 && pdf.empty(); ++wait) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().extension() == ".pdf" && entry.last_write_time() >= started)
        pdf = entry.path();
    if (pdf.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(pdf.empty()) << "no PDF appeared in " << folder;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // written to its end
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
