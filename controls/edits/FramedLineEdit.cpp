/*
 * Implements the framed line edit that the masked and plain data edits build on. Each key press is
 * reduced to one character, run through the format's key filter on a snapshot of text, selection
 * and modified flag, and the snapshot is written back only when it changed; control characters go
 * on to QLineEdit's own handling. Focus changes between controls switch the frame style and emit
 * entered or exited, with exit validation running before exited, while window switches and popups
 * are ignored. Painting fills the base colour, lets QLineEdit draw the text, then paints the frame
 * over the two outer pixel rings that the text margins keep clear.
 */
#include "controls/edits/FramedLineEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>

namespace tolvaren {
namespace {

// Focus changes that count as moving between controls of the form.
bool IsFormFocusReason(Qt::FocusReason reason) {
  // Window activation and popups return false, so neither counts as entering or leaving the box.
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Gives kBackspace and kEnter for those keys, 1..26 for Ctrl+letter (Ctrl+C gives Key_C - Key_A +
// 1 = 3), a single printable typed character as is, and kNoKey for everything else, such as the
// arrow keys.
QChar CharOf(const QKeyEvent& e) {
  const auto mods = e.modifiers();
  switch (e.key()) {
    case Qt::Key_Backspace:
      // Ctrl+Backspace yields a different control character from plain Backspace, so the filter
      // can tell them apart.
      return (mods & Qt::ControlModifier) ? QChar(0x7F) : kBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kEnter;
    default:
      break;
  }
  // Ctrl together with Alt is not taken as a control letter and falls through to the text check.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && e.key() >= Qt::Key_A &&
      e.key() <= Qt::Key_Z)
    return QChar(e.key() - Qt::Key_A + 1);
  const QString text = e.text();
  // Text of several characters, or a non-printable one, gives no character.
  if (text.size() == 1 && text[0].isPrint()) return text[0];
  return kNoKey;
}

// Only these formats route the Delete key to FilterDeleteKey.
bool IsDateFormat(EditFormat f) {
  return f == EditFormat::Date || f == EditFormat::DateYYYYMM;
}

}  // namespace

// Starts from the focused widget when it belongs to this window, otherwise from the window itself,
// and walks the focus chain until it comes back to the start. The first widget of the same window
// that takes Tab focus, has no focus proxy, and is visible and enabled gets the focus.
bool FocusNextControl(QWidget* window) {
  if (!window) return false;
  QWidget* start = QApplication::focusWidget();
  if (!start || start->window() != window) start = window;
  for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
    if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
        !w->focusProxy() && w->isVisibleTo(window) && w->isEnabled()) {
      w->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return false;
}

// The native frame is switched off because paintEvent draws its own.
FramedLineEdit::FramedLineEdit(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  // The frame takes the two outer pixel rings on every side.
  setTextMargins(2, 2, 2, 2);
  // The fixed height of 20 matches sizeHint.
  resize(width(), 20);
}

QSize FramedLineEdit::sizeHint() const {
  return {QLineEdit::sizeHint().width(), 20};
}

EditState FramedLineEdit::ReadState() const {
  EditState s;
  s.text = text();
  // With no selection the caret position travels in selStart and the length is 0.
  s.selStart = hasSelectedText() ? selectionStart() : cursorPosition();
  s.selLength = hasSelectedText() ? selectionLength() : 0;
  s.modified = isModified();
  return s;
}

void FramedLineEdit::WriteState(const EditState& s) {
  // setText also clears the modified flag and moves the caret, so the flag and the selection are
  // restored after it.
  if (s.text != text()) setText(s.text);
  setModified(s.modified);
  if (s.selLength > 0)
    setSelection(s.selStart, s.selLength);
  else
    setCursorPosition(s.selStart);
}

// Validation works on a copy; a write-back happens only when text or modified flag changed, so the
// caret is otherwise left alone.
void FramedLineEdit::ValidateOnExit() {
  EditState s = ReadState();
  const EditState before = s;
  tolvaren::ValidateOnExit(FilterFormat(), Flavor(), s, Today());
  if (s.text != before.text || s.modified != before.modified) WriteState(s);
}

// update() only schedules the repaint that draws the new style.
void FramedLineEdit::SetCurrentFrameStyle(TFrameStyle style) {
  m_currentFrameStyle = style;
  update();
}

// In the date formats Delete is always consumed, even when the filter changes nothing.
void FramedLineEdit::keyPressEvent(QKeyEvent* event) {
  const EditFormat format = FilterFormat();
  if (IsDateFormat(format) && event->key() == Qt::Key_Delete) {
    EditState s = ReadState();
    if (FilterDeleteKey(s)) WriteState(s);
    event->accept();
    return;
  }
  const QChar c = CharOf(*event);
  if (c.isNull()) {
    QLineEdit::keyPressEvent(event);  // caret movement and the other non-character keys
    return;
  }
  ProcessChar(c, event);
}

// Enter with EnterAsTab posts the focus move first. In a filtered format FilterKey may rewrite the
// snapshot, post further characters and replace the key; a null key is swallowed. Control
// characters go to PassControlKey, all others are inserted.
void FramedLineEdit::ProcessChar(QChar c, QKeyEvent* event) {
  if (c == kEnter && m_enterAsTab) {
    // Posted, so the key finishes here before the focus moves.
    if (QWidget* form = window(); form != this)
      QMetaObject::invokeMethod(
          form, [form] { FocusNextControl(form); }, Qt::QueuedConnection);
  }
  QChar key = c;
  const EditFormat format = FilterFormat();
  if (format != EditFormat::Normal) {
    EditState s = ReadState();
    const EditState before = s;
    const KeyOutcome out = FilterKey(format, Flavor(), s, c);
    if (s.text != before.text || s.selStart != before.selStart || s.selLength != before.selLength ||
        s.modified != before.modified)
      WriteState(s);
    // Each posted character runs later through the event queue, without an event, in the order
    // posted.
    for (QChar posted : out.posted)
      QMetaObject::invokeMethod(
          this, [this, posted] { ProcessChar(posted, nullptr); }, Qt::QueuedConnection);
    key = out.key;
  }
  bool passedOn = false;
  if (!key.isNull()) {
    // Below 0x20 covers Backspace 8, Enter 13 and the Ctrl letters 1..26.
    if (key.unicode() < 0x20 || key.unicode() == 0x7F) {
      PassControlKey(key, event);
      passedOn = true;
    } else {
      insert(QString(key));
    }
  }
  // Posted and input-method characters have no event to accept. For a passed-on control key
  // QLineEdit has already decided acceptance.
  if (event) {
    // An Enter that moves the focus is used up here, so a dialog's default button does not
    // also get it; otherwise Enter goes on to the form.
    if (c == kEnter)
      event->setAccepted(m_enterAsTab);
    else if (!passedOn)
      event->accept();
  }
}

// With an event QLineEdit gets the original, modifiers included. Without one only Backspace and
// Enter are rebuilt; any other control character is dropped.
void FramedLineEdit::PassControlKey(QChar c, QKeyEvent* event) {
  if (event) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // A posted character has no event of its own.
  const int key = c == kBackspace ? Qt::Key_Backspace : c == kEnter ? Qt::Key_Return : 0;
  if (key == 0) return;
  QKeyEvent synthetic(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
  QLineEdit::keyPressEvent(&synthetic);
}

// In a filtered format only the committed string is handled; preedit text is not shown.
void FramedLineEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (FilterFormat() == EditFormat::Normal) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  // Composed text reaches the filter one character at a time, like typed keys.
  for (QChar c : event->commitString()) ProcessChar(c, nullptr);
  event->accept();
}

// m_entered is still set after a window switch, because focusOutEvent clears it only for form
// reasons; the first focus of all counts as an enter whatever its reason.
void FramedLineEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A window switch back to the box is no enter; the focus a newly shown form gives it is.
  if (m_entered && !IsFormFocusReason(event->reason())) return;
  m_entered = true;
  emit entered();
  SetCurrentFrameStyle(m_frameStyleFocus);
}

// Validation runs before exited fires, and both before QLineEdit's own focus-out handling.
void FramedLineEdit::focusOutEvent(QFocusEvent* event) {
  if (IsFormFocusReason(event->reason())) {
    m_entered = false;
    ValidateOnExit();
    emit exited();
    SetCurrentFrameStyle(m_frameStyleLostFocus);
  }
  QLineEdit::focusOutEvent(event);
}

void FramedLineEdit::paintEvent(QPaintEvent* event) {
  {
    // The scope ends this painter before QLineEdit::paintEvent opens its own, since a widget takes
    // one active painter at a time.
    QPainter background(this);
    background.fillRect(rect(), palette().color(QPalette::Base));
  }
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  // The base colour erases the two outer rings before the current style is drawn on
  // m_frameBorders.
  DrawEditFrame(painter, width(), height(), m_currentFrameStyle, palette().color(QPalette::Base),
                QColor(255, 0, 0), m_frameBorders, palette());
}

}  // namespace tolvaren
