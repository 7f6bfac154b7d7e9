#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>

#include <optional>
#include <set>
#include <vector>

#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/SheetGeometry.h"

class QPainter;
class QPlainTextEdit;

namespace tolvaren {

class CellEditor;

// The window of a sheet: paints a TF1Book6 model (cells, formats, borders, merges, grid lines,
// headings, drawing objects, selection) and turns mouse and keys into the model's user actions,
// which fire its events. The model is not owned and must outlive the view; the view installs
// the real font metrics into it.
//
// Keys reach OnKeyDown first as Windows key codes (Enter 13, Delete 46, F2 113, letters
// their capitals); a handler that sets the key to 0 swallows it. Shift state: 1 Shift, 2 Ctrl,
// 4 Alt. Mouse buttons of OnMouseUp: 1 left, 2 right, 4 middle; x and y in view pixels.
class TF1BookView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TF1BookView(TF1Book6& sheet, QWidget* parent = nullptr);
  ~TF1BookView() override;

  TF1Book6& Sheet() { return m_sheet; }
  // The layout of the current viewport.
  SheetGeometry Geometry() const;

  // Starts in-cell editing of the active cell (the model's three start-editing flags) and
  // shows the editor. Does nothing when in-cell editing is not allowed.
  void StartEdit(bool clear, bool inCell, bool arrowsExit);
  // Ends editing as Enter would (OnEndEdit may change or cancel); false when cancelled or none.
  bool EndEdit();
  void CancelEdit();
  bool IsEditing() const;
  QPlainTextEdit* Editor() const;

  // Call after changing the model from outside (cells, sizes, flags, scroll position).
  void Refresh();
  // Scrolls so that the active cell is shown.
  void ShowActiveCell();

  // Puts the first selected block on the model's clipboard and, as plain text and HTML, on
  // the system clipboard.
  void CopyToClipboard(bool cut);
  // Pastes what the user copied last, wherever (what as TF1Book6::PasteSpecial): the cells of
  // the last CopyToClipboard of any view, formats and merges included, while the system
  // clipboard still holds that copy; else the system clipboard's text as values. Copies that
  // the model makes for itself (a fill's bands) are never pasted here. Raises SheetError
  // when the model refuses the paste.
  void PasteFromClipboard(int what = 1);
  // What such a paste takes now.
  static PasteSource ClipboardSource();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  friend class CellEditor;
  void PaintHeaders(QPainter& p, const SheetGeometry& g);
  void PaintGrid(QPainter& p, const SheetGeometry& g);
  void PaintCells(QPainter& p, const SheetGeometry& g);
  // How a cell's text is drawn: font, colour and alignment flags.
  struct CellTextLook {
    QString text;
    QFont font;
    QColor color;
    int flags = 0;
    bool isText = false;    // text rather than a number, logical or error value
    bool isNumber = false;  // reads as a number (ReadsAsNumber): never cut, "#" marks instead
    bool wrapped = false;   // a wrapping text, its lines broken where the row-height fit breaks
    int row = 0, col1 = 0, col2 = 0;  // the cell, or its merged area's columns
  };
  std::optional<CellTextLook> TextLook(int row, int col) const;
  // The text aligned in cell and cut to shown; a number that does not fit the cell shows as
  // "#" marks filling it.
  void DrawCellText(QPainter& p, const CellTextLook& look, const QRect& cell, const QRect& shown);
  // The area a cell's text is shown in: the cell, or with text on one line that does not fit,
  // the cell and the empty neighbours its alignment runs it into (those are added to covered,
  // so that no other text takes them).
  QRect Overflow(const SheetGeometry& g, int row, const SheetGeometry::Span& col,
                 const CellTextLook& look, std::set<int>& covered) const;
  bool TakesOverflow(int row, int col) const;
  void PaintBorders(QPainter& p, const SheetGeometry& g);
  void PaintObjects(QPainter& p, const SheetGeometry& g);
  void PaintSelection(QPainter& p, const SheetGeometry& g);
  CellRange AreaOf(int row, int col) const;
  void UpdateScrollBars();
  void SelectFromAnchor(int row, int col, bool add);
  void MoveActive(int dRow, int dCol, bool extend);
  void MoveTo(int row, int col);
  // The view's own selection state follows the model when the model's selection was set from
  // outside (a find, a fill) since the view last selected.
  void FollowModelSelection();
  std::vector<CellRange> ModelSelection() const;
  void OpenEditor();
  void CloseEditor();
  void PlaceEditor();
  // After an event handler ran: the handler may have started or ended editing in the model.
  void SyncEditor();
  // Editor keys; true when handled.
  bool EditorKey(QKeyEvent* event);
  int SheetRows() const;
  int SheetCols() const;

  TF1Book6& m_sheet;
  QPointer<CellEditor> m_editor;
  int m_anchorRow = 1;
  int m_anchorCol = 1;
  int m_endRow = 1;
  int m_endCol = 1;
  std::vector<CellRange> m_seenSelection;  // the model's selection as the view last left it
  bool m_dragging = false;
  bool m_addBlock = false;
  int m_resizeCol = 0;  // column whose width is being dragged
  int m_resizeRow = 0;
  int m_resizeStart = 0;
  int m_resizeOrigin = 0;
  bool m_syncingScroll = false;
  bool m_forwarding = false;  // a key passed on to the editor
};

}  // namespace tolvaren
