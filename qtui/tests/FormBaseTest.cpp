/*
 * Checks the keyboard handling and look of the form bases: Esc cancels only TFormDlgEsc, Enter
 * presses only the focused or default button, and a dialog gets the suite's font, icon, fixed size
 * and a centred place.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "platform/sheet/view/WindowsFonts.h"
#include "platform/sheet/view/tests/TestApp.h"
#include "qtui/FormBase.h"

namespace tolvaren {
namespace {

// A dialog with an edit box and OK / Cancel buttons, as the module's dialogs are built.
template <class Form>
struct Sample {
  // Declared first, so it exists before the child widgets below are parented to it, and it deletes
  // them when it goes.
  Form form;
  QLineEdit* edit = new QLineEdit(&form);
  QPushButton* ok = new QPushButton(QStringLiteral("确定"), &form);
  QPushButton* cancel = new QPushButton(QStringLiteral("取消"), &form);
  explicit Sample(bool okIsDefault) {
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(edit);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    ok->setDefault(okIsDefault);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
  }
  // Runs the dialog modally, presses key in the edit box, and gives the result (-1: still open).
  int ExecPressing(Qt::Key key, QWidget* target = nullptr) {
    // The key is pressed once the dialog runs modally; if that did not close it, done(-1) ends it
    // so that exec returns -1 instead of waiting.
    testing::WhenModal([this, key, target](QWidget*) {
      QWidget* to = target ? target : edit;
      to->setFocus();
      QTest::keyClick(to, key);
      if (form.isVisible()) form.done(-1);
    });
    return form.exec();
  }
};

TEST(FormBase, EscEndsAnEscDialogAsCancelEvenFromAnEditBox) {
  testing::TestApp();
  Sample<TFormDlgEsc> dlg(true);
  EXPECT_EQ(dlg.ExecPressing(Qt::Key_Escape), QDialog::Rejected);

  // Modeless: Esc closes the window.
  Sample<TFormDlgEsc> modeless(true);
  // Shown without exec, so Esc has to hide the window rather than end a modal loop.
  modeless.form.show();
  modeless.edit->setFocus();
  QTest::keyClick(modeless.edit, Qt::Key_Escape);
  EXPECT_FALSE(modeless.form.isVisible());
}

TEST(FormBase, EscDoesNotClosePlainDialogs) {
  testing::TestApp();
  Sample<TFormDlg> dlg(true);
  EXPECT_EQ(dlg.ExecPressing(Qt::Key_Escape), -1);
  Sample<TFormBase> base(true);
  EXPECT_EQ(base.ExecPressing(Qt::Key_Escape), -1);
}

TEST(FormBase, EnterClicksTheFocusedOrTheDefaultButtonOnly) {
  testing::TestApp();
  Sample<TFormDlgEsc> withDefault(true);
  EXPECT_EQ(withDefault.ExecPressing(Qt::Key_Return), QDialog::Accepted);
  Sample<TFormDlgEsc> noDefault(false);
  EXPECT_EQ(noDefault.ExecPressing(Qt::Key_Return), -1);  // Qt would press the first button
  Sample<TFormDlg> onCancel(true);
  // Enter on a focused Cancel presses Cancel, not the default OK.
  EXPECT_EQ(onCancel.ExecPressing(Qt::Key_Return, onCancel.cancel), QDialog::Rejected);
}

TEST(FormBase, LooksOfTheSuite) {
  testing::TestApp();
  Sample<TFormDlgEsc> dlg(true);
  dlg.form.show();
  EXPECT_EQ(QFontInfo(dlg.form.font()).family(), QString::fromUtf8(kChineseFontFamily));
  EXPECT_EQ(dlg.form.font().pixelSize(), 12);
  EXPECT_FALSE(dlg.form.windowIcon().isNull());
  EXPECT_FALSE(dlg.form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(dlg.form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(dlg.form.minimumSize(), dlg.form.maximumSize());  // fixed size
  // Measured against the available area of the form's own screen.
  const QPoint centre = dlg.form.screen()->availableGeometry().center();
  EXPECT_LE((dlg.form.geometry().center() - centre).manhattanLength(), 10);  // frame aside
}

}  // namespace
}  // namespace tolvaren
