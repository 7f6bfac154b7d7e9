#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/base/AttribStrings.h"
#include "report/base/HeaderFooter.h"
#include "report/base/MarginInfo.h"
#include "report/base/ReportCanvas.h"
#include "report/info/ReportInfo.h"

namespace tolvaren {

// A rectangle in 0.1 mm from the paper's top-left corner.
struct ReportRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// DrawTextBlock flags and alignments.
inline constexpr int kTextWrap = 2;
inline constexpr int kTextShrink = 4;
// A number whose lines the caller has fitted to the cell (or made "#" marks, since a number cut
// at the edge reads as another number): never wrapped, and not cut before the cell's edge.
inline constexpr int kTextNumber = 8;
// Whole lines only: those past the block's height are left out, and the last one shown ends in
// "…" (page headers and footers, which have no room beyond their band).
inline constexpr int kTextCut = 16;
inline constexpr int kAlignTop = 1, kAlignMiddle = 2, kAlignBottom = 3;
inline constexpr int kAlignLeft = 1, kAlignCenter = 2, kAlignRight = 3;

// The draw target of the printer; the preview passes another value.
inline constexpr int kDrawTargetPrinter = 1;

struct ReportBorderSide {
  bool on = false;
  int style = 1;  // the sheet's border style code
  std::int32_t color = kColorBlack;
};

struct CellBorders {
  ReportBorderSide top, left, bottom, right;
};

PenStyle PenStyleOfBorder(int borderStyle);

// The printing-independent part of every report: lengths in 0.1 mm become device pixels on the
// canvas being drawn on, through the page information.
class TvoBaseReport {
 public:
  static constexpr std::string_view kVersion = "voReport Version 1.41";

  explicit TvoBaseReport(TReportInfo& info) : info_(info) {}
  virtual ~TvoBaseReport() = default;

  std::string_view Version() const { return kVersion; }
  TReportInfo& Info() { return info_; }
  const TReportInfo& Info() const { return info_; }

  // The canvas being drawn on; not owned.
  void SetCanvas(ReportCanvas* canvas) { canvas_ = canvas; }
  ReportCanvas* Canvas() const { return canvas_; }
  // Added to every header and footer rectangle, in 0.1 mm.
  int originShiftX = 0;
  int originShiftY = 0;

  int ToDevice(int value) const;
  // Text is split into lines at line breaks; lines draws the given lines as they are.
  void DrawTextBlock(const ReportRect& rect, std::string_view text, ReportFont font, int flags,
                     int vAlign, int hAlign);
  void DrawTextBlock(const ReportRect& rect, std::vector<std::string> lines, ReportFont font,
                     int flags, int vAlign, int hAlign);
  void DrawCellBorders(const ReportRect& rect, const CellBorders& borders);

 protected:
  ReportCanvas& RequireCanvas() const;

 private:
  std::vector<std::string> Wrap(const std::vector<std::string>& lines, int width) const;
  void Shrink(const std::vector<std::string>& lines, int width, int height) const;
  void CutToHeight(std::vector<std::string>& lines, int width, int height, int lineHeight) const;
  void BorderLine(int x1, int y1, int x2, int y2, const ReportBorderSide& side);

  TReportInfo& info_;
  ReportCanvas* canvas_ = nullptr;
};

enum TvoPreviewButton {
  xpbPrint,
  xpbCopies,
  xpbExcel,
  xpbZoom,
  xpbFirst,
  xpbPrior,
  xpbNext,
  xpbLast,
  xpbSetup,
  xpbClose,
};
using TvoPreviewbuttons = std::bitset<10>;

class TvoCustomReport;
using TvoDrawPageEvent =
    std::function<void(TvoCustomReport& sender, int pageIndex, int drawTarget)>;
using TvoDrawPageEventEx = std::function<void(TvoCustomReport& sender, int pageCount, int pageIndex,
                                              TReportMacro& macro, int drawTarget)>;
using TvoDrawPageEventExPro =
    std::function<void(TvoCustomReport& sender, int pageCount, int pageIndex, int startRow,
                       int startCol, int endRow, int endCol, TReportMacro& macro, int drawTarget)>;

// A report with margins, the eight header and footer blocks, macros and option attributes.
class TvoCustomReport : public TvoBaseReport {
 public:
  explicit TvoCustomReport(TReportInfo& info = ReportInfo());

  TMarginInfo Margin;
  THeaderFooter Title, TitleLeft, TitleRight, TitleCenter;
  THeaderFooter Footer, FooterLeft, FooterRight, FooterCenter;
  TReportAttrib Attrib;
  TReportMacro Macro;
  std::string PreviewFormCaption = "打印预览";
  std::string PrinterTitle = "voReport";
  TvoDrawPageEvent OnDrawBefore;
  TvoPreviewbuttons PreviewButtons = TvoPreviewbuttons().set();
  TvoDrawPageEventEx OnDrawOnePage;
  TvoDrawPageEventExPro OnDrawOnePageEx;

  virtual int PageCount() const { return 0; }
  virtual void GetPageRange(int pageIndex, int& startRow, int& startCol, int& endRow,
                            int& endCol) const {}
  // Draws page pageIndex (from 1) onto canvas: macros, events, the header and footer blocks.
  virtual void DrawPage(ReportCanvas& canvas, int pageIndex, int drawTarget);
  virtual void DoDrawOnePage(int pageCount, int pageIndex, TReportMacro& macro, int drawTarget);
  virtual void DoDrawOnePageEx(int pageCount, int pageIndex, TReportMacro& macro, int drawTarget);

  // Each "&" + macro name replaced by the macro's value, macros in list order.
  std::string ExpandMacros(std::string_view text) const;
  // "[日期]" and "[时间]" from the clock of the current SysInfo.
  void RefreshDateTimeMacros();
  void DrawHeadersAndFooters();
};

}  // namespace tolvaren
