/*
 * Turns a report layout in 0.1 mm into drawing calls on a ReportCanvas. TvoBaseReport converts
 * coordinates through the page information. It fits text lines into a rectangle by wrapping them,
 * shrinking the font or cutting them to height, and it draws cell borders with pens chosen from
 * border style codes. TvoCustomReport builds a page: DrawPage sets the canvas, refreshes the date,
 * time and page macros, runs the page events and then draws the eight header and footer blocks
 * with their macros expanded. Every drawing step needs the canvas set first, because RequireCanvas
 * throws otherwise.
 */
#include "report/base/CustomReport.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "foundation/seams/SysInfo.h"
#include "foundation/utils/DateFormat.h"
#include "foundation/utils/TextOps.h"
#include "platform/text/Utf.h"
#include "report/base/Rounding.h"

namespace tolvaren {

// Any code not listed, 0 and 1 among them, gives a solid pen.
PenStyle PenStyleOfBorder(int borderStyle) {
  switch (borderStyle) {
    case 3:
    case 8:
      return PenStyle::Dash;
    case 4:
      return PenStyle::Dot;
    case 9:
    case 10:
    case 13:
      return PenStyle::DashDot;
    case 11:
    case 12:
      return PenStyle::DashDotDot;
    default:
      return PenStyle::Solid;
  }
}

int TvoBaseReport::ToDevice(int value) const {
  // Rounding is half to even, so with a factor of 0.5 a value of 3 gives 1.5, which rounds to 2,
  // and a value of 5 gives 2.5, which also rounds to 2.
  return RoundHalfEven(value * info_.PixelsPer01MM);
}

ReportCanvas& TvoBaseReport::RequireCanvas() const {
  if (!canvas_) throw Error("report drawn without a canvas");
  return *canvas_;
}

void TvoBaseReport::DrawTextBlock(const ReportRect& rect, std::string_view text, ReportFont font,
                                  int flags, int vAlign, int hAlign) {
  // Splits the text at line breaks and passes the lines to the vector overload, which does all the
  // fitting and drawing.
  DrawTextBlock(rect, textops::SplitLines(text), std::move(font), flags, vAlign, hAlign);
}

std::vector<std::string> TvoBaseReport::Wrap(const std::vector<std::string>& lines,
                                             int width) const {
  // Each line is broken greedily, one character at a time. When a piece of at least two characters
  // measures wider than width, the last character starts the next piece. A single character wider
  // than width still gets a line of its own, and an empty input line stays one empty output line.
  const ReportCanvas& canvas = RequireCanvas();
  std::vector<std::string> wrapped;
  for (const auto& line : lines) {
    // Whole characters only, so a double-byte character is never cut.
    const std::u32string chars = utf::Decode(line);
    std::u32string piece;
    for (char32_t c : chars) {
      piece += c;
      if (piece.size() >= 2 && canvas.TextWidth(utf::Encode(piece)) > width) {
        piece.pop_back();
        wrapped.push_back(utf::Encode(piece));
        piece.assign(1, c);
      }
    }
    wrapped.push_back(utf::Encode(piece));
  }
  return wrapped;
}

void TvoBaseReport::Shrink(const std::vector<std::string>& lines, int width, int height) const {
  ReportCanvas& canvas = RequireCanvas();
  // Changes canvas.font.size in place, one point at a time. It first shrinks until the widest line
  // (chosen at the starting size) fits width, then until the line count times the sample
  // character's height, plus 1%, fits height. Both loops stop once the size falls below 5, so
  // shrinking goes no lower than 4. The lines themselves are left unchanged.
  if (lines.empty()) return;
  std::size_t widest = 0;
  int widestWidth = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int w = canvas.TextWidth(lines[i]);
    if (w > widestWidth) {
      widestWidth = w;
      widest = i;
    }
  }
  while (canvas.font.size >= 5 && canvas.TextWidth(lines[widest]) > width) --canvas.font.size;
  while (canvas.font.size >= 5 &&
         RoundHalfEven(lines.size() * canvas.TextHeight("整") * 1.01) > height)
    --canvas.font.size;
}

void TvoBaseReport::CutToHeight(std::vector<std::string>& lines, int width, int height,
                                int lineHeight) const {
  std::size_t fit = 1;  // the first line is shown even in a band too low for it
  while (fit < lines.size() && RoundHalfEven(fit * lineHeight * 1.01) + lineHeight <= height) ++fit;
  // When every line fits, nothing is cut and no ellipsis is added.
  if (fit >= lines.size()) return;
  lines.resize(fit);
  const ReportCanvas& canvas = RequireCanvas();
  std::u32string last = utf::Decode(lines.back());
  while (!last.empty() && canvas.TextWidth(utf::Encode(last + U"…")) > width) last.pop_back();
  lines.back() = utf::Encode(last + U"…");
}

