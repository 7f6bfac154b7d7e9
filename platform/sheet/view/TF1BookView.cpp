/*
 * Draws a sheet model on a scroll area and turns mouse, key and input-method events into calls on
 * that model, which holds the cells, selection, scroll position and editing state. Each paint or
 * hit test builds a fresh SheetGeometry from the model and the viewport size, and painting goes in
 * layers: grid, cell texts, borders, drawing objects and selection, clipped to the cell area, then
 * headings on top. The scroll bars mirror TopRow and LeftCol, with m_syncingScroll keeping their
 * own updates from writing back. The anchor and end cell follow mouse and shift selections, and
 * snap to the model's active cell when its selection changes elsewhere. A CellEditor over the
 * active cell opens and closes with the model's editing flag, and copies carry a mark on the
 * system clipboard by which a paste recognises this process's own cells.
 */
#include "platform/sheet/view/TF1BookView.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

#include <algorithm>
#include <set>

#include "platform/sheet/NumberShown.h"
#include "platform/sheet/view/QtTextMeasure.h"
#include "platform/sheet/view/WindowsFonts.h"
#include "platform/sheet/view/WindowsKeys.h"
#include "platform/text/QtText.h"

namespace tolvaren {

namespace {
const QColor kGridColor(0xC0, 0xC0, 0xC0);
const QColor kObjectColor(0x00, 0x00, 0xC0);
// Pixels on either side of a heading's dividing line within which the cursor offers resizing and a
// left press starts it.
constexpr int kResizeGrip = 3;
// Blank pixels between a cell's edges and its text.
// Pixels of the view, 15 twips each.
constexpr int kTextMargin = kCellTextPaddingTwips / 15;

// Takes the colour as 0xRRGGBB; any bits above the low 24 are ignored.
QColor Rgb(std::uint32_t rgb) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// End-exclusive lines of a border style: 1 thin, 2 medium, 3 dashed, 4 dotted, 5 thick,
// 6 double, 7 hair; other styles draw thin.
int BorderThickness(int style) {
  // Double counts as 3 because its two lines lie three pixels apart.
  switch (style) {
    case 2:
      return 2;
    case 5:
    case 6:
      return 3;
    default:
      return 1;
  }
}

// Draws along [from, to) on line at; a thicker line keeps its extra pixel below or right of at:
// thickness 2 covers at and at + 1, thickness 3 covers at - 1 to at + 1.
void DrawBorderLine(QPainter& p, bool horizontal, int from, int to, int at, int style,
                    const QColor& color) {
  if (to <= from || style <= 0) return;
  const int t = BorderThickness(style);
  const int start = at - (t - 1) / 2;
  auto fill = [&](int offset) {
    if (horizontal) {
      p.fillRect(QRect(from, start + offset, to - from, 1), color);
    } else {
      p.fillRect(QRect(start + offset, from, 1, to - from), color);
    }
  };
  // Dashed, dotted and hair ignore the thickness and draw one pixel on at itself, the last dash
  // cut short at to.
  if (style == 3 || style == 4 || style == 7) {
    // Dashes (3 on, 1 off) or dots (1 on, 1 off), one pixel wide.
    const int on = style == 3 ? 3 : 1;
    const int period = on + 1;
    for (int i = from; i < to; i += period) {
      const int len = std::min(on, to - i);
      if (horizontal) {
        p.fillRect(QRect(i, at, len, 1), color);
      } else {
        p.fillRect(QRect(at, i, 1, len), color);
      }
    }
    return;
  }
  if (style == 6) {  // double: outer lines of three
    fill(0);
    fill(2);
    return;
  }
  for (int i = 0; i < t; ++i) fill(i);
}

// The sign of the type is dropped before comparing, as TextLook also does.
bool IsNumberType(int type) {
  const int t = type < 0 ? -type : type;
  return t == kCellNumber;
}
}  // namespace

// The in-cell editor: a frameless text box over the cell whose keys the view decides.
class CellEditor : public QPlainTextEdit {
 public:
  // Without frame, scroll bars or wrapping the text sits as the cell shows it; Tab reaches
  // keyPressEvent instead of moving focus, so the view can end the edit and move on.
  CellEditor(TF1BookView* view, QWidget* parent) : QPlainTextEdit(parent), m_view(view) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    document()->setDocumentMargin(1);
  }
  // The text starts left pixels in and top pixels down, where the cell shows it.
  void SetGaps(int left, int top) { setViewportMargins(left, top, 0, 0); }

 protected:
  // The view sees each key first through EditorKey; only keys it declines are typed into the box.
  void keyPressEvent(QKeyEvent* event) override {
    if (!m_view->EditorKey(event)) QPlainTextEdit::keyPressEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusOutEvent(event);
    // A message box of an end-edit handler or a menu takes the focus only for a moment.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
      return;
    // Any other loss of focus stores the edit, as a click elsewhere does.
    if (m_view->IsEditing()) m_view->EndEdit();
  }

 private:
  TF1BookView* m_view;
};

// The model measures text with Qt fonts while the view lives, and the destructor detaches it
// again. Single steps of 1 make a scroll bar's value a row or column number rather than pixels.
// The anchor starts at the model's active cell and the current selection is recorded as seen, so
// FollowModelSelection leaves them alone until the model's selection changes.
TF1BookView::TF1BookView(TF1Book6& sheet, QWidget* parent)
    : QAbstractScrollArea(parent), m_sheet(sheet) {
  InstallWindowsFontSubstitutes();
  m_sheet.SetTextMeasure(&QtTextMeasure::Instance());
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setMouseTracking(true);
  // paintEvent fills the whole viewport white itself.
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(1);
  m_anchorRow = m_endRow = m_sheet.Row();
  m_anchorCol = m_endCol = m_sheet.Col();
  m_seenSelection = ModelSelection();
  UpdateScrollBars();
}

TF1BookView::~TF1BookView() {
  m_sheet.SetTextMeasure(nullptr);
}

// Built anew on each call because it reads the model's sizes and scroll position at construction;
// a kept one would go stale after any model change.
SheetGeometry TF1BookView::Geometry() const {
  return SheetGeometry(m_sheet, viewport()->width(), viewport()->height());
}

QSize TF1BookView::sizeHint() const {
  return QSize(480, 320);
}

// At least 1, so clamps and scroll ranges built on these never get an empty interval, and at most
// the sheet's limit.
int TF1BookView::SheetRows() const {
  return std::clamp(m_sheet.MaxRow(), 1, kSheetMaxRows);
}

int TF1BookView::SheetCols() const {
  return std::clamp(m_sheet.MaxCol(), 1, kSheetMaxCols);
}

// ---------------------------------------------------------------- painting

void TF1BookView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(viewport()->rect(), Qt::white);
  const SheetGeometry g = Geometry();
  // The cell layers are clipped to the area right of and below the headings, so overflowing text,
  // objects and selection frames never paint over the headings, which come last and unclipped.
  p.save();
  p.setClipRect(QRect(g.HeaderWidth(), g.HeaderHeight(), g.Width() - g.HeaderWidth(),
                      g.Height() - g.HeaderHeight()));
  // The grid goes first so merged and overflowing cells can paint white over it; borders, objects
  // and the selection then draw over the texts.
  PaintGrid(p, g);
  PaintCells(p, g);
  PaintBorders(p, g);
  PaintObjects(p, g);
  PaintSelection(p, g);
  p.restore();
  PaintHeaders(p, g);
}

