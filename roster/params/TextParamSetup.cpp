/*
 * Checks names typed in the parameter edit dialog and keeps the parameter dialog's rows in memory.
 * The model copies the loaded list into rows_ and into a fixed snapshot read_. The Check* methods
 * gate each edit before Add, Modify or Delete change rows_. Close compares rows_ with read_,
 * checks the touched names against what is stored now, writes the differences in one transaction
 * and reloads the caller's list. The built-in serial entry stays in rows_ but is skipped by every
 * comparison and write.
 */
#include "roster/params/TextParamSetup.h"

#include <algorithm>
#include <exception>

#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "platform/db/Connection.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"
#include "roster/model/RosterStore.h"
#include "roster/sql/SqlText.h"
#include "roster/sql/Transaction.h"

namespace tolvaren {

std::string CheckParamEdit(const TParamEditRecord& record, const std::string& name) {
  if (name.empty()) return "名称不能为空";
  if (IsBlank(name)) return "名称不能为空格";
  // Without a NameExists callback every name counts as free.
  const bool exists = record.NameExists && record.NameExists(name);
  if (record.IsAdd && exists) return "该名称存在了";
  // When modifying, a name left exactly as the row's own skips the duplicate test, since
  // NameExists would otherwise find the row itself.
  if (!record.IsAdd && name != record.PName && exists) return "该名称存在了";
  // A cell names a parameter as "&[name]": a bracket in the name could never be resolved.
  if (name.find_first_of("[]") != std::string::npos) return "名称不能包含“[”或“]”";
  // The limit is counted in code page 936 bytes, not characters, so 25 two-byte characters (50
  // bytes) pass and 26 are refused.
  if (cp936::ByteLength(name) > kParamNameMaxBytes) return "名称不能超过50个字节";
  return {};
}

TParamSetupModel::TParamSetupModel(const TMCTextParamList& list) {
  for (const auto& param : list) rows_.push_back(*param);
  // read_ is the baseline Close compares against; nothing changes it after construction.
  read_ = rows_;
}

bool TParamSetupModel::IsSystem(const TMCTextParam& row) {
  return ascii::EqualsNoCase(row.PName, kSerialParamName);
}

bool TParamSetupModel::IsSystem(int index) const {
  return index >= 0 && index < static_cast<int>(rows_.size()) && IsSystem(rows_[index]);
}

bool TParamSetupModel::NameExists(const std::string& name) const {
  for (const TMCTextParam& row : rows_)
    if (ascii::EqualsNoCase(row.PName, name)) return true;
  return false;
}

TParamEditRecord TParamSetupModel::NewRecord() const {
  TParamEditRecord record;
  record.IsAdd = true;
  // The callback captures this, so the record must not be used after the model is gone; it sees
  // rows_ as they are at the time of the call.
  record.NameExists = [this](const std::string& name) { return NameExists(name); };
  return record;
}

int TParamSetupModel::Add(const TParamEditRecord& record) {
  rows_.push_back({record.PName, record.PValue, record.PDescript});
  return static_cast<int>(rows_.size()) - 1;
}

std::string TParamSetupModel::CheckModify(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return "请选择需要修改的参数";
  if (IsSystem(index)) return rows_[index].PName + " 是系统参数，不能修改";
  return {};
}

TParamEditRecord TParamSetupModel::ModifyRecord(int index) const {
  TParamEditRecord record = NewRecord();
  record.IsAdd = false;
  record.PName = rows_.at(index).PName;
  record.PValue = rows_.at(index).PValue;
  record.PDescript = rows_.at(index).PDescript;
  return record;
}

void TParamSetupModel::Modify(int index, const TParamEditRecord& record) {
  rows_.at(index) = {record.PName, record.PValue, record.PDescript};
}

std::string TParamSetupModel::CheckDelete(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return "请选择需要删除的参数";
  if (IsSystem(index)) return rows_[index].PName + " 是系统参数，不能删除";
  return {};
}

void TParamSetupModel::Delete(int index) {
  rows_.erase(rows_.begin() + index);
}

namespace {

const TMCTextParam* Named(const std::vector<TMCTextParam>& params, const std::string& name) {
  for (const TMCTextParam& param : params)
    if (ascii::EqualsNoCase(param.PName, name)) return &param;
  return nullptr;
}

bool SameParam(const TMCTextParam* a, const TMCTextParam* b) {
  // Two nulls count as the same, so a name absent both when read and now is no difference.
  if (!a || !b) return a == b;
  return a->PName == b->PName && a->PValue == b->PValue && a->PDescript == b->PDescript;
}

std::vector<TMCTextParam> StoredParams(const std::string& owner) {
  TMCTextParamList list;
  LoadTextParams(list, owner);
  std::vector<TMCTextParam> params;
  for (const auto& param : list)
    if (!TParamSetupModel::IsSystem(*param)) params.push_back(*param);
  return params;
}

}  // namespace

TParamSetupModel::CloseResult TParamSetupModel::Close(TMCTextParamList& list,
                                                      const std::string& owner) const {
  // What this dialog changed: names it removed, and parameters it added or changed.
  std::vector<std::string> removed;
  std::vector<TMCTextParam> written;
  // A rename shows up twice: the old name lands in removed and the new one in written, so it is
  // stored as a delete plus an insert.
  for (const TMCTextParam& before : read_)
    if (!IsSystem(before) && !Named(rows_, before.PName)) removed.push_back(before.PName);
  for (const TMCTextParam& row : rows_)
    if (!IsSystem(row) && !SameParam(&row, Named(read_, row.PName))) written.push_back(row);

  std::vector<TMCTextParam> stored;
  try {
    // Read what is stored now, after the dialog's edits, so that changes another window stored in
    // the meantime can be seen.
    stored = StoredParams(owner);
  } catch (const std::exception& e) {
    LogMessage(std::string("text parameters not read: ") + e.what());
    CurrentUiHost().ShowMessage("保存失败", "提示", MessageIcon::Information);
    return CloseResult::Failed;
  }
  // Each name this dialog changed that another window stored otherwise since it was read.
  std::string conflicts;
  auto check = [&](const std::string& name) {
    // Example: X read with value 1 and stored now with value 2 is listed as a conflict. A name
    // this dialog added that nobody else stored finds null in both lookups and is not listed.
    if (!SameParam(Named(stored, name), Named(read_, name)))
      conflicts += (conflicts.empty() ? "" : "、") + name;
  };
  for (const std::string& name : removed) check(name);
  for (const TMCTextParam& row : written) check(row.PName);
  if (!conflicts.empty()) {
    switch (AskAboutOtherSave("参数", conflicts, "放弃本窗口的修改，采用另一个窗口保存的参数")) {
      case OtherSaveAnswer::KeepMine:
        break;
      case OtherSaveAnswer::TakeTheirs:
        // Taking theirs drops every change of this dialog, not only the conflicting ones. Close
        // then writes nothing, reloads the list and returns Stored.
        removed.clear();
        written.clear();
        break;
      case OtherSaveAnswer::Cancel:
        return CloseResult::Cancelled;
    }
  }

  const bool done = removed.empty() && written.empty();
  const bool ok =
      done || RunInTransaction([&] {
        db::Connection& connection = DMConn().Connection();
        const std::string who = "OwnerUser=" + SqlQuote(owner);
        for (const std::string& name : removed)
          connection.Execute("Delete From Pub_MCExParam where " + who + " And PName=:PName",
                             {db::DbValue(name)});
        for (const TMCTextParam& param : written) {
          // Existence is decided by the stored snapshot, so a name another window removed
          // meanwhile is inserted again rather than updated.
          if (Named(stored, param.PName)) {
            connection.Execute(
                "Update Pub_MCExParam Set PName=:PName, PValue=:PValue, "
                "PDescript=:PDescript where " +
                    who + " And PName=:Old",
                {db::DbValue(param.PName), db::DbValue(param.PValue), db::DbValue(param.PDescript),
                 db::DbValue(param.PName)});
            continue;
          }
          // After the stored ones; the built-in entry counts as the first (DispOrder 1).
          const int order = std::max(
              1, DMConn().GetSQLInteger("Select Max(DispOrder) From Pub_MCExParam where " + who));
          connection.Execute(
              "Insert Into Pub_MCExParam (OwnerUser, PName, PValue, PDescript, DispOrder) Values "
              "(" +
                  SqlQuote(owner) + ",:PName,:PValue,:PDescript," + std::to_string(order + 1) + ")",
              {db::DbValue(param.PName), db::DbValue(param.PValue), db::DbValue(param.PDescript)});
        }
      });
  if (!ok) {
    CurrentUiHost().ShowMessage("保存失败", "提示", MessageIcon::Information);
    return CloseResult::Failed;
  }
  try {
    // Reload so that the caller's list carries exactly what is stored, including rows other
    // windows wrote.
    LoadTextParams(list, owner);
  } catch (const std::exception& e) {
    // Stored, but not read back: the list follows the rows shown.
    LogMessage(std::string("text parameters not read again: ") + e.what());
    list.Clear();
    // FindOrAdd matches names without regard to case, so a later row whose name differs only in
    // case overwrites the value and description of the first.
    for (const TMCTextParam& row : rows_) {
      TMCTextParam& param = list.FindOrAdd(row.PName);
      param.PValue = row.PValue;
      param.PDescript = row.PDescript;
    }
  }
  return CloseResult::Stored;
}

}  // namespace tolvaren