void TvoBaseReport::DrawTextBlock(const ReportRect& rect, std::vector<std::string> lines,
                                  ReportFont font, int flags, int vAlign, int hAlign) {
  ReportCanvas& canvas = RequireCanvas();
  // The inset is in device pixels on each side: twice the minimum line width, and at least 1.
  const int inset = std::max(1, 2 * info_.MinLineWidth);
  const int left = ToDevice(rect.left) + inset;
  const int top = ToDevice(rect.top) + inset;
  const int right = ToDevice(rect.right) - inset;
  const int bottom = ToDevice(rect.bottom) - inset;

  // The caller's font is put back at the end, so a font shrunk by Shrink affects only this block.
  const ReportFont kept = canvas.font;
  canvas.font = std::move(font);
  // A fitted number may use the padding where this device's font is a little wider.
  const bool number = flags & kTextNumber;
  const int reachLeft = number ? ToDevice(rect.left) : left;
  const int reachRight = number ? ToDevice(rect.right) : right;
  // Wrap wins when both flags are given, and number text is neither wrapped nor shrunk.
  if (!number && (flags & kTextWrap))
    lines = Wrap(lines, right - left);
  else if (!number && (flags & kTextShrink))
    Shrink(lines, right - left, bottom - top);

  // Lines are spaced at 1.01 × lineHeight, rounded. With lineHeight 30, line index 2 sits 60.6 →
  // 61 pixels below the start.
  const int lineHeight = canvas.TextHeight("整") + 2;
  if (flags & kTextCut) CutToHeight(lines, right - left, bottom - top, lineHeight);
  const int blockHeight = RoundHalfEven(lines.size() * lineHeight * 1.01);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int textWidth = canvas.TextWidth(lines[i]);
    int x = left;
    if (hAlign == kAlignCenter)
      x = (left + right - textWidth) / 2;
    else if (hAlign == kAlignRight)
      x = right - textWidth;
    // A line wider than the area never starts left of reachLeft, so a centred or right-aligned
    // line that overflows runs off to the right and is clipped at reachRight.
    x = std::max(x, reachLeft);
    int y = RoundHalfEven(i * lineHeight * 1.01);
    // Middle and bottom placement never start above top. A block taller than its area therefore
    // keeps its first lines and loses the lower ones to the clip.
    if (vAlign == kAlignMiddle)
      y += std::max(top, (top + bottom - blockHeight) / 2);
    else if (vAlign == kAlignBottom)
      y += std::max(top, bottom - blockHeight);
    else
      y += top;
    // The clip runs from the line's own start to reachRight and bottom. Text records nothing when
    // that clip is empty, for example when x already lies past reachRight.
    canvas.Text(x, y, DeviceRect{x, y, reachRight, bottom}, lines[i]);
  }
  canvas.font = kept;
}

void TvoBaseReport::BorderLine(int x1, int y1, int x2, int y2, const ReportBorderSide& side) {
  ReportCanvas& canvas = RequireCanvas();
  // The pen is restored after the line, so one border's colour and style do not carry over into
  // later drawing.
  const ReportPen kept = canvas.pen;
  canvas.pen.color = side.color;
  canvas.pen.style = PenStyleOfBorder(side.style);
  // Only a solid line keeps the width the caller set.
  if (canvas.pen.style != PenStyle::Solid) canvas.pen.width = 1;
  canvas.Line(x1, y1, x2, y2);
  canvas.pen = kept;
}

void TvoBaseReport::DrawCellBorders(const ReportRect& rect, const CellBorders& borders) {
  const int left = ToDevice(rect.left);
  const int top = ToDevice(rect.top);
  const int right = ToDevice(rect.right);
  const int bottom = ToDevice(rect.bottom);
  // The sides are drawn clockwise from the top-left corner. Each side has its own colour and
  // style, and a side that is off is skipped.
  if (borders.top.on) BorderLine(left, top, right, top, borders.top);
  if (borders.right.on) BorderLine(right, top, right, bottom, borders.right);
  if (borders.bottom.on) BorderLine(right, bottom, left, bottom, borders.bottom);
  if (borders.left.on) BorderLine(left, bottom, left, top, borders.left);
}

TvoCustomReport::TvoCustomReport(TReportInfo& info) : TvoBaseReport(info) {}

std::string TvoCustomReport::ExpandMacros(std::string_view text) const {
  std::string result(text);
  // Replacement runs in list order over the growing result, so a value that contains the "&" name
  // of a later macro is expanded again by that macro.
  for (const auto& [name, value] : Macro.Items())
    result = textops::ReplaceAll(result, "&" + name, value);
  return result;
}

