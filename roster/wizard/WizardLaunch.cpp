/*
 * Connects a roster's stored information to the wizard. It builds the parameter object from the
 * roster (new when MCID is below 1, otherwise modify with name, public flag and sort order), runs
 * the dialog, and on OK commits the wizard and writes the result into the roster info and its
 * sheet. The sort order is stored as string-variable text with a row count and numbered FieldID
 * and SortWay keys.
 */
#include "roster/wizard/WizardLaunch.h"

#include <algorithm>
#include <map>

#include "foundation/catalogue/VoFields.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "foundation/texts/StringVar.h"
#include "foundation/utils/QXUtilsMgr.h"
#include "platform/db/Connection.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/text/Ascii.h"
#include "roster/model/MCExInfo.h"
#include "roster/sql/SearchCond.h"
#include "roster/sql/SqlText.h"

namespace tolvaren {

namespace {

constexpr const char* kIniSection = "DIDAVAR";
constexpr const char* kIniKey = "ModifyWizard";

}  // namespace

bool ModifyWizardWanted() {
  // Any value other than 1, including a missing key read as 0, means off.
  return UtilsMgr().IniUtils.ReadInteger(PublicVar().GetIniFileName(), kIniSection, kIniKey, 0) ==
         1;
}

void WriteModifyWizard(bool show) {
  UtilsMgr().IniUtils.WriteInteger(PublicVar().GetIniFileName(), kIniSection, kIniKey,
                                   show ? 1 : 0);
}

int WizardDataRow(const TMCExInfo& info) {
  // The data row is one below the data band's marker row TopRow, and the caption row is one above
  // it. TopRow 5 gives data row 6 and caption row 4.
  return info.Bands[bndData].TopRow + 1;
}

int WizardCaptionRow(const TMCExInfo& info) {
  return info.Bands[bndData].TopRow - 1;
}

TTolvarenNewParam WizardParamFor(const TMCExInfo& info, TvoFields& fields) {
  TTolvarenNewParam param;
  param.Fields = &fields;
  if (info.MCID < 1) {
    param.Caption = "新建高级花名册向导";
    return param;
  }
  param.Caption = " 高级花名册修改向导";
  param.IsModify = true;
  param.Name = info.MCName;
  param.IsPublic = info.IsPublic;
  ReadSortFields(info.SortFields, param.SortFieldIDs, param.SortWays);
  return param;
}

void ReadSortFields(const std::string& text, std::vector<std::string>& ids,
                    std::vector<std::string>& ways) {
  ids.clear();
  ways.clear();
  if (text.empty()) return;
  const TvoStringVar var(text);
  const std::int64_t count = SortRowCount(var);
  for (std::int64_t i = 0; i < count; ++i) {
    // Missing keys read as empty strings, so ids and ways always have the same length.
    ids.push_back(var.GetStr("FieldID" + std::to_string(i), ""));
    ways.push_back(var.GetStr("SortWay" + std::to_string(i), ""));
  }
}

std::string SortFieldsText(const std::vector<std::string>& ids,
                           const std::vector<std::string>& ways) {
  TvoStringVar var;
  var.SetInt("CondRowCount", static_cast<int>(ids.size()));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    var.SetStr("FieldID" + std::to_string(i), ids[i]);
    // A ways list shorter than ids gives an empty way for the extra ids.
    var.SetStr("SortWay" + std::to_string(i), i < ways.size() ? ways[i] : std::string());
  }
  return var.GetText();
}

void ApplyWizardResult(TMCExInfo& info, const TTolvarenNewParam& param,
                       const std::vector<int>& columns, const std::vector<int>& emptied,
                       const std::vector<int>& kept) {
  info.Modified = true;
  info.MCName = param.Name;
  // The count includes empty ids, and MaxCol only grows.
  info.DataMaxCol = static_cast<int>(param.Items.size());
  if (info.DataMaxCol > info.MaxCol) info.MaxCol = info.DataMaxCol;
  // A module's wizard offers no public choice: a stored roster keeps its own.
  if (TRosterWizard::PublicOffered() || !param.IsModify) info.IsPublic = param.IsPublic;
  // An empty sort list leaves the stored order untouched.
  if (!param.SortFieldIDs.empty())
    info.SortFields = SortFieldsText(param.SortFieldIDs, param.SortWays);

  if (info.Sheet) {
    // Left behind, the texts would show a caption twice and be copied by the fill as literals.
    for (int col : emptied) {
      // The caption row may fall below 1, and a caption cell holding an item of its own keeps its
      // text.
      if (WizardCaptionRow(info) >= 1 && !info.Items.Find(WizardCaptionRow(info), col))
        info.Sheet->SetText(WizardCaptionRow(info), col, "");
      info.Sheet->SetText(WizardDataRow(info), col, "");
    }
  }

  std::string idList;
  for (const std::string& id : param.Items) {
    if (id.empty()) continue;
    // Ids are quoted and comma-joined for the IN list.
    idList += (idList.empty() ? "" : ",") + SqlQuote(id);
  }
  // The info fields above are already set when this returns early.
  if (idList.empty() || !info.Sheet) return;
  std::map<std::string, std::string> names;
  for (const auto& row :
       db::QueryAll(DMConn().Connection(),
                    "Select ItemID, ItemName From SetItems  Where ItemID In (" + idList + ")")
           .rows)
    names[ascii::Upper(row[0].AsText())] = row[1].AsText();
  TF1Book6& sheet = *info.Sheet;
  // Commit fills Items and columns in the same order, and the loop stops at the shorter of the
  // two.
  for (std::size_t i = 0; i < param.Items.size() && i < columns.size(); ++i) {
    const int col = columns[i];
    // The sheet and MaxCol grow to every committed column, including kept columns and columns
    // without a name.
    if (sheet.MaxCol() < col) sheet.SetMaxCol(col);
    if (info.MaxCol < col) info.MaxCol = col;
    if (std::find(kept.begin(), kept.end(), col) != kept.end()) continue;
    const auto found = names.find(ascii::Upper(param.Items[i]));
    if (found == names.end()) continue;
    sheet.SetText(WizardCaptionRow(info), col, found->second);
    sheet.SetText(WizardDataRow(info), col, found->second);
  }
}

bool LaunchRosterWizard(TMCExInfo& info, TvoFields& fields, TvoTables& tables,
                        const ItemRights& rights, const WizardDialog& dialog) {
  TRosterWizard wizard(WizardParamFor(info, fields), info.Items, fields, tables,
                       WizardDataRow(info), rights);
  // On cancel the wizard's copies are discarded, and info is unchanged.
  if (!dialog(wizard)) return false;
  // Commit must run first, because the final item order and the emptied and kept columns exist
  // only after it.
  const std::vector<int> columns = wizard.Commit();
  ApplyWizardResult(info, wizard.Working(), columns, wizard.EmptiedColumns(), wizard.KeptColumns());
  return true;
}

}  // namespace tolvaren
