/*
 * Backs the roster list and roster property dialogs without their widgets. It loads the rosters
 * the current module mode may see and picks the entry a dialog opens on. It also decides whether
 * OK may close, asking the user before a roster is replaced or a name is shared. Name matching
 * ignores letter case through SameRosterName. MayShareRosterName and AskReplaceRoster read the
 * list afresh, so their answers follow what is stored at that moment.
 */
#include "roster/session/DesignDialogs.h"

#include "foundation/seams/SiblingDialogs.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "platform/text/Ascii.h"
#include "roster/model/RosterName.h"
#include "roster/session/ModuleMode.h"
#include "roster/sql/SqlText.h"

namespace tolvaren {

namespace {

constexpr const char* kCaption = "提示";
void Say(const std::string& text) {
  CurrentUiHost().ShowMessage(text, kCaption, MessageIcon::Information);
}

// Replacing drops the roster's definition and the filled sheet saved with it: the question
// names the roster as the lists do, so that nothing is replaced unseen.
bool AskReplace(const TRosterListEntry& entry) {
  return CurrentUiHost().AskYesNo(
      "花名册“" + RosterLabelWithIdAndOwner(entry) +
          "”已经存在，要替换吗?\n替换后它原来的定义和保存的数据都不再保留。",
      kCaption);
}

// The listed rosters named name, without regard to letter case.
std::vector<TRosterListEntry> RostersNamed(const std::vector<TRosterListEntry>& list,
                                           std::string_view name) {
  std::vector<TRosterListEntry> named;
  for (const auto& entry : list)
    if (SameRosterName(entry.MCName, name)) named.push_back(entry);
  return named;
}

std::string Labels(const std::vector<TRosterListEntry>& entries) {
  std::string text;
  for (const auto& entry : entries)
    text += (text.empty() ? "" : "、") + RosterLabelWithIdAndOwner(entry);
  return text;
}

}  // namespace

std::string DesignRosterListStatement() {
  const std::string owner = SqlQuote(ModuleOwnerName());
  // Outside roster mode only the mode owner's private rosters are listed; in roster mode the
  // public ones plus the owner's.
  if (CurrentModuleMode() != ModuleMode::Roster)
    return "SELECT MCID, MCName, OwnerUser FROM Pub_MCExInfo WHERE (IsPublic = 0) AND OwnerUser "
           "= " +
           owner + " ORDER BY MCOrder";
  return "SELECT MCID, MCName, OwnerUser FROM Pub_MCExInfo WHERE (IsPublic = 1) OR OwnerUser = " +
         owner + " ORDER BY MCOrder";
}

std::vector<TRosterListEntry> LoadDesignRosterList() {
  std::vector<TRosterListEntry> list;
  for (const auto& row : db::QueryAll(DMConn().Connection(), DesignRosterListStatement()).rows)
    list.push_back({static_cast<int>(row[0].AsInteger()), row[1].AsText(), row[2].AsText()});
  return list;
}

int FindRosterEntry(const std::vector<TRosterListEntry>& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (SameRosterName(list[i].MCName, name)) return static_cast<int>(i);
  return -1;
}

int PreselectedRosterEntry(const std::vector<TRosterListEntry>& list,
                           const TRosterListRecord& record) {
  // An edited roster that is no longer listed falls through to the rules below.
  if (record.EditedMCID > 0)
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].MCID == record.EditedMCID) return static_cast<int>(i);
  if (record.IsSave) return -1;
  const int named = FindRosterEntry(list, record.Name);
  // Example: in open mode with no roster of the name, entry 0 is preselected; an empty list gives
  // -1.
  return named >= 0 ? named : (list.empty() ? -1 : 0);
}

bool ConfirmSaveAs(TRosterListRecord& record, const std::vector<TRosterListEntry>& list,
                   std::string_view typedName, bool publicChecked, int selected) {
  // Reset first so that any refusal below leaves Overwrite false; SaveMCID is written only when a
  // replacement is confirmed.
  record.Overwrite = false;
  const std::string name(TrimBlanks(typedName));
  if (const std::string refusal = RosterNameRefusal(name, "花名册名称不能为空"); !refusal.empty()) {
    Say(refusal);
    return false;
  }
  const std::vector<TRosterListEntry> named = RostersNamed(list, name);
  if (!named.empty()) {
    // The selection counts only when it points at a roster of the typed name.
    const bool chosen = selected >= 0 && selected < static_cast<int>(list.size()) &&
                        SameRosterName(list[selected].MCName, name);
    if (named.size() > 1 && !chosen) {
      Say("有 " + std::to_string(named.size()) + " 个花名册名为“" + name + "”：" + Labels(named) +
          "。\n请在列表中点选要替换的一个，或另起一个名称。");
      return false;
    }
    // Example: rosters 3 and 7 are both named A. With 7 selected, the user is asked about 7; with
    // neither selected, the save is refused. A single match is asked about whatever is selected.
    const TRosterListEntry& target = chosen ? list[selected] : named.front();
    if (!AskReplace(target)) return false;
    record.SaveMCID = target.MCID;
    record.Overwrite = true;
  }
  record.Name = name;
  // Public is honoured only in roster mode, whatever the box says.
  record.IsPublic = CurrentModuleMode() == ModuleMode::Roster && publicChecked;
  return true;
}

