#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

namespace db {
class Connection;
}

// Function codes that the roster windows ask for.
inline constexpr const char* kFuncNewRoster = "206010";
inline constexpr const char* kFuncModifyRoster = "206020";
inline constexpr const char* kFuncDeleteRoster = "206030";
inline constexpr const char* kFuncSaveRoster = "206040";
inline constexpr const char* kFuncTextParams = "206050";
inline constexpr const char* kFuncSendRosters = "206060";
inline constexpr const char* kFuncReceiveRosters = "206070";

// The session's database, not owned.
class TPrivilegeDB {
 public:
  virtual ~TPrivilegeDB() = default;

 protected:
  db::Connection* connection_ = nullptr;
};

// The operator's rights as the suite's login wrote them: lists of codes that every membership
// test compares without regard to case.
class TPrivilegeCustom : public TPrivilegeDB {
 public:
  std::vector<std::string> FuncIDs;
  std::vector<std::string> TblSelect;
  std::vector<std::string> TblUpdate;
  std::vector<std::string> TblInsert;
  std::vector<std::string> TblDelete;
  std::vector<std::string> ItemSelect;
  std::vector<std::string> ItemUpdate;
  std::vector<std::string> Organizations;
  std::vector<std::string> PersonClass;
  std::string UserName;
  std::string PSTable;  // the persons the operator may see
  std::string EGTable;  // the rights
  bool IsAdmin = false;

  // Binds the connection, names the two tables after the operator and the computer, and
  // empties the rights; true.
  virtual bool Init(db::Connection& connection, std::string_view userName);

  bool HasFunc(std::string_view funcID) const;
  bool CanSelectTable(std::string_view setID) const;
  bool CanSelectItem(std::string_view itemID) const;
  bool CanSeePersonClass(std::string_view pClassID) const;
  // A condition on a person-id column: "1=1" for an administrator, otherwise membership in the
  // visible-persons table; "1=0" when the rights could not be read.
  std::string PersonFilter(std::string_view field) const;

 protected:
  void ClearRights();
  // False after a failed read: the operator then has no rights at all.
  bool rightsRead_ = true;
};

// Reads the rights before the roster windows open. "SA" is the administrator without reading.
class TPrivilegeEnterBefore : public TPrivilegeCustom {
 public:
  // False when the rights tables could not be read; the operator then has no rights.
  bool Init(db::Connection& connection, std::string_view userName) override;
  // Reads the first row of the rights table and checks the persons table. Throws DbError when
  // either cannot be read; the rights are then left empty.
  void LoadRights();
};

// "Priv_" + user + "_" + computer + suffix, keeping ASCII letters, digits, "_" and the characters
// that code page 936 writes with bytes of 128 and above. A character is kept or dropped whole,
// never split.
std::string PrivilegeTableName(std::string_view userName, std::string_view computerName,
                               std::string_view suffix);

// Replaces the operator's rights: true when they were read (or the operator is "SA"). A missing
// or unreadable rights table gives an operator without rights and false; nothing is thrown.
bool LoadPrivilege(db::Connection& connection, std::string_view userName);
void FreePrivilege();
// The rights of the current operator; null before LoadPrivilege.
TPrivilegeCustom* Privilege();

// The one rule for what an operator may pick or type as an item (in the item trees, in cell
// definitions and formulas, in sort orders and in every condition) and whether he may write
// statements the store runs as they stand: a set in his sets, an item in his items and in a set
// he holds; raw statements for administrators alone. Every place that offers or takes items is
// handed one; there is no rule that lets everything through unasked.
class ItemRights {
 public:
  // The current operator's, asked at each question so that it follows LoadPrivilege; nothing
  // before LoadPrivilege.
  static ItemRights OfOperator();
  // Of the rights given (not owned; they outlive the rule).
  static ItemRights Of(const TPrivilegeCustom& rights);

  bool MayPickSet(std::string_view setID) const;
  bool MayPickItem(std::string_view setID, std::string_view itemID) const;
  // Statement texts, SysField and the batch functions of a script.
  bool MayWriteRawStatements() const;

 private:
  explicit ItemRights(const TPrivilegeCustom* fixed) : fixed_(fixed) {}
  const TPrivilegeCustom* Rights() const;
  const TPrivilegeCustom* fixed_;  // null: the current operator's
};
// The refusal of an item outside the rule, naming it as the operator sees it ("工资.工资额").
std::string ItemOutsideRightsText(std::string_view itemLabel);

}  // namespace tolvaren
