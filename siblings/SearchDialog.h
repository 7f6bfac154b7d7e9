#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qtui/FormBase.h"
#include "siblings/ConditionText.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace tolvaren {

class ItemRights;
class TvoFields;
struct TvoField;
class TvoTables;

// Edits a search condition text: rows of item, comparison, value and date mode, joined in order
// by their connectives or combined by an expression over the row numbers. The person search
// also asks whether history records count; the one-set search offers the items of one set.
// A text opened and confirmed without a change comes back exactly as it was.
//
// The value of an item with a code set is chosen from the set's names (or typed as a name or a
// code) and stored as the code, which is what the condition compares; a value that is no code of
// the set is refused, except as a pattern ("包含", "匹配"), which is kept as typed.
class SearchDialog : public TFormDlgEsc {
  Q_OBJECT
 public:
  struct CodeEntry {
    std::string code;
    std::string name;
  };
  // The entries of a code set, by its id.
  using CodeSource = std::function<std::vector<CodeEntry>(const std::string& codeID)>;

  // The items offered: every item of the catalogue, or those of setId when it is not empty,
  // that rights allow. A row of a stored condition keeps an item outside the rights while the
  // condition is not changed; a changed condition with one is refused.
  SearchDialog(const TvoFields& fields, const TvoTables& tables, const std::string& setId,
               bool askHistory, const ItemRights& rights, QWidget* parent = nullptr);

  // Where code sets are read; without one, values are kept as typed. Set before Load.
  void SetCodeSource(CodeSource codes) { m_codeSource = std::move(codes); }
  // Shows the condition; false (with a message) when the text is not one the dialog can edit.
  bool Load(const std::string& text);
  // The condition as edited.
  ConditionText Condition() const;
  // The text to hand back: the original when nothing changed, else the edited condition
  // written over it.
  std::string ResultText() const;
  bool SearchHistory() const;
  void SetSearchHistory(bool searchHistory);

  // Editing, for the buttons and for tests.
  int AddRow();
  void RemoveRow(int row);
  void SetRow(int row, const ConditionRow& values);

  // The largest row count the dialog opens.
  static constexpr int kMaxRows = 1000;

 private:
  void Accept();
  void AddItem(QComboBox* box, const std::string& code) const;
  std::string ItemLabel(const std::string& code) const;
  void UpdateRowState(int row);
  void UpdateExpressionState();
  struct Item {
    std::string code;
    std::string label;
    bool isDate;
    const TvoField* field;
  };
  QComboBox* Box(int row, int column) const;
  QLineEdit* ValueEdit(int row) const;
  // Why row's value cannot be compared with its item; empty when it can.
  std::string ValueProblem(int row) const;
  void ShowValueState(int row);
  const Item* ItemOfRow(int row) const;
  // The code set of the row's item, or null when it has none.
  const std::vector<CodeEntry>* CodesOfRow(int row) const;
  // The value edit as the row's item wants it: a list of the code names or a plain edit.
  void FitValueWidget(int row);
  // The stored value for the typed one, and the shown value for a stored one.
  std::string StoredValue(int row) const;
  std::string ShownValue(int row, const std::string& value) const;

  std::vector<Item> m_items;
  // Set.item names of every item of the catalogue, offered or not, by item code.
  std::map<std::string, std::string> m_labels;
  // The codes of the items the rule refuses.
  std::set<std::string> m_outsideRights;
  CodeSource m_codeSource;
  mutable std::map<std::string, std::vector<CodeEntry>> m_codeSets;
  std::string m_original;
  ConditionText m_loaded;
  QTableWidget* m_table;
  QCheckBox* m_useExpr;
  QLineEdit* m_expr;
  QCheckBox* m_history;
  int m_loadedSearchType = 0;
};

}  // namespace tolvaren
