#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPrinterInfo>

#include "foundation/seams/SysInfo.h"
#include "foundation/tests/CommandOutput.h"
#include "platform/files/WholeFile.h"
#include "platform/files/tests/SizeLimit.h"
#include "platform/sheet/CellFormat.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/SheetGeometry.h"
#include "platform/sheet/view/TF1BookView.h"
#include "report/base/CustomReport.h"
#include "report/book/F1BookReport.h"
#include "report/device/PrintDevice.h"
#include "report/ui/PdfCheck.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/QtPrintBackend.h"
#include "report/ui/QtReportPainter.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

using testing::CommandOutput;

std::string PdfText(const fs::path& pdf) {
  return CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
}

class QtPrint : public ::testing::Test {
 protected:
  fs::path folder;
  std::unique_ptr<testsupport::CallScope> call;

  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("tolvaren-report-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    setenv("TZ", "UTC", 1);
    tzset();
    auto fixed = std::make_shared<FixedSysInfo>();
    fixed->home = folder;
    call = std::make_unique<testsupport::CallScope>(fixed, nullptr);
  }
  void TearDown() override {
    call.reset();
    fs::remove_all(folder);
  }
};

TEST_F(QtPrint, PdfShowsHeadersAndFooters) {
  TvoPrintDevice device(std::make_shared<QtPrintBackend>());
  const fs::path pdf = folder / "roster.pdf";
  device.SetFileName(pdf.string());
  device.SetTitle("花名册");
  TReportInfo info(device);
  TvoCustomReport report(info);
  report.Title.Strings = {"职工花名册"};
  report.Title.Font.size = 16;
  report.TitleLeft.Strings = {"单位：人事处"};
  report.FooterCenter.Strings = {"第&[页码]页 共&[总页数]页"};
  report.FooterRight.Strings = {"&[日期]"};
  report.Macro.SetValue("[总页数]", "2");
  {
    TvoPrintJob job(device);
    report.DrawPage(device.Canvas(), 1, kDrawTargetPrinter);
    device.NewPage();
    report.DrawPage(device.Canvas(), 2, kDrawTargetPrinter);
    job.Finish();
  }
  EXPECT_FALSE(device.Printing());
  ASSERT_TRUE(fs::exists(pdf));
  const std::string text = PdfText(pdf);
  const auto secondPage = text.find('\f');
  ASSERT_NE(secondPage, std::string::npos) << text;
  const std::string first = text.substr(0, secondPage);
  const std::string second = text.substr(secondPage);
  for (const char* expected : {"职工花名册", "单位：人事处", "第1页 共2页", "2002年10月1日"})
    EXPECT_NE(first.find(expected), std::string::npos) << expected << "\n" << first;
  EXPECT_NE(second.find("第2页 共2页"), std::string::npos) << second;
  // The title is printed above the footer.
  EXPECT_LT(first.find("职工花名册"), first.find("第1页"));
}

