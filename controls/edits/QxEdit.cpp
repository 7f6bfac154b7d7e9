/*
 * Implements the masked edit and the data-format edit on top of it. On each enter the box
 * remembers its text, which Escape restores while a mask is set. Leaving for another control
 * checks the mask; on failure the exit events are held back, the focus is posted back and
 * validationFailed is emitted, with m_refocusing marking the return so that it keeps the
 * remembered text. TQXEdit filters by its data format only while no mask is set.
 */
#include "controls/edits/QxEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/ControlError.h"

namespace tolvaren {

TQXCustomMaskEdit::TQXCustomMaskEdit(QWidget* parent) : FramedLineEdit(parent) {
  connect(this, &FramedLineEdit::entered, this, [this] {
    // A return after failed validation keeps the text from the first enter, so Escape still
    // restores it.
    if (!m_refocusing) m_textAtEnter = text();
    m_refocusing = false;
  });
}

void TQXCustomMaskEdit::SetFrameBorders(TSides sides) {
  m_frameBorders = sides;
  update();
}

void TQXCustomMaskEdit::SetFrameStyleFocus(TFrameStyle style) {
  m_frameStyleFocus = style;
  // Only the style currently shown is repainted.
  if (hasFocus() && m_currentFrameStyle != style) SetCurrentFrameStyle(style);
}

void TQXCustomMaskEdit::SetFrameStyleLostFocus(TFrameStyle style) {
  m_frameStyleLostFocus = style;
  if (!hasFocus() && m_currentFrameStyle != style) SetCurrentFrameStyle(style);
}

void TQXCustomMaskEdit::ValidateEdit() {
  // Without a mask there is nothing to check; hasAcceptableInput tells whether the text fills the
  // mask.
  if (inputMask().isEmpty() || hasAcceptableInput()) return;
  QApplication::beep();
  throw ControlError(kMaskInvalidMessage);
}

void TQXCustomMaskEdit::keyPressEvent(QKeyEvent* event) {
  // Escape gives up the masked input: the text goes back to what it was on entry.
  if (!inputMask().isEmpty() && event->key() == Qt::Key_Escape && text() != m_textAtEnter) {
    setText(m_textAtEnter);
    event->accept();
    return;
  }
  FramedLineEdit::keyPressEvent(event);
}

void TQXCustomMaskEdit::focusOutEvent(QFocusEvent* event) {
  // Same reasons the base class ignores.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
    try {
      ValidateEdit();
    } catch (const ControlError& e) {
      // The exit is refused: no exit events, the focus comes back.
      QLineEdit::focusOutEvent(event);
      m_refocusing = true;
      // Queued, so the focus comes back after the current change has finished; the returning focus
      // emits entered, which clears m_refocusing.
      QMetaObject::invokeMethod(
          this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
      emit validationFailed(QString::fromUtf8(e.what()));
      return;
    }
  }
  FramedLineEdit::focusOutEvent(event);
}

void TQXEdit::SetDataFormat(TEditDataFormat format) {
  m_dataFormat = format;
  if (!inputMask().isEmpty()) return;
  // Date gives 10 characters, year-month 7; with a mask the length is left to the mask.
  if (format == TEditDataFormat::edfDate && maxLength() != 10) setMaxLength(10);
  if (format == TEditDataFormat::edfDateYYYYMM && maxLength() != 7) setMaxLength(7);
}

void TQXEdit::SetUseDefaultDate(bool value) {
  m_useDefaultDate = value;
  // Only the full date format gets today's date, and only when no mask is set.
  if (value && inputMask().isEmpty() && m_dataFormat == TEditDataFormat::edfDate)
    setText(FormatShortDate(Today()));
}

EditFormat TQXEdit::FilterFormat() const {
  // With a mask no data format filters.
  if (!inputMask().isEmpty()) return EditFormat::Normal;
  switch (m_dataFormat) {
    case TEditDataFormat::edfInteger:
      return EditFormat::Integer;
    case TEditDataFormat::edfNumber:
      return EditFormat::Number;
    case TEditDataFormat::edfDate:
      return EditFormat::Date;
    case TEditDataFormat::edfDateYYYYMM:
      return EditFormat::DateYYYYMM;
    case TEditDataFormat::edfNormal:
      break;
  }
  return EditFormat::Normal;
}

}  // namespace tolvaren
