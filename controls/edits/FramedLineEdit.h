#pragma once

#include <functional>

#include <QDate>
#include <QLineEdit>

#include "controls/edits/EditKeyFilter.h"
#include "controls/edits/FramePainter.h"

namespace tolvaren {

// Moves the focus of a window to the next control of its tab order, as a dialog does for Tab.
// Returns false when no other control takes the focus.
bool FocusNextControl(QWidget* window);

// What both data edit boxes share: the painted frame whose style follows the focus, Enter as
// Tab, and the routing of keys, input-method text and posted characters through the format's
// key filter. Subclasses say which format filters and how the exit validates.
class FramedLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit FramedLineEdit(QWidget* parent = nullptr);

  TFrameStyle FrameStyleFocus() const { return m_frameStyleFocus; }
  TFrameStyle FrameStyleLostFocus() const { return m_frameStyleLostFocus; }
  TSides FrameBorders() const { return m_frameBorders; }
  bool EnterAsTab() const { return m_enterAsTab; }
  void SetEnterAsTab(bool value) { m_enterAsTab = value; }
  // The style the next paint draws.
  TFrameStyle CurrentFrameStyle() const { return m_currentFrameStyle; }

  // The date used where a box puts today's date; tests fix it.
  void SetTodayProvider(std::function<QDate()> today) { m_today = std::move(today); }
  QDate Today() const { return m_today(); }

  QSize sizeHint() const override;

 signals:
  // Focus came from or went to another control of the form (not a window switch or a popup).
  void entered();
  void exited();

 protected:
  // The format the key filter applies now; Normal filters nothing.
  virtual EditFormat FilterFormat() const = 0;
  virtual EditFlavor Flavor() const = 0;
  // Runs when focus leaves for another control, before exited() fires: the format's exit
  // validation.
  virtual void ValidateOnExit();

  EditState ReadState() const;
  void WriteState(const EditState& state);
  void SetCurrentFrameStyle(TFrameStyle style);

  TFrameStyle m_frameStyleFocus = TFrameStyle::fsButtonDown;
  TFrameStyle m_frameStyleLostFocus = TFrameStyle::fsGroove;
  TFrameStyle m_currentFrameStyle = TFrameStyle::fsGroove;
  TSides m_frameBorders = kAllSides;

  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // One character as the original single-byte key press delivered it (Backspace 8, Enter 13,
  // Ctrl+letter 1..26). The event, when there is one, is what the edit gets for a control key.
  void ProcessChar(QChar c, QKeyEvent* event);
  void PassControlKey(QChar c, QKeyEvent* event);

  bool m_enterAsTab = true;
  bool m_entered = false;
  std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

}  // namespace tolvaren