// The device gets the paper upright and the orientation; the platform turns it once.
TEST_F(QtPrint, ReportsPrintInTheirOrientation) {
  struct Case {
    int width, height, orientation;
    const char* pageSize;  // as pdfinfo gives it, in points
  };
  const Case cases[] = {{210, 297, 0, "595 x 842 pts"},
                        {297, 210, 1, "842 x 595 pts"},
                        {300, 200, 1, "850 x 567 pts"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TvoPrintDevice device(std::make_shared<QtPrintBackend>());
    const fs::path pdf = folder / ("page" + std::to_string(c.width) + ".pdf");
    device.SetFileName(pdf.string());
    TReportInfo info(device);
    info.PageWidth = c.width;
    info.PageHeight = c.height;
    info.Orientation = c.orientation;
    info.Refresh();
    TF1Book6 sheet;
    sheet.SetText(1, 1, "正文");
    TvoF1BookReport report(info);
    report.F1Book = &sheet;
    report.SetMaxRow(1);
    report.SetMaxCol(1);
    report.Title.Strings = {"居中标题"};
    report.Print(false);
    const std::string pdfInfo = CommandOutput("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(pdfInfo.find(c.pageSize), std::string::npos) << pdfInfo;
    // The title is centred over the whole page width.
    const std::string box = CommandOutput("pdftotext -bbox '" + pdf.string() + "' -");
    const auto word = box.find(">居中标题<");
    ASSERT_NE(word, std::string::npos) << box;
    const auto line = box.rfind("<word", word);
    double xMin = 0, xMax = 0;
    ASSERT_EQ(std::sscanf(box.c_str() + line, "<word xMin=\"%lf\" yMin=\"%*lf\" xMax=\"%lf\"",
                          &xMin, &xMax),
              2);
    EXPECT_NEAR((xMin + xMax) / 2, c.width * 72 / 25.4 / 2, 6);
  }
}

// The words pdftotext finds on the first page: text, left and right edge in points.
struct PdfWord {
  std::string text;
  double xMin = 0, xMax = 0;
};
std::vector<PdfWord> PdfWords(const fs::path& pdf) {
  const std::string box = CommandOutput("pdftotext -f 1 -l 1 -bbox '" + pdf.string() + "' -");
  std::vector<PdfWord> words;
  for (auto at = box.find("<word "); at != std::string::npos; at = box.find("<word ", at + 1)) {
    PdfWord word;
    if (std::sscanf(box.c_str() + at, "<word xMin=\"%lf\" yMin=\"%*f\" xMax=\"%lf\"", &word.xMin,
                    &word.xMax) != 2)
      continue;
    const auto start = box.find('>', at) + 1;
    word.text = box.substr(start, box.find("</word>", start) - start);
    words.push_back(word);
  }
  return words;
}

// The cells print in their format's font: bold and italic in faces that have the style, the
// colour, and the explicit alignment (a right-aligned column ends on one edge).
TEST_F(QtPrint, CellsPrintInTheirFormatsFont) {
  TvoPrintDevice device(std::make_shared<QtPrintBackend>());
  const fs::path pdf = folder / "fonts.pdf";
  device.SetFileName(pdf.string());
  TReportInfo info(device);
  TF1Book6 sheet;
  auto format = [&](int row1, int col1, int row2, int col2, auto set) {
    sheet.SetSelection(row1, col1, row2, col2);
    CellFormat f;
    set(f);
    sheet.ApplyFormat(f);
  };
  sheet.SetText(1, 1, "Salary 工资");
  format(1, 1, 1, 1, [](CellFormat& f) { f.bold.Set(true); });
  sheet.SetText(1, 2, "Note 备注");
  format(1, 2, 1, 2, [](CellFormat& f) { f.italic.Set(true); });
  sheet.SetText(1, 3, "红色");
  format(1, 3, 1, 3, [](CellFormat& f) {
    f.fontColor.Set(0xFF0000);
    f.fontSize.Set(20);
  });
  const char* amounts[] = {"7.5", "12345.25", "380", "1.125"};
  for (int r = 0; r < 4; ++r) sheet.SetText(2 + r, 4, amounts[r]);
  format(2, 4, 5, 4, [](CellFormat& f) { f.hAlign.Set(4); });
  for (int c = 1; c <= 4; ++c) sheet.SetColWidth(c, 2400);
  TvoF1BookReport report(info);
  report.F1Book = &sheet;
  report.SetMaxRow(5);
  report.SetMaxCol(4);
  report.Print(false);
  ASSERT_TRUE(fs::exists(pdf));

  const std::string fonts = CommandOutput("pdffonts '" + pdf.string() + "'");
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Oblique"), std::string::npos) << fonts;

  std::vector<double> rightEdges;
  for (const PdfWord& word : PdfWords(pdf))
    for (const char* amount : amounts)
      if (word.text == amount) rightEdges.push_back(word.xMax);
  ASSERT_EQ(rightEdges.size(), std::size(amounts));
  for (double edge : rightEdges) EXPECT_NEAR(edge, rightEdges.front(), 0.5);

  // Red is printed: the page as an image has red pixels.
  CommandOutput("pdftoppm -r 60 -png -singlefile '" + pdf.string() + "' '" +
                (folder / "page").string() + "'");
  const QImage page((folder / "page.png").string().c_str());
  ASSERT_FALSE(page.isNull());
  int red = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor pixel = page.pixelColor(x, y);
      if (pixel.red() > 180 && pixel.green() < 80 && pixel.blue() < 80) ++red;
    }
  EXPECT_GT(red, 10);
}

// Whole in the window means whole on paper, and marks in one mean marks in the other: at every
// width of a column stepped a pixel at a time, an amount, in a merged cell over it the amount in
// words, and a number kept as text (a code with leading zeros) show in the window as they draw
// on the page the preview shows.
TEST_F(QtPrint, TheWindowAndThePageShowANumberAlikeAtEveryWidth) {
  const std::string amount = "2318814.18";
  const std::string words = "贰佰叁拾壹万捌仟捌佰壹拾肆元壹角捌分";
  const std::string code = "0023188141";
  TvoPrintDevice device(std::make_shared<QtPrintBackend>());
  device.SetFileName((folder / "unused.pdf").string());
  TReportInfo info(device);
  info.Refresh();
  const QtTextMeasurer measurer(info.LogPixelsX, info.LogPixelsY);
  int wholeSeen = 0, marksSeen = 0;
  for (int pixels = 55; pixels <= 95; ++pixels) {
    SCOPED_TRACE("column A " + std::to_string(pixels) + " pixels");
    TF1Book6 sheet;
    sheet.SetColWidth(1, pixels * 15);
    sheet.SetColWidth(2, 180 * 15);
    sheet.SetColWidth(3, 400 * 15);
    // The amount and the words, and beside them the same texts where they have room to spare.
    sheet.SetNumber(1, 1, 2318814.18);
    sheet.SetNumber(1, 3, 2318814.18);
    sheet.SetText(2, 1, words);
    sheet.SetText(2, 3, words);
    sheet.SetText(3, 1, code);
    sheet.SetText(3, 3, code);
    sheet.SetSelection(2, 1, 2, 2);
    CellFormat merged;
    merged.merge.Set(true);
    sheet.ApplyFormat(merged);
    sheet.SetSelection(1, 1, 3, 3);
    CellFormat left;
    left.hAlign.Set(2);
    sheet.ApplyFormat(left);
    sheet.SetActiveCell(5, 5);

    TF1BookView view(sheet);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(900, 120);
    view.show();
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const SheetGeometry g = view.Geometry();
    // Whole in the window: the cell's pixels are those of the same text where it has room.
    auto wholeInWindow = [&](int row, int lastCol) {
      const auto r = g.RowSpan(row);
      const auto a = g.ColSpan(1), b = g.ColSpan(lastCol), room = g.ColSpan(3);
      const int width = b->pos + b->size - a->pos - 1;
      for (int y = 0; y < r->size - 1; ++y)
        for (int x = 0; x < width; ++x)
          if (shot.pixel(a->pos + x, r->pos + y) != shot.pixel(room->pos + x, r->pos + y))
            return false;
      return true;
    };

    TvoF1BookReport report(info);
    report.F1Book = &sheet;
    report.SetMaxRow(3);
    report.SetMaxCol(3);
    report.CalcPages();
    ReportCanvas canvas(measurer, info.LogPixelsX, info.LogPixelsY);
    report.DrawPage(canvas, 1, 2);
    std::vector<TextItem> drawn;
    for (const auto& item : canvas.List().items)
      if (const auto* t = std::get_if<TextItem>(&item)) drawn.push_back(*t);
    ASSERT_EQ(drawn.size(), 6u);
    // On the page a text is whole when it lies inside its clip; otherwise it must be marks.
    auto wholeOnPage = [&](const TextItem& t, const std::string& value) {
      EXPECT_TRUE(t.fits) << t.text << " is cut";
      EXPECT_TRUE(t.text == value || t.text.find_first_not_of('#') == std::string::npos) << t.text;
      return t.text == value && t.fits;
    };

    const bool amountWhole = wholeOnPage(drawn[0], amount);
    EXPECT_EQ(wholeInWindow(1, 1), amountWhole) << "the amount: " << drawn[0].text;
    const bool wordsWhole = wholeOnPage(drawn[2], words);
    EXPECT_EQ(wholeInWindow(2, 2), wordsWhole) << "the words: " << drawn[2].text;
    const bool codeWhole = wholeOnPage(drawn[4], code);
    EXPECT_EQ(wholeInWindow(3, 1), codeWhole) << "the code: " << drawn[4].text;
    wholeSeen += amountWhole + wordsWhole + codeWhole;
    marksSeen += !amountWhole + !wordsWhole + !codeWhole;
  }
  // The steps cross where each stops fitting.
  EXPECT_GT(wholeSeen, 10);
  EXPECT_GT(marksSeen, 10);
}

// The preview shows bold text bold, as the page does, also where the face has no bold weight
// of its own and bold is imitated (a machine without Noto CJK): the page, drawn for a printer's
// resolution, is scaled down to the preview's size.
TEST_F(QtPrint, ThePreviewDrawsBoldTextBold) {
  const std::string title = "江城市人事局工资统计表";
  DisplayList page{600, 600, {}};
  for (const bool bold : {false, true}) {
    ReportFont font;
    font.size = 14;
    font.bold = bold;
    page.items.push_back(TextItem{100, bold ? 600 : 100, {0, 0, 6000, 1200}, title, font, true});
  }
  TvoDrawPanel panel(nullptr);
  panel.SetPage(&page, 6000, 1200);
  int inks[2] = {0, 0};
  // From a tenth of the page's size to a third: a 600 dpi page at the preview's zooms.
  for (const int width : {600, 960, 1500, 2000}) {
    SCOPED_TRACE("a preview " + std::to_string(width) + " pixels wide");
    panel.resize(width, width / 5);
    const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int half = 0; half < 2; ++half) {
      inks[half] = 0;
      for (int y = half * shot.height() / 2; y < (half + 1) * shot.height() / 2; ++y)
        for (int x = 2; x < shot.width() - 2; ++x) inks[half] += 255 - qGray(shot.pixel(x, y));
    }
    ASSERT_GT(inks[0], 0) << "nothing drawn";
    EXPECT_GT(inks[1], inks[0] * 1.15) << "regular " << inks[0] << ", bold " << inks[1];
  }
}

