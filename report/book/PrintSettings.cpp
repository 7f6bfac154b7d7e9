/*
 * Converts the report's page setup to and from a key/value settings text held in a TvoStringVar.
 * The tables below pair each settings key with a header/footer block member, a report attribute
 * and its default, or a border side, so LoadPrintSettings and SavePrintSettings walk the same
 * tables in the same order. Loading clamps the page size to kMinPageMM..kMaxPageMM mm and each
 * margin to half the page, in 0.1 mm. PrintableWidthOf repeats the width and margin clamping on a
 * text without touching any report.
 */
#include <algorithm>
#include <string>

#include "foundation/texts/NumberText.h"
#include "foundation/texts/StringVar.h"
#include "report/book/F1BookReport.h"

namespace tolvaren {

namespace {

// A pointer to one THeaderFooter member of the report and the prefix its keys carry in the text;
// the block reads and writes its own keys under that prefix.
struct BlockKey {
  THeaderFooter TvoF1BookReport::*block;
  std::string_view prefix;
};

// The blocks in the order the settings text holds them.
constexpr BlockKey kBlocks[] = {
    {&TvoF1BookReport::Title, "Title"},
    {&TvoF1BookReport::TitleLeft, "TitleLeft"},
    {&TvoF1BookReport::TitleCenter, "TitleCenter"},
    {&TvoF1BookReport::TitleRight, "TitleRight"},
    {&TvoF1BookReport::Footer, "Footer"},
    {&TvoF1BookReport::FooterLeft, "FooterLeft"},
    {&TvoF1BookReport::FooterCenter, "FooterCenter"},
    {&TvoF1BookReport::FooterRight, "FooterRight"},
};

struct TextAttrib {
  std::string_view key;     // in the settings text
  std::string_view attrib;  // in the report's attributes
  std::string_view defaultValue;
};

// The settings key and the attribute name differ here, so both are kept; the default applies when
// the text or the attributes lack the value.
constexpr TextAttrib kCentring[] = {
    {"HAlignCenter", "ckbHCenter", "0"},
    {"VAlignCenter", "ckbVCenter", "0"},
};

// Key and attribute name are the same; defaults are texts because the values are stored as
// attribute texts.
constexpr TextAttrib kPaging[] = {
    {"RowAfterCol", "RowAfterCol", "1"},
    {"AutoCalcRowCount", "AutoCalcRowCount", "1"},
    {"RowCountPerPage", "RowCountPerPage", "20"},
    {"DrawNullRow", "DrawNullRow", "0"},
};

// Each name serves as the settings key and as the flag name given to SetFlag.
constexpr std::string_view kAutoPositions[] = {"AutoFooterPos", "AutoTitlePos", "AutoLeftPos",
                                               "AutoRightPos"};

struct BorderKey {
  std::string_view key;
  TvoDrawBorder side;
};

// Each key sets or reads one bit of DrawBorder, indexed by side, so the order here need not follow
// the enum.
constexpr BorderKey kBorders[] = {
    {"DrawBorderTop", xdbTop},
    {"DrawBorderLeft", xdbLeft},
    {"DrawBorderRight", xdbRight},
    {"DrawBorderBottom", xdbBottom},
};

}  // namespace

// Example: a text without PageWidth gives 210 mm, so width is 2100; each margin is then kept
// within 0..1050, so margins of 200 and 200 leave 1700, and the result is never negative.
int TvoF1BookReport::PrintableWidthOf(const std::string& text) {
  const TvoStringVar var(text);
  const int width = std::clamp(var.GetInt("PageWidth", 210), kMinPageMM, kMaxPageMM) * 10;
  auto margin = [&](std::string_view key, int defaultValue) {
    return std::clamp(var.GetInt(key, defaultValue), 0, width / 2);
  };
  return width - margin("MarginLeft", TMarginInfo::kDefaultLeft) -
         margin("MarginRight", TMarginInfo::kDefaultRight);
}

void TvoF1BookReport::LoadPrintSettings(const std::string& text) {
  const TvoStringVar var(text);

  // A page of 0 mm would reach a division when the pages are cut.
  TReportInfo& info = Info();
  info.PageWidth = std::clamp(var.GetInt("PageWidth", 210), kMinPageMM, kMaxPageMM);
  info.PageHeight = std::clamp(var.GetInt("PageHeight", 297), kMinPageMM, kMaxPageMM);
  info.Orientation = var.GetInt("PrinterOrientation", 0) != 0 ? 1 : 0;
  info.Refresh();

  // A text without a margin gets the design-time margin, not the last roster's.
  const int halfWidth = info.PageWidth * 10 / 2;
  const int halfHeight = info.PageHeight * 10 / 2;
  auto margin = [&](std::string_view key, int defaultValue, int limit) {
    return std::clamp(var.GetInt(key, defaultValue), 0, limit);
  };
  Margin.Top = margin("MarginTop", TMarginInfo::kDefaultTop, halfHeight);
  Margin.Left = margin("MarginLeft", TMarginInfo::kDefaultLeft, halfWidth);
  Margin.Right = margin("MarginRight", TMarginInfo::kDefaultRight, halfWidth);
  Margin.Bottom = margin("MarginBottom", TMarginInfo::kDefaultBottom, halfHeight);
  Margin.title = margin("MarginTitle", TMarginInfo::kDefaultTitle, halfHeight);
  Margin.Footer = margin("MarginFooter", TMarginInfo::kDefaultFooter, halfHeight);

  // Centring texts are copied as found, with "0" when absent.
  for (const auto& c : kCentring) Attrib.SetValue(c.attrib, var.GetStr(c.key, c.defaultValue));
  for (const auto& b : kBlocks) (this->*b.block).LoadFromText(b.prefix, var);
  for (const auto& p : kPaging) {
    std::string value = var.GetStr(p.key, p.defaultValue);
    // A number is kept within 1..65536; any other text stays as found.
    if (p.attrib == "RowCountPerPage") {
      // Example: "0" becomes "1", "70000" becomes "65536", and "abc" stays "abc".
      if (const auto count = TryStrToInt(value))
        value = std::to_string(std::clamp(*count, 1, kMaxSheetRow));
    }
    Attrib.SetValue(p.attrib, value);
  }
  // An absent auto-position key turns that flag off.
  for (const auto key : kAutoPositions) SetFlag(key, var.GetBool(key, false));
  // An absent border key means that side is drawn.
  for (const auto& b : kBorders) DrawBorder.set(b.side, var.GetBool(b.key, true));
  IsDrawBorder = var.GetBool("IsDrawBorder", true);
  PrintNoColor = var.GetBool("PrintNoColor", false);
  IsPrintLineColor = var.GetBool("IsPrintLineColor", false);
}

// Starts from an empty TvoStringVar, so the written text holds only the keys set here, whatever
// the old text held.
void TvoF1BookReport::SavePrintSettings(std::string& text) const {
  TvoStringVar var;
  const TReportInfo& info = Info();
  var.SetInt("PageWidth", info.PageWidth);
  var.SetInt("PageHeight", info.PageHeight);
  var.SetInt("PrinterOrientation", info.Orientation);
  var.SetInt("MarginTop", Margin.Top);
  var.SetInt("MarginLeft", Margin.Left);
  var.SetInt("MarginRight", Margin.Right);
  var.SetInt("MarginBottom", Margin.Bottom);
  var.SetInt("MarginTitle", Margin.title);
  var.SetInt("MarginFooter", Margin.Footer);
  for (const auto& c : kCentring) var.SetStr(c.key, Attrib.GetValue(c.attrib, c.defaultValue));
  for (const auto& b : kBlocks) (this->*b.block).SaveToText(b.prefix, var);
  for (const auto& p : kPaging) var.SetStr(p.key, Attrib.GetValue(p.attrib, p.defaultValue));
  // Reads the raw attribute text, "0" when unset, instead of going through the Auto…Pos getters.
  for (const auto key : kAutoPositions) var.SetStr(key, Attrib.GetValue(key, "0"));
  for (const auto& b : kBorders) var.SetBool(b.key, DrawBorder.test(b.side));
  var.SetBool("IsDrawBorder", IsDrawBorder);
  var.SetBool("PrintNoColor", PrintNoColor);
  var.SetBool("IsPrintLineColor", IsPrintLineColor);
  text = var.GetText();
}

}  // namespace tolvaren