// Merged area covering the cell, or the cell alone; border, selection and editor placement all
// work on this area.
CellRange TF1BookView::AreaOf(int row, int col) const {
  if (auto m = m_sheet.MergedArea(row, col)) return *m;
  return CellRange{row, col, row, col};
}

void TF1BookView::PaintGrid(QPainter& p, const SheetGeometry& g) {
  // Lines end with the last shown row and column, leaving the rest of the viewport blank.
  if (!m_sheet.ShowGridLines() || g.Rows().empty() || g.Cols().empty()) return;
  const int top = g.HeaderHeight();
  const int left = g.HeaderWidth();
  const int bottom = g.Rows().back().pos + g.Rows().back().size;
  const int right = g.Cols().back().pos + g.Cols().back().size;
  // Each column's grid line is its own last pixel, pos + size - 1, which the geometry counts in
  // the span's size.
  for (const auto& c : g.Cols())
    p.fillRect(QRect(c.pos + c.size - 1, top, 1, bottom - top), kGridColor);
  for (const auto& r : g.Rows())
    p.fillRect(QRect(left, r.pos + r.size - 1, right - left, 1), kGridColor);
}

// A merged area is painted once, at the first of its cells met among the shown spans, with the
// text of its top-left cell even when that cell is scrolled out; mergesDone holds the areas
// already painted.
void TF1BookView::PaintCells(QPainter& p, const SheetGeometry& g) {
  std::set<std::tuple<int, int, int, int>> mergesDone;
  const SheetContent& content = m_sheet.Content();
  for (const auto& r : g.Rows()) {
    std::set<int> covered;  // empty columns of this row that a neighbour's text runs over
    for (const auto& c : g.Cols()) {
      if (auto m = m_sheet.MergedArea(r.index, c.index)) {
        if (!mergesDone.insert({m->row1, m->col1, m->row2, m->col2}).second) continue;
        const auto rect = g.RangeRect(*m);
        if (rect.Empty()) continue;
        // Merged cells show as one: the grid inside is covered.
        const QRect inner(rect.x, rect.y, rect.width - 1, rect.height - 1);
        p.fillRect(inner, Qt::white);
        if (const auto look = TextLook(m->row1, m->col1)) DrawCellText(p, *look, inner, inner);
        continue;
      }
      // A cell with no stored entry draws nothing; it can still receive a neighbour's overflowing
      // text.
      if (!content.FindCell(r.index, c.index)) continue;
      const auto look = TextLook(r.index, c.index);
      if (!look) continue;
      const QRect cell(c.pos, r.pos, c.size - 1, r.size - 1);
      // Overflow records the neighbours it takes in covered, so a column already holding one
      // text's overflow is not taken by another text on the same row.
      const QRect shown = Overflow(g, r.index, c, *look, covered);
      if (shown != cell) p.fillRect(shown, Qt::white);  // the grid under the text goes
      DrawCellText(p, *look, cell, shown);
    }
  }
}

// Only an empty cell outside any merged area lends its room to a neighbour's text.
bool TF1BookView::TakesOverflow(int row, int col) const {
  return m_sheet.CellType(row, col) == kCellEmpty && !m_sheet.MergedArea(row, col);
}

// Expects the row to be among the shown rows, as PaintCells guarantees; the width needed is the
// text's advance in the view's font plus the margin on both sides.
QRect TF1BookView::Overflow(const SheetGeometry& g, int row, const SheetGeometry::Span& c,
                            const CellTextLook& look, std::set<int>& covered) const {
  const auto r = g.RowSpan(row);
  const QRect cell(c.pos, r->pos, c.size - 1, r->size - 1);
  // Only text on one line runs on; numbers and wrapped text stay in their cell.
  if (!look.isText || look.wrapped) return cell;
  const int need = QFontMetrics(look.font).horizontalAdvance(look.text) + 2 * kTextMargin;
  if (need <= c.size - 1) return cell;
  const int h = look.flags & Qt::AlignHorizontal_Mask;
  // How far the text reaches past each side of its cell.
  const int beyondLeft = h == Qt::AlignRight     ? need - (c.size - 1)
                         : h == Qt::AlignHCenter ? (need - (c.size - 1) + 1) / 2
                                                 : 0;
  const int beyondRight = h == Qt::AlignLeft      ? need - (c.size - 1)
                          : h == Qt::AlignHCenter ? (need - (c.size - 1) + 1) / 2
                                                  : 0;
  // Empty neighbours next to each other on the view take the text, up to the first that is
  // not.
  int left = c.pos;
  // Walks left while the next column's span touches the current edge on screen, is not yet covered
  // and is empty; hidden, fixed or unshown columns stop it, and each neighbour is taken whole even
  // when the text needs only part of it.
  for (int col = c.index - 1; left > c.pos - beyondLeft && col >= 1; --col) {
    const auto span = g.ColSpan(col);
    if (!span || span->pos + span->size != left || covered.count(col) || !TakesOverflow(row, col))
      break;
    left = span->pos;
    covered.insert(col);
  }
  int right = c.pos + c.size;
  // The same walk to the right, bounded by the sheet's last column.
  for (int col = c.index + 1; right < c.pos + c.size + beyondRight && col <= SheetCols(); ++col) {
    const auto span = g.ColSpan(col);
    if (!span || span->pos != right || covered.count(col) || !TakesOverflow(row, col)) break;
    right = span->pos + span->size;
    covered.insert(col);
  }
  // Like a single cell's rectangle, the width leaves out the grid pixel of the last column taken.
  return QRect(left, r->pos, right - left - 1, r->size - 1);
}

// Gives nothing for empty cells, for zeros when the sheet hides zero values, and for cells whose
// formatted text is empty; callers then draw no text.
std::optional<TF1BookView::CellTextLook> TF1BookView::TextLook(int row, int col) const {
  const int type = m_sheet.CellType(row, col);
  if (type == kCellEmpty) return std::nullopt;
  if (!m_sheet.ShowZeroValues() && IsNumberType(type) && m_sheet.Number(row, col) == 0)
    return std::nullopt;
  CellTextLook look;
  const std::string shown = m_sheet.FormattedText(row, col);
  if (shown.empty()) return std::nullopt;
  look.text = ToQString(shown);
  const int t = type < 0 ? -type : type;
  const CellStyle& style = m_sheet.StyleAt(row, col);
  // A text cell whose shown text reads as a number counts as a number here, so it is neither run
  // on nor wrapped.
  look.isNumber = ReadsAsNumber(type, shown, style.numberFormat);
  look.isText = t == kCellText && !look.isNumber;
  look.row = row;
  look.col1 = look.col2 = col;
  // For a merged area col2 is its last column, and DrawCellText passes col1..col2 to the number
  // fit checks.
  if (const auto area = m_sheet.MergedArea(row, col)) look.col2 = area->col2;
  look.font = SheetFont(ToQString(style.fontName), style.fontSize, style.bold, style.italic,
                        viewport()->logicalDpiY());
  look.font.setUnderline(style.underline);
  look.font.setStrikeOut(style.strikeOut);
  const auto color = m_sheet.FormattedColor(row, col);
  look.color = Rgb(color ? *color : style.fontColor);

  // hAlign 3 centres, 4 right-aligns, 1 aligns by type (numbers right, logical and error values
  // centred, the rest left), and any other value aligns left.
  switch (style.hAlign) {
    case 3:
      look.flags |= Qt::AlignHCenter;
      break;
    case 4:
      look.flags |= Qt::AlignRight;
      break;
    case 1:
      look.flags |= t == kCellNumber                         ? Qt::AlignRight
                    : (t == kCellLogical || t == kCellError) ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
      break;
    default:
      look.flags |= Qt::AlignLeft;
  }
  // vAlign 1 is top, 2 centre, any other value bottom.
  switch (style.vAlign) {
    case 1:
      look.flags |= Qt::AlignTop;
      break;
    case 2:
      look.flags |= Qt::AlignVCenter;
      break;
    default:
      look.flags |= Qt::AlignBottom;
  }
  if (style.wrap && !look.isNumber) {
    // Broken as the fit and the page break it, so that a row fitted to the text shows it whole.
    look.wrapped = true;
    QStringList lines;
    for (const std::string& line : m_sheet.WrappedLines(row, col)) lines << ToQString(line);
    look.text = lines.join(QLatin1Char('\n'));
  }
  return look;
}

