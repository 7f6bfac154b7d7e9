/*
 * Sets up the suite's dialog windows. It provides a shared icon drawn once, a base form with a
 * fixed font, colours and its own Enter and Esc handling, and a dialog that fixes its size and
 * centres itself the first time it is shown. It also provides a dialog that watches
 * application-wide key presses while it is visible, so Esc closes it from any control. Each
 * showEvent does its own work and then calls its base class. So the Esc dialog installs its filter
 * first, then the dialog sizes and places itself, and last the base form turns off auto-default on
 * its buttons.
 */
#include "qtui/FormBase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "platform/sheet/view/WindowsFonts.h"

namespace tolvaren {

QIcon SuiteWindowIcon() {
  // The lambda runs only on the first call; every later call returns the same icon, which holds
  // the 16, 32 and 48 pixel images.
  static const QIcon icon = [] {
    QIcon result;
    for (int size : {16, 32, 48}) {
      QPixmap pixmap(size, size);
      pixmap.fill(Qt::transparent);
      QPainter p(&pixmap);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(QColor(0x1F, 0x5F, 0xA8));
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
      // A sheet: white page with ruled lines.
      const double m = size / 5.0;
      p.setBrush(Qt::white);
      p.drawRect(QRectF(m, m * 0.8, size - 2 * m, size - 1.6 * m));
      p.setPen(QPen(QColor(0x1F, 0x5F, 0xA8), std::max(1.0, size / 24.0)));
      for (int i = 1; i <= 3; ++i) {
        // Three rules split the page height into quarters: for size 32, m is 6.4, the page starts
        // at y 5.12 and is 21.76 high, so the rules fall near 10.56, 16.0 and 21.44.
        const double y = m * 0.8 + i * (size - 1.6 * m) / 4.0;
        p.drawLine(QPointF(m * 1.4, y), QPointF(size - m * 1.4, y));
      }
      p.end();
      result.addPixmap(pixmap);
    }
    return result;
  }();
  return icon;
}

TFormBase::TFormBase(QWidget* parent) : QDialog(parent) {
  InstallWindowsFontSubstitutes();
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  setBackgroundRole(QPalette::Button);
  setForegroundRole(QPalette::WindowText);
  setAutoFillBackground(true);
  setWindowIcon(SuiteWindowIcon());
  setSizeGripEnabled(false);
}

void TFormBase::showEvent(QShowEvent* event) {
  // Only a button marked default answers Enter; Qt would make the first one default.
  for (QPushButton* button : findChildren<QPushButton*>())
    if (!button->isDefault()) button->setAutoDefault(false);
  QDialog::showEvent(event);
}

void TFormBase::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      event->ignore();  // the form itself does not close on Esc
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Enter with any modifier other than the keypad flag goes to QDialog's own handling.
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      // A focused, enabled button takes Enter before the default button.
      if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
          focused && focused->isEnabled()) {
        focused->click();
        return;
      }
      for (QPushButton* button : findChildren<QPushButton*>()) {
        // Only a visible default button in this window counts; if it is disabled, the key is still
        // consumed, with no click.
        if (button->isDefault() && button->isVisible() && button->window() == this) {
          if (button->isEnabled()) button->click();
          return;
        }
      }
      // No button took the key; ignoring it lets it propagate to the parent widget.
      event->ignore();
      return;
    }
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

TFormDlg::TFormDlg(QWidget* parent) : TFormBase(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void TFormDlg::showEvent(QShowEvent* event) {
  // A dialog opened maximised takes the screen: its size is not fixed to its contents.
  if (!m_placed && !(windowState() & Qt::WindowMaximized)) {
    m_placed = true;
    if (layout()) {
      layout()->setSizeConstraint(QLayout::SetFixedSize);
      adjustSize();
    } else {
      // Without a layout, the size at the moment of the first show is frozen.
      setFixedSize(size());
    }
    // Centres the form in the screen area left free of panels and taskbars.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  TFormBase::showEvent(event);
}

TFormDlgEsc::TFormDlgEsc(QWidget* parent) : TFormDlg(parent) {}

TFormDlgEsc::~TFormDlgEsc() {
  qApp->removeEventFilter(this);
}

bool TFormDlgEsc::FormKeyPress(int key) {
  if (key != Qt::Key_Escape) return false;
  close();
  return true;
}

void TFormDlgEsc::showEvent(QShowEvent* event) {
  // Watching the application's keys is how the form sees them before its controls.
  qApp->installEventFilter(this);
  TFormDlg::showEvent(event);
}

void TFormDlgEsc::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  TFormDlg::hideEvent(event);
}

bool TFormDlgEsc::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses aimed at a widget inside this form are previewed; keys for other windows pass
  // through untouched.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    // Returning true stops the key from reaching the focused control; keys FormKeyPress refuses
    // continue normally.
    if (FormKeyPress(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  return TFormDlg::eventFilter(watched, event);
}

}  // namespace tolvaren