// The preview draws each text of a page in the place the page gave it, at every zoom: a run of
// "#" marks as much as a number or words, neither wider (into the cell's margin and border) nor
// taller or smaller than it was laid out.
TEST_F(QtPrint, ThePreviewDrawsEachTextInItsPlaceAtEveryZoom) {
  const std::string texts[] = {std::string(60, '#'), "2318814.18",
                               "贰佰叁拾壹万捌仟捌佰壹拾肆元壹角捌分", std::string(24, '#')};
  const QtTextMeasurer measurer(600, 600);
  DisplayList page{600, 600, {}};
  // Each text's place on the page, far enough from the next that a text drawn several times too
  // large still shows in its own band.
  constexpr int kBand = 1200;
  struct Placed {
    std::string text;
    QRect box;
  };
  std::vector<Placed> placed;
  for (const std::string& text : texts) {
    for (const bool bold : {false, true}) {
      ReportFont font;
      font.name = "宋体";
      font.size = 12;
      font.bold = bold;
      const int y = static_cast<int>(placed.size()) * kBand + kBand / 2;
      const int width = measurer.TextWidth(text, font);
      const int height = measurer.TextHeight(text, font);
      page.items.push_back(
          TextItem{200, y, {170, y - 20, 200 + width + 30, y + height + 20}, text, font, true});
      placed.push_back({text, QRect(200, y, width, height)});
    }
  }
  const int pageWidth = 6000;
  const int pageHeight = static_cast<int>(placed.size()) * kBand;
  TvoDrawPanel panel(nullptr);
  panel.SetPage(&page, pageWidth, pageHeight);
  for (int widthPx = 480; widthPx <= 3000; widthPx += 97) {
    SCOPED_TRACE("a preview " + std::to_string(widthPx) + " pixels wide");
    const double scale = static_cast<double>(widthPx) / pageWidth;
    panel.resize(widthPx, static_cast<int>(std::lround(pageHeight * scale)));
    const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const Placed& p = placed[i];
      QRect ink;
      const int bandTop = static_cast<int>(i * kBand * scale);
      const int bandBottom = std::min(shot.height() - 2, static_cast<int>((i + 1) * kBand * scale));
      for (int py = std::max(2, bandTop); py < bandBottom; ++py)
        for (int px = 2; px < shot.width() - 2; ++px)  // inside the panel's frame
          if (qGray(shot.pixel(px, py)) < 160) ink |= QRect(px, py, 1, 1);
      ASSERT_FALSE(ink.isNull()) << p.text << ": nothing drawn";
      // The ink keeps to the laid-out box (a pixel and a half for rounding) and fills most of
      // its width.
      const QRectF box(p.box.left() * scale, p.box.top() * scale, p.box.width() * scale,
                       p.box.height() * scale);
      EXPECT_GE(ink.left(), box.left() - 1.5) << p.text;
      EXPECT_LE(ink.right(), box.right() + 1.5) << p.text;
      EXPECT_GE(ink.top(), box.top() - 1.5) << p.text;
      EXPECT_LE(ink.bottom(), box.bottom() + 1.5) << p.text;
      EXPECT_GE(ink.width(), box.width() * 0.8) << p.text;
    }
  }
}