// cell is where the text is placed, shown where it may appear; the clip intersects the painter's,
// so paintEvent's heading clip still holds.
void TF1BookView::DrawCellText(QPainter& p, const CellTextLook& look, const QRect& cell,
                               const QRect& shown) {
  p.save();
  p.setFont(look.font);
  p.setPen(look.color);
  p.setClipRect(shown, Qt::IntersectClip);
  // Text keeps kTextMargin pixels from each side and 1 pixel from top and bottom; TextDontClip
  // leaves cutting to the shown area.
  const QRect room = cell.adjusted(kTextMargin, 1, -kTextMargin, -1);
  if (look.isNumber) {
    // A number keeps to one line, and a cut one would read as another number. Whether it fits
    // is decided as the page decides it.
    int flags = look.flags;
    QString text = look.text;
    std::vector<std::string> lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    // A number that does not fit is replaced by the marks from NumberMarks, always placed from the
    // left.
    if (!NumberFits(m_sheet, look.row, look.col1, look.col2, lines)) {
      text = ToQString(NumberMarks(m_sheet, look.row, look.col1, look.col2));
      flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
    }
    p.drawText(room, flags | Qt::TextDontClip, text);
    p.restore();
    return;
  }
  // Placed by the cell's alignment; what does not fit runs on and is cut by the shown area.
  p.drawText(room, look.flags | Qt::TextDontClip, look.text);
  p.restore();
}

// Borders come from each shown cell's own style, style 0 meaning none. The lines lie on the grid
// pixels around the cell: x0 is the grid line of the column before, x1 the cell's own, and
// likewise for y0 and y1.
void TF1BookView::PaintBorders(QPainter& p, const SheetGeometry& g) {
  const SheetContent& content = m_sheet.Content();
  for (const auto& r : g.Rows()) {
    for (const auto& c : g.Cols()) {
      const Cell* cell = content.FindCell(r.index, c.index);
      if (!cell || cell->style == 0) continue;
      const CellStyle& s = content.styles.Get(cell->style);
      const auto& b = s.borders;
      if (b[kSideTop].style == 0 && b[kSideLeft].style == 0 && b[kSideBottom].style == 0 &&
          b[kSideRight].style == 0)
        continue;
      const CellRange area = AreaOf(r.index, c.index);
      const int x0 = c.pos - 1, x1 = c.pos + c.size - 1;
      const int y0 = r.pos - 1, y1 = r.pos + r.size - 1;
      // Sides inside a merged area are not shown.
      if (r.index == area.row1)
        DrawBorderLine(p, true, x0, x1 + 1, y0, b[kSideTop].style, Rgb(b[kSideTop].color));
      if (r.index == area.row2)
        DrawBorderLine(p, true, x0, x1 + 1, y1, b[kSideBottom].style, Rgb(b[kSideBottom].color));
      if (c.index == area.col1)
        DrawBorderLine(p, false, y0, y1 + 1, x0, b[kSideLeft].style, Rgb(b[kSideLeft].color));
      if (c.index == area.col2)
        DrawBorderLine(p, false, y0, y1 + 1, x1, b[kSideRight].style, Rgb(b[kSideRight].color));
    }
  }
}

// Walks the model's objects from FirstObject through NextObject until id 0.
void TF1BookView::PaintObjects(QPainter& p, const SheetGeometry& g) {
  for (int id = m_sheet.FirstObject(); id != 0; id = m_sheet.NextObject(id)) {
    const DrawingObject& o = m_sheet.Object(id);
    // Cell coordinates: x 0 is the left edge of column 1. A corner beyond the last column or
    // row shown is drawn at its edge, so that an object reaching past the sheet (a band marker
    // wider than a narrow roster) shows the part that lies on it.
    auto at = [](double v, const std::optional<SheetGeometry::Span>& span, int line,
                 const std::vector<SheetGeometry::Span>& shown) -> std::optional<int> {
      // The fraction of a coordinate scales the span it falls in: x 2.5 lies in column 3, which at
      // pos 200 and size 61 gives 199 + 30 = 229. A corner in a column before the shown ones, or
      // in a hidden one, gives nothing and the object is skipped.
      if (span) return span->pos - 1 + static_cast<int>((v - (line - 1)) * span->size);
      if (!shown.empty() && line > shown.back().index)
        return shown.back().pos + shown.back().size - 1;
      return std::nullopt;
    };
    auto xAt = [&](double x) {
      const int col = static_cast<int>(x) + 1;
      return at(x, g.ColSpan(col), col, g.Cols());
    };
    auto yAt = [&](double y) {
      const int row = static_cast<int>(y) + 1;
      return at(y, g.RowSpan(row), row, g.Rows());
    };
    const auto x1 = xAt(o.x1), y1 = yAt(o.y1), x2 = xAt(o.x2), y2 = yAt(o.y2);
    // Objects whose placed corners coincide or swap are skipped as well.
    if (!x1 || !y1 || !x2 || !y2 || *x2 <= *x1 || *y2 <= *y1) continue;
    const QRect r(QPoint(*x1, *y1), QPoint(*x2 - 1, *y2 - 1));
    // A selected object is framed in the highlight colour, 2 pixels wide; the cosmetic pen keeps
    // widths in device pixels.
    QPen pen(o.selected ? palette().color(QPalette::Highlight) : kObjectColor);
    pen.setCosmetic(true);
    pen.setWidth(o.selected ? 2 : 1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (!o.text.empty()) {
      // Object text uses the same fixed 9-point font as the headings.
      p.setFont(SheetFont(QStringLiteral("宋体"), 9, false, false, viewport()->logicalDpiY()));
      p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop, ToQString(o.text));
    }
  }
}

