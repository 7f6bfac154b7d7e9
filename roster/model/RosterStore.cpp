/*
 * Stores a roster designed in a window into Pub_MCExInfo and its condition rows, and checks before
 * a save what another window stored since this one read it. Each of the three public save calls
 * builds a StoreTarget and goes through Store. Inside one transaction, Store resolves the id and
 * order, copies the old row to a temporary backup table, deletes and reinserts the row, writes the
 * layout workbook and memory items, and reads back the new stamp before committing.
 * MergeOtherSaves compares info.Stored with the row stored now, then takes over the other window's
 * parts or asks the user.
 */
#include "roster/model/RosterStore.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "foundation/session/OtherFun.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/DbError.h"
#include "platform/db/TransactionGuard.h"
#include "platform/files/WholeFile.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/model/LayoutFile.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/RosterRowStamp.h"
#include "roster/session/ModuleMode.h"

namespace tolvaren {

namespace {

// Height given to each band's top (marker) row just before the layout workbook is written.
constexpr int kMarkerRowHeight = 300;
constexpr const char* kDefaultClsID = "01";

// Which row a store writes; resolved inside the transaction.
struct StoreTarget {
  // Given takes the caller's class, order and id; Existing takes class and order from the stored
  // row; As takes an existing roster's id and order, or falls back to a new one.
  enum class Kind { Given, Existing, As } kind = Kind::Given;
  std::string clsID;
  int mcOrder = 0;
  // Given: the id, below 1 for a new one. Existing: the opened roster. As: the roster to
  // overwrite, or below 1.
  int mcid = kNewRosterID;
};

struct Resolved {
  std::string clsID;
  int mcOrder = 0;
  int mcid = 0;
};

// Throws the connection's last error on failure, so a failed step ends the store before the commit
// is reached.
void Run(std::string_view sql) {
  if (!DMConn().ExecSQL(sql)) throw db::DbError(DMConn().LastError());
}

void DropTable(const std::string& name) {
  TvoOtherFun().DropTable(name);
  // The drop reports nothing itself; the data module keeps the statement's error.
  if (!DMConn().LastError().empty()) throw db::DbError(DMConn().LastError());
}

std::string Id(int id) {
  return std::to_string(id);
}

// Read inside the store's transaction. On a server the reads take update locks held to the end
// of the transaction, so two saves at once cannot take one id.
Resolved NewRosterId(const std::string& clsID) {
  // The class stays the caller's; order and id are each the stored maximum plus one, e.g. MCOrder
  // 7 and MCID 41 stored give order 8 and id 42.
  return {
      clsID,
      DMConn().GetSQLInteger("SELECT MAX(MCOrder) FROM Pub_MCExInfo WITH (UPDLOCK, HOLDLOCK)") + 1,
      NewRosterID()};
}

// The roster saved under its own id is no longer stored: another operator deleted it.
class RosterGone : public Error {
 public:
  using Error::Error;
};

Resolved Resolve(const StoreTarget& target) {
  switch (target.kind) {
    case StoreTarget::Kind::Given:
      if (target.mcid < 1) return NewRosterId(target.clsID);
      return {target.clsID, target.mcOrder, target.mcid};
    // Only the stored row's class and order are used; a missing row throws RosterGone, which Store
    // turns into the message naming the roster and the save-as command.
    case StoreTarget::Kind::Existing: {
      const db::QueryResult found =
          db::QueryAll(DMConn().Connection(),
                       "SELECT ClsID, MCOrder, MCName, ClsID, IsPublic FROM Pub_MCExInfo WHERE "
                       "MCID = " +
                           Id(target.mcid));
      if (found.rows.empty())
        throw RosterGone("roster " + Id(target.mcid) + " is no longer stored");
      return {found.rows[0][0].AsText(), static_cast<int>(found.rows[0][1].AsInteger()),
              target.mcid};
    }
    // For example, overwriteMCID 12 that still exists keeps id 12 with its stored order and the
    // caller's class; 0 or a deleted id gets a new id and order.
    case StoreTarget::Kind::As:
      if (target.mcid > 0 &&
          DMConn().GetSQLInteger("Select Count(*) FROM Pub_MCEXInfo WHERE MCID=" +
                                 Id(target.mcid)) > 0) {
        return {target.clsID,
                DMConn().GetSQLInteger("Select MCOrder FROM Pub_MCEXInfo WHERE MCID=" +
                                       Id(target.mcid)),
                target.mcid};
      }
      return NewRosterId(target.clsID);
  }
  throw Error("unknown store target");
}

// keepData: the roster stored is the one the definition was read from, so its person source and
// saved filled workbook still belong to this layout. choosesPublic: the save may set the public
// flag (the roster module); a module's save keeps a stored roster's flag and stores a new roster
// private. Returns the public flag stored.
bool WriteRosterRow(TMCExInfo& info, const Resolved& to, std::string owner, bool isPublic,
                    bool choosesPublic, const std::string& backup, bool keepData) {
  // The row is deleted and inserted again rather than updated, and PersonSource goes in as null.
  // Source and saved data come back from the backup only when keepData, so a save over another id
  // loses them.
  const std::string mcid = Id(to.mcid);
  if (!choosesPublic) isPublic = false;
  // A roster stored over keeps the operator who made it, and the operators and modules that
  // list it.
  const db::QueryResult previous =
      db::QueryAll(DMConn().Connection(), "Select OwnerUser, IsPublic From " + backup);
  // The backup holds the target row as it was before this save, or no row for a new id, in which
  // case the caller's owner and the flag chosen above stay.
  if (!previous.rows.empty()) {
    if (!previous.rows[0][0].IsNull()) owner = previous.rows[0][0].AsText();
    if (!choosesPublic)
      isPublic = !previous.rows[0][1].IsNull() && previous.rows[0][1].AsInteger() == 1;
  }
  Run("DELETE FROM Pub_MCEXInfo WHERE MCID = " + mcid);
  Run("DELETE FROM Pub_MCExCondition WHERE MCID = " + mcid);
  DMConn().Connection().Execute(
      "Insert Into Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, ClsID, IsPublic, PrintSetup, "
      "MaxRow, MaxCol, ShowGridLine, ShowZeroValue, Descript, BandSetup, UseModal, PersonSource, "
      "SortFields) Values (:OwnerUser,:MCID,:MCOrder,:MCName,:ClsID,:IsPublic,:PrintSetup,"
      ":MaxRow,:MaxCol,:ShowGridLine,:ShowZeroValue,:Descript,:BandSetup,:UseModal,"
      ":PersonSource,:SortFields)",
      {db::DbValue(owner), db::DbValue(to.mcid), db::DbValue(to.mcOrder), db::DbValue(info.MCName),
       db::DbValue(to.clsID), db::DbValue(isPublic ? 1 : 0), db::DbValue(info.PrintSetup),
       db::DbValue(info.MaxRow), db::DbValue(info.MaxCol), db::DbValue(info.ShowGridLine ? 1 : 0),
       db::DbValue(info.ShowZeroValue ? 1 : 0), db::DbValue(info.Descript),
       db::DbValue(info.WriteBandSetup()), db::DbValue(info.UseModal), db::DbValue(nullptr),
       db::DbValue(info.SortFields)});

  // The update copies person source, data size and data range back from the backup row; with an
  // empty backup there is nothing to restore.
  if (keepData && DMConn().GetSQLInteger("Select Count(*) from " + backup) > 0) {
    Run("Update Pub_MCExInfo Set Pub_MCExInfo.PersonSource=T1.PersonSource,"
        "Pub_MCExInfo.DataMaxRow=T1.DataMaxRow,Pub_MCExInfo.DataMaxCol=T1.DataMaxCol,"
        "Pub_MCExInfo.DataRange=T1.DataRange From " +
        backup + " T1 Where Pub_MCExInfo.MCID=T1.MCID");
  }
  return isPublic;
}

// Runs only when the row just inserted is found. Marks each band's top row (when inside the sheet)
// with the marker height, writes the sheet as a workbook to a scratch file and stores that file's
// bytes in Range; the sheet in info keeps the changed heights.
void WriteLayout(TMCExInfo& info, int mcid) {
  TF1Book6& sheet = *info.Sheet;
  const files::ScratchFile scratch(PublicVar().GetTempDir(), "MCEXSaveFileInfo", ".vts");
  const std::string& path = scratch.Path();

  const bool found = db::QueryAll(DMConn().Connection(),
                                  "Select MCID, Range from Pub_MCExInfo where MCID = " + Id(mcid))
                         .rows.size() > 0;
  if (!found) return;
  for (int band = bndTitle; band <= bndFooter; ++band) {
    const int row = info.Bands[band].TopRow;
    if (row >= 1 && row <= kSheetMaxRows) sheet.SetRowHeight(row, kMarkerRowHeight);
  }
  sheet.Write(path, kFileWorkbook);
  DMConn().Connection().Execute("Update Pub_MCExInfo Set Range=:Range Where MCID = " + Id(mcid),
                                {db::DbValue(ReadLayoutFile(path))});
}

// Name, id and public flag are changed during the store, so their values before it are kept and
// put back on any exception.
bool Store(TMCExInfo& info, const StoreTarget& target, const std::string& mcName, bool isPublic) {
  UiHost& ui = CurrentUiHost();
  const bool ownRoster = CurrentModuleMode() == ModuleMode::Roster;
  const std::string owner = ModuleOwnerName();
  if (FixBandRowMerges(info))
    ui.ShowMessage("发现有一部分合并区域不符合规则，已经自动纠正", "提示",
                   MessageIcon::Information);

  const std::string nameBefore = info.MCName;
  const int mcidBefore = info.MCID;
  const bool publicBefore = info.IsPublic;
  try {
    if (!info.Sheet) throw Error("the roster has no layout sheet to store");
    const std::string backup = "#" + PublicVar().GetTempTableName1() + "MCEXDesignSaveO";
    // Commit is reached only after every step below has run without throwing.
    db::TransactionGuard transaction(DMConn().Connection());
    // Resolved first so that the backup copies the row this store writes, which for As or a new id
    // differs from info's.
    const Resolved to = Resolve(target);
    // Dropped before SELECT INTO, which creates the table and fails when it already exists;
    // dropped again afterwards.
    DropTable(backup);
    Run("Select * Into " + backup + " From Pub_MCEXInfo Where MCID = " + Id(to.mcid));
    info.MCName = mcName;
    info.MCID = to.mcid;
    info.IsPublic =
        WriteRosterRow(info, to, owner, isPublic, ownRoster, backup, to.mcid == mcidBefore);
    WriteLayout(info, to.mcid);
    info.SaveMemoryItems(to.mcid);
    DropTable(backup);
    // Read inside the transaction, before the commit, so the stamp is the row this store wrote;
    // info.Stored changes only once the commit has run.
    std::optional<TRosterRowStamp> stored = ReadRosterRowStamp(to.mcid, false);
    transaction.Commit();
    if (stored) info.Stored = std::move(*stored);
  } catch (const std::exception& e) {
    LogMessage(std::string("roster not stored: ") + e.what());
    info.MCName = nameBefore;
    info.MCID = mcidBefore;
    info.IsPublic = publicBefore;
    // A roster renamed since it was read is gone under the name it was stored with.
    const std::string& goneName = info.StoredMCName.empty() ? nameBefore : info.StoredMCName;
    // Only RosterGone gets the message naming the roster; every other failure shows the generic
    // failure text.
    ui.ShowMessage(dynamic_cast<const RosterGone*>(&e) ? RosterGoneText(goneName, "另存为")
                                                       : std::string("保存失败"),
                   "提示", MessageIcon::Information);
    return false;
  }
  info.Modified = false;
  info.StoredMCName = info.MCName;
  ui.ShowMessage("保存完毕", "提示", MessageIcon::Information);
  return true;
}

}  // namespace

std::string RosterGoneText(const std::string& name, const std::string& keep,
                           const std::string& failed) {
  return failed + "：花名册“" + name + "”已经不存在（可能已被删除）。\n用“" + keep +
         "”可以保留现在的内容。";
}

OtherSaveAnswer AskAboutOtherSave(const std::string& what, const std::string& changes,
                                  const std::string& takeTheirs) {
  const std::string text = what + "在本窗口读取之后已被另一个窗口保存过，改动了：" + changes +
                           "。\n是：保存本窗口的内容，替换这些改动\n否：" + takeTheirs +
                           "\n取消：这次不保存";
  // Any answer other than yes or no, cancel included, gives Cancel.
  switch (CurrentUiHost().AskYesNoCancel(text, "提示")) {
    case Answer::Yes:
      return OtherSaveAnswer::KeepMine;
    case Answer::No:
      return OtherSaveAnswer::TakeTheirs;
    case Answer::Cancel:
      break;
  }
  return OtherSaveAnswer::Cancel;
}

bool MergeOtherSaves(TMCExInfo& info, bool& theirs) {
  theirs = false;
  // A roster never stored (id below 1) or no longer stored has nothing to merge, so the save goes
  // on.
  if (info.MCID < 1) return true;
  const std::optional<TRosterRowStamp> now = ReadRosterRowStamp(info.MCID, false);
  if (!now) return true;
  TRosterRowStamp& read = info.Stored;
  // The stamp is read without saved data, and the mask keeps only what the designer writes, so
  // person source and owner never count.
  const unsigned changed = ChangedRosterParts(read, *now) & kDefinitionParts;
  if (!changed) return true;
  // Each part another window changed: taken over when this window left it as read; in conflict
  // when this window changed it too (to another value).
  unsigned conflicts = changed & kPartLayout;
  // For one part: read name "A" and stored now "B"; this window still at "A" takes "B", at "C" it
  // conflicts, already at "B" it is neither.
  auto merge = [&](unsigned part, auto& mine, const auto& before, const auto& stored) {
    if (!(changed & part)) return;
    if (mine == before)
      mine = stored;
    else if (mine != stored)
      conflicts |= part;
  };
  merge(kPartName, info.MCName, read.MCName, now->MCName);
  merge(kPartDescript, info.Descript, read.Descript, now->Descript);
  merge(kPartPublic, info.IsPublic, read.IsPublic, now->IsPublic);
  merge(kPartUseModal, info.UseModal, read.UseModal, now->UseModal);
  merge(kPartSortFields, info.SortFields, read.SortFields, now->SortFields);
  merge(kPartPrintSetup, info.PrintSetup, read.PrintSetup, now->PrintSetup);
  if (!conflicts) {
    // What is taken over is what is stored now; the layout stays this window's.
    const std::uint64_t layout = read.Layout;
    // info.Stored becomes the stored row, so a later check compares against what this window has
    // now taken over.
    read = *now;
    read.Layout = layout;
    info.StoredMCName = now->MCName;
    return true;
  }
  // The name shown is the one last stored, falling back to info's current name.
  const std::string name = info.StoredMCName.empty() ? info.MCName : info.StoredMCName;
  switch (AskAboutOtherSave("花名册“" + name + "”", RosterPartNames(conflicts),
                            "放弃本窗口的修改，打开保存的花名册")) {
    case OtherSaveAnswer::KeepMine:
      return true;
    case OtherSaveAnswer::TakeTheirs:
      theirs = true;
      return false;
    case OtherSaveAnswer::Cancel:
      break;
  }
  return false;
}

int NewRosterID() {
  return DMConn().GetSQLInteger("SELECT MAX(MCID) FROM Pub_MCExInfo WITH (UPDLOCK, HOLDLOCK)") + 1;
}

// Checks each column up to MaxCol of each visible band's top row one cell at a time; bands whose
// top row lies outside the sheet are skipped, and the selection is left on the last cell checked.
bool FixBandRowMerges(TMCExInfo& info) {
  if (!info.Sheet) return false;
  TF1Book6& sheet = *info.Sheet;
  bool changed = false;
  for (const TMCBandInfo& band : info.Bands) {
    if (!band.Visible || band.TopRow < 1 || band.TopRow > kSheetMaxRows) continue;
    for (int col = 1; col <= info.MaxCol && col <= kSheetMaxCols; ++col) {
      sheet.SetSelection(band.TopRow, col, band.TopRow, col);
      if (!sheet.SelectionFormat().merge.Get()) continue;
      CellFormat unmerge = TF1Book6::BlankFormat();
      unmerge.merge.Set(false);
      sheet.ApplyFormat(unmerge);
      changed = true;
    }
  }
  return changed;
}

bool SaveRoster(TMCExInfo& info, const std::string& clsID, const std::string& mcName, bool isPublic,
                int mcOrder, int mcid) {
  return Store(info, {StoreTarget::Kind::Given, clsID, mcOrder, mcid}, mcName, isPublic);
}

// The class is always kDefaultClsID; the order comes from Resolve.
bool SaveRosterAs(TMCExInfo& info, const std::string& mcName, bool isPublic, int overwriteMCID) {
  return Store(info, {StoreTarget::Kind::As, kDefaultClsID, 0, overwriteMCID}, mcName, isPublic);
}

// Passes info's own name and flag, so the row is rewritten as info stands.
bool SaveExistingRoster(TMCExInfo& info) {
  return Store(info, {StoreTarget::Kind::Existing, "", 0, info.MCID}, info.MCName, info.IsPublic);
}

}  // namespace tolvaren
