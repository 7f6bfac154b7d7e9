#include "roster/params/TextParamSetup.h"

#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "platform/db/Connection.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"
#include "roster/sql/SqlText.h"
#include "roster/sql/Transaction.h"

namespace tolvaren {

std::string CheckParamEdit(const TParamEditRecord& record, const std::string& name) {
  if (name.empty()) return "名称不能为空";
  if (IsBlank(name)) return "名称不能为空格";
  const bool exists = record.NameExists && record.NameExists(name);
  if (record.IsAdd && exists) return "该名称存在了";
  if (!record.IsAdd && name != record.PName && exists) return "该名称存在了";
  // A cell names a parameter as "&[name]": a bracket in the name could never be resolved.
  if (name.find_first_of("[]") != std::string::npos) return "名称不能包含“[”或“]”";
  if (cp936::ByteLength(name) > kParamNameMaxBytes) return "名称不能超过50个字节";
  return {};
}

TParamSetupModel::TParamSetupModel(const TMCTextParamList& list) {
  for (const auto& param : list) rows_.push_back(*param);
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

bool TParamSetupModel::Close(TMCTextParamList& list, const std::string& owner) const {
  list.Clear();
  for (const TMCTextParam& row : rows_) {
    TMCTextParam& param = list.FindOrAdd(row.PName);
    param.PValue = row.PValue;
    param.PDescript = row.PDescript;
  }
  const bool stored = RunInTransaction([&] {
    db::Connection& connection = DMConn().Connection();
    connection.Execute("Delete From Pub_MCExParam where OwnerUser=" + SqlQuote(owner));
    for (std::size_t i = 0; i < list.Count(); ++i) {
      const TMCTextParam& param = *list[i];
      if (IsSystem(param)) continue;
      connection.Execute(
          "Insert Into Pub_MCExParam (OwnerUser, PName, PValue, PDescript, DispOrder) Values (" +
              SqlQuote(owner) + ",:PName,:PValue,:PDescript," + std::to_string(i + 1) + ")",
          {db::DbValue(param.PName), db::DbValue(param.PValue), db::DbValue(param.PDescript)});
    }
  });
  if (!stored) CurrentUiHost().ShowMessage("保存失败", "提示", MessageIcon::Information);
  return stored;
}

}  // namespace tolvaren