// ShowSelections 0 hides the selection, 1 shows it only while this view or its editor has the
// window's focus, any other value always.
void TF1BookView::PaintSelection(QPainter& p, const SheetGeometry& g) {
  const int show = m_sheet.ShowSelections();
  // "Only with focus" means the focus within the sheet's window: a find dialog of its own that
  // has the keyboard leaves the hit it found framed.
  const QWidget* focused = window()->focusWidget();
  if (show == 0 || (show == 1 && focused != this && !(m_editor && focused == m_editor))) return;
  QColor fill = palette().color(QPalette::Highlight);
  fill.setAlpha(48);
  // The active cell's rectangle, or its merged area's, is cut out of each block's fill.
  const auto active = g.RangeRect(AreaOf(m_sheet.Row(), m_sheet.Col()));
  const QRect activeRect(active.x, active.y, active.width, active.height);
  for (int i = 0; i < m_sheet.SelectionCount(); ++i) {
    const CellRange block = m_sheet.Selection(i);
    const auto r = g.RangeRect(block);
    if (r.Empty()) continue;
    const QRect rect(r.x, r.y, r.width, r.height);
    // A single cell, or a block that is exactly one merged area, gets no fill and at most the
    // frame.
    if (!block.IsSingleCell() && !(AreaOf(block.row1, block.col1) == block)) {
      // The active cell stays white inside its block.
      const QRegion region = QRegion(rect).subtracted(QRegion(activeRect));
      for (const QRect& part : region) p.fillRect(part, fill);
    }
    // Only the first block is framed: two pixels wide over the grid lines around it, from x - 1 to
    // its last pixel, which is its own grid line.
    if (i == 0) {
      const QColor frame = palette().color(QPalette::Highlight);
      p.fillRect(QRect(rect.x() - 1, rect.y() - 1, rect.width() + 1, 2), frame);
      p.fillRect(QRect(rect.x() - 1, rect.bottom() - 1, rect.width() + 1, 2), frame);
      p.fillRect(QRect(rect.x() - 1, rect.y() - 1, 2, rect.height() + 1), frame);
      p.fillRect(QRect(rect.right() - 1, rect.y() - 1, 2, rect.height() + 1), frame);
    }
  }
}

// A heading is shaded when any selection block covers its row or column, so whole-column blocks
// shade every row heading. Strips beyond the last shown row or column get the plain face, and the
// corner is painted last over both strips.
void TF1BookView::PaintHeaders(QPainter& p, const SheetGeometry& g) {
  const QColor face = palette().color(QPalette::Button);
  const QColor selected = palette().color(QPalette::Midlight).darker(115);
  const QColor line = palette().color(QPalette::Dark);
  p.setPen(palette().color(QPalette::ButtonText));
  p.setFont(SheetFont(QStringLiteral("宋体"), 9, false, false, viewport()->logicalDpiY()));
  auto colSelected = [&](int col) {
    for (int i = 0; i < m_sheet.SelectionCount(); ++i) {
      const auto b = m_sheet.Selection(i);
      if (col >= b.col1 && col <= b.col2) return true;
    }
    return false;
  };
  auto rowSelected = [&](int row) {
    for (int i = 0; i < m_sheet.SelectionCount(); ++i) {
      const auto b = m_sheet.Selection(i);
      if (row >= b.row1 && row <= b.row2) return true;
    }
    return false;
  };
  if (g.HeaderHeight() > 0) {
    for (const auto& c : g.Cols()) {
      const QRect r(c.pos, 0, c.size, g.HeaderHeight());
      p.fillRect(r, colSelected(c.index) ? selected : face);
      p.fillRect(QRect(r.right(), 0, 1, r.height()), line);
      p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
      p.drawText(r.adjusted(1, 0, -2, -1), Qt::AlignCenter, ToQString(m_sheet.ColHeading(c.index)));
    }
    const int end = g.Cols().empty() ? g.HeaderWidth() : g.Cols().back().pos + g.Cols().back().size;
    if (end < g.Width()) p.fillRect(QRect(end, 0, g.Width() - end, g.HeaderHeight()), face);
  }
  if (g.HeaderWidth() > 0) {
    for (const auto& rw : g.Rows()) {
      const QRect r(0, rw.pos, g.HeaderWidth(), rw.size);
      p.fillRect(r, rowSelected(rw.index) ? selected : face);
      p.fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
      p.fillRect(QRect(0, r.bottom(), r.width(), 1), line);
      p.drawText(r.adjusted(1, 0, -2, -1), Qt::AlignCenter,
                 ToQString(m_sheet.RowHeading(rw.index)));
    }
    const int end =
        g.Rows().empty() ? g.HeaderHeight() : g.Rows().back().pos + g.Rows().back().size;
    if (end < g.Height()) p.fillRect(QRect(0, end, g.HeaderWidth(), g.Height() - end), face);
  }
  if (g.HeaderWidth() > 0 && g.HeaderHeight() > 0) {
    const QRect corner(0, 0, g.HeaderWidth(), g.HeaderHeight());
    p.fillRect(corner, face);
    p.fillRect(QRect(corner.right(), 0, 1, corner.height()), line);
    p.fillRect(QRect(0, corner.bottom(), corner.width(), 1), line);
  }
}

// ---------------------------------------------------------------- scrolling

void TF1BookView::UpdateScrollBars() {
  // m_syncingScroll is set while the bars change, so the scrollContentsBy their value changes
  // trigger writes nothing back. The maximum is the top row from which a page of fully visible
  // rows reaches the last row: 100 rows with 20 fitting gives 81.
  const SheetGeometry g = Geometry();
  m_syncingScroll = true;
  QScrollBar* v = verticalScrollBar();
  const int firstRow = std::max(1, m_sheet.FixedRows() + 1);
  v->setRange(firstRow, std::max(firstRow, SheetRows() - g.FullyVisibleScrolledRows() + 1));
  v->setPageStep(g.FullyVisibleScrolledRows());
  v->setValue(g.FirstScrolledRow());
  QScrollBar* h = horizontalScrollBar();
  const int firstCol = std::max(1, m_sheet.FixedCols() + 1);
  h->setRange(firstCol, std::max(firstCol, SheetCols() - g.FullyVisibleScrolledCols() + 1));
  h->setPageStep(g.FullyVisibleScrolledCols());
  h->setValue(g.FirstScrolledCol());
  m_syncingScroll = false;
  m_sheet.SetVisibleExtent(g.FullyVisibleScrolledRows(), g.FullyVisibleScrolledCols());
}

// The deltas are unused: bar values are row and column numbers, stored as the model's TopRow and
// LeftCol, and the editor moves with its cell.
void TF1BookView::scrollContentsBy(int, int) {
  if (m_syncingScroll) return;
  m_sheet.SetTopRow(verticalScrollBar()->value());
  m_sheet.SetLeftCol(horizontalScrollBar()->value());
  PlaceEditor();
  viewport()->update();
}

void TF1BookView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  PlaceEditor();
}

void TF1BookView::wheelEvent(QWheelEvent* event) {
  // A standard notch of 120 gives 3 rows; a delta below 40, as from fine touchpad movement,
  // scrolls nothing and leaves the event unaccepted.
  const int steps = event->angleDelta().y() / 40;  // three rows a notch
  if (steps == 0) return;
  verticalScrollBar()->setValue(verticalScrollBar()->value() - steps);
  event->accept();
}

