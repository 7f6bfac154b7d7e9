#pragma once

#include <QDialog>
#include <QIcon>

namespace tolvaren {

// The suite's window icon, drawn here.
QIcon SuiteWindowIcon();

// Base of every window of the module: font "宋体" 12 pixels high (the installed Chinese font
// stands in), window text on button face, the suite's icon.
//
// Keys: Esc does not close the form (Qt dialogs would). Enter clicks the focused button, else
// the button marked default (setDefault), else stays with the focused control.
class TFormBase : public QDialog {
  Q_OBJECT
 public:
  explicit TFormBase(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

// A dialog: fixed size, no minimise or maximise, centred on the screen when first shown.
class TFormDlg : public TFormBase {
  Q_OBJECT
 public:
  explicit TFormDlg(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool m_placed = false;
};

// A dialog that sees keys before its controls do: Esc closes it (Cancel when modal), even while
// an edit box has the focus. Other keys pass on.
class TFormDlgEsc : public TFormDlg {
  Q_OBJECT
 public:
  explicit TFormDlgEsc(QWidget* parent = nullptr);
  ~TFormDlgEsc() override;

  // The key preview: runs Close on Esc. Returns true when the key was taken.
  bool FormKeyPress(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

}  // namespace tolvaren
