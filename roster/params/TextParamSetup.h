#pragma once

#include <functional>
#include <string>
#include <vector>

#include "roster/model/TextParams.h"

namespace tolvaren {

// The record the parameter edit dialog works on.
struct TParamEditRecord {
  std::string PName;
  std::string PValue;
  std::string PDescript;
  bool IsAdd = false;
  std::function<bool(const std::string& name)> NameExists;
};

// The longest name the PName column holds, in code page 936 bytes.
inline constexpr std::size_t kParamNameMaxBytes = 50;

// Why the edit dialog refuses name, or empty when it may close with OK.
std::string CheckParamEdit(const TParamEditRecord& record, const std::string& name);

// The parameter list dialog without its widgets: the rows it shows, edited in place, and the
// rewrite of the list and the stored rows when it closes.
class TParamSetupModel {
 public:
  explicit TParamSetupModel(const TMCTextParamList& list);

  const std::vector<TMCTextParam>& Rows() const { return rows_; }
  // The built-in serial number ("序号" in any letter case).
  static bool IsSystem(const TMCTextParam& row);
  bool IsSystem(int index) const;
  bool NameExists(const std::string& name) const;

  // "添加": a record for the edit dialog; Add appends its result and gives the new row.
  TParamEditRecord NewRecord() const;
  int Add(const TParamEditRecord& record);
  // "修改": the refusal message (no row, the system parameter) or empty, and the record.
  std::string CheckModify(int index) const;
  TParamEditRecord ModifyRecord(int index) const;
  void Modify(int index, const TParamEditRecord& record);
  // "删除": the refusal message or empty; Delete removes the row.
  std::string CheckDelete(int index) const;
  void Delete(int index);

  // On close: only what this dialog changed is stored, in one transaction: parameters deleted,
  // changed (in place) and added (after the stored ones); a parameter another window stored or
  // deleted since the dialog read the list is kept as stored unless the user, asked, keeps this
  // dialog's. Then list is read again from the stored rows. The built-in entry is never stored.
  // Stored: done (also when nothing changed, or the user took the stored list); Failed:
  // "保存失败" shown and the stored rows as they were; Cancelled: the user kept the dialog.
  enum class CloseResult { Stored, Failed, Cancelled };
  CloseResult Close(TMCTextParamList& list, const std::string& owner) const;

 private:
  std::vector<TMCTextParam> rows_;
  // The parameters as the dialog read them.
  std::vector<TMCTextParam> read_;
};

}  // namespace tolvaren