// A snapshot of the model's blocks, compared later to tell a change made elsewhere from the view's
// own.
std::vector<CellRange> TF1BookView::ModelSelection() const {
  std::vector<CellRange> blocks;
  for (int i = 0; i < m_sheet.SelectionCount(); ++i) blocks.push_back(m_sheet.Selection(i));
  return blocks;
}

// Only a change the view did not make or already see moves anchor and end to the model's active
// cell, so a shift-extension the view built survives a Refresh.
void TF1BookView::FollowModelSelection() {
  std::vector<CellRange> now = ModelSelection();
  if (now == m_seenSelection) return;
  m_seenSelection = std::move(now);
  m_anchorRow = m_endRow = std::clamp(m_sheet.Row(), 1, kSheetMaxRows);
  m_anchorCol = m_endCol = std::clamp(m_sheet.Col(), 1, kSheetMaxCols);
}

void TF1BookView::Refresh() {
  FollowModelSelection();
  UpdateScrollBars();
  PlaceEditor();
  viewport()->update();
}

// Scrolls so the end cell (the moving corner of a selection) shows; fixed rows and columns never
// scroll. A row above the first scrolled one becomes the top row; otherwise earlier rows are added
// while they fit the room below the headings and fixed rows, putting the cell at the bottom: room
// 200, rows of 20 pixels, row 50 gives top 41. The top only moves down, since a smaller top means
// the row already shows.
void TF1BookView::ShowActiveCell() {
  FollowModelSelection();
  const SheetGeometry g = Geometry();
  const int row = m_endRow, col = m_endCol;
  if (row > m_sheet.FixedRows()) {
    if (row < g.FirstScrolledRow()) {
      m_sheet.SetTopRow(row);
    } else {
      // Scroll just far enough that the row's bottom is inside the viewport.
      int fixedHeight = g.HeaderHeight();
      for (int i = 1; i <= m_sheet.FixedRows(); ++i)
        fixedHeight += m_sheet.RowHidden(i) ? 0 : TwipsToPixels(m_sheet.RowHeight(i));
      const int room = g.Height() - fixedHeight;
      int top = row;
      int used = m_sheet.RowHidden(row) ? 0 : TwipsToPixels(m_sheet.RowHeight(row));
      while (top > m_sheet.FixedRows() + 1) {
        const int h = m_sheet.RowHidden(top - 1) ? 0 : TwipsToPixels(m_sheet.RowHeight(top - 1));
        if (used + h > room) break;
        used += h;
        --top;
      }
      if (top > g.FirstScrolledRow()) m_sheet.SetTopRow(top);
    }
  }
  // Columns follow the same rule, with the cell ending at the viewport's right edge.
  if (col > m_sheet.FixedCols()) {
    if (col < g.FirstScrolledCol()) {
      m_sheet.SetLeftCol(col);
    } else {
      int fixedWidth = g.HeaderWidth();
      for (int i = 1; i <= m_sheet.FixedCols(); ++i)
        fixedWidth += m_sheet.ColHidden(i) ? 0 : TwipsToPixels(m_sheet.ColWidth(i));
      const int room = g.Width() - fixedWidth;
      int left = col;
      int used = m_sheet.ColHidden(col) ? 0 : TwipsToPixels(m_sheet.ColWidth(col));
      while (left > m_sheet.FixedCols() + 1) {
        const int w = m_sheet.ColHidden(left - 1) ? 0 : TwipsToPixels(m_sheet.ColWidth(left - 1));
        if (used + w > room) break;
        used += w;
        --left;
      }
      if (left > g.FirstScrolledCol()) m_sheet.SetLeftCol(left);
    }
  }
  Refresh();
}

// ---------------------------------------------------------------- selection

void TF1BookView::SelectFromAnchor(int row, int col, bool add) {
  // The block spans the anchor and (row, col) in either direction, stored with its first row and
  // column first.
  m_endRow = row;
  m_endCol = col;
  const int r1 = std::min(m_anchorRow, row), r2 = std::max(m_anchorRow, row);
  const int c1 = std::min(m_anchorCol, col), c2 = std::max(m_anchorCol, col);
  if (add && m_sheet.SelectionCount() > 1) {
    // Ctrl-drag reshapes the block being added; the earlier blocks stay.
    std::vector<CellRange> blocks;
    // All blocks but the last are set again, then the reshaped block is added in place of the
    // last; blocks[0] exists because there were at least two.
    for (int i = 0; i + 1 < m_sheet.SelectionCount(); ++i) blocks.push_back(m_sheet.Selection(i));
    m_sheet.SetSelection(blocks[0].row1, blocks[0].col1, blocks[0].row2, blocks[0].col2);
    for (std::size_t i = 1; i < blocks.size(); ++i)
      m_sheet.AddSelection(blocks[i].row1, blocks[i].col1, blocks[i].row2, blocks[i].col2);
    m_sheet.UserSelect(r1, c1, r2, c2, true);
  } else {
    m_sheet.UserSelect(r1, c1, r2, c2, false);
  }
  // Recorded as seen so FollowModelSelection keeps the anchor for this change.
  m_seenSelection = ModelSelection();
  SyncEditor();
  viewport()->update();
}

// Clamped into the sheet, so Page Up from row 5 with a page of 20 lands on row 1; the cell becomes
// anchor and end, is selected alone and scrolled into view.
void TF1BookView::MoveTo(int row, int col) {
  row = std::clamp(row, 1, SheetRows());
  col = std::clamp(col, 1, SheetCols());
  m_anchorRow = m_endRow = row;
  m_anchorCol = m_endCol = col;
  m_sheet.UserSelect(row, col, row, col, false);
  m_seenSelection = ModelSelection();
  ShowActiveCell();
  SyncEditor();
}

// Steps from the edges of the merged area around the cell, so one press leaves the whole area:
// from rows 3..5 merged, Down goes to row 6. Extending moves the end cell, otherwise the active
// cell; hidden rows and columns are skipped.
void TF1BookView::MoveActive(int dRow, int dCol, bool extend) {
  const CellRange from = extend ? AreaOf(m_endRow, m_endCol) : AreaOf(m_sheet.Row(), m_sheet.Col());
  int row = extend ? m_endRow : m_sheet.Row();
  int col = extend ? m_endCol : m_sheet.Col();
  auto step = [&](int& v, int d, int lo, int hi, int maxV, bool (TF1Book6::*hidden)(int) const) {
    if (d == 0) return;
    int next = d > 0 ? hi + 1 : lo - 1;
    while (next >= 1 && next <= maxV && (m_sheet.*hidden)(next)) next += d > 0 ? 1 : -1;
    // With no visible row or column left in that direction, the position stays.
    if (next >= 1 && next <= maxV) v = next;
  };
  step(row, dRow, from.row1, from.row2, SheetRows(), &TF1Book6::RowHidden);
  step(col, dCol, from.col1, from.col2, SheetCols(), &TF1Book6::ColHidden);
  if (extend) {
    SelectFromAnchor(row, col, false);
    ShowActiveCell();
  } else {
    MoveTo(row, col);
  }
}

// ---------------------------------------------------------------- mouse

