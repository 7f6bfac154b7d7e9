/*
 * Tests TvoCustomReport's drawing and its helpers. Drawing goes onto a ReportCanvas that records a
 * display list, with a FakeMeasurer and 600 dpi both ways. The tests cover page metrics without a
 * printer, the paper list, attributes, macro expansion, text block layout (alignment, wrapping,
 * cutting to a band, shrinking), cell borders, and a whole page of headers and footers. The page
 * tests run with a fixed clock and UTC, so date and time macros give fixed text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "foundation/seams/SysInfo.h"
#include "report/base/CustomReport.h"
#include "report/device/PrintDevice.h"
#include "report/info/ReportInfo.h"
#include "report/tests/Fakes.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

using testing::FakeMeasurer;

// Keeps only the text items, in drawing order, dropping lines and other items.
std::vector<TextItem> Texts(const DisplayList& list) {
  std::vector<TextItem> texts;
  for (const auto& item : list.items)
    if (const auto* text = std::get_if<TextItem>(&item)) texts.push_back(*text);
  return texts;
}

// Without a printer: 600 dpi, so 254 (0.1 mm) is 600 pixels and the minimum line width is 6.
class ReportBase : public ::testing::Test {
 protected:
  TvoPrintDevice device{std::make_shared<NoPrintBackend>()};
  TReportInfo info{device};
  TvoCustomReport report{info};
  FakeMeasurer measurer;
  // The fixture canvas doubles as the report's drawing target; SetUp hands its address to the
  // report, and it lives as long as the fixture.
  ReportCanvas canvas{measurer, 600, 600};
  // Inner rectangle of kSquare: 12 .. 588 both ways (the inset is twice the line width).
  const ReportRect kSquare{0, 0, 254, 254};

  void SetUp() override { report.SetCanvas(&canvas); }

  // Clears the canvas, draws the lines in a block 254 wide and the given height (0.1 mm), and
  // returns the texts drawn.
  std::vector<TextItem> Block(std::vector<std::string> lines, int size, int flags, int vAlign,
                              int hAlign, int height = 254) {
    canvas.Clear();
    ReportFont font;
    font.size = size;
    report.DrawTextBlock({0, 0, 254, height}, std::move(lines), font, flags, vAlign, hAlign);
    return Texts(canvas.List());
  }
};

TEST_F(ReportBase, PageInformationWithoutPrinter) {
  EXPECT_EQ(info.DPI, 600);
  EXPECT_DOUBLE_EQ(info.PixelsPer01MM, 600 / 254.0);
  // 2100 x 600 / 254 = 4960.6 and 2970 x 600 / 254 = 7015.7, rounded to 4961 and 7016.
  EXPECT_EQ(info.PageWidthPx, 4961);
  EXPECT_EQ(info.PageHeightPx, 7016);
  EXPECT_EQ(info.MinLineWidth, 6);
  EXPECT_EQ(info.PhysicalOffsetY, 600);
  // ToDevice still maps 254 to 600 after LogPixelsY changes, so it does not follow LogPixelsY.
  info.LogPixelsY = 1;
  EXPECT_EQ(report.ToDevice(254), 600);
}

TEST_F(ReportBase, PaperList) {
  TReportPapers papers;
  papers.LoadPrinterPapers({{1, "Letter", 2159, 2794}, {9, "A4", 2100, 2970}});
  papers.Add("user", 100, 256, 100);
  ASSERT_EQ(papers.Count(), 7);
  // Names show the size in whole millimetres.
  EXPECT_EQ(papers.GetNames()[1], "A4 ( 210 x 297 毫米)");
  // 2159 and 2794 (0.1 mm) round to 216 and 279 mm.
  EXPECT_EQ(papers[5].width, 216);
  EXPECT_EQ(papers[5].height, 279);
  // With the last argument true, a turned size also matches: 297 x 210 finds A4. With no match the
  // code is 256 while the index is -1.
  EXPECT_EQ(papers.PaperCodeOf(297, 210, true), 9);
  EXPECT_EQ(papers.IndexOfSize(297, 210, true), 1);
  EXPECT_EQ(papers.PaperCodeOf(200, 300, false), 256);
  EXPECT_EQ(papers.IndexOfSize(200, 300, false), -1);
  int w = -1, h = -1;
  // An unknown code leaves both outputs untouched.
  papers.GetPaperSize(99, w, h);
  EXPECT_EQ(w, -1);
  // Empty text counts as all digits, and a sign does not.
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_FALSE(IsAllDigits("-1"));
}

TEST_F(ReportBase, AttributesIgnoreCase) {
  // Names match without case, so the second set overwrites the first. The stored name is lower
  // case.
  report.Attrib.SetValue("RowAfterCol", "1");
  report.Attrib.SetValue("ROWAFTERCOL", "0");
  EXPECT_EQ(report.Attrib.Count(), 1);
  std::string name, value;
  report.Attrib.GetItem(0, name, value);
  EXPECT_EQ(name, "rowaftercol");
  EXPECT_EQ(value, "0");
  EXPECT_EQ(report.Attrib.GetValue("rowAfterCol", "x"), "0");
  EXPECT_EQ(report.Attrib.GetValue("none", "x"), "x");
}

TEST_F(ReportBase, MacroExpansion) {
  report.Macro.SetValue("[页码]", "3");
  report.Macro.SetValue("[总页数]", "5");
  report.Macro.SetValue("[单位]", "人事处");
  EXPECT_EQ(report.ExpandMacros("第&[页码]页 共&[总页数]页"), "第3页 共5页");
  // Only names after "&" expand. A bare name, an unknown macro and "&&" stay as written.
  EXPECT_EQ(report.ExpandMacros("[页码] &[其他] && &[单位]"), "[页码] &[其他] && 人事处");
  // A value holding its own name is not expanded again; later macros still apply to it.
  report.Macro.SetValue("[页码]", "&[页码]");
  EXPECT_EQ(report.ExpandMacros("&[页码]"), "&[页码]");
  report.Macro.SetValue("[页码]", "&[总页数]");
  EXPECT_EQ(report.ExpandMacros("&[页码]"), "5");
}

TEST_F(ReportBase, BlockAlignment) {
  struct Case {
    int vAlign, hAlign, x, y;
  };
  const Case cases[] = {
      {kAlignTop, kAlignLeft, 12, 12},     {kAlignTop, kAlignCenter, 290, 12},
      {kAlignTop, kAlignRight, 568, 12},   {kAlignMiddle, kAlignLeft, 12, 289},
      {kAlignBottom, kAlignLeft, 12, 566},
  };
  for (const auto& c : cases) {
    const auto texts = Block({"AB"}, 10, 0, c.vAlign, c.hAlign);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, c.x) << c.vAlign << "/" << c.hAlign;
    EXPECT_EQ(texts[0].y, c.y) << c.vAlign << "/" << c.hAlign;
    // The clip is the inner rectangle from the text's start, so text never spills past 588.
    EXPECT_EQ(texts[0].clip, (DeviceRect{c.x, c.y, 588, 588}));
  }
  // A line wider than the block starts at its left edge whatever the alignment.
  EXPECT_EQ(Block({std::string(70, 'W')}, 10, 0, kAlignTop, kAlignRight)[0].x, 12);
}

TEST_F(ReportBase, LinesAndEmptyBlocks) {
  EXPECT_TRUE(Block({}, 10, kTextWrap, kAlignTop, kAlignLeft).empty());
  // Lines are 22 pixels apart, stepped by 1.01 and rounded: 0, 22, 44, 67.
  const auto texts = Block({"", "X", "Y", "Z"}, 10, 0, kAlignTop, kAlignLeft);
  ASSERT_EQ(texts.size(), 4u);
  // The empty first line still takes its step, so "X" sits at 12 + 22.
  EXPECT_EQ(texts[1].y, 34);
  EXPECT_EQ(texts[3].y, 12 + 67);
}

TEST_F(ReportBase, Wrapping) {
  struct Case {
    const char* text;
    int size;
    std::vector<std::string> lines;
  };
  // The inner width is 576: five ASCII characters of size 100, or two Chinese ones. The block
  // is tall enough for every line.
  const Case cases[] = {
      {"ABCDEFGHIJKL", 100, {"ABCDE", "FGHIJ", "KL"}},
      {"一二三四五", 100, {"一二", "三四", "五"}},
      {"AB一二", 100, {"AB一", "二"}},
      {"一二", 400, {"一", "二"}},  // a character wider than the block stands alone
      {"", 100, {""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const auto& t :
         Block({c.text}, c.size, kTextWrap | kTextShrink, kAlignTop, kAlignLeft, 2540))
      lines.push_back(t.text);
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

// Page headers and footers show whole lines within their band; the last one shown says with "…"
// that the text goes on.
TEST_F(ReportBase, CuttingToTheBand) {
  struct Case {
    const char* name;
    std::string text;
    int height;  // 0.1 mm: 254 is 576 pixels inside, two lines of 202
    std::vector<std::string> lines;
  };
  // 576 pixels hold two lines of 202 but not three. The last line shown gives up characters to
  // make room for "…", so "FGHI" becomes "FGH…".
  const Case cases[] = {
      {"fits", "ABCDEFGHIJ", 254, {"ABCDE", "FGHIJ"}},
      {"two lines of four", "ABCDEFGHIJKLMNOPQRST", 254, {"ABCDE", "FGH…"}},
      {"a band lower than a line keeps one", "ABCDEFGHIJ", 50, {"ABC…"}},
      {"Chinese", "一二三四五六七八", 254, {"一二", "三…"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (const auto& t :
         Block({c.text}, 100, kTextWrap | kTextCut, kAlignBottom, kAlignLeft, c.height))
      lines.push_back(t.text);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST_F(ReportBase, Shrinking) {
  auto sizeOf = [&](std::vector<std::string> lines, int size) {
    // Returns the size the first line was drawn with after shrinking.
    return Block(std::move(lines), size, kTextShrink, kAlignTop, kAlignLeft).at(0).font.size;
  };
  EXPECT_EQ(sizeOf({"ABCDEFGHIJ"}, 100), 57);                    // 10 x 57 <= 576
  EXPECT_EQ(sizeOf({"AB", "ABCDEFGHIJ"}, 100), 57);              // the widest line decides
  EXPECT_EQ(sizeOf({std::string(1000, 'A')}, 10), 4);            // never below 4
  EXPECT_EQ(sizeOf(std::vector<std::string>(20, "A"), 30), 14);  // 20 lines of 2 x 14 fit
  EXPECT_EQ(canvas.font, ReportFont{});                          // the canvas font is given back
}

TEST_F(ReportBase, BottomAlignedBlockTallerThanItsBand) {
  const auto texts = Block(std::vector<std::string>(40, "L"), 10, 0, kAlignBottom, kAlignLeft);
  // Starts at the top; lines from y = 588 on are cut off.
  ASSERT_EQ(texts.size(), 26u);
  EXPECT_EQ(texts.front().y, 12);
  EXPECT_EQ(texts.back().y, 568);
}

TEST_F(ReportBase, CellBorders) {
  // The current pen width sets the width of a solid border, and is restored afterwards.
  canvas.pen.width = 5;
  CellBorders borders;
  borders.top = {true, 1, 0x0000FF};
  borders.right = {true, 3, 0};
  borders.left = {true, 11, 0};
  // Top, right and left are drawn in that order with each style's own pen. The left edge runs from
  // bottom to top, and 254 maps to 600 pixels.
  report.DrawCellBorders(kSquare, borders);
  const auto& items = canvas.List().items;
  ASSERT_EQ(items.size(), 3u);
  const auto& top = std::get<LineItem>(items[0]);
  const auto& right = std::get<LineItem>(items[1]);
  const auto& left = std::get<LineItem>(items[2]);
  EXPECT_EQ((std::vector<int>{top.x1, top.y1, top.x2, top.y2, top.width, top.color}),
            (std::vector<int>{0, 0, 600, 0, 5, 0x0000FF}));
  EXPECT_EQ(right.style, PenStyle::Dash);
  EXPECT_EQ(right.width, 1);
  EXPECT_EQ((std::vector<int>{left.x1, left.y1, left.x2, left.y2}),
            (std::vector<int>{0, 600, 0, 0}));
  EXPECT_EQ(left.style, PenStyle::DashDotDot);
  EXPECT_EQ(canvas.pen.width, 5);
  // Each border style maps to a fixed pen style.
  EXPECT_EQ(PenStyleOfBorder(4), PenStyle::Dot);
  EXPECT_EQ(PenStyleOfBorder(13), PenStyle::DashDot);
  EXPECT_EQ(PenStyleOfBorder(2), PenStyle::Solid);
}

class ReportPage : public ReportBase {
 protected:
  std::unique_ptr<testsupport::CallScope> call;
  std::string previousTz;

  // Pins TZ to UTC and the clock to a fixed instant so the date and time macros give known text.
  // TearDown puts back any earlier TZ.
  void SetUp() override {
    ReportBase::SetUp();
    if (const char* tz = std::getenv("TZ")) previousTz = tz;
    setenv("TZ", "UTC", 1);
    tzset();
    auto fixed = std::make_shared<FixedSysInfo>();
    fixed->now = std::chrono::sys_days{std::chrono::year{2002} / 10 / 1} + std::chrono::hours{9} +
                 std::chrono::minutes{5} + std::chrono::seconds{3};
    // The clock override lasts as long as this scope object, which TearDown releases before
    // restoring TZ.
    call = std::make_unique<testsupport::CallScope>(fixed, nullptr);
  }
  void TearDown() override {
    call.reset();
    if (previousTz.empty())
      unsetenv("TZ");
    else
      setenv("TZ", previousTz.c_str(), 1);
    tzset();
  }
};

TEST_F(ReportPage, HeadersAndFootersWithMacros) {
  report.Title.Strings = {"花名册 &[日期]"};
  report.TitleRight.Strings = {"&[时间]"};
  report.FooterCenter.Strings = {"第&[页码]页 共&[总页数]页"};
  report.Footer.Strings = {"[页码]"};
  report.Macro.SetValue("[总页数]", "4");
  std::vector<std::string> events;
  report.OnDrawBefore = [&](TvoCustomReport&, int page, int target) {
    events.push_back("before " + std::to_string(page) + " " + std::to_string(target));
  };
  // DrawPage has set the page macro to the page number before this callback runs, so it reports
  // "2".
  report.OnDrawOnePage = [&](TvoCustomReport&, int count, int page, TReportMacro& macro, int) {
    events.push_back("one " + std::to_string(count) + " " + macro.GetValue("[页码]", ""));
  };
  report.DrawPage(canvas, 2, kDrawTargetPrinter);
  EXPECT_EQ(events, (std::vector<std::string>{"before 2 1", "one 0 2"}));

  const auto& items = canvas.List().items;
  ASSERT_FALSE(items.empty());
  // The first item drawn on the page is a white line of width 2.
  const auto& stroke = std::get<LineItem>(items[0]);
  EXPECT_EQ(stroke.color, kColorWhite);
  EXPECT_EQ(stroke.width, 2);

  const auto texts = Texts(canvas.List());
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "花名册 2002年10月1日");
  EXPECT_EQ(texts[1].text, "9:05:03");
  // Without "&" the name stays literal; texts come as title, title right, footer, then footer
  // centre.
  EXPECT_EQ(texts[2].text, "[页码]");
  EXPECT_EQ(texts[3].text, "第2页 共4页");
  // Footer blocks are top-aligned in their band: H - Bottom = 2820 (0.1 mm) is pixel 6661.
  EXPECT_EQ(texts[3].y, 6661 + 12);
  // The title is bottom-aligned in its band of 200 (0.1 mm), 472 pixels.
  EXPECT_EQ(texts[0].y, 472 - 12 - 22);

  canvas.Clear();
  // Shifting the origin up by 100 (0.1 mm) moves the footer band from 2820 to 2720.
  report.originShiftY = -100;
  report.DrawPage(canvas, 2, kDrawTargetPrinter);
  EXPECT_EQ(Texts(canvas.List())[3].y, report.ToDevice(2720) + 12);

  // A footer of two thousand characters keeps to its band, above the paper's edge.
  report.originShiftY = 0;
  std::string longText;
  // 2000 Chinese characters at size 40 wrap to far more lines than the footer band holds.
  for (int i = 0; i < 1000; ++i) longText += "页脚";
  report.FooterCenter.Strings = {longText};
  report.FooterCenter.Font.size = 40;
  canvas.Clear();
  report.DrawPage(canvas, 2, kDrawTargetPrinter);
  const auto footer = Texts(canvas.List());
  ASSERT_GT(footer.size(), 5u);
  EXPECT_TRUE(footer.back().text.ends_with("…")) << footer.back().text;
  for (const auto& t : footer)
    EXPECT_LE(t.y + 2 * t.font.size, report.ToDevice(info.ExtentHeight)) << t.text;
}

}  // namespace
}  // namespace tolvaren
