/*
 * Holds the current operator's rights in one process-wide object and answers the membership
 * questions that the roster windows and item pickers ask. LoadPrivilege builds a
 * TPrivilegeEnterBefore: Init names the operator's two tables after the user and the computer.
 * LoadRights then reads the first row of the rights table into nine code lists and checks that the
 * persons table can be queried. When a read fails, the operator has no rights and rightsRead_ is
 * false, which PersonFilter turns into "1=0". ItemRights asks either a fixed rights object or, at
 * each call, whatever Privilege() returns, and answers no when there is none.
 */
#include "foundation/rights/Privilege.h"

#include <array>
#include <memory>

#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "foundation/texts/DelimitedText.h"
#include "foundation/texts/TextOrder.h"
#include "foundation/utils/QXUtilsMgr.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"

namespace tolvaren {

namespace {

constexpr int kRightsTimeout = 60;

// A function-local static, created on first use; LoadPrivilege and FreePrivilege replace or empty
// it.
std::unique_ptr<TPrivilegeCustom>& Current() {
  static std::unique_ptr<TPrivilegeCustom> privilege;
  return privilege;
}

bool Holds(const std::vector<std::string>& list, std::string_view code) {
  for (const auto& item : list)
    if (ascii::EqualsNoCase(item, code)) return true;
  return false;
}

// The rights read at the rights timeout, the connection's own restored afterwards.
class TimeoutScope {
 public:
  explicit TimeoutScope(db::Connection& connection)
      : connection_(connection), previous_(connection.CommandTimeout()) {
    connection_.SetCommandTimeout(kRightsTimeout);
  }
  // Being a local in LoadRights, it restores the timeout also when a query throws.
  ~TimeoutScope() { connection_.SetCommandTimeout(previous_); }
  TimeoutScope(const TimeoutScope&) = delete;
  TimeoutScope& operator=(const TimeoutScope&) = delete;