bool TF1BookView::viewportEvent(QEvent* event) {
  // While no left button is held, the cursor turns to a split shape within kResizeGrip pixels of a
  // heading's dividing line, the same test mousePressEvent uses to start a resize.
  if (event->type() == QEvent::MouseMove) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (!(me->buttons() & Qt::LeftButton)) {
      const SheetGeometry g = Geometry();
      const QPoint pos = me->position().toPoint();
      Qt::CursorShape shape = Qt::ArrowCursor;
      const auto hit = g.HitTest(pos.x(), pos.y());
      if (hit.area == SheetGeometry::Area::ColHeader) {
        for (const auto& c : g.Cols())
          if (std::abs(pos.x() - (c.pos + c.size - 1)) <= kResizeGrip) shape = Qt::SplitHCursor;
      } else if (hit.area == SheetGeometry::Area::RowHeader) {
        for (const auto& r : g.Rows())
          if (std::abs(pos.y() - (r.pos + r.size - 1)) <= kResizeGrip) shape = Qt::SplitVCursor;
      }
      viewport()->setCursor(shape);
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// Any press first ends an edit, storing its text.
void TF1BookView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (IsEditing()) EndEdit();
  const SheetGeometry g = Geometry();
  const QPoint pos = event->position().toPoint();
  const auto hit = g.HitTest(pos.x(), pos.y());
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (event->button() == Qt::LeftButton) {
    // A left press near a dividing line starts resizing that column or row and selects nothing;
    // m_resizeOrigin is its size in pixels at the press.
    if (hit.area == SheetGeometry::Area::ColHeader) {
      for (const auto& c : g.Cols())
        if (std::abs(pos.x() - (c.pos + c.size - 1)) <= kResizeGrip) {
          m_resizeCol = c.index;
          m_resizeStart = pos.x();
          m_resizeOrigin = c.size;
          return;
        }
    }
    if (hit.area == SheetGeometry::Area::RowHeader) {
      for (const auto& r : g.Rows())
        if (std::abs(pos.y() - (r.pos + r.size - 1)) <= kResizeGrip) {
          m_resizeRow = r.index;
          m_resizeStart = pos.y();
          m_resizeOrigin = r.size;
          return;
        }
    }
  }
  switch (hit.area) {
    case SheetGeometry::Area::Corner:
      // The corner selects everything, from cell 1,1 to the sheet's limits.
      m_anchorRow = 1;
      m_anchorCol = 1;
      SelectFromAnchor(kSheetMaxRows, kSheetMaxCols, false);
      return;
    case SheetGeometry::Area::ColHeader:
      // Shift keeps the anchor column so the block grows to this column; Ctrl first appends a
      // block, which SelectFromAnchor then reshapes as the last one.
      if (!shift) m_anchorCol = hit.col;
      m_anchorRow = 1;
      m_addBlock = ctrl;
      if (ctrl) m_sheet.AddSelection(1, hit.col, kSheetMaxRows, hit.col);
      SelectFromAnchor(kSheetMaxRows, hit.col, ctrl);
      m_dragging = event->button() == Qt::LeftButton;
      return;
    case SheetGeometry::Area::RowHeader:
      if (!shift) m_anchorRow = hit.row;
      m_anchorCol = 1;
      m_addBlock = ctrl;
      if (ctrl) m_sheet.AddSelection(hit.row, 1, hit.row, kSheetMaxCols);
      SelectFromAnchor(hit.row, kSheetMaxCols, ctrl);
      m_dragging = event->button() == Qt::LeftButton;
      return;
    case SheetGeometry::Area::Cell:
      break;
    case SheetGeometry::Area::None:
      return;
  }
  if (event->button() == Qt::RightButton) {
    // A right press inside the selection keeps it for a context menu.
    for (int i = 0; i < m_sheet.SelectionCount(); ++i)
      if (m_sheet.Selection(i).Contains(hit.row, hit.col)) return;
  }
  // Shift extends from the kept anchor; Ctrl appends a one-cell block that later drags reshape; a
  // plain press starts a new selection.
  if (shift && event->button() == Qt::LeftButton) {
    SelectFromAnchor(hit.row, hit.col, false);
  } else if (ctrl && event->button() == Qt::LeftButton) {
    m_anchorRow = hit.row;
    m_anchorCol = hit.col;
    m_addBlock = true;
    m_sheet.AddSelection(hit.row, hit.col, hit.row, hit.col);
    SelectFromAnchor(hit.row, hit.col, true);
  } else {
    m_addBlock = false;
    m_anchorRow = hit.row;
    m_anchorCol = hit.col;
    SelectFromAnchor(hit.row, hit.col, false);
  }
  // Only a left press starts a drag selection.
  m_dragging = event->button() == Qt::LeftButton;
}

void TF1BookView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (m_resizeCol > 0) {
    // New size is the size at the press plus the pointer's travel, never negative: a 61-pixel
    // column dragged 15 to the right becomes 76 pixels, 1140 twips.
    const int pixels = std::max(0, m_resizeOrigin + pos.x() - m_resizeStart);
    m_sheet.SetColWidth(m_resizeCol, PixelsToTwips(pixels));
    Refresh();
    return;
  }
  if (m_resizeRow > 0) {
    const int pixels = std::max(0, m_resizeOrigin + pos.y() - m_resizeStart);
    m_sheet.SetRowHeight(m_resizeRow, PixelsToTwips(pixels));
    Refresh();
    return;
  }
  if (!m_dragging) return;
  const SheetGeometry g = Geometry();
  // The point is kept inside the cell area, so a drag over the headings or outside the viewport
  // still selects edge cells; past the last shown row or column the hit is None and ignored.
  const auto hit = g.HitTest(std::clamp(pos.x(), g.HeaderWidth(), g.Width() - 1),
                             std::clamp(pos.y(), g.HeaderHeight(), g.Height() - 1));
  if (hit.area != SheetGeometry::Area::Cell) return;
  int row = hit.row, col = hit.col;
  if (m_anchorRow == 1 && m_endRow == kSheetMaxRows) row = kSheetMaxRows;  // whole columns
  if (m_anchorCol == 1 && m_endCol == kSheetMaxCols) col = kSheetMaxCols;  // whole rows
  // The selection is reshaped only when the end cell changes.
  if (row != m_endRow || col != m_endCol) SelectFromAnchor(row, col, m_addBlock);
}

void TF1BookView::mouseReleaseEvent(QMouseEvent* event) {
  // Drags and resizes end on any button's release.
  m_dragging = false;
  m_resizeCol = m_resizeRow = 0;
  // The model is told of the release with button numbers 1 left, 2 right and 4 middle, in viewport
  // pixels; other buttons skip it.
  int button = 0;
  switch (event->button()) {
    case Qt::LeftButton:
      button = 1;
      break;
    case Qt::RightButton:
      button = 2;
      break;
    case Qt::MiddleButton:
      button = 4;
      break;
    default:
      return;
  }
  const QPoint pos = event->position().toPoint();
  m_sheet.MouseUp(button, WindowsShiftState(event->modifiers()), pos.x(), pos.y());
  // A mouse-up handler may start or end an edit, so the editor follows.
  SyncEditor();
}

