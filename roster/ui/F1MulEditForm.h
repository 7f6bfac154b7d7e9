#pragma once

#include <string>

#include "qtui/FormBase.h"

class QPlainTextEdit;
class QPushButton;

namespace tolvaren {

class TF1BookView;

// The multi-line editor ("多行编辑"): the active cell's text in a memo. Esc cancels it
// even while the memo has the focus.
class TF1MulEditForm : public TFormDlgEsc {
  Q_OBJECT
 public:
  explicit TF1MulEditForm(QWidget* parent = nullptr);

  QPlainTextEdit* Memo() const { return m_mm; }

 private:
  QPlainTextEdit* m_mm;
  QPushButton* m_button1;
  QPushButton* m_button2;
};

// Edits text in the editor (the application's window when parent is null); true and the
// memo's text on OK.
bool ShowMultiEdit(std::string& text, QWidget* parent = nullptr);

// Edits the active cell's entry of the sheet; the cell keeps single line feeds. True on OK.
bool EditCellMultiLine(TF1BookView& sheet, QWidget* parent = nullptr);

}  // namespace tolvaren