bool ConfirmOpen(TRosterListRecord& record, const std::vector<TRosterListEntry>& list,
                 int selected) {
  if (selected < 0 || selected >= static_cast<int>(list.size())) {
    Say("请选择需要打开的花名册");
    return false;
  }
  record.MCID = list[selected].MCID;
  return true;
}

const std::vector<std::string>& ModalEntries() {
  static const std::vector<std::string> entries = {"人员管理", "工资管理", "日常管理", "保险管理",
                                                   "合同管理"};
  return entries;
}

bool ModalTicked(std::string_view useModal, std::string_view entry) {
  // The commas on both sides keep an entry from matching inside a longer one; ComposeUseModal
  // writes them that way, for example {"人员管理"} gives ",人员管理,".
  return ascii::FindNoCase(useModal, "," + std::string(entry) + ",") != std::string_view::npos;
}

std::string ComposeUseModal(const std::vector<std::string>& ticked) {
  std::string text = ",";
  for (const std::string& entry : ticked) text += entry + ",";
  return text;
}

std::string SortTextOf(const SortChoice& choice) {
  // No query runs for a cleared choice or a negative id; a sort id with no row in P_Sort also
  // yields empty.
  if (choice.cleared || choice.sortId < 0) return {};
  const db::QueryResult rows =
      db::QueryAll(DMConn().Connection(),
                   "Select sCondition From P_Sort  where sID = " + std::to_string(choice.sortId));
  return rows.rows.empty() ? std::string() : rows.rows.front()[0].AsText();
}

std::string SortDescription(std::string_view sortText) {
  return sortText.empty() ? "默认人员顺序" : "指定的人员顺序";
}

bool ConfirmProperty(TRosterPropertyRecord& record, std::string_view previousName) {
  // The trimmed name is written back even when the check below refuses it.
  record.Name = std::string(TrimBlanks(record.Name));
  if (const std::string refusal = RosterNameRefusal(record.Name, "名称不能为空", "名称");
      !refusal.empty()) {
    CurrentUiHost().ShowMessage(refusal, "错误", MessageIcon::Error);
    return false;
  }
  // A roster not stored yet is asked about when it is saved.
  return record.MCID < 1 || MayShareRosterName(previousName, record.Name);
}

bool MayShareRosterName(std::string_view previousName, std::string_view name) {
  // The roster's own entry has the previous name; an unchanged name was shared before.
  if (SameRosterName(TrimBlanks(previousName), TrimBlanks(name))) return true;
  // The list is read again here, so a roster another window saved in the meantime is also found.
  if (FindRosterEntry(LoadDesignRosterList(), TrimBlanks(name)) >= 0)
    return CurrentUiHost().AskYesNo(
        "已有名为“" + std::string(TrimBlanks(name)) +
            "”的花名册，两个花名册将同名，只能靠编号区分。仍使用这个名称吗?",
        kCaption);
  return true;
}

int AskReplaceRoster(std::string_view name) {
  const std::vector<TRosterListEntry> named =
      RostersNamed(LoadDesignRosterList(), TrimBlanks(name));
  if (named.empty()) return 0;
  if (named.size() > 1) {
    Say("有 " + std::to_string(named.size()) + " 个花名册名为“" + std::string(TrimBlanks(name)) +
        "”：" + Labels(named) + "。\n不能确定替换哪一个，请另起一个名称。");
    return -1;
  }
  // Example: one listed roster named B with id 12 gives 12 on yes and -1 on no.
  return AskReplace(named.front()) ? named.front().MCID : -1;
}

int& PropertyPageMemory() {
  // One page shared by every property dialog of the process, starting at page 0.
  static int page = 0;
  return page;
}

}  // namespace tolvaren