void TF1BookView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  const auto hit = Geometry().HitTest(pos.x(), pos.y());
  if (hit.area != SheetGeometry::Area::Cell) return;
  // The windows decide what a double click does (they start editing themselves).
  m_sheet.DblClick(hit.row, hit.col);
  SyncEditor();
  viewport()->update();
}

// ---------------------------------------------------------------- keys

void TF1BookView::keyPressEvent(QKeyEvent* event) {
  if (IsEditing()) {
    // Keys the editor did not take come back here through its parent: they end there.
    if (m_editor && !m_editor->hasFocus() && !m_forwarding) {
      // m_forwarding stops the loop when the editor passes the same event back to its parent.
      m_forwarding = true;
      QCoreApplication::sendEvent(m_editor, event);
      m_forwarding = false;
    }
    return;
  }
  // Keys with a Windows code go to the model's KeyDown first, then to the view's own handling
  // below.
  int key = WindowsKeyCode(event->key());
  const int shiftState = WindowsShiftState(event->modifiers());
  if (key != 0) {
    m_sheet.KeyDown(key, shiftState);
    SyncEditor();
    if (key == 0) {  // swallowed by the handler
      event->accept();
      return;
    }
  }
  if (IsEditing()) return;  // a handler started editing
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // A page is the number of scrolled rows that fit wholly.
  const int page = Geometry().FullyVisibleScrolledRows();
  switch (event->key()) {
    case Qt::Key_Left:
      MoveActive(0, -1, shift);
      return;
    case Qt::Key_Right:
      MoveActive(0, 1, shift);
      return;
    case Qt::Key_Up:
      MoveActive(-1, 0, shift);
      return;
    case Qt::Key_Down:
      MoveActive(1, 0, shift);
      return;
    case Qt::Key_PageUp:
      MoveTo(m_sheet.Row() - page, m_sheet.Col());
      return;
    case Qt::Key_PageDown:
      MoveTo(m_sheet.Row() + page, m_sheet.Col());
      return;
    case Qt::Key_Home:
      if (ctrl) {
        // Scrolled back to the start: fixed rows and columns never scroll into view themselves.
        m_sheet.SetTopRow(m_sheet.FixedRows() + 1);
        m_sheet.SetLeftCol(m_sheet.FixedCols() + 1);
      }
      MoveTo(ctrl ? 1 : m_sheet.Row(), 1);
      viewport()->update();
      return;
    case Qt::Key_End:
      // End without Ctrl falls through to the default handling.
      if (!ctrl) break;
      // The last used cell: the last row and the last column that hold anything.
      MoveTo(m_sheet.Content().LastUsedRow(), m_sheet.Content().LastUsedCol());
      viewport()->update();
      return;
    case Qt::Key_Tab:
      MoveActive(0, 1, false);
      return;
    case Qt::Key_Backtab:
      MoveActive(0, -1, false);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter moves only when the sheet asks for it; Shift+Enter moves up.
      if (m_sheet.EnterMovesDown()) MoveActive(shift ? -1 : 1, 0, false);
      return;
    case Qt::Key_F2:
      StartEdit(false, true, false);
      return;
    default:
      break;
  }
  if (event->matches(QKeySequence::Copy)) {
    CopyToClipboard(false);
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    CopyToClipboard(true);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    try {
      PasteFromClipboard();
    } catch (const SheetError&) {
      QApplication::beep();  // the model refuses a paste across merged areas
    }
    viewport()->update();
    return;
  }
  const QString text = event->text();
  // A printable key without Ctrl starts an edit that clears the cell and lets arrows end it, then
  // types the character.
  if (!ctrl && !text.isEmpty() && text.at(0).isPrint() && m_sheet.AllowInCellEditing()) {
    StartEdit(true, true, true);
    if (m_editor) m_editor->insertPlainText(text);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

// Either a committed or a pre-edit string starts the edit; the event then goes to the editor, or
// is ignored with none open.
void TF1BookView::inputMethodEvent(QInputMethodEvent* event) {
  // Chinese typed through an input method starts editing as a typed letter does.
  if (!IsEditing() && m_sheet.AllowInCellEditing() &&
      (!event->commitString().isEmpty() || !event->preeditString().isEmpty()))
    StartEdit(true, true, true);
  if (m_editor) {
    QCoreApplication::sendEvent(m_editor, event);
    return;
  }
  event->ignore();
}

// Before an editor exists, ImEnabled follows AllowInCellEditing so an input method can start on
// the view itself.
QVariant TF1BookView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (m_editor) return m_editor->inputMethodQuery(query);
  if (query == Qt::ImEnabled) return m_sheet.AllowInCellEditing();
  return QAbstractScrollArea::inputMethodQuery(query);
}

// Returns true for keys it has dealt with; the editor types the rest. After Enter, Tab or an arrow
// the move happens only when EndEdit reports the entry stored.
bool TF1BookView::EditorKey(QKeyEvent* event) {
  const bool alt = event->modifiers() & Qt::AltModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Escape:
      CancelEdit();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (alt) {  // a line break inside the cell
        m_editor->insertPlainText(QStringLiteral("\n"));
        return true;
      }
      if (EndEdit() && m_sheet.EnterMovesDown()) MoveActive(shift ? -1 : 1, 0, false);
      return true;
    case Qt::Key_Tab:
      if (EndEdit()) MoveActive(0, 1, false);
      return true;
    case Qt::Key_Backtab:
      if (EndEdit()) MoveActive(0, -1, false);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Arrows move within the text unless the edit allows them to exit, as one started by typing
      // does.
      if (!m_sheet.Editing().arrowsExit) return false;
      const int key = event->key();
      if (EndEdit())
        MoveActive(key == Qt::Key_Up     ? -1
                   : key == Qt::Key_Down ? 1
                                         : 0,
                   key == Qt::Key_Left    ? -1
                   : key == Qt::Key_Right ? 1
                                          : 0,
                   false);
      return true;
    }
    default:
      return false;
  }
}

// Focus changes repaint, since the selection may show only with focus.
void TF1BookView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TF1BookView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// ---------------------------------------------------------------- editing

void TF1BookView::StartEdit(bool clear, bool inCell, bool arrowsExit) {
  if (!m_sheet.AllowInCellEditing()) return;
  if (IsEditing()) EndEdit();
  // The cell is scrolled into view before the model starts editing and the editor is placed over
  // it.
  ShowActiveCell();
  m_sheet.StartEdit(clear, inCell, arrowsExit);
  OpenEditor();
}

bool TF1BookView::IsEditing() const {
  return m_sheet.Editing().active;
}

QPlainTextEdit* TF1BookView::Editor() const {
  return m_editor;
}

// With no edit active it only closes a leftover editor and reports false; otherwise the editor's
// text reaches the model before the model decides whether to store it.
bool TF1BookView::EndEdit() {
  if (!IsEditing()) {
    CloseEditor();
    return false;
  }
  if (m_editor) m_sheet.SetEditText(m_editor->toPlainText().toStdString());
  const bool stored = m_sheet.EndEdit();
  CloseEditor();
  viewport()->update();
  return stored;
}

void TF1BookView::CancelEdit() {
  m_sheet.CancelEdit();
  CloseEditor();
  viewport()->update();
}

