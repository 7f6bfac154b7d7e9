#pragma once

#include <string>
#include <vector>

#include "foundation/rights/Privilege.h"
#include "foundation/seams/SiblingDialogs.h"
#include "qtui/FormBase.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace tolvaren {

class TvoFields;
class TvoTables;

// One stored sort order: a row of P_Sort.
struct SortOrderRow {
  int id = 0;
  std::string name;
  std::string condition;  // CondRowCount, FieldID<i>, SortWay<i>
};

// The sort orders of P_Sort on the call's data module.
std::vector<SortOrderRow> LoadSortOrders();
// Inserts (id below 1: a new id after the largest) or updates a row; returns its id. Throws
// DbError when the statement fails.
int SaveSortOrder(const SortOrderRow& row);
void DeleteSortOrder(int id);
// The items of a sort order text in order, each with whether it sorts descending.
std::vector<std::pair<std::string, bool>> SortOrderItems(const std::string& condition);

// The set.item name of the first item of the sort text (CondRowCount, FieldID<i>) that rights
// do not allow; empty when there is none.
std::string SortItemOutsideRights(const std::string& condition, const TvoFields& fields,
                                  const TvoTables& tables, const ItemRights& rights);

// Chooses a stored sort order, keeps P_Sort (new, change, delete), or clears the order. It opens
// on the caller's order: the stored order with the same items is chosen, else none, and OK
// without a chosen order keeps the caller's. An order that sorts by an item outside the
// operator's rights is not taken, unless it is the caller's own order taken back unchanged.
class SortDialog : public TFormDlgEsc {
  Q_OBJECT
 public:
  SortDialog(const TvoFields& fields, const TvoTables& tables, const ItemRights& rights,
             const std::string& currentOrder = {}, QWidget* parent = nullptr);
  SortChoice Choice() const { return m_choice; }
  QListWidget* List() const { return m_list; }

  // The buttons' work, for tests as well. Reload chooses the order selectId, or none.
  void Reload(int selectId);
  bool EditOrder(bool isNew);
  void DeleteCurrent();

 private:
  void Finish(bool cleared);
  // The row of the chosen order: the selected one, not the list's focus mark alone.
  int ChosenRow() const;

  const TvoFields& m_fields;
  const TvoTables& m_tables;
  ItemRights m_rights;
  std::string m_currentOrder;
  QListWidget* m_list;
  std::vector<SortOrderRow> m_orders;
  SortChoice m_choice;
};

// Edits one sort order: its name and its items, each ascending or descending. It offers the
// items rights allow; a stored item outside them stays while the order is not changed, and a
// changed order with one is refused.
class SortEditDialog : public TFormDlgEsc {
  Q_OBJECT
 public:
  SortEditDialog(const TvoFields& fields, const TvoTables& tables, const ItemRights& rights,
                 const SortOrderRow& row, QWidget* parent = nullptr);
  SortOrderRow Result() const;

  QLineEdit* NameEdit() const { return m_name; }
  QTableWidget* Items() const { return m_items; }
  int AddItem(const std::string& itemId, bool descending);

 private:
  void Accept();
  std::vector<std::pair<std::string, std::string>> Rows() const;

  const TvoFields& m_fields;
  const TvoTables& m_tables;
  ItemRights m_rights;
  SortOrderRow m_row;
  QLineEdit* m_name;
  QTableWidget* m_items;
};

}  // namespace tolvaren