 private:
  db::Connection& connection_;
  int previous_;
};

}  // namespace

std::string PrivilegeTableName(std::string_view userName, std::string_view computerName,
                               std::string_view suffix) {
  // The suite's login keeps the code page 936 bytes 0-9, A-Z, a-z, "_" and 128 and above.
  return cp936::FilterNameCharacters(
      "Priv_" + std::string(userName) + "_" + std::string(computerName) + std::string(suffix),
      true);
}

bool TPrivilegeCustom::Init(db::Connection& connection, std::string_view userName) {
  // LoadRights reads through this pointer, so the connection must outlive the rights object.
  connection_ = &connection;
  UserName = userName;
  const std::string computer = UtilsMgr().SysInfoUtils.GetComputerName();
  PSTable = PrivilegeTableName(UserName, computer, "_SM_PS");
  EGTable = PrivilegeTableName(UserName, computer, "_SM_EG");
  ClearRights();
  // Reset to true so that a second Init after a failed read starts over; Init itself always
  // returns true.
  rightsRead_ = true;
  return true;
}

void TPrivilegeCustom::ClearRights() {
  // rightsRead_ is left as it is; the callers set it.
  for (auto* list : {&FuncIDs, &TblSelect, &TblUpdate, &TblInsert, &TblDelete, &ItemSelect,
                     &ItemUpdate, &Organizations, &PersonClass})
    list->clear();
  IsAdmin = false;
}

bool TPrivilegeCustom::HasFunc(std::string_view funcID) const {
  // IsAdmin answers yes to every membership question before any list is searched.
  return IsAdmin || Holds(FuncIDs, funcID);
}
bool TPrivilegeCustom::CanSelectTable(std::string_view setID) const {
  return IsAdmin || Holds(TblSelect, setID);
}
bool TPrivilegeCustom::CanSelectItem(std::string_view itemID) const {
  return IsAdmin || Holds(ItemSelect, itemID);
}
bool TPrivilegeCustom::CanSeePersonClass(std::string_view pClassID) const {
  return IsAdmin || Holds(PersonClass, pClassID);
}

std::string TPrivilegeCustom::PersonFilter(std::string_view field) const {
  if (IsAdmin) return "1=1";
  // The administrator test comes first, so an administrator whose read failed still gets "1=1".
  if (!rightsRead_) return "1=0";
  // Example: "A01.PersonID" gives "A01.PersonID IN (SELECT PersonID FROM " + PSTable + ")".
  return std::string(field) + " IN (SELECT PersonID FROM " + PSTable + ")";
}

bool TPrivilegeEnterBefore::Init(db::Connection& connection, std::string_view userName) {
  const bool result = TPrivilegeCustom::Init(connection, userName);
  // "SA", case ignored, becomes administrator without the tables being read.
  if (ascii::EqualsNoCase(UserName, "SA")) {
    IsAdmin = true;
    return result;
  }
  try {
    // Only db::DbError is caught; any other exception leaves Init and LoadPrivilege.
    LoadRights();
  } catch (const db::DbError& e) {
    // No rights table (the operator never logged in on this computer) or an unreadable one:
    // the operator may do nothing, and the call goes on.
    ClearRights();
    // With IsAdmin false and every list empty, each check answers no and PersonFilter gives "1=0".
    rightsRead_ = false;
    LogMessage("rights of " + UserName + " not read: " + e.what());
    return false;
  }
  return result;
}

void TPrivilegeEnterBefore::LoadRights() {
  // Thrown as DbError so that Init's handler takes it like a failed query.
  if (!connection_) throw db::DbError("rights read without a connection");
  TimeoutScope timeout(*connection_);
  ClearRights();
  // All rows are fetched, but only the first is used.
  const db::QueryResult rights = db::QueryAll(*connection_, "SELECT * FROM " + EGTable);

  // Read into locals first, so that a table missing a column leaves no half-read rights.
  struct Column {
    const char* name;
    std::vector<std::string>* list;
    std::vector<std::string> items;
  };
  std::array<Column, 9> columns{{{"FuncIDs", &FuncIDs, {}},
                                 {"TblSelect", &TblSelect, {}},
                                 {"TblUpdate", &TblUpdate, {}},
                                 {"TblInsert", &TblInsert, {}},
                                 {"TblDelete", &TblDelete, {}},
                                 {"ItemSelect", &ItemSelect, {}},
                                 {"ItemUpdate", &ItemUpdate, {}},
                                 {"Organizations", &Organizations, {}},
                                 {"PersonClass", &PersonClass, {}}}};
  // Column names match without regard to case; a missing column throws DbError naming it.
  auto columnIndex = [&](const char* name) {
    for (std::size_t i = 0; i < rights.columns.size(); ++i)
      if (ascii::EqualsNoCase(rights.columns[i], name)) return i;
    throw db::DbError(EGTable + " has no column " + name);
  };

  bool isAdmin = false;
  // An empty table leaves a non-administrator with empty lists, and the persons table is still
  // checked.
  if (!rights.rows.empty()) {
    const auto& row = rights.rows.front();
    // Only exactly 1 makes an administrator; an administrator's row is read for no other column.
    isAdmin = row.at(columnIndex("IsAdmin")).AsInteger() == 1;
    if (!isAdmin)
      for (Column& column : columns)
        column.items = SplitDelimitedText(row.at(columnIndex(column.name)).AsText());
  }
  // The persons table is read by every person filter; check now that it is there.
  if (!isAdmin) db::QueryAll(*connection_, "SELECT PersonID FROM " + PSTable + " WHERE 1=0");

  // Members change only after every read succeeded; a throw above leaves what ClearRights set.
  IsAdmin = isAdmin;
  for (Column& column : columns) {
    // Sorted without regard to case; the membership tests still scan each list linearly.
    SortTextNoCase(column.items);
    *column.list = std::move(column.items);
  }
}

bool LoadPrivilege(db::Connection& connection, std::string_view userName) {
  BusyCursor busy(CurrentUiHost());
  // The old rights go first, so Privilege() is null while Init runs.
  Current().reset();
  auto privilege = std::make_unique<TPrivilegeEnterBefore>();
  const bool result = privilege->Init(connection, userName);
  // The new object is installed even when Init returned false.
  Current() = std::move(privilege);
  return result;
}

void FreePrivilege() {
  Current().reset();
}

TPrivilegeCustom* Privilege() {
  return Current().get();
}

ItemRights ItemRights::OfOperator() {
  return ItemRights(nullptr);
}

ItemRights ItemRights::Of(const TPrivilegeCustom& rights) {
  return ItemRights(&rights);
}

const TPrivilegeCustom* ItemRights::Rights() const {
  // With no fixed rights, the current operator's object is looked up afresh at each call.
  return fixed_ ? fixed_ : Privilege();
}

bool ItemRights::MayPickSet(std::string_view setID) const {
  const TPrivilegeCustom* rights = Rights();
  return rights && rights->CanSelectTable(setID);
}

bool ItemRights::MayPickItem(std::string_view setID, std::string_view itemID) const {
  const TPrivilegeCustom* rights = Rights();
  // An item needs both its set and itself in the operator's lists.
  return rights && rights->CanSelectTable(setID) && rights->CanSelectItem(itemID);
}

bool ItemRights::MayWriteRawStatements() const {
  const TPrivilegeCustom* rights = Rights();
  // Only the administrator flag allows raw statements.
  return rights && rights->IsAdmin;
}

std::string ItemOutsideRightsText(std::string_view itemLabel) {
  return "指标“" + std::string(itemLabel) + "”不在您的权限之内，不能用作条件";
}

}  // namespace tolvaren
