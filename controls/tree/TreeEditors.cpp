/*
 * Implements the two in-place editors for node text: a single-line edit box and a multi-line memo.
 * Both are children of the tree's viewport and stay hidden until StartEditing. The tree first sets
 * the text rectangle, border and text, then starts editing. Every text change re-places the
 * editor, so it grows with its content. Return or Enter accepts and Escape cancels; printable
 * characters go to the tree's EditorKeyPress first, and losing focus while visible is reported to
 * the tree. The memo editor also measures and draws node texts with the same flags it uses for its
 * own size, so the painted text and the editor agree.
 */
#include "controls/tree/TreeEditors.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>

#include "controls/tree/TreeCanvas.h"
#include "controls/tree/TreeView.h"

namespace tolvaren {

namespace {

constexpr int kBorderWidth = 1;  // the system's border metrics
constexpr int kBorderHeight = 1;

// A printable character typed without Ctrl goes to the tree's key-press handler first, which
// may refuse it or replace it.
enum class TypedChar { Unchanged, Refused, Replaced };

// Only a single typed character at or above 0x20 without Ctrl is filtered; control keys and
// multi-character input pass unchanged. EditorKeyPress may change ch in place, and a changed ch is
// reported as Replaced so the caller inserts it instead of letting the widget handle the original
// key.
TypedChar FilterTypedChar(TDCCustomTreeView& tree, const QKeyEvent& event, QChar& replacement) {
  const QString typed = event.text();
  if (typed.size() != 1 || typed[0].unicode() < 0x20 || (event.modifiers() & Qt::ControlModifier))
    return TypedChar::Unchanged;
  QChar ch = typed[0];
  if (!tree.EditorKeyPress(ch)) return TypedChar::Refused;
  if (ch == typed[0]) return TypedChar::Unchanged;
  replacement = ch;
  return TypedChar::Replaced;
}

// The node's font and the tree's colours on an editor about to be shown.
void ApplyEditorLook(QWidget& editor, const QFont& font, QColor color, QColor selectedColor,
                     QColor selectedFontColor) {
  editor.setFont(font);
  QPalette pal = editor.palette();
  pal.setColor(QPalette::Base, color);
  pal.setColor(QPalette::Highlight, selectedColor);
  pal.setColor(QPalette::HighlightedText, selectedFontColor);
  editor.setPalette(pal);
}

// Over the text rectangle: as tall as the text and vertically centred in it, as wide as the
// text plus room for the next character, grown by the border or shrunk without one, and kept
// inside the tree's client area.
QRect EditorRect(const QRect& textRect, QSize textSize, const QFontMetrics& metrics, bool border,
                 const QRect& client) {
  // Vertically centred in the text rectangle: for a text rectangle at y 40 with height 20 and a
  // text height of 14, the top is 40 + (20 - 14) / 2 = 43.
  QRect r(textRect.x(), textRect.y() + (textRect.height() - textSize.height()) / 2,
          textSize.width(), textSize.height());
  // Room for one more character before textChanged re-places the box: a text width of 50 with
  // maxWidth 12 gives 50 + 2 + 2 + 12 = 66.
  r.setWidth(r.width() + 2 * kBorderWidth + 2 + metrics.maxWidth());
  if (border) {
    // With a border, the box grows by two pixels above and below; without one, each side moves two
    // pixels inward.
    r.adjust(0, -(kBorderHeight + 1), 0, kBorderHeight + 1);
  } else {
    r.adjust(1 + kBorderWidth, 0, -(1 + kBorderWidth), 0);
  }
  // The box is clipped to the viewport, so it is empty when the text rectangle lies outside the
  // viewport.
  return r.intersected(client);
}

// MeasureText, DrawText and the memo's Place all use these flags, so their results agree.
int MultiLineFlags() {
  return Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
}

}  // namespace

// A function-local static, built on the first call and shared by every tree; its drawsText is
// false.
const TDCEditorClass& TDCTreeSimpleEditorClass() {
  static const TDCEditorClass editorClass{
      "TDCTreeSimpleEditor", false,
      [](TDCCustomTreeView& tree) { return std::make_unique<TDCTreeSimpleEditor>(tree); }};
  return editorClass;
}

const TDCEditorClass& TDCTreeMemoEditorClass() {
  // Its drawsText is true, because this editor measures and draws node texts.
  static const TDCEditorClass editorClass{"TDCTreeMemoEditor", true, [](TDCCustomTreeView& tree) {
                                            return std::make_unique<TDCTreeMemoEditor>(tree);
                                          }};
  return editorClass;
}

// ---------------------------------------------------------------------------------------------
// Single line

TDCCustomTreeSimpleEditor::TDCCustomTreeSimpleEditor(TDCCustomTreeView& tree)
    : QLineEdit(tree.viewport()), m_tree(&tree) {
  hide();
  setTextMargins(0, 0, 0, 0);
  // Each edit re-places the box, so it widens as the user types.
  connect(this, &QLineEdit::textChanged, this, [this] { Place(); });
}

void TDCCustomTreeSimpleEditor::SetTextRect(const QRect& rect, bool border) {
  m_textRect = rect;
  m_border = border;
  setFrame(border);
  Place();
}

void TDCCustomTreeSimpleEditor::Place() {
  // After SetTree(nullptr) there is no viewport to place into, so nothing moves.
  if (m_tree == nullptr) return;
  const QFontMetrics metrics(font());
  const QSize size(metrics.horizontalAdvance(text()), metrics.height());
  setGeometry(EditorRect(m_textRect, size, metrics, m_border, m_tree->viewport()->rect()));
}

void TDCCustomTreeSimpleEditor::SetEditText(const QString& value, bool select) {
  setText(value);
  if (select) {
    setModified(false);
  } else {
    // The caret goes to the end without a selection, and the text is marked modified.
    end(false);
    setModified(true);
  }
}

void TDCCustomTreeSimpleEditor::StartEditing(const QFont& font, QColor color, QColor selectedColor,
                                             QColor selectedFontColor) {
  // The font is applied before Place, so the size is measured in the editor's new font.
  ApplyEditorLook(*this, font, color, selectedColor, selectedFontColor);
  show();
  Place();
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

void TDCCustomTreeSimpleEditor::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Accept and cancel consume the key; the line edit never sees it.
      m_tree->EditorAccept();
      return;
    case Qt::Key_Escape:
      m_tree->EditorCancel();
      return;
    default:
      break;
  }
  QChar replacement;
  switch (FilterTypedChar(*m_tree, *event, replacement)) {
    case TypedChar::Refused:
      return;
    case TypedChar::Replaced:
      insert(QString(replacement));
      return;
    case TypedChar::Unchanged:
      break;
  }
  QLineEdit::keyPressEvent(event);
}

void TDCCustomTreeSimpleEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Focus lost while hidden, for example after HideEditor, is not reported.
  if (m_tree != nullptr && isVisible()) m_tree->EditorFocusLost();
}

// ---------------------------------------------------------------------------------------------
// Multi-line

TDCCustomTreeMemoEditor::TDCCustomTreeMemoEditor(TDCCustomTreeView& tree)
    : QPlainTextEdit(tree.viewport()), m_tree(&tree) {
  hide();
  // With no wrap, no scroll bars and no document margin, the memo's size comes only from Place.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { Place(); });
}

std::optional<int> TDCCustomTreeMemoEditor::MeasureText(const QString& text, int mode,
                                                        const QFont& font) {
  const QFontMetrics metrics(font);
  // The huge bounding box keeps anything from wrapping or clipping. Empty text is measured as one
  // space, so it still counts as one line high.
  const QRect bounds = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), MultiLineFlags(),
                                            text.isEmpty() ? QStringLiteral(" ") : text);
  // For bounds of 80×30, mode 0 gives 30 and any other mode gives 82.
  return mode == 0 ? bounds.height() : bounds.width() + 2;
}

bool TDCCustomTreeMemoEditor::DrawText(const QString& text, const QRect& rect, TDCCanvas& canvas) {
  QPainter* painter = canvas.Painter();
  // Without a painter, false returns the drawing to the tree.
  if (painter == nullptr) return false;
  // Saving and restoring keeps the clip, font and pen from reaching later painting.
  painter->save();
  painter->setClipRect(rect);
  painter->setFont(canvas.font);
  painter->setPen(canvas.textColor);
  painter->drawText(rect.adjusted(1, 0, 0, 0), MultiLineFlags(), text);
  painter->restore();
  return true;
}

void TDCCustomTreeMemoEditor::SetTextRect(const QRect& rect, bool border) {
  m_textRect = rect;
  m_border = border;
  setFrameStyle(border ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
  setLineWidth(1);
  Place();
}

void TDCCustomTreeMemoEditor::Place() {
  if (m_tree == nullptr) return;
  const QFontMetrics metrics(font());
  const QRect bounds =
      metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), MultiLineFlags(),
                           toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText());
  setGeometry(EditorRect(m_textRect, bounds.size(), metrics, m_border, m_tree->viewport()->rect()));
}

void TDCCustomTreeMemoEditor::SetEditText(const QString& value, bool select) {
  setPlainText(value);
  if (select) {
    document()->setModified(false);
  } else {
    moveCursor(QTextCursor::End);
    document()->setModified(true);
  }
}

void TDCCustomTreeMemoEditor::StartEditing(const QFont& font, QColor color, QColor selectedColor,
                                           QColor selectedFontColor) {
  ApplyEditorLook(*this, font, color, selectedColor, selectedFontColor);
  show();
  Place();
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

void TDCCustomTreeMemoEditor::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Ctrl+Enter adds a line; plain Enter accepts the edit.
      if (ctrl) {
        insertPlainText(QStringLiteral("\n"));
      } else {
        m_tree->EditorAccept();
      }
      return;
    case Qt::Key_Escape:
      m_tree->EditorCancel();
      return;
    default:
      break;
  }
  QChar replacement;
  switch (FilterTypedChar(*m_tree, *event, replacement)) {
    case TypedChar::Refused:
      return;
    case TypedChar::Replaced:
      insertPlainText(QString(replacement));
      return;
    case TypedChar::Unchanged:
      break;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TDCCustomTreeMemoEditor::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (m_tree != nullptr && isVisible()) m_tree->EditorFocusLost();
}

}  // namespace tolvaren