void TvoCustomReport::RefreshDateTimeMacros() {
  // The clock is read through CurrentSysInfo, and localtime_r turns it into local calendar fields.
  const std::time_t now = std::chrono::system_clock::to_time_t(CurrentSysInfo().Now());
  std::tm local{};
  localtime_r(&now, &local);
  // Month and day are written without leading zeros.
  const std::string date = std::to_string(local.tm_year + 1900) + "年" +
                           std::to_string(local.tm_mon + 1) + "月" + std::to_string(local.tm_mday) +
                           "日";
  // The process's time format: 24-hour "H:mm:ss".
  char time[16];
  // Minutes and seconds are padded to two digits and the hour is not, for example 9:05:07.
  std::snprintf(time, sizeof time, "%d%c%02d%c%02d", local.tm_hour, kTimeSeparator, local.tm_min,
                kTimeSeparator, local.tm_sec);
  Macro.SetValue(TReportMacro::kDate, date);
  Macro.SetValue(TReportMacro::kTime, time);
}

void TvoCustomReport::DoDrawOnePage(int pageCount, int pageIndex, TReportMacro& macro,
                                    int drawTarget) {
  if (OnDrawOnePage) OnDrawOnePage(*this, pageCount, pageIndex, macro, drawTarget);
}

void TvoCustomReport::DoDrawOnePageEx(int pageCount, int pageIndex, TReportMacro& macro,
                                      int drawTarget) {
  // Without the extended handler, GetPageRange is not called. The range starts at zeros, and the
  // base GetPageRange leaves them that way.
  if (!OnDrawOnePageEx) return;
  int startRow = 0, startCol = 0, endRow = 0, endCol = 0;
  GetPageRange(pageIndex, startRow, startCol, endRow, endCol);
  OnDrawOnePageEx(*this, pageCount, pageIndex, startRow, startCol, endRow, endCol, macro,
                  drawTarget);
}

// The canvas stays set after the call returns.
void TvoCustomReport::DrawPage(ReportCanvas& canvas, int pageIndex, int drawTarget) {
  SetCanvas(&canvas);
  RefreshDateTimeMacros();
  // Only the page macro is updated here; the page count macro keeps whatever value it has.
  Macro.SetValue(TReportMacro::kPage, std::to_string(pageIndex));
  // Calls run in a fixed order: OnDrawBefore, OnDrawOnePage, OnDrawOnePageEx, the white stroke,
  // then the blocks. Page events can therefore change Macro values before the blocks expand them.
  if (OnDrawBefore) OnDrawBefore(*this, pageIndex, drawTarget);
  DoDrawOnePage(PageCount(), pageIndex, Macro, drawTarget);
  DoDrawOnePageEx(PageCount(), pageIndex, Macro, drawTarget);

  // A white stroke first, as every page of the original began with one.
  const ReportPen kept = canvas.pen;
  // The pen ends black at the kept width.
  canvas.pen.width = kept.width * 2;
  canvas.pen.color = kColorWhite;
  canvas.Line(10, 10, 200, 200);
  canvas.pen.color = kColorBlack;
  canvas.pen.width = kept.width;

  DrawHeadersAndFooters();
}

void TvoCustomReport::DrawHeadersAndFooters() {
  // Title and Footer use bands of height title and Footer. The left, centre and right blocks on
  // each side share bands of height Top and Bottom. Every band spans from the left margin to the
  // right margin.
  const int w = Info().ExtentWidth;
  const int h = Info().ExtentHeight;
  const TMarginInfo& m = Margin;
  struct Block {
    const THeaderFooter& block;
    ReportRect rect;
    int hAlign;
    int vAlign;
  };
  const Block blocks[] = {
      {Title, {m.Left, 0, w - m.Right, m.title}, kAlignCenter, kAlignBottom},
      {TitleLeft, {m.Left, 0, w - m.Right, m.Top}, kAlignLeft, kAlignBottom},
      {TitleCenter, {m.Left, 0, w - m.Right, m.Top}, kAlignCenter, kAlignBottom},
      {TitleRight, {m.Left, 0, w - m.Right, m.Top}, kAlignRight, kAlignBottom},
      {Footer, {m.Left, h - m.Footer, w - m.Right, h}, kAlignLeft, kAlignTop},
      {FooterLeft, {m.Left, h - m.Bottom, w - m.Right, h}, kAlignLeft, kAlignTop},
      {FooterCenter, {m.Left, h - m.Bottom, w - m.Right, h}, kAlignCenter, kAlignTop},
      {FooterRight, {m.Left, h - m.Bottom, w - m.Right, h}, kAlignRight, kAlignTop},
  };
  for (const Block& b : blocks) {
    std::vector<std::string> lines;
    for (const auto& line : b.block.Strings) lines.push_back(ExpandMacros(line));
    // The shift is set by TvoF1BookReport::DrawPage when it draws for the printer and is 0
    // otherwise.
    ReportRect rect = b.rect;
    rect.left += originShiftX;
    rect.right += originShiftX;
    rect.top += originShiftY;
    rect.bottom += originShiftY;
    // Header and footer lines are wrapped to the band's width and then cut to its height, ending
    // in an ellipsis when lines are dropped.
    DrawTextBlock(rect, std::move(lines), b.block.Font, kTextWrap | kTextCut, b.vAlign, b.hAlign);
  }
}

}  // namespace tolvaren