TEST_F(QtPrint, AFileThatCannotBeWrittenIsReported) {
  TvoPrintDevice device(std::make_shared<QtPrintBackend>());
  const fs::path pdf = folder / "missing" / "x.pdf";
  device.SetFileName(pdf.string());
  try {
    device.BeginDoc();
    FAIL() << "the job started";
  } catch (const EvoPrintDevice& e) {
    EXPECT_EQ(std::string(e.what()), "无法开始打印：无法写入文件 " + pdf.string());
  }
  EXPECT_FALSE(device.Printing());
}

// A PDF written on a disk that filled up: cut short (the writes stopped), or with a block lost
// from its middle (they went on once there was room again). Only the whole file passes.
TEST_F(QtPrint, APdfIsWholeOnlyWithItsTrailerAndEveryObjectInPlace) {
  TvoPrintDevice device(std::make_shared<QtPrintBackend>());
  const fs::path pdf = folder / "whole.pdf";
  device.SetFileName(pdf.string());
  {
    TvoPrintJob job(device);
    for (int page = 1; page <= 3; ++page) {
      for (int line = 0; line < 60; ++line)
        device.Canvas().Text(
            100, 100 + line * 60, DeviceRect{0, 0, 4000, 5000},
            "第" + std::to_string(page) + "页 第" + std::to_string(line) + "行 人员名单");
      if (page < 3) device.NewPage();
    }
    job.Finish();
  }
  EXPECT_EQ(PdfDamage(pdf.string()), "");
  const std::string whole = [&] {
    std::ifstream in(pdf, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_GT(whole.size(), 6000u);
  const std::size_t table = whole.rfind("\nxref\n") + 1;
  const struct {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"no end of file mark", whole.substr(0, whole.size() - 7)},
      {"a block lost early", whole.substr(0, 1024) + whole.substr(2048)},
      {"a block lost late", whole.substr(0, table - 600) + whole.substr(table - 88)},
      {"the table cut", whole.substr(0, table + 60) + whole.substr(whole.rfind("trailer"))},
  };
  for (const auto& d : damaged) {
    const fs::path file = folder / "damaged.pdf";
    std::ofstream(file, std::ios::binary) << d.bytes;
    EXPECT_NE(PdfDamage(file.string()), "") << d.what;
  }
  EXPECT_NE(PdfDamage((folder / "none.pdf").string()), "");
}

// Printed to a file through the whole-file writer, as --print-pdf prints, on a disk that fills
// up at one point or another: the job fails and the previous file stays, or the file is whole.
TEST_F(QtPrint, OnAFullDiskAPdfIsWholeOrTheJobFails) {
  const auto print = [&](const fs::path& target) {
    bool done = false;
    files::WriteWhole(target, [&](const std::string& temporary) {
      TvoPrintDevice device(std::make_shared<QtPrintBackend>());
      device.SetFileName(temporary);
      TvoPrintJob job(device);
      for (int page = 1; page <= 20; ++page) {
        for (int line = 0; line < 60; ++line)
          device.Canvas().Text(100, 100 + line * 60, DeviceRect{0, 0, 4000, 5000},
                               "第" + std::to_string(page) + "页 第" + std::to_string(line) +
                                   "行 人员名单 " + std::to_string(page * 1000 + line));
        if (page < 20) device.NewPage();
      }
      job.Finish();
      done = true;
    });
    return done;
  };
  const fs::path reference = folder / "reference.pdf";
  ASSERT_TRUE(print(reference));
  const auto pages = [](const fs::path& pdf) {
    return CommandOutput("pdfinfo '" + pdf.string() + "' 2>&1 | grep Pages");
  };
  ASSERT_NE(pages(reference).find("20"), std::string::npos) << pages(reference);
  files::testing::ExpectWholeOrPrevious(folder, "roster.pdf",
                                        {1024, 8192, 32768, 65536, 131072, 16777216}, print, pages,
                                        pages(reference));
}

TEST_F(QtPrint, ACancelledFileJobLeavesNoFile) {
  TvoPrintDevice device(std::make_shared<QtPrintBackend>());
  const fs::path pdf = folder / "cancelled.pdf";
  device.SetFileName(pdf.string());
  {
    TvoPrintJob job(device);
    device.Canvas().Line(0, 0, 100, 100);
    device.SetAborted(true);
    job.Finish();
  }
  EXPECT_FALSE(fs::exists(pdf));
}

TEST(QtPrinters, EnumerationFollowsTheDesktop) {
  QtPrintBackend backend;
  const auto printers = backend.EnumPrinters();
  ASSERT_EQ(printers.size(), static_cast<std::size_t>(QPrinterInfo::availablePrinters().size()));
  for (const auto& printer : printers) EXPECT_TRUE(printer.port.empty());
}

TEST(QtPrinters, NoPrinterInstalled) {
  // A scheduler that is not there lists no printers, whatever this machine has (in a process of
  // its own: the CUPS library keeps the first scheduler it was told of).
  setenv("CUPS_SERVER", (std::filesystem::temp_directory_path() / "no-scheduler.sock").c_str(), 1);
  if (!QPrinterInfo::availablePrinters().isEmpty())
    GTEST_SKIP() << "this process asked the machine's scheduler first: run this test alone";
  auto backend = std::make_shared<QtPrintBackend>();
  EXPECT_FALSE(backend->DefaultPrinterName());
  TvoPrintDevice device(backend);
  EXPECT_TRUE(device.Printers().empty());
  EXPECT_THROW(device.PrinterIndex(), EvoPrintDevice);
  ASSERT_EQ(device.Papers().size(), 1u);
  EXPECT_EQ(device.Papers()[0].Name(), "自定义纸张");
  TReportInfo info(device);
  EXPECT_FALSE(info.HasPrinter());
  EXPECT_EQ(info.DPI, 600);
  EXPECT_EQ(info.Papers.Count(), 5);
}

TEST(QtPainting, DisplayListOnAnImage) {
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  DisplayList list;
  list.dpiX = list.dpiY = 96;
  list.items.emplace_back(std::in_place_type<LineItem>, LineItem{10, 50, 90, 50, 0x0000FF, 3});
  ReportFont font;
  font.size = 20;
  list.items.emplace_back(std::in_place_type<TextItem>,
                          TextItem{10, 0, DeviceRect{10, 0, 100, 20}, "整整", font});
  {
    QPainter painter(&image);
    PaintDisplayList(painter, list);
  }
  EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 0, 0));  // Windows colour 0x0000FF is red
  // The text is clipped to its rectangle: nothing below row 20.
  bool inked = false, leaked = false;
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool ink = image.pixelColor(x, y) != QColor(Qt::white);
      (y < 20 ? inked : leaked) |= ink;
    }
  EXPECT_TRUE(inked);
  EXPECT_FALSE(leaked);
}

// Cell sides are joined into long strokes when painted; a later line of another pen still paints
// over them, as the frame's white side does.
TEST(QtPainting, JoinedLinesKeepTheirOrderAgainstOtherPens) {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  DisplayList list;
  list.dpiX = list.dpiY = 96;
  auto line = [&](int x1, int x2, std::int32_t color, int width) {
    list.items.emplace_back(std::in_place_type<LineItem>, LineItem{x1, 10, x2, 10, color, width});
  };
  line(20, 10, kColorBlack, 3);  // drawn right to left, as a bottom side is
  line(0, 10, kColorBlack, 3);
  line(20, 30, kColorBlack, 3);
  line(12, 18, kColorWhite, 5);
  {
    QPainter painter(&image);
    PaintDisplayList(painter, list);
  }
  EXPECT_EQ(image.pixelColor(5, 10), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(25, 10), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(15, 10), QColor(Qt::white));
}

}  // namespace
}  // namespace tolvaren
