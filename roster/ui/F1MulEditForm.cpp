/*
 * Implements the multi-line editor dialog and two helpers: ShowMultiEdit shows it over a text and
 * returns the edited text on OK, and EditCellMultiLine converts the active cell's entry into memo
 * text and back around that call, refreshing the view afterwards.
 */
#include "roster/ui/F1MulEditForm.h"

#include <optional>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/seams/UiHost.h"
#include "platform/sheet/view/TF1BookView.h"
#include "roster/sheetformat/MultiLineText.h"
#include "roster/ui/DialogButtons.h"

namespace tolvaren {

TF1MulEditForm::TF1MulEditForm(QWidget* parent) : TFormDlgEsc(parent) {
  setWindowTitle(QStringLiteral("多行编辑"));
  auto* group = new QGroupBox(QStringLiteral("录入"), this);
  m_mm = new QPlainTextEdit(group);
  m_mm->setObjectName(QStringLiteral("mm"));
  m_mm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves the focus to the buttons instead of inserting a tab character.
  m_mm->setTabChangesFocus(true);
  m_mm->setMinimumSize(360, 180);
  (new QVBoxLayout(group))->addWidget(m_mm);

  const DialogButtons buttons = MakeDialogButtons(this);
  m_button1 = buttons.ok;
  m_button2 = buttons.cancel;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons.row);
}

bool ShowMultiEdit(std::string& text, QWidget* parent) {
  // The busy cursor covers building the form and loading the text, and is released before exec so
  // the modal dialog shows the normal cursor.
  std::optional<BusyCursor> busy(std::in_place, CurrentUiHost());
  TF1MulEditForm form(parent);
  form.Memo()->setPlainText(QString::fromStdString(text));
  busy.reset();
  if (form.exec() != QDialog::Accepted) return false;
  // The caller's text changes only when the dialog is accepted.
  text = form.Memo()->toPlainText().toStdString();
  return true;
}

bool EditCellMultiLine(TF1BookView& view, QWidget* parent) {
  TF1Book6& sheet = view.Sheet();
  // Converted to memo text here and back with MemoTextToCell before it is stored, so the sheet's
  // entry is untouched on Cancel.
  std::string text = CellTextToMemo(sheet.Entry());
  if (!ShowMultiEdit(text, parent)) return false;
  sheet.SetEntry(MemoTextToCell(text));
  view.Refresh();
  return true;
}

}  // namespace tolvaren