// Makes the editor follow the model's editing flag after calls whose handlers may start or end an
// edit.
void TF1BookView::SyncEditor() {
  if (IsEditing() && !m_editor) {
    OpenEditor();
  } else if (!IsEditing() && m_editor) {
    CloseEditor();
  }
}

// Parented to the viewport, it scrolls and clips with the cells and uses the cell's style font;
// each change of its text goes to the model at once.
void TF1BookView::OpenEditor() {
  if (m_editor || !IsEditing()) return;
  const auto& e = m_sheet.Editing();
  const CellStyle& style = m_sheet.StyleAt(e.row, e.col);
  m_editor = new CellEditor(this, viewport());
  QFont font = SheetFont(ToQString(style.fontName), style.fontSize, style.bold, style.italic,
                         viewport()->logicalDpiY());
  m_editor->setFont(font);
  m_editor->setPlainText(ToQString(e.text));
  m_editor->moveCursor(QTextCursor::End);
  connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_editor || !IsEditing()) return;
    m_sheet.SetEditText(m_editor->toPlainText().toStdString());
    PlaceEditor();  // a line more or less moves the text
  });
  PlaceEditor();
  m_editor->show();
  m_editor->setFocus(Qt::OtherFocusReason);
}

// m_editor is cleared before anything else, so code run while hiding sees no editor; deleteLater
// is needed because this can run from inside the editor's own key or focus-out handler. Focus
// returns to the view only if the editor had it.
void TF1BookView::CloseEditor() {
  if (!m_editor) return;
  CellEditor* editor = m_editor;
  m_editor = nullptr;
  const bool hadFocus = editor->hasFocus();
  editor->disconnect(this);
  editor->hide();
  editor->deleteLater();
  if (hadFocus) setFocus(Qt::OtherFocusReason);
}

void TF1BookView::PlaceEditor() {
  if (!m_editor) return;
  const auto& e = m_sheet.Editing();
  const auto r = Geometry().RangeRect(AreaOf(e.row, e.col));
  if (r.Empty()) {
    m_editor->setGeometry(-1000, -1000, 10, 10);  // scrolled out; keeps its text and focus
    return;
  }
  // Inside the frame of the active cell, which stays visible around it.
  const QRect area(r.x + 1, r.y + 1, std::max(r.width - 3, 20), std::max(r.height - 3, 12));
  m_editor->setGeometry(area);
  // The text stays where the cell shows it (at the bottom or the centre), not at the top.
  const int lines = std::max(1, m_editor->document()->blockCount());
  const int textHeight = lines * m_editor->fontMetrics().lineSpacing() +
                         2 * static_cast<int>(m_editor->document()->documentMargin());
  const int room = std::max(0, area.height() - textHeight);
  const int vAlign = m_sheet.StyleAt(e.row, e.col).vAlign;
  // Across as well: a centred or right-aligned text (a merged total's caption) keeps its place.
  int textWidth = 0;
  for (QTextBlock b = m_editor->document()->begin(); b.isValid(); b = b.next())
    textWidth = std::max(textWidth, m_editor->fontMetrics().horizontalAdvance(b.text()));
  textWidth +=
      2 * static_cast<int>(m_editor->document()->documentMargin()) + m_editor->cursorWidth();
  const int across = std::max(0, area.width() - textWidth);
  // Horizontal alignment comes from the cell's drawn look, so general alignment still puts numbers
  // right; with no look the default flags of CellTextLook apply.
  const int flags = TextLook(e.row, e.col).value_or(CellTextLook{}).flags;
  const int hAlign = flags & Qt::AlignHorizontal_Mask;
  m_editor->SetGaps(hAlign == Qt::AlignRight     ? across
                    : hAlign == Qt::AlignHCenter ? across / 2
                                                 : 0,
                    vAlign == 3   ? room
                    : vAlign == 2 ? room / 2
                                  : 0);
}

// ---------------------------------------------------------------- clipboard

namespace {

// The cells of the user's last copy, known on the system clipboard by a mark of their own: the
// model's clipboard also carries the fill's bands, which the user never copied.
constexpr auto kCopyMarkFormat = "application/x-tolvaren-cells";

// mark names the clipboard data this process last put there; cells hold the model's clipboard
// content of that copy.
struct UserCopy {
  QByteArray mark;
  std::shared_ptr<const SheetClipboard::Content> cells;
};

// One record for the whole process, shared by every view.
UserCopy& LastUserCopy() {
  static UserCopy copy;
  return copy;
}

}  // namespace

// The model's cells are pasted only while the system clipboard still carries the mark of this
// process's last copy; otherwise its text, and with neither an empty source.
PasteSource TF1BookView::ClipboardSource() {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  const UserCopy& last = LastUserCopy();
  if (mime && last.cells && !last.mark.isEmpty() && mime->data(kCopyMarkFormat) == last.mark)
    return {last.cells, {}};
  if (mime && mime->hasText()) return {nullptr, ToStdString(mime->text())};
  return {};
}

// With only text on the clipboard, what 3 pastes nothing.
void TF1BookView::PasteFromClipboard(int what) {
  const PasteSource source = ClipboardSource();
  // Nothing to paste pastes nothing, without a word.
  if (source.cells || (!source.text.empty() && what != 3)) m_sheet.PasteFromSource(source, what);
  viewport()->update();
}

// Only the first block is copied. Rows and columns end at the last used ones but never before the
// block's start: a whole column with data down to row 12 copies rows 1..12.
void TF1BookView::CopyToClipboard(bool cut) {
  const CellRange block = m_sheet.Selection(0);
  // Whole rows or columns are copied as far as the sheet is used.
  const int lastRow = std::min(block.row2, std::max(block.row1, m_sheet.Content().LastUsedRow()));
  const int lastCol = std::min(block.col2, std::max(block.col1, m_sheet.Content().LastUsedCol()));
  QString plain;
  QString html = QStringLiteral("<table>");
  for (int r = block.row1; r <= lastRow; ++r) {
    html += QStringLiteral("<tr>");
    for (int c = block.col1; c <= lastCol; ++c) {
      const QString text = ToQString(m_sheet.FormattedText(r, c));
      plain += text;
      // Cells are separated by tabs and every row ends with a newline, as spreadsheets exchange
      // plain text.
      if (c < lastCol) plain += QLatin1Char('\t');
      html += QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
    }
    plain += QLatin1Char('\n');
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table>");
  // The texts are read before the model's Cut or Copy runs, then the model's clipboard content is
  // kept as the last user copy.
  if (cut) {
    m_sheet.Cut();
  } else {
    m_sheet.Copy();
  }
  // The process id with a running count makes each mark differ from copy to copy and from process
  // to process, so an older copy or another instance's is never taken for the last one.
  static int copies = 0;
  UserCopy& last = LastUserCopy();
  last.cells = SheetClipboard::Instance().Get();
  last.mark =
      QByteArray::number(QCoreApplication::applicationPid()) + '-' + QByteArray::number(++copies);
  auto* mime = new QMimeData;
  mime->setText(plain);
  mime->setHtml(html);
  mime->setData(kCopyMarkFormat, last.mark);
  // The clipboard takes ownership of the mime data.
  QApplication::clipboard()->setMimeData(mime);
  viewport()->update();
}

}  // namespace tolvaren
