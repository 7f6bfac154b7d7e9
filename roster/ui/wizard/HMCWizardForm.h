#pragma once

#include "qtui/FormBase.h"
#include "roster/ui/celldef/HistoryControls.h"
#include "roster/wizard/RosterWizard.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tolvaren {

class TfamListField;
class TQXEdit;
class TQXNeverButton;
class TQXWizard;
class TvoEdit2;

// The roster wizard ("选择花名册指标", "设置指标表达式", "保存花名册"): a view over a
// TRosterWizard, which holds the chosen items and their definitions until OK.
class THMCWizardForm : public TFormDlgEsc {
  Q_OBJECT
 public:
  explicit THMCWizardForm(TRosterWizard& wizard, QWidget* parent = nullptr);

  TQXWizard* wizVUV() const { return m_wizVUV; }
  QTabWidget* pcVUV() const { return m_pcVUV; }
  TfamListField* famAllItems() const { return m_famAllItems; }
  QListWidget* lstSelect() const { return m_lstSelect; }
  QTreeWidget* lvSelItems() const { return m_lvSelItems; }
  QPlainTextEdit* mmoFieldExpr() const { return m_mmoFieldExpr; }
  QComboBox* cboHisOption() const { return m_history.cboHisOption; }

  void actSelectItemsExecute();
  void actUnSelectItemsExecute();
  void btnUpClick();
  void btnDownClick();
  void btnSaveClick();
  void btnTestExprClick();
  void btnFuncWizClick();
  void btnConditionClick();

 private:
  void BuildSelectPage(QWidget* page);
  void BuildFieldPage(QWidget* page);
  void BuildSavePage(QWidget* page);
  void ShowChosen(const std::vector<int>& selected);
  std::vector<int> SelectedChosen() const;
  void NextClick(bool& allowChange);
  void BackClick(bool& allowChange);
  void FinishClick();
  void RebuildFieldList();
  int CurrentFieldRow() const;
  void FieldRowChanged(int row);
  void LoadRow(int row);
  THistoryChoice ChoiceFromControls() const;
  // Writes the editor into its row; with check the expression is validated first.
  bool SaveItem(bool check);
  void HistoryChanged();
  void ExpressionEdited();
  void ShowHistoryControls();
  void InsertAtCaret(const QString& text);
  void MarkUnsaved();

  TRosterWizard& m_wizard;
  TQXWizard* m_wizVUV;
  QTabWidget* m_pcVUV;
  TfamListField* m_famAllItems;
  QListWidget* m_lstSelect;
  TQXNeverButton* m_btnUp;
  TQXNeverButton* m_btnDown;
  QTreeWidget* m_lvSelItems;
  QPlainTextEdit* m_mmoFieldExpr;
  QPushButton* m_btnSave;
  QPushButton* m_btnTestExpr;
  QPushButton* m_btnFuncWiz;
  QLabel* m_txtMsg;
  THistoryControls m_history;
  TQXEdit* m_edtVUVName;
  QCheckBox* m_chkPublic;
  QCheckBox* m_chkNextShow;
  // 0 idle; 1 the list is rebuilt, 2 an item is saved, 3 loaded, 4 a reference is inserted,
  // 999 the window closes: change handlers then do nothing.
  int m_lock = 0;
  int m_loadedRow = -1;
  // The history condition of the row in the editor.
  THistoryChoice m_choice;
  bool m_saved = true;
  bool m_tested = false;
};

// Shows the wizard modally; true on OK (the wizard's state then holds the result).
bool ShowRosterWizard(TRosterWizard& wizard, QWidget* parent = nullptr);

}  // namespace tolvaren
