/*
 * Tests how TvoF1BookReport writes its print settings into a text of "<~key=~value~>" markers and
 * reads them back. Each report sits on a device without a printer, so page metrics are the fixed
 * defaults. The tests pin the exact text and key order of an unchanged report, a full round trip,
 * the reset on empty text, key matching and flag parsing, clamping of numbers, the line splitting
 * of header and footer blocks, and the failure on a value that cannot be written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/texts/ParamTextError.h"
#include "platform/text/Ascii.h"
#include "report/book/F1BookReport.h"

namespace tolvaren {
namespace {

class PrintSettings : public ::testing::Test {
 protected:
  TvoPrintDevice device{std::make_shared<NoPrintBackend>()};
  TReportInfo info{device};
  TvoF1BookReport report{info};
};

// A second report, on a device of its own, that reads a settings text.
struct Reread {
  TvoPrintDevice device{std::make_shared<NoPrintBackend>()};
  TReportInfo info{device};
  TvoF1BookReport report{info};
  explicit Reread(const std::string& text) { report.LoadPrintSettings(text); }
};

using Keys = std::vector<std::pair<std::string, std::string>>;

// Builds the expected text: each key in lower case, its value unchanged, wrapped in markers and
// joined with no separator. For example {"PageWidth", "210"} gives "<~pagewidth=~210~>".
std::string MarkerText(const Keys& keys) {
  std::string text;
  for (const auto& [key, value] : keys) text += "<~" + ascii::Lower(key) + "=~" + value + "~>";
  return text;
}

// The keys of a report that was never changed, in their written order.
Keys DefaultKeys() {
  // The order is compared exactly: 11 page keys, then 8 keys for each of 8 blocks, then 15 flags,
  // 90 in all.
  Keys keys = {{"PageWidth", "210"},    {"PageHeight", "297"},  {"PrinterOrientation", "0"},
               {"MarginTop", "250"},    {"MarginLeft", "100"},  {"MarginRight", "100"},
               {"MarginBottom", "150"}, {"MarginTitle", "200"}, {"MarginFooter", "100"},
               {"HAlignCenter", "0"},   {"VAlignCenter", "0"}};
  for (const char* block : {"Title", "TitleLeft", "TitleCenter", "TitleRight", "Footer",
                            "FooterLeft", "FooterCenter", "FooterRight"}) {
    const std::string p = block;
    keys.insert(keys.end(), {{p + "Str", ""},
                             {p + "FontName", "宋体"},
                             {p + "FontSize", "10"},
                             {p + "FontColor", "0"},
                             {p + "FontBold", "0"},
                             {p + "FontItalic", "0"},
                             {p + "FontUnderline", "0"},
                             {p + "FontStrikeOut", "0"}});
  }
  keys.insert(keys.end(), {{"RowAfterCol", "1"},
                           {"AutoCalcRowCount", "1"},
                           {"RowCountPerPage", "20"},
                           {"DrawNullRow", "0"},
                           {"AutoFooterPos", "0"},
                           {"AutoTitlePos", "0"},
                           {"AutoLeftPos", "0"},
                           {"AutoRightPos", "0"},
                           {"DrawBorderTop", "1"},
                           {"DrawBorderLeft", "1"},
                           {"DrawBorderRight", "1"},
                           {"DrawBorderBottom", "1"},
                           {"IsDrawBorder", "1"},
                           {"PrintNoColor", "0"},
                           {"IsPrintLineColor", "0"}});
  return keys;
}

TEST_F(PrintSettings, DefaultReportIsWrittenKeyByKey) {
  const Keys keys = DefaultKeys();
  ASSERT_EQ(keys.size(), 90u);
  // Whatever the text held before is replaced, not appended to.
  std::string text = "anything before";
  report.SavePrintSettings(text);
  EXPECT_EQ(text, MarkerText(keys));
  EXPECT_EQ(text.rfind("<~pagewidth=~210~>", 0), 0u);
  EXPECT_TRUE(text.ends_with("<~isprintlinecolor=~0~>"));
}

TEST_F(PrintSettings, RoundTripRestoresEveryStoredField) {
  info.PageWidth = 297;
  info.PageHeight = 210;
  info.Orientation = 1;
  report.Margin = TMarginInfo{90, 310, 120, 130, 140, 210};
  report.SetHortCenter(true);
  report.Title.Strings = {"花名册", "第二行"};
  report.Title.Font = ReportFont{"黑体", 16, 0x0000FF, true, false, true, false};
  report.FooterRight.Strings = {"第&[页码]页 共&[总页数]页"};
  report.FooterRight.Font.italic = true;
  report.FooterRight.Font.strikeOut = true;
  report.SetRowAfterCol(false);
  report.SetAutoCalcRowCount(false);
  report.SetRowCountPerPage(25);
  report.SetDrawNullRow(true);
  report.SetAutoTitlePos(true);
  report.SetAutoRightPos(true);
  // Clears a single side, so the round trip must restore a partly set border.
  report.DrawBorder.reset(xdbLeft);
  report.IsDrawBorder = false;
  report.PrintNoColor = true;
  report.IsPrintLineColor = true;
  std::string text;
  report.SavePrintSettings(text);

  Reread reread(text);
  const TReportInfo& otherInfo = reread.info;
  TvoF1BookReport& back = reread.report;
  EXPECT_EQ(otherInfo.PageWidth, 297);
  EXPECT_EQ(otherInfo.PageHeight, 210);
  EXPECT_EQ(otherInfo.Orientation, 1);
  EXPECT_EQ(back.Margin, report.Margin);
  EXPECT_TRUE(back.HortCenter());
  EXPECT_FALSE(back.VertCenter());
  EXPECT_EQ(back.Title.Strings, report.Title.Strings);
  EXPECT_EQ(back.Title.Font, report.Title.Font);
  EXPECT_EQ(back.FooterRight.Strings, report.FooterRight.Strings);
  EXPECT_EQ(back.FooterRight.Font, report.FooterRight.Font);
  EXPECT_FALSE(back.RowAfterCol());
  EXPECT_FALSE(back.AutoCalcRowCount());
  EXPECT_EQ(back.RowCountPerPage(), 25);
  EXPECT_TRUE(back.DrawNullRow());
  EXPECT_TRUE(back.AutoTitlePos());
  EXPECT_FALSE(back.AutoFooterPos());
  EXPECT_TRUE(back.AutoRightPos());
  EXPECT_EQ(back.DrawBorder, report.DrawBorder);
  EXPECT_FALSE(back.IsDrawBorder);
  EXPECT_TRUE(back.PrintNoColor);
  EXPECT_TRUE(back.IsPrintLineColor);
  std::string again;
  back.SavePrintSettings(again);
  // Saving the reread report gives back the same text, byte for byte, so load then save loses
  // nothing.
  EXPECT_EQ(again, text);
}

TEST_F(PrintSettings, EmptyTextGivesTheDesignTimeReport) {
  // A report that has read another roster's settings first.
  report.LoadPrintSettings(
      "<~pagewidth=~148~><~margintop=~400~><~marginleft=~5~><~printnocolor=~1~>"
      "<~titlestr=~old~><~drawbordertop=~0~><~isprintlinecolor=~1~>");
  // Empty text restores every field to its design-time default.
  report.LoadPrintSettings("");
  EXPECT_EQ(info.PageWidth, 210);
  EXPECT_EQ(info.PageHeight, 297);
  EXPECT_EQ(info.Orientation, 0);
  EXPECT_EQ(report.Margin, TMarginInfo{});
  for (const THeaderFooter* block :
       {&report.Title, &report.TitleLeft, &report.TitleCenter, &report.TitleRight, &report.Footer,
        &report.FooterLeft, &report.FooterCenter, &report.FooterRight}) {
    EXPECT_TRUE(block->Strings.empty());
    EXPECT_EQ(block->Font, ReportFont{});
  }
  EXPECT_TRUE(report.RowAfterCol());
  EXPECT_TRUE(report.AutoCalcRowCount());
  EXPECT_EQ(report.RowCountPerPage(), 20);
  EXPECT_TRUE(report.DrawBorder.all());
  EXPECT_TRUE(report.IsDrawBorder);
  EXPECT_FALSE(report.PrintNoColor);
  EXPECT_FALSE(report.IsPrintLineColor);
}

TEST_F(PrintSettings, KeysAreLookedUpInLowerCaseAndFlagsAreExactlyOne) {
  // Only lower-case keys match, so "PageWidth" and "hAlignCenter" are ignored. A flag is true only
  // for "1", so "true" gives false. The text "abc" is kept as is in Attrib while RowCountPerPage()
  // answers 30, and "yes" is stored as "0".
  report.LoadPrintSettings(
      "<~PageWidth=~100~><~titlefontbold=~true~><~titlefontitalic=~1~>"
      "<~rowcountperpage=~abc~><~autotitlepos=~yes~><~hAlignCenter=~1~>");
  EXPECT_EQ(info.PageWidth, 210);
  EXPECT_FALSE(report.Title.Font.bold);
  EXPECT_TRUE(report.Title.Font.italic);
  EXPECT_EQ(report.Attrib.GetValue("RowCountPerPage", ""), "abc");
  EXPECT_EQ(report.RowCountPerPage(), 30);
  EXPECT_EQ(report.Attrib.GetValue("AutoTitlePos", ""), "0");
  EXPECT_EQ(report.Attrib.GetValue("ckbHCenter", ""), "0");
}

TEST_F(PrintSettings, NumbersAreKeptWithinTheirLimits) {
  struct Case {
    const char* text;
    int width, height, left, top, rows, fontSize;
  };
  // The first case meets the lower limits and the second the upper ones. A page height of -5
  // becomes 10 mm, so the top margin 9999 is held to half of 100 (0.1 mm), which is 50. In the
  // second case a 5000 mm width caps the left margin at 25000.
  const Case cases[] = {
      {"<~pagewidth=~0~><~pageheight=~-5~><~marginleft=~-1~><~margintop=~9999~>"
       "<~rowcountperpage=~0~><~titlefontsize=~0~>",
       10, 10, 0, 50, 1, 4},
      {"<~pagewidth=~99999~><~pageheight=~6000~><~marginleft=~30000~><~margintop=~-3~>"
       "<~rowcountperpage=~100000~><~titlefontsize=~1000~>",
       5000, 5000, 25000, 0, 65536, 400},
      // a margin is held to half of its own side of the page
      {"<~pagewidth=~210~><~pageheight=~297~><~marginleft=~2000~><~margintop=~2000~>"
       "<~rowcountperpage=~30~><~titlefontsize=~12~>",
       210, 297, 1050, 1485, 30, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    report.LoadPrintSettings(c.text);
    EXPECT_EQ(info.PageWidth, c.width);
    EXPECT_EQ(info.PageHeight, c.height);
    EXPECT_EQ(report.Margin.Left, c.left);
    EXPECT_EQ(report.Margin.Top, c.top);
    EXPECT_EQ(report.RowCountPerPage(), c.rows);
    EXPECT_EQ(report.Title.Font.size, c.fontSize);
    EXPECT_GT(info.PageWidthPx, 0);
    // The width between the margins, as read from the text alone.
    EXPECT_EQ(TvoF1BookReport::PrintableWidthOf(c.text),
              info.ExtentWidth - report.Margin.Left - report.Margin.Right);
  }
  // With empty text the default 210 mm width and 100 margins give 1900.
  EXPECT_EQ(TvoF1BookReport::PrintableWidthOf(""), 2100 - 100 - 100);
}

TEST_F(PrintSettings, BlockLinesSurviveWriteAndReadExactly) {
  // Edge cases: no lines, a single empty line, trailing and leading empty lines, line breaks
  // inside a line, and non-ASCII text.
  const std::vector<std::vector<std::string>> blocks = {
      {}, {""}, {"a", ""}, {"", ""}, {"", "b"}, {"a\nb", "c\rd"}, {"第一行", "", "第三行"}};
  for (const auto& lines : blocks) {
    SCOPED_TRACE(::testing::PrintToString(lines));
    report.FooterCenter.Strings = lines;
    std::string text;
    report.SavePrintSettings(text);
    EXPECT_EQ(Reread(text).report.FooterCenter.Strings, lines);
  }
}

TEST_F(PrintSettings, StoredBlockTextSplitsAtCrLfOnly) {
  struct Case {
    const char* stored;
    std::vector<std::string> lines;
  };
  // Stored text splits only at CR LF, and one final CR LF is dropped. A lone LF or CR stays inside
  // its line, and "a\r\n\r\n" keeps one empty second line.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb", {"a", "b"}},  // written without a final line end
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a\nb\rc"}},
      {"a\r\n\r\n", {"a", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    report.LoadPrintSettings(std::string("<~titlestr=~") + c.stored + "~>");
    EXPECT_EQ(report.Title.Strings, c.lines);
  }
}

TEST_F(PrintSettings, AValueThatCannotBeStoredLeavesTheTextAlone) {
  // The line holds the closing marker "~>", so it cannot be written. SavePrintSettings raises and
  // leaves its output untouched.
  report.TitleLeft.Strings = {"a ~> b"};
  std::string text = "kept";
  EXPECT_THROW(report.SavePrintSettings(text), ParamTextError);
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace tolvaren
