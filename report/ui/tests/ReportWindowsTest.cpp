/*
 * Tests the report's preview window, print wait window and page setup dialog against a three-page
 * sheet report that prints to a PDF file in a folder made for each test. The fixture builds the
 * print device, the report info and the report in that order, each taking a reference to the one
 * before, and points the report at a sheet it owns. Tests find widgets by object name, and replace
 * the file, printer, font and editor dialogs with hooks that fill in the choice directly. Results
 * are read back from the PDFs through pdfinfo and pdftotext, from the headless host's last
 * recorded message, and from tolvaren.log in the folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/PublicVars.h"
#include "foundation/tests/CommandOutput.h"
#include "platform/sheet/TF1Book6.h"
#include "report/book/F1BookReport.h"
#include "report/ui/PageSetupForm.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PrintWaitForm.h"
#include "report/ui/QtPrintBackend.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

// Returns the page count that pdfinfo prints, or -1 when its output has no "Pages:" line or no
// number after it; stderr is dropped so a missing file simply yields -1.
int PdfPages(const fs::path& pdf) {
  const std::string info = testing::CommandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  int pages = -1;
  const auto at = info.find("Pages:");
  // Scanning starts at the "Pages:" label, so the metadata lines before it are skipped.
  if (at != std::string::npos) std::sscanf(info.c_str() + at, "Pages: %d", &pages);
  return pages;
}

// A three-page report printed to a PDF file, with the desktop's fonts.
class ReportWindows : public ::testing::Test {
 protected:
  // Named from the process id and the test name, so concurrent runs and separate tests never share
  // output or logs.
  fs::path folder;
  // Each message box the code under test shows is recorded as an event; LastMessage reads the
  // newest one.
  std::shared_ptr<HeadlessUiHost> host = std::make_shared<HeadlessUiHost>();
  std::unique_ptr<testsupport::CallScope> call;
  // The device, info and report are declared in the order they are built, so each is destroyed
  // before the object it refers to.
  std::unique_ptr<TvoPrintDevice> device;
  std::unique_ptr<TReportInfo> info;
  std::unique_ptr<TvoF1BookReport> report;
  // Owned by the fixture; the report only holds a pointer to it through F1Book.
  TF1Book6 sheet;

  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("tolvaren-windows-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same pid and test name.
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto machine = std::make_shared<FixedSysInfo>();
    machine->home = folder;  // tolvaren.log goes here
    call = std::make_unique<testsupport::CallScope>(machine, host);
    device = std::make_unique<TvoPrintDevice>(std::make_shared<QtPrintBackend>());
    // Tests compare this file's write time to prove that jobs sent to another file leave it alone.
    device->SetFileName((folder / "out.pdf").string());
    info = std::make_unique<TReportInfo>(*device);
    report = std::make_unique<TvoF1BookReport>(*info);
    report->F1Book = &sheet;
    // Each cell holds a "行" string, so grep on the pdftotext output counts one match per printed
    // row.
    for (int r = 1; r <= 3; ++r) sheet.SetText(r, 1, "第" + std::to_string(r) + "行");
    // Two breaks within three rows give one row per page, which is the three pages the status text
    // and PdfPages expect.
    sheet.SetRowPageBreak(2);
    sheet.SetRowPageBreak(3);
    report->SetMaxRow(3);
    report->SetMaxCol(1);
    report->Title.Strings = {"花名册"};
    // Paginates only after rows, columns and title are set; PageCount is expected to be 3 from
    // here on.
    report->CalcPages();
  }
  void TearDown() override {
    // The scope ends before the folder holding its log is removed.
    call.reset();
    fs::remove_all(folder);
  }
  // Precondition: at least one message must have been recorded, because back() on an empty list is
  // undefined.
  const HeadlessUiHost::Event& LastMessage() const { return host->Events().back(); }
  std::string ReadLog() const {
    std::ifstream in(folder / "tolvaren.log");
    // Reads the whole log; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Trigger(TfrmVoCustomPreview& preview, const char* name) {
    preview.Action(name)->trigger();
  }
  static bool Enabled(TfrmVoCustomPreview& preview, const char* name) {
    return preview.Action(name)->isEnabled();
  }
  // A picture of a window for looking at, when TOLVAREN_SCREENSHOTS names a folder.
  static void Screenshot(QWidget& window, const char* name) {
    if (const char* dir = std::getenv("TOLVAREN_SCREENSHOTS"))
      window.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
  }
};

TEST_F(ReportWindows, PreviewOpensOnTheWholePageAndNavigates) {
  // Opens on the whole page at page 1, so First and Prior start disabled while Next and Last start
  // enabled.
  TfrmVoF1BookPreview preview(nullptr, *report);
  preview.resize(1000, 800);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  EXPECT_EQ(preview.Zoom(), TfrmVoCustomPreview::kZoomWholePage);
  EXPECT_EQ(preview.StatusText(), "第 1 页，共 3 页");
  EXPECT_FALSE(Enabled(preview, "btnFirst") || Enabled(preview, "btnPrior"));
  EXPECT_TRUE(Enabled(preview, "btnNext") && Enabled(preview, "btnLast"));
  EXPECT_FALSE(preview.Page().items.empty());
  Screenshot(preview, "preview");

  Trigger(preview, "btnNext");
  EXPECT_EQ(preview.PageIndex(), 2);
  Trigger(preview, "btnLast");
  EXPECT_EQ(preview.StatusText(), "第 3 页，共 3 页");
  EXPECT_FALSE(Enabled(preview, "btnNext") || Enabled(preview, "btnLast"));
  // From page 3, Prior goes to 2 and First to 1.
  Trigger(preview, "btnPrior");
  Trigger(preview, "btnFirst");
  EXPECT_EQ(preview.PageIndex(), 1);

  // The page count of a report without pages is 1, and the index follows it down.
  preview.SetPageIndex(3);
  preview.SetPageCount(0);
  // A count of 0 is raised to 1, and the current index 3 is pulled down to 1; with only one page,
  // all four navigation actions are disabled.
  EXPECT_EQ(preview.PageCount(), 1);
  EXPECT_EQ(preview.PageIndex(), 1);
  for (const char* name : {"btnFirst", "btnPrior", "btnNext", "btnLast"})
    EXPECT_FALSE(Enabled(preview, name)) << name;
}

TEST_F(ReportWindows, PreviewZoomAndTheClickToggle) {
  TfrmVoF1BookPreview preview(nullptr, *report);
  preview.resize(1000, 800);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  // Pins the 600 dpi device and the 96 dpi screen, because the pixel sizes checked below depend on
  // both.
  ASSERT_EQ(info->DPI, 600);
  ASSERT_EQ(preview.logicalDpiX(), 96);
  TvoDrawPanel* panel = preview.ScrollBox()->Panel();
  const QSize whole = panel->size();
  // The whole-page view must fit inside the viewport with at least 16 px to spare.
  EXPECT_LE(whole.height(), preview.ScrollBox()->viewport()->height() - 16);

  // 100% of an A4 page at 600 dpi on a 96 dpi screen, integer division throughout.
  preview.ZoomMenu()->actions()[2]->trigger();
  EXPECT_EQ(panel->size(), QSize(793, 1121));
  EXPECT_TRUE(preview.ZoomMenu()->actions()[2]->isChecked());
  preview.SetZoom(6);
  // 79 px is a tenth of the 793 px width at 100%, rounded down.
  EXPECT_EQ(panel->width(), 79);

  // A click toggles between the whole page and 100%.
  preview.SetZoom(TfrmVoCustomPreview::kZoomWholePage);
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
  // Zoom value 2 is the 100% item picked in the menu above, and after zooming in the cursor no
  // longer shows zoom-in.
  EXPECT_EQ(preview.Zoom(), 2);
  EXPECT_FALSE(preview.ZoomInCursor());
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(preview.Zoom(), TfrmVoCustomPreview::kZoomWholePage);
  // The second click restores exactly the whole-page size measured before.
  EXPECT_EQ(panel->size(), whole);
}

TEST_F(ReportWindows, PreviewPrintsExportsAndReportsFailures) {
  TfrmVoF1BookPreview preview(nullptr, *report);
  preview.show();
  // No choosePrinter hook has been set yet, so all three pages go to the device's file.
  Trigger(preview, "btnPrint");
  EXPECT_EQ(PdfPages(folder / "out.pdf"), 3);

  // "份数": the range chosen in the dialog.
  preview.choosePrinter = [](TfrmVoF1BookPreview::PrintChoice& choice) {
    EXPECT_EQ(choice.fromPage, 1);
    EXPECT_EQ(choice.toPage, 3);
    choice.fromPage = 2;
    return true;
  };
  Trigger(preview, "btnCopies");
  EXPECT_EQ(PdfPages(folder / "out.pdf"), 2);

  // A file chosen in the dialog gets the job, with the dialog's range, and is written whole:
  // the device's own output is neither written nor changed.
  const fs::path chosen = folder / "chosen.pdf";
  // Recorded so the next jobs can be shown not to rewrite out.pdf.
  const auto outBefore = fs::last_write_time(folder / "out.pdf");
  preview.choosePrinter = [&](TfrmVoF1BookPreview::PrintChoice& choice) {
    choice.fileName = chosen.string();
    choice.fromPage = 2;
    choice.toPage = 3;
    choice.copies = 2;
    return true;
  };
  Trigger(preview, "btnCopies");
  EXPECT_EQ(PdfPages(chosen), 2);
  // The two printed pages carry one "行" row each, so the count is 2.
  EXPECT_EQ(testing::CommandOutput("pdftotext '" + chosen.string() + "' - | grep -c 行"), "2\n");
  EXPECT_EQ(fs::last_write_time(folder / "out.pdf"), outBefore);
  EXPECT_EQ(device->FileName(), (folder / "out.pdf").string());
  // Every entry left in the folder must be a PDF, so no temporary or partial file remains from
  // writing the chosen file.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().extension(), ".pdf") << "left behind: " << entry.path();
  // A file that cannot be written keeps what was there and says why.
  preview.choosePrinter = [&](TfrmVoF1BookPreview::PrintChoice& choice) {
    choice.fileName = (folder / "missing" / "chosen.pdf").string();
    return true;
  };
  Trigger(preview, "btnCopies");
  EXPECT_EQ(LastMessage().text.rfind("打印失败！\n", 0), 0u) << LastMessage().text;
  EXPECT_FALSE(fs::exists(folder / "missing"));
  // A printer the desktop does not have is said, and the job goes nowhere else.
  preview.choosePrinter = [&](TfrmVoF1BookPreview::PrintChoice& choice) {
    // A printer name the desktop lacks must fail with an exact message instead of falling back to
    // the file.
    choice.printer = "没有这台打印机";
    return true;
  };
  Trigger(preview, "btnCopies");
  EXPECT_EQ(LastMessage().text, "打印失败！\n没有找到打印机 没有这台打印机");
  EXPECT_EQ(fs::last_write_time(folder / "out.pdf"), outBefore);

  // A job that cannot start says so, with the device's reason on the second line.
  device->SetFileName((folder / "missing" / "out.pdf").string());
  Trigger(preview, "btnCopies");
  EXPECT_EQ(LastMessage().text.rfind("打印失败！\n", 0), 0u) << LastMessage().text;
  EXPECT_GT(LastMessage().text.size(), std::string("打印失败！\n").size());
  EXPECT_EQ(LastMessage().caption, "提示");
  // Restores the working output file for the export cases.
  device->SetFileName((folder / "out.pdf").string());

  const std::string workbook = (folder / "roster.xlsx").string();
  // Offered as the window's "输出" offers: the home's export folder and the roster's name.
  report->ExportName = "花名册 工资统计表";
  std::string offered;
  // The hook records the proposed path and answers with the workbook path, standing in for the
  // save dialog.
  preview.chooseExportFile = [&](const std::string& proposed) {
    offered = proposed;
    return workbook;
  };
  Trigger(preview, "btnExcel");
  // The success message separates its lines with \r\n, unlike the failure messages.
  EXPECT_EQ(LastMessage().text, "成功的输出文件到\r\n" + workbook);
  EXPECT_EQ(LastMessage().caption, "输出");
  EXPECT_TRUE(fs::exists(workbook));
  // The offered path is the export folder joined with ExportName plus ".xlsx".
  EXPECT_EQ(offered, (fs::path(PublicVar().GetExportDir()) / "花名册 工资统计表.xlsx").string());
  preview.chooseExportFile = [&](const std::string&) {
    return (folder / "missing" / "x.xlsx").string();
  };
  Trigger(preview, "btnExcel");
  // The reason on the second line, and in the log.
  const std::string failed = LastMessage().text;
  EXPECT_EQ(failed.rfind("输出失败\n", 0), 0u) << failed;
  EXPECT_NE(failed.find("x.xlsx"), std::string::npos) << failed;
  // The text after the first line of the failure message must appear verbatim in the log.
  EXPECT_NE(ReadLog().find(failed.substr(std::string("输出失败\n").size())), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(ReportWindows, TheWaitWindowIsModalAndItsButtonCancels) {
  QtPrintWait wait;
  wait.ShowWait("正在发送数据到打印机(1/3),请稍侯....");
  ASSERT_NE(wait.Window(), nullptr);
  // ShowWait creates the window and makes it application-modal.
  EXPECT_EQ(wait.Window()->windowModality(), Qt::ApplicationModal);
  EXPECT_FALSE(wait.Cancelled());
  Screenshot(*wait.Window(), "printwait");
  wait.Window()->findChild<QPushButton*>("btnCancel")->click();
  // The cancel button only sets the flag; the window stays until HideWait, which destroys it.
  EXPECT_TRUE(wait.Cancelled());
  wait.HideWait();
  EXPECT_EQ(wait.Window(), nullptr);
  // A new wait starts uncancelled.
  wait.ShowWait("x");
  // Cancelled is reset by each ShowWait.
  EXPECT_FALSE(wait.Cancelled());
  wait.HideWait();
}

// ---------------------------------------------------------------- page setup

class PageSetup : public ReportWindows {
 protected:
  // Reports the missing object's name as a non-fatal failure; the pointer is returned either way.
  template <class T>
  static T* Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
};

TEST_F(PageSetup, ListedPapersLockTheSizeAndOrientationSwapsIt) {
  {
    TfrmVoCellSetting dialog(nullptr, *report);
    auto* pages = Child<QTabWidget>(dialog, "PageControl1");
    // Goes through the tabs backwards, taking a screenshot of each and ending on the first tab.
    for (int i = pages->count() - 1; i >= 0; --i) {
      pages->setCurrentIndex(i);
      Screenshot(dialog, ("pagesetup-" + std::to_string(i)).c_str());
    }
    auto* papers = Child<QComboBox>(dialog, "cboPapers");
    auto* width = Child<QLineEdit>(dialog, "edtWidth");
    auto* height = Child<QLineEdit>(dialog, "edtHeight");
    // A4 is in the paper list, so width and height are filled from it and locked read-only.
    EXPECT_EQ(papers->currentText(), "A4 ( 210 x 297 毫米)");
    EXPECT_EQ(papers->itemText(papers->count() - 1), "自定义纸张大小");
    EXPECT_TRUE(width->isReadOnly() && height->isReadOnly());
    EXPECT_EQ(width->text(), "210");
    EXPECT_EQ(height->text(), "297");
    // Choosing landscape swaps the two values.
    Child<QRadioButton>(dialog, "rbOrgH")->click();
    EXPECT_EQ(width->text(), "297");
    EXPECT_EQ(height->text(), "210");
  }
  // 200 by 300 matches no listed paper, so the dialog picks the custom entry and the size becomes
  // editable.
  info->PageWidth = 200;
  info->PageHeight = 300;
  TfrmVoCellSetting dialog(nullptr, *report);
  EXPECT_EQ(Child<QComboBox>(dialog, "cboPapers")->currentText(), "自定义纸张大小");
  EXPECT_FALSE(Child<QLineEdit>(dialog, "edtWidth")->isReadOnly());
}

// The white paper's extent in the margin picture.
QSize PaperInPicture(QLabel* picture) {
  // The paper is taken as the bounding box of pure-white pixels; with none, the null rect has size
  // 0 by 0.
  const QImage image = picture->pixmap().toImage();
  QRect paper;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 255, 255)) paper |= QRect(x, y, 1, 1);
  return paper.size();
}

TEST_F(PageSetup, TheMarginPictureLiesAsTheOrientation) {
  for (bool customPaper : {false, true}) {
    SCOPED_TRACE(customPaper ? "custom paper" : "A4");
    info->PageWidth = customPaper ? 200 : 210;
    info->PageHeight = customPaper ? 300 : 297;
    TfrmVoCellSetting dialog(nullptr, *report);
    auto* picture = Child<QLabel>(dialog, "imgMargin");
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(1);
    const QSize upright = PaperInPicture(picture);
    // Portrait needs height above 1.25 times the width, in integer arithmetic, for both listed and
    // custom paper.
    EXPECT_GT(upright.height(), upright.width() * 5 / 4);
    Child<QRadioButton>(dialog, "rbOrgH")->click();
    const QSize lying = PaperInPicture(picture);
    EXPECT_GT(lying.width(), lying.height() * 5 / 4);
    Child<QRadioButton>(dialog, "rbOrgV")->click();
    // Switching back to portrait must give exactly the portrait box again.
    EXPECT_EQ(PaperInPicture(picture), upright);
  }
}

TEST_F(PageSetup, TheRowCountTakesOneToThreeHundred) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // Each key that would take the text outside 1 to 300 is rejected: "301" stops at "30", "999" at
  // "99", and a leading "0" is dropped, so "07" shows "7".
  const Case cases[] = {{"0", ""},     {"1", "1"},  {"300", "300"}, {"301", "30"},
                        {"999", "99"}, {"07", "7"}, {"250", "250"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TfrmVoCellSetting dialog(nullptr, *report);
    Child<QRadioButton>(dialog, "rbRowCountPerPage")->click();
    auto* rows = Child<QLineEdit>(dialog, "sedtRowCountPerPage");
    rows->clear();
    QTest::keyClicks(rows, c.typed);
    EXPECT_EQ(rows->text(), c.shown);
  }
  // A stored count beyond the box shows as its nearest.
  report->Attrib.SetValue("RowCountPerPage", "500");
  TfrmVoCellSetting dialog(nullptr, *report);
  EXPECT_EQ(Child<QLineEdit>(dialog, "sedtRowCountPerPage")->text(), "300");
}

TEST_F(PageSetup, ValidationJoinsItsMessagesInOrder) {
  struct Case {
    const char* width;
    const char* height;
    const char* rows;
    int leftMargin;
    const char* memo;
    std::string expected;
  };
  // Messages appear in field order, each ending in \r\n, and valid input yields an empty string.
  const Case cases[] = {
      {"", "297", "", 10, "", "纸张宽度不能为空\r\n每页行数不能为空\r\n"},
      {"5001", "9", "30", 10, "",
       "纸张宽度必须在 10 到 5000 毫米之间\r\n纸张高度必须在 10 到 5000 毫米之间\r\n"},
      {"210", "297", "30", 106, "", "边距不能超过纸张宽度或高度的一半\r\n"},
      {"210", "297", "30", 10, "a~>b", "页眉和页脚不能含有 \"~>\" 或 \"<~\"\r\n"},
      {"210", "297", "30", 10, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TfrmVoCellSetting dialog(nullptr, *report);
    // Paper list index 5 is chosen before the width and height are typed.
    Child<QComboBox>(dialog, "cboPapers")->setCurrentIndex(5);
    Child<QLineEdit>(dialog, "edtWidth")->setText(c.width);
    Child<QLineEdit>(dialog, "edtHeight")->setText(c.height);
    Child<QLineEdit>(dialog, "sedtRowCountPerPage")->setText(c.rows);
    Child<QSpinBox>(dialog, "edtLeftMargin")->setValue(c.leftMargin);
    Child<QPlainTextEdit>(dialog, "edtFoot2")->setPlainText(c.memo);
    EXPECT_EQ(dialog.Validate(), c.expected);
  }
  // OK with invalid input shows the messages together and keeps the dialog open.
  TfrmVoCellSetting dialog(nullptr, *report);
  // The dialog starts on A4, so only the empty row count is invalid.
  Child<QLineEdit>(dialog, "sedtRowCountPerPage")->setText("");
  dialog.show();
  Child<QPushButton>(dialog, "btnOK")->click();
  // Pressing OK shows the messages as one box and leaves the dialog open.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(LastMessage().text, "每页行数不能为空\r\n");
  EXPECT_EQ(LastMessage().caption, "提示");
}

// Margins that together leave no room for the repeated rows and one body row (or the fixed
// columns and one body column), a row count that leaves no body row, and header or footer
// texts with control characters are refused, each saying so.
TEST_F(PageSetup, TheMarginsLeaveTheBodyRoomAndTheCountABodyRow) {
  for (int r = 1; r <= 3; ++r) sheet.SetRowHeight(r, 567);  // 10 mm
  sheet.SetColWidth(1, 1440);                               // 25.4 mm
  // The first two rows repeat on every page, so each page needs room for two 10 mm header rows
  // plus one body row.
  report->SetFixedRow(2);
  struct Case {
    const char* name;
    const char* width;
    const char* height;
    int vertical;      // mm, 标题, 页眉, 页脚 and 注释 alike
    int horizontal;    // mm, 左 and 右 alike
    const char* rows;  // empty: 自动计算行数
    const char* memo;
    std::string expected;
  };
  // Worked: on a 210 mm high page, 210 minus three 10 mm rows leaves 180; margins of 100 give
  // 100+100=200 and fail, while 90 gives exactly 180 and passes. Across, 210 minus the 25.4 mm
  // column leaves 184; 105+105 fails and 92+92 fits. A row count must be at least the 2 header
  // rows plus 1 body row, so 1 and 2 fail while 3 passes. Tabs and \x01 are refused, but newlines
  // are allowed.
  const Case cases[] = {
      {"each under half the paper, together over it", "297", "210", 100, 10, "", "",
       "上下边距太大：纸张高度 210 毫米，标题与页眉中较大的边距加上页脚与注释中较大的边距不能"
       "超过 180 毫米（须留出表头和一行正文）\r\n"},
      {"the repeated rows and one body row fit exactly", "297", "210", 90, 10, "", "", ""},
      {"left and right", "210", "297", 10, 105, "", "",
       "左右边距太大：纸张宽度 210 毫米，左右边距之和不能超过 184 毫米（须留出固定列和一列正文）"
       "\r\n"},
      {"left and right leave one body column", "210", "297", 10, 92, "", "", ""},
      {"a count of the repeated rows", "210", "297", 10, 10, "2", "",
       "每页行数不能少于 3 行（含每页重复的 2 行表头和一行正文）\r\n"},
      {"a count of one", "210", "297", 10, 10, "1", "",
       "每页行数不能少于 3 行（含每页重复的 2 行表头和一行正文）\r\n"},
      {"the repeated rows and one body row", "210", "297", 10, 10, "3", "", ""},
      {"a control character", "210", "297", 10, 10, "", "a\x01b", "页眉和页脚不能含有控制字符\r\n"},
      {"a tab", "210", "297", 10, 10, "", "a\tb", "页眉和页脚不能含有控制字符\r\n"},
      {"lines", "210", "297", 10, 10, "", "a\nb", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmVoCellSetting dialog(nullptr, *report);
    Child<QComboBox>(dialog, "cboPapers")->setCurrentIndex(5);
    Child<QLineEdit>(dialog, "edtWidth")->setText(c.width);
    Child<QLineEdit>(dialog, "edtHeight")->setText(c.height);
    // The same value goes into all four vertical margins, so both maxima in the rule equal it.
    for (const char* name : {"edtTitleMargin", "edtTopMargin", "edtBottomMargin", "edtFootMargin"})
      Child<QSpinBox>(dialog, name)->setValue(c.vertical);
    for (const char* name : {"edtLeftMargin", "edtRightMargin"})
      Child<QSpinBox>(dialog, name)->setValue(c.horizontal);
    // An empty count leaves the dialog calculating rows automatically.
    if (*c.rows) {
      Child<QRadioButton>(dialog, "rbRowCountPerPage")->click();
      Child<QLineEdit>(dialog, "sedtRowCountPerPage")->setText(c.rows);
    }
    Child<QPlainTextEdit>(dialog, "edtTitle3")->setPlainText(QString::fromUtf8(c.memo));
    EXPECT_EQ(dialog.Validate(), c.expected);
  }
}

TEST_F(PageSetup, OkStoresTheDialogAndCancelChangesNothing) {
  report->Margin.Left = 255;
  std::string before;
  report->SavePrintSettings(before);
  {
    TfrmVoCellSetting dialog(nullptr, *report);
    // Margin.Left 255 shows as 25 in the box.
    EXPECT_EQ(Child<QSpinBox>(dialog, "edtLeftMargin")->value(), 25);
    Child<QSpinBox>(dialog, "edtTopMargin")->setValue(40);
    Child<QPlainTextEdit>(dialog, "edtTitle1")->setPlainText("单位");
    Child<QRadioButton>(dialog, "rbOrgH")->click();
    dialog.show();
    Child<QPushButton>(dialog, "btnCancel")->click();
  }
  std::string after;
  report->SavePrintSettings(after);
  // Cancel leaves the saved settings byte-for-byte unchanged and keeps the page count at 3.
  EXPECT_EQ(after, before);
  EXPECT_EQ(report->PageCount(), 3);

  TfrmVoCellSetting dialog(nullptr, *report);
  Child<QPlainTextEdit>(dialog, "edtTitle1")->setPlainText("单位\n人事处");
  Child<QRadioButton>(dialog, "rbOrgH")->click();
  dialog.show();
  Child<QPushButton>(dialog, "btnOK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // OK writes the box back, and 25 becomes 250, dropping the 5 from the original 255.
  EXPECT_EQ(report->Margin.Left, 250);
  EXPECT_EQ(report->TitleLeft.Strings, (std::vector<std::string>{"单位", "人事处"}));
  // Landscape sets Orientation to 1 and swaps the A4 width to 297.
  EXPECT_EQ(info->Orientation, 1);
  EXPECT_EQ(info->PageWidth, 297);
}

TEST_F(PageSetup, BlockButtonsActOnTheLastFocusedMemo) {
  TfrmVoCellSetting dialog(nullptr, *report);
  // The hook sets size 18 without opening a font dialog.
  dialog.chooseFont = [](ReportFont& font, QWidget*) {
    font.size = 18;
    return true;
  };
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // No memo has had the focus yet, so the button only shows a prompt.
  Child<QPushButton>(dialog, "btnFont")->click();
  EXPECT_EQ(LastMessage().text, "选择编辑框");

  // The clipboard is checked afterwards to show that inserting the macro does not go through it.
  QApplication::clipboard()->setText("kept");
  auto* memo = Child<QPlainTextEdit>(dialog, "edtTitle2");
  dialog.findChild<QWidget*>("PageControl1");
  memo->setPlainText("AB");
  memo->setFocus();
  QApplication::processEvents();
  QTextCursor caret = memo->textCursor();
  // The caret sits between A and B, where the macro is inserted.
  caret.setPosition(1);
  memo->setTextCursor(caret);
  Child<QPushButton>(dialog, "btnFont")->click();  // takes the focus; the memo stays chosen
  EXPECT_EQ(dialog.MemoFont("edtTitle2").size, 18);
  // "添加" has the focus when its menu item is chosen.
  Child<QPushButton>(dialog, "btnAddMacro")->setFocus();
  QApplication::processEvents();
  // The focus must be off the memo, to prove the macro goes to the last focused memo rather than
  // the focused widget.
  ASSERT_NE(QApplication::focusWidget(), memo);
  for (QAction* item : dialog.MacroMenu()->actions())
    if (item->text() == "[页码]") item->trigger();
  // The macro goes in at the caret, written with a leading "&".
  EXPECT_EQ(memo->toPlainText(), "A&[页码]B");
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
  // Typing goes on in the memo after the macro.
  QApplication::processEvents();
  // The focus comes back to the memo with the caret after the macro, so typed text follows it.
  ASSERT_EQ(QApplication::focusWidget(), memo);
  QTest::keyClicks(QApplication::focusWidget(), "x");
  EXPECT_EQ(memo->toPlainText(), "A&[页码]xB");

  // The hook fills the editor and accepts it, and the editor's text then replaces the chosen
  // memo's text.
  dialog.runEditor = [](Tfrm_EditReportHeaderFooter& editor) {
    editor.Memo1()->setPlainText("新的");
    return static_cast<int>(QDialog::Accepted);
  };
  Child<QPushButton>(dialog, "btnEdit")->click();
  EXPECT_EQ(memo->toPlainText(), "新的");
}

}  // namespace
}  // namespace tolvaren
