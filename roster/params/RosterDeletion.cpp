/*
 * Keeps the roster list loaded once at construction and deletes one entry at a time. DeleteAt
 * checks the index and asks the user, naming the entry by its list label. It then removes the
 * roster's condition and info rows in one transaction. Only when that succeeds does it drop the
 * entry and record that something was deleted.
 */
#include "roster/params/RosterDeletion.h"

#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "platform/db/Connection.h"
#include "roster/sql/Transaction.h"

namespace tolvaren {

TRosterDeletion::TRosterDeletion(const std::string& listCondition)
    : entries_(LoadRosterEntries(listCondition)) {}

bool TRosterDeletion::DeleteAt(int index) {
  UiHost& ui = CurrentUiHost();
  if (index < 0 || index >= static_cast<int>(entries_.size())) {
    ui.ShowMessage("请选择需要删除的花名册", "提示", MessageIcon::Information);
    return false;
  }
  if (!ui.AskYesNo(
          "删除花名册“" + RosterListLabels(entries_)[index] + "”。\n此操作不可恢复，要继续吗？",
          "提示"))
    return false;
  const std::string id = std::to_string(entries_[index].MCID);
  const bool deleted = RunInTransaction([&] {
    db::Connection& connection = DMConn().Connection();
    connection.Execute("Delete From Pub_MCEXCondition Where MCID = " + id);
    connection.Execute("Delete From Pub_MCEXInfo Where MCID = " + id);
  });
  if (!deleted) {
    ui.ShowMessage("删除失败", "提示", MessageIcon::Information);
    return false;
  }
  // Erasing shifts later entries down, so an index the caller kept past this one now points one
  // entry further.
  entries_.erase(entries_.begin() + index);
  anyDeleted_ = true;
  return true;
}

}  // namespace tolvaren
