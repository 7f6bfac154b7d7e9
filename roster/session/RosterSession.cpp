/*
 * Keeps one roster session: it lists the rosters from Pub_MCEXInfo, opens one into the visible
 * sheet, fills that sheet with persons, and stores its data and print setup. It opens a roster
 * either from its last saved filled sheet or by copying the layout sheet. Refreshing checks the
 * roster's items first, then builds the person table, then has TRosterFill write the rows. The
 * state shared by these steps is info_, layout_, visible_, list_ and selected_, together with two
 * flags. fillFailed_ blocks saving and output after a partial fill, and sheetEdited_ drives the
 * question about unsaved edits. Free functions here find an overlong cell text and turn a write
 * error into its likely cause.
 */
#include "roster/session/RosterSession.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "foundation/rights/Privilege.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "foundation/session/OtherFun.h"
#include "foundation/session/PublicVars.h"
#include "foundation/utils/QXStrUtils.h"
#include "platform/db/Connection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/files/WholeFile.h"
#include "platform/text/Ascii.h"
#include "platform/text/Utf.h"
#include "roster/model/LayoutFile.h"
#include "roster/model/RosterName.h"
#include "roster/model/RosterRowStamp.h"
#include "roster/model/RosterStore.h"
#include "roster/session/ModuleMode.h"
#include "roster/session/PersonTable.h"
#include "roster/session/RefreshParam.h"
#include "roster/session/RefreshPresenter.h"
#include "roster/sql/ConditionError.h"
#include "roster/sql/SqlText.h"
#include "script/lang/HRException.h"

namespace tolvaren {

namespace {

// The refresh progress panel: shown, bar at 0, for the scope. It stays alive while a long
// statement of the embedded store runs (a person condition's history functions, a history set
// read at once).
class ProgressPanel {
 public:
  // Starts the panel at 0 and asks the embedded store, when there is a connection that has one, to
  // call KeepAlive while its long statements run.
  ProgressPanel() {
    CurrentUiHost().BeginProgress(kFillProgressCaption, kFillProgressMax);
    if (HasDMConn()) store_ = DMConn().EmbeddedStore();
    if (store_) store_->SetHeartbeat([] { CurrentUiHost().KeepAlive(); });
  }
  // Clears the heartbeat set in the constructor before closing the panel, so statements run later
  // no longer call KeepAlive for a panel that is gone.
  ~ProgressPanel() {
    if (store_) store_->SetHeartbeat({});
    CurrentUiHost().EndProgress();
  }
  // A copy would clear the heartbeat and end the progress a second time when it is destroyed.
  ProgressPanel(const ProgressPanel&) = delete;
  ProgressPanel& operator=(const ProgressPanel&) = delete;

 private:
  db::SqliteConnection* store_ = nullptr;
};

// Shown by Save and RefuseIncompleteOutput while fillFailed_ holds.
constexpr const char* kFailedFillNotSaved =
    "不能保存：上一次刷新失败，表中只有刷新到出错为止的数据，不是完整的花名册。\n"
    "请改正刷新失败的原因后按 F5 重新刷新；重新打开花名册会显示它上次保存的数据。";
constexpr const char* kFailedFillNotOutput =
    "不能输出：上一次刷新失败，表中只有刷新到出错为止的数据，不是完整的花名册。\n"
    "请改正刷新失败的原因后按 F5 重新刷新。";

constexpr const char* kChangeStoredCondition =
    "这个人员条件保存在花名册上，改正之前每次刷新都会停在这里：请按 F5 打开“刷新数据”，"
    "点“查询...”改正后确定。";

// Every refresh failure is shown as a warning, headed by the failure line and followed by the
// exception's text.
void ReportFailure(const std::exception& e) {
  CurrentUiHost().ShowMessage(std::string("刷新失败\n") + e.what(), "警告", MessageIcon::Warning);
}

}  // namespace

// info_ is bound to layout_, so the roster definition it loads lands in the layout sheet, while
// report_ prints and exports only the visible sheet.
TRosterSession::TRosterSession() : info_(&layout_) {
  visible_.SetAllowInCellEditing(true);
  report_.F1Book = &visible_;
  report_.PrinterTitle = "花名册";
  report_.PreviewFormCaption = "打印预览";
  report_.SetRowCountPerPage(30);
  report_.AutoPageBreak = true;
  report_.SetAutoCalcRowCount(true);
  // Asked once per session: whether the server has the procedure sp_GetItemHistoryEx2. The answer
  // is handed to every TRosterFill.
  hasHistoryEx2_ =
      DMConn().GetSQLInteger(
          "SELECT COUNT(*) FROM dbo.sysobjects WHERE id = object_id(N'[sp_GetItemHistoryEx2]') "
          "AND OBJECTPROPERTY(id, N'IsProcedure') = 1") > 0;
}

TRosterSession::~TRosterSession() = default;

// Read-only access through the same lazily built list.
const TMCTextParamList& TRosterSession::TextParams() {
  return TextParamList();
}

// The list is loaded on the first call for the module owner, and every later call returns that
// same list.
TMCTextParamList& TRosterSession::TextParamList() {
  if (!textParams_) {
    auto list = std::make_unique<TMCTextParamList>();
    LoadTextParams(*list, ModuleOwnerName());
    textParams_ = std::move(list);
  }
  return *textParams_;
}

// Each call builds a new TRosterFill over the session's shared objects and itself, so whatever it
// changes lands in info_, layout_ and visible_.
TRosterFill TRosterSession::Fill() {
  return TRosterFill(
      {info_, layout_, visible_, catalogue_.Fields(), catalogue_.Tables(), *this, hasHistoryEx2_});
}

// ---------------------------------------------------------------- output checks

std::string OverlongCellText(const TF1Book6& sheet) {
  // Returns a message naming the first cell, row by row, whose text has more characters than an
  // Excel cell holds, or an empty string when every text fits.
  const SheetContent& content = sheet.Content();
  // Bounded both by the sheet's MaxRow and by the rows actually stored, so a short content is
  // never read past its end.
  const int rows = std::min<int>(sheet.MaxRow(), static_cast<int>(content.rows.size()));
  for (int row = 1; row <= rows; ++row) {
    for (const Cell& cell : content.rows[row - 1].cells) {
      // A UTF-8 text never has more characters than bytes, so a text within the limit in bytes is
      // skipped without counting it. Cells past MaxCol are ignored.
      if (cell.col > sheet.MaxCol() || cell.text.size() <= kExcelCellMaxChars) continue;
      const std::size_t chars = utf::CharCount(cell.text);
      if (chars <= kExcelCellMaxChars) continue;
      return "第 " + std::to_string(row) + " 行第 " + std::to_string(cell.col) + " 列的文字有 " +
             std::to_string(chars) + " 个字符，超过了 Excel 单元格能容纳的 " +
             std::to_string(kExcelCellMaxChars) + " 个字符";
    }
  }
  return {};
}

namespace {

// The errno a write error stands for: its own, or the one whose text it quotes.
int WriteErrno(const std::exception& e) {
  // Takes a WriteError's own errno or a filesystem_error's code. Otherwise it looks for the
  // strerror text of each listed error in the message, and the first match in list order wins.
  if (const auto* write = dynamic_cast<const files::WriteError*>(&e)) return write->Errno();
  if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e))
    return fs->code().value();
  const std::string_view what = e.what();
  for (const int error : {ENOSPC, EDQUOT, EFBIG, EACCES, EPERM, EROFS, ENOENT, ENOTDIR})
    if (what.find(std::strerror(error)) != std::string_view::npos) return error;
  // 0 when the message names none of the listed errors.
  return 0;
}

// Where the error names no cause: the folder and the limits the write ran into.
int WriteErrnoOfPlace(const std::string& path) {
  // Guesses the cause from the target folder: a missing folder gives ENOENT, and a disk with no
  // blocks free gives ENOSPC. Any finite file-size limit on the process is then taken as EFBIG,
  // whether or not it was reached.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code missing;
  // The error_code form does not throw, so a folder that cannot be examined counts as missing.
  if (!std::filesystem::is_directory(folder, missing)) return ENOENT;
  struct statvfs disk {};
  if (statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0) return ENOSPC;
  struct rlimit size {};
  if (getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY) return EFBIG;
  return 0;
}

}  // namespace

// Maps the error to a short cause. A filesystem_error carrying ENOSPC gives "磁盘已满". An error
// naming no known cause, written into an existing folder with free space and no size limit, falls
// back to e.what().
std::string WriteFailureCause(const std::exception& e, const std::string& path) {
  int error = WriteErrno(e);
  if (error == 0) error = WriteErrnoOfPlace(path);
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "磁盘已满";
    case EFBIG:
      return "文件超过了系统允许的大小";
    case EACCES:
    case EPERM:
    case EROFS:
      return "没有在这里写文件的权限";
    case ENOENT:
    case ENOTDIR:
      return "文件夹不存在";
    default:
      break;
  }
  return e.what();
}

// ---------------------------------------------------------------- roster list

std::string HostListCondition(const std::string& condition, const std::string& chosenIds) {
  // A condition of blanks alone would leave "AND ()" in the statement.
  const std::string base = TrimBlanks(condition).empty() ? "1=1" : condition;
  // With ids "3,7" and a blank condition the result is "((1=1) AND MCID IN (3,7))", so both the
  // host's condition and the chosen ids must hold.
  if (chosenIds.empty()) return base;
  return "((" + base + ") AND MCID IN (" + chosenIds + "))";
}

// Splits on commas, blanks, tabs and line breaks, and keeps only the entries that are integers, in
// order and with duplicates. For example, "3, x,7" keeps "3" and "7".
void TRosterSession::SetChooseMCIDs(std::string_view text) {
  chooseMCIDs_.clear();
  std::string entry;
  const TQXStrUtils str;
  auto take = [&] {
    if (!entry.empty() && str.IsInteger(entry)) chooseMCIDs_.push_back(entry);
    entry.clear();
  };
  for (const char c : text) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
      take();
    else
      entry += c;
  }
  // Takes the last entry, which has no separator after it.
  take();
}

// Joins the kept ids with commas and no blanks, so "3" and "7" give "3,7".
std::string TRosterSession::ChooseMCIDs() const {
  std::string text;
  for (const std::string& id : chooseMCIDs_) text += (text.empty() ? "" : ",") + id;
  return text;
}

// The list is reloaded at once, and its first roster is opened, with any failure reported.
void TRosterSession::SetListCondition(const std::string& condition) {
  ListCondition = condition;
  LoadRosterList(true);
}

std::string RosterListStatement(const std::string& listCondition) {
  // The owner is quoted as a SQL literal before it goes into the statement.
  const std::string owner = SqlQuote(ModuleOwnerName());
  // The host's condition in brackets: an OR inside it must not reach other owners' rosters.
  const std::string condition = "AND (" + listCondition + ")";
  // Outside Roster mode only the owner's private rosters are listed. In Roster mode the public
  // ones are listed as well.
  if (CurrentModuleMode() != ModuleMode::Roster) {
    return "SELECT MCID, MCName, OwnerUser From Pub_MCEXInfo Where ((IsPublic = 0) AND (OwnerUser "
           "= " +
           owner + ")) " + condition + " Order by MCOrder";
  }
  return "SELECT MCID, MCName, OwnerUser From Pub_MCEXInfo Where ((IsPublic = 1) or (OwnerUser = " +
         owner + ")) " + condition + " Order by MCOrder";
}

// Reads the columns in the order the statement selects them: MCID, MCName, OwnerUser.
std::vector<TRosterListEntry> LoadRosterEntries(const std::string& listCondition) {
  std::vector<TRosterListEntry> list;
  const db::QueryResult rows =
      db::QueryAll(DMConn().Connection(), RosterListStatement(listCondition));
  for (const auto& row : rows.rows)
    list.push_back({static_cast<int>(row[0].AsInteger()), row[1].AsText(), row[2].AsText()});
  return list;
}

// Queries the owner. When the roster's row is gone the label holds only the id.
std::string RosterIdAndOwner(int mcid) {
  const db::QueryResult owner =
      db::QueryAll(DMConn().Connection(),
                   "Select OwnerUser From Pub_MCEXInfo Where MCID = " + std::to_string(mcid));
  std::string text = "（编号 " + std::to_string(mcid);
  if (!owner.rows.empty()) text += "，" + RosterNameShown(owner.rows.front()[0].AsText());
  return text + "）";
}

// An entry that already carries its owner needs no query.
std::string RosterIdAndOwner(const TRosterListEntry& entry) {
  if (!entry.OwnerUser) return RosterIdAndOwner(entry.MCID);
  return "（编号 " + std::to_string(entry.MCID) + "，" + RosterNameShown(*entry.OwnerUser) + "）";
}

std::string RosterLabelWithIdAndOwner(const TRosterListEntry& entry) {
  return RosterNameShown(entry.MCName) + RosterIdAndOwner(entry);
}

// Names are counted by RosterNameKey, and only names shared by two or more entries get their id
// and owner. Two rosters "A" are labelled with ids, while a lone "B" stays plain.
std::vector<std::string> RosterListLabels(const std::vector<TRosterListEntry>& list) {
  std::map<std::string, int> uses;
  for (const auto& entry : list) ++uses[RosterNameKey(entry.MCName)];
  std::vector<std::string> labels;
  for (const auto& entry : list) {
    std::string label = RosterNameShown(entry.MCName);
    if (uses[RosterNameKey(entry.MCName)] > 1) label += RosterIdAndOwner(entry);
    labels.push_back(std::move(label));
  }
  return labels;
}

std::string TRosterSession::RosterListStatement() const {
  return tolvaren::RosterListStatement(ListCondition);
}

// The selection is reset to -1 before reloading. An empty list leaves no roster selected;
// otherwise the first is selected and, with openFirst, opened.
void TRosterSession::LoadRosterList(bool openFirst) {
  list_ = LoadRosterEntries(ListCondition);
  selected_ = -1;
  if (list_.empty()) return;
  selected_ = 0;
  if (openFirst) OpenRosterOrReport(list_.front().MCID);
}

// -1 when nothing is selected. CurrentMCName likewise gives an empty name.
int TRosterSession::CurrentMCID() const {
  return selected_ >= 0 ? list_[selected_].MCID : -1;
}

std::string TRosterSession::CurrentMCName() const {
  return selected_ >= 0 ? list_[selected_].MCName : std::string();
}

// An mcid that is not in the list leaves the selection where it was.
void TRosterSession::SelectRoster(int mcid) {
  for (std::size_t i = 0; i < list_.size(); ++i)
    if (list_[i].MCID == mcid) {
      selected_ = static_cast<int>(i);
      return;
    }
}

// An administrator may modify any roster. Anyone else may modify only a roster whose OwnerUser is
// the module owner.
bool TRosterSession::MayModifyRoster(int mcid) const {
  if (const TPrivilegeCustom* rights = Privilege(); rights && rights->IsAdmin) return true;
  return DMConn().GetSQLInteger(
             "Select Count(*) From Pub_MCEXInfo Where MCID=" + std::to_string(mcid) +
             " AND (OwnerUser=" + SqlQuote(ModuleOwnerName()) + ")") >= 1;
}

// ---------------------------------------------------------------- opening

void TRosterSession::OpenRoster(int mcid) {
  // A roster gone from the database is refused, not shown with the previous one's definition.
  if (!OpenStoredRoster(mcid)) throw Error("花名册不存在");
}

// Returns false when the definition cannot be loaded, before any sheet or flag is touched. The
// callers decide whether that is an error or a message.
bool TRosterSession::OpenStoredRoster(int mcid) {
  // Its definition and its last filled sheet, when it was saved with one, in one read.
  std::optional<db::Blob> savedSheet;
  if (!info_.LoadRosterInfo(mcid, &savedSheet)) return false;
  fillFailed_ = false;
  sheetEdited_ = false;
  if (savedSheet) {
    // The saved sheet is written to a scratch file because the sheet reads from a path.
    const files::ScratchFile scratch(PublicVar().GetTempDir(), "Pub_MCEXMainLInfo", ".vts");
    WriteLayoutFile(scratch.Path(), *savedSheet);
    visible_.Read(scratch.Path());
    // A saved filled sheet takes its size from the data dimensions stored with it, not from the
    // layout's.
    visible_.SetMaxRow(info_.DataMaxRow);
    visible_.SetMaxCol(info_.DataMaxCol);
  } else {
    // Without a saved sheet, the visible sheet is reset and the layout's used range is copied into
    // it.
    visible_.ResetSheet(1, 1);
    visible_.ResetSheet(2, 1);
    // An empty layout (MaxRow 0) leaves the reset sheet as it is.
    if (info_.MaxRow == 0) return true;
    layout_.SetSelection(1, 1, info_.MaxRow, info_.MaxCol);
    // The copy and paste through the sheets carry the cells. Row heights and column widths are set
    // one by one after it.
    layout_.Copy();
    visible_.SetSelection(1, 1, info_.MaxRow, info_.MaxCol);
    visible_.Paste();
    visible_.SetMaxRow(info_.MaxRow);
    visible_.SetMaxCol(info_.MaxCol);
    // The selection goes back to the top-left cell after the paste.
    visible_.SetSelection(1, 1, 1, 1);
    for (int row = 1; row <= info_.MaxRow; ++row)
      visible_.SetRowHeight(row, layout_.RowHeight(row));
    for (int col = 1; col <= info_.MaxCol; ++col) visible_.SetColWidth(col, layout_.ColWidth(col));
  }
  ApplyViewSettings();
  return true;
}

// On any failure it logs and shows the reason, then leaves the session with no roster. MCID is -1,
// the stamp is empty, the flags are cleared and both sheets are reset, so no part of the previous
// roster stays to be refreshed or saved.
bool TRosterSession::OpenRosterOrReport(int mcid) {
  try {
    OpenRoster(mcid);
    return true;
  } catch (const std::exception& e) {
    std::string name;
    for (const TRosterListEntry& entry : list_)
      if (entry.MCID == mcid) name = entry.MCName;
    const std::string text =
        "不能打开花名册“" + name + "”（编号 " + std::to_string(mcid) + "）：\n" + e.what();
    LogMessage(text);
    info_.ResetRosterInfo();
    info_.MCID = -1;
    info_.Stored = TRosterRowStamp{};
    fillFailed_ = false;
    sheetEdited_ = false;
    layout_.ResetSheet(1, 1);
    layout_.ResetSheet(2, 1);
    visible_.ResetSheet(1, 1);
    visible_.ResetSheet(2, 1);
    CurrentUiHost().ShowMessage(text, "警告", MessageIcon::Warning);
    return false;
  }
}

// Gives the visible sheet read-only view settings and the roster's stored zero-value and grid-line
// choices.
void TRosterSession::ApplyViewSettings() {
  // A roster opened or filled starts at its top-left cell, wherever the sheet was scrolled to.
  visible_.SetTopRow(1);
  visible_.SetLeftCol(1);
  visible_.SetAllowEditHeaders(false);
  visible_.SetAllowDelete(false);
  visible_.SetAllowDesigner(false);
  visible_.SetShowSelections(1);
  visible_.SetShowZeroValues(info_.ShowZeroValue);
  visible_.SetShowGridLines(info_.ShowGridLine);
  // Row and column headings are blanked for every used row and column.
  for (int row = 1; row <= visible_.MaxRow(); ++row) visible_.SetRowHeading(row, "");
  for (int col = 1; col <= visible_.MaxCol(); ++col) visible_.SetColHeading(col, "");
  visible_.SetHdrHeight(200);
  visible_.SetHdrWidth(500);
}

// ---------------------------------------------------------------- refreshing

bool TRosterSession::CheckRosterItems(const TTolvarenRefreshParam* param, bool fromRoster) {
  // Collects the item ids used by the roster and, given a refresh parameter, those of its person
  // condition as well. An empty list passes. Otherwise CheckItemIDs judges the list, with a note
  // for each item that the sort order uses.
  TRosterFill fill = Fill();
  std::vector<std::string> list;
  try {
    fill.CollectRosterItemIDs(list);
  } catch (const ConditionError& e) {  // a damaged sort order text
    ReportFailure(e);
    return false;
  }
  if (param) {
    TPersonTable persons(catalogue_, info_.SortFields);
    // The hint tells the user how to correct a condition that is stored with the roster.
    if (fromRoster) persons.SetConditionHint(kChangeStoredCondition);
    try {
      persons.CollectConditionItemIDs(param->Condition, param->IsHighSearch, list, false);
    } catch (const ConditionError& e) {  // a person script that does not parse or analyse
      ReportFailure(e);
      return false;
    }
    // Duplicates are removed once both sources have been added.
    TQXStrUtils().RemoveDuplicates(list, true);
  }
  if (list.empty()) return true;
  // An item of the sort order is seen nowhere on the sheet: the report says where it is used.
  std::map<std::string, std::string> notes;
  // Notes are keyed by item id, so a sort item that is also used elsewhere gets the same note.
  for (const std::string& id : SortFieldItemIDs(info_.SortFields))
    notes[id] = "（花名册的人员顺序使用此指标，可在设计器的“名册属性”中修改人员顺序）";
  return TvoOtherFun().CheckItemIDs(list, false, notes);
}

RefreshResult TRosterSession::FillFromText(const std::string& text) {
  return FillPersons([&](TPersonTable& persons, const std::string& table) {
    return persons.BuildPersonTableFromText(table, text);
  });
}

RefreshResult TRosterSession::FillFromParam(TTolvarenRefreshParam& param, bool fromRoster) {
  return FillPersons([&](TPersonTable& persons, const std::string& table) {
    // The condition is stored with the roster: every later refresh would stop on it.
    if (fromRoster) persons.SetConditionHint(kChangeStoredCondition);
    return persons.BuildPersonTable(table, param);
  });
}

// Builds the person table through build, then fills the sheet. A build that returns false gives
// Stopped and leaves the sheet untouched. An Error gives Failed, also before the sheet changes.
RefreshResult TRosterSession::FillPersons(
    const std::function<bool(TPersonTable&, const std::string&)>& build) {
  BusyCursor busy(CurrentUiHost());
  const std::string table = TRosterFill::PersonTableName();
  try {
    // Both tables live only for this fill on this connection.
    const std::vector<std::string> workTables{table, TRosterFill::ItemTableName()};
    // The work tables are named on the connection and on the person table before anything builds
    // them.
    DMConn().Connection().SetWorkTables(workTables);
    TPersonTable persons(catalogue_, info_.SortFields);
    persons.SetSessionWorkTables(workTables);
    if (!build(persons, table)) return RefreshResult::Stopped;
  } catch (const Error& e) {
    ReportFailure(e);
    return RefreshResult::Failed;
  }
  TRosterFill fill = Fill();
  const bool whole = fill.FillItems(table, info_.MCID);
  // The sheet now holds this fill, whole or as far as it got.
  fillFailed_ = !whole;
  sheetEdited_ = false;
  return whole ? RefreshResult::Filled : RefreshResult::Failed;
}

// The fit choices are taken from the parameter even when the fill failed, so the partial rows are
// fitted too.
RefreshResult TRosterSession::FillRoster(TTolvarenRefreshParam& param, bool fromRoster) {
  const RefreshResult result = FillFromParam(param, fromRoster);
  AutoAdjustColWidth = param.IsAutoAdjustWidth;
  AutoAdjustRowHeight = param.AutoAdjustLineHeight;
  FitAfterFill(AutoAdjustRowHeight, AutoAdjustColWidth);
  return result;
}

void TRosterSession::FitAfterFill(bool rowHeights, bool colWidths) {
  TRosterFill fill = Fill();
  if (rowHeights) fill.AutoAdjustRowHeights();
  if (colWidths) fill.AutoAdjustColWidths();
}

// The text is kept for later refreshes even when this refresh stops. When PersonSourceIsParam is
// set, the text is a refresh parameter rather than a person list.
RefreshResult TRosterSession::RefreshWithSource(const std::string& text) {
  PersonSourceText = text;
  // A roster that could not be opened is not filled as the empty default layout.
  if (info_.MCID < 0) return RefreshResult::Stopped;
  if (PersonSourceIsParam) return RefreshWithParamText(text);
  const ProgressPanel panel;
  if (!CheckRosterItems(nullptr)) return RefreshResult::Stopped;
  const RefreshResult result = FillFromText(text);
  // Rows and columns are fitted as the roster's stored refresh choices ask, as after a refresh
  // in the window, so that the data file, its Excel and HTML files and its print show every
  // value whole as the window does. The window's check states stay as they are.
  TTolvarenRefreshParam stored;
  // The fit choices come from the roster's stored refresh parameter, not from the window's current
  // check states.
  stored.LoadFromText(info_.Stored.PersonSource);
  FitAfterFill(stored.AutoAdjustLineHeight, stored.IsAutoAdjustWidth);
  return result;
}

// Always fills with fromRoster false, so a host's condition gets no hint about the stored
// condition.
RefreshResult TRosterSession::RefreshWithParamText(const std::string& text) {
  if (info_.MCID < 0) return RefreshResult::Stopped;
  TTolvarenRefreshParam param;
  param.LoadFromText(text);
  const ProgressPanel panel;
  if (!CheckRosterItems(&param, /*fromRoster=*/false)) return RefreshResult::Stopped;
  return FillRoster(param, /*fromRoster=*/false);
}

// Selects the roster in the list only after it has opened, so CurrentMCID matches the sheet during
// the refresh.
RefreshResult TRosterSession::OpenAndRefresh(int mcid, const std::string& text) {
  // The layout of a missing roster would be the empty default grid, filled for nobody.
  if (!OpenStoredRoster(mcid)) {
    LogMessage("roster " + std::to_string(mcid) + " does not exist");
    return RefreshResult::Stopped;
  }
  SelectRoster(mcid);
  return RefreshWithSource(text);
}

// Compares the stamp read now with the one the roster was opened with. A roster that is gone stops
// the refresh with a message.
bool TRosterSession::FollowStoredDesign() {
  const std::optional<TRosterRowStamp> now = ReadRosterRowStamp(info_.MCID, false);
  if (!now) {
    CurrentUiHost().ShowMessage(RosterGoneText(CurrentMCName(), "输出...", "刷新失败"), "提示",
                                MessageIcon::Information);
    return false;
  }
  // Only layout and sort-order changes force a reopen. Changed data alone does not.
  const unsigned changed = ChangedRosterParts(info_.Stored, *now) & (kPartLayout | kPartSortFields);
  if (!changed) return true;
  CurrentUiHost().ShowMessage("花名册“" + RosterNameShown(info_.MCName) +
                                  "”在本窗口打开之后已被另一个窗口修改（" +
                                  RosterPartNames(changed) + "），现在按保存的设计重新打开后刷新。",
                              "提示", MessageIcon::Information);
  return OpenRosterOrReport(info_.MCID);
}

// Order: the design check first, then a host text if one was given, and only otherwise the refresh
// dialog.
RefreshResult TRosterSession::Refresh(TRefreshDialogView& dialog) {
  if (CurrentMCID() < 0 || info_.MCID < 0) return RefreshResult::Stopped;
  if (!FollowStoredDesign()) return RefreshResult::Stopped;
  if (!PersonSourceText.empty()) return RefreshWithSource(PersonSourceText);
  TTolvarenRefreshParam param;
  param.MCID = CurrentMCID();
  if (!ShowRefreshForm(param, dialog)) return RefreshResult::Stopped;
  const ProgressPanel panel;
  if (!CheckRosterItems(&param)) return RefreshResult::Stopped;
  return FillRoster(param);
}

// With StartMCID 5 not in the list, SelectRoster keeps, say, roster 2 selected. Then 2 differs
// from 5 and nothing is refreshed.
RefreshResult TRosterSession::RunAutoRefresh() {
  if (!AutoRefresh) return RefreshResult::Stopped;
  if (!TrimBlanks(PersonSourceText).empty()) {
    if (StartMCID >= 0) SelectRoster(StartMCID);
    const int mcid = CurrentMCID();
    if (mcid < 0 || (StartMCID >= 0 && mcid != StartMCID)) return RefreshResult::Stopped;
    // Reopened only when the host named a start roster. Otherwise the roster already open is
    // refreshed.
    if (StartMCID >= 0 && !OpenRosterOrReport(mcid)) return RefreshResult::Stopped;
    return RefreshWithSource(PersonSourceText);
  }
  TTolvarenRefreshParam param;
  if (StartMCID >= 0) SelectRoster(StartMCID);
  param.MCID = CurrentMCID();
  // As with a host text: no roster, or not the one asked for, means no refresh.
  if (param.MCID < 0 || (StartMCID >= 0 && param.MCID != StartMCID)) return RefreshResult::Stopped;
  if (StartMCID >= 0 && !OpenRosterOrReport(param.MCID)) return RefreshResult::Stopped;
  // The dialog confirms itself with the parameter it loads.
  if (!ShowRefreshForm(param, /*autoOK=*/true, nullptr)) return RefreshResult::Stopped;
  const ProgressPanel panel;
  if (!CheckRosterItems(&param)) return RefreshResult::Stopped;
  return FillRoster(param);
}

// ---------------------------------------------------------------- saving and fitting

bool TRosterSession::Save() {
  // Stores only the visible sheet's data, and only over the roster it was opened from, after a
  // whole fill, while that roster still exists.
  const int mcid = CurrentMCID();
  // The sheet belongs to the roster it was opened from. When that roster is gone (deleted, or
  // not opened) the list selects another one, and this sheet must never be stored over it.
  if (mcid < 0 || info_.MCID != mcid) return false;
  if (fillFailed_) {
    CurrentUiHost().ShowMessage(kFailedFillNotSaved, "提示", MessageIcon::Warning);
    return false;
  }
  // Deleted by another operator since it was listed: the filled sheet can still be output.
  const std::optional<TRosterRowStamp> now = ReadRosterRowStamp(mcid, true);
  if (!now) {
    CurrentUiHost().ShowMessage(RosterGoneText(CurrentMCName(), "输出..."), "提示",
                                MessageIcon::Information);
    return false;
  }
  // A layout or data another window stored since this sheet was read is not undone unseen.
  if (const unsigned changed = ChangedRosterParts(info_.Stored, *now) & (kPartLayout | kPartData)) {
    switch (AskAboutOtherSave("花名册“" + RosterNameShown(CurrentMCName()) + "”",
                              RosterPartNames(changed), "放弃本窗口的内容，打开保存的花名册")) {
      case OtherSaveAnswer::KeepMine:
        break;
      case OtherSaveAnswer::TakeTheirs:
        // Taking the stored roster reopens it and drops this window's sheet, and nothing is saved.
        OpenRosterOrReport(mcid);
        return false;
      case OtherSaveAnswer::Cancel:
        return false;
    }
  }
  db::Blob written;
  if (!SaveRosterData(visible_, mcid, &written)) return false;
  // The layout stays as this window read it: a refresh still finds a newer design.
  info_.Stored.Data =
      RosterDataFingerprint(db::DbValue(std::move(written)), visible_.MaxRow(), visible_.MaxCol());
  sheetEdited_ = false;
  return true;
}

// True means the output was refused and the user has been told why.
bool TRosterSession::RefuseIncompleteOutput() {
  if (!fillFailed_) return false;
  CurrentUiHost().ShowMessage(kFailedFillNotOutput, "提示", MessageIcon::Warning);
  return true;
}

// Yes gives whatever Save returns. No drops the edits. Cancel keeps the sheet and returns false.
bool TRosterSession::MayDropSheetEdits() {
  if (!sheetEdited_) return true;
  switch (CurrentUiHost().AskYesNoCancel("数据已经改变，要保存吗？", "提示")) {
    case Answer::Yes:
      return Save();
    case Answer::No:
      sheetEdited_ = false;
      return true;
    case Answer::Cancel:
      break;
  }
  return false;
}

// Rereads the definition but keeps the data stamp, since the sheet's data was not reread. An
// unreadable roster leaves info_ unchanged.
void TRosterSession::RereadDefinition(int mcid) {
  const std::optional<std::uint64_t> data = info_.Stored.Data;
  if (!info_.LoadRosterInfo(mcid)) return;
  info_.Stored.Data = data;
}

// ---------------------------------------------------------------- printing

void TRosterSession::SetReportRanges() {
  // Ranges are taken from the visible sheet, since that is the one printed and exported.
  report_.SetMaxRow(visible_.MaxRow());
  report_.SetMaxCol(visible_.MaxCol());
  report_.SetFixedRow(visible_.FixedRows());
  report_.SetFixedCol(visible_.FixedCols());
  // The footer band's rows close the filled sheet.
  const TMCBandInfo& footer = info_.Bands[bndFooter];
  // With MaxRow 20 and a visible footer whose TopRow is 18, 2 rows close the sheet. A hidden
  // footer, or a TopRow below 1, gives 0.
  report_.TrailingRows =
      footer.Visible && footer.TopRow >= 1 ? std::max(0, info_.MaxRow - footer.TopRow) : 0;
  report_.PrintGridLine = false;
  report_.PrintGridLineNoFixedRect = false;
  // As the window's "输出" names its file.
  report_.ExportName = TQXStrUtils().ValidFileName("花名册 " + CurrentMCName(), false);
}

bool TRosterSession::LoadPrintSetup() {
  return LoadPrintSetupOf(CurrentMCID()).has_value();
}

// A roster that is gone gives nullopt and leaves the report's settings as they were. Otherwise the
// loaded text is returned for comparison after the dialog.
std::optional<std::string> TRosterSession::LoadPrintSetupOf(int mcid) {
  const db::QueryResult found =
      db::QueryAll(DMConn().Connection(),
                   "select PrintSetup from Pub_MCEXInfo where MCID=" + std::to_string(mcid));
  if (found.rows.empty()) return std::nullopt;
  std::string text = found.rows.front()[0].AsText();
  report_.LoadPrintSettings(text);
  SetReportRanges();
  return text;
}

// An empty result means the settings could not be written as text.
std::string TRosterSession::ReportSettingsText() {
  // Settings that cannot be written as text are no text; storing them says why.
  std::string text;
  try {
    report_.SavePrintSettings(text);
  } catch (const std::exception&) {
    return {};
  }
  return text;
}

// Settings the user left unchanged are not stored. If what is in the database differs from what
// was loaded, another window stored it, and only KeepMine writes over it.
bool TRosterSession::StorePrintSetupOver(const std::string& loaded, const std::string& before) {
  // Settings the user did not change are not written back over what another window stored.
  const std::string after = ReportSettingsText();
  // An empty after (unwritable settings) goes on to SavePrintSetup, which shows the reason.
  if (!after.empty() && after == before) return false;
  const db::QueryResult now =
      db::QueryAll(DMConn().Connection(), "select PrintSetup from Pub_MCEXInfo where MCID=" +
                                              std::to_string(CurrentMCID()));
  if (now.rows.empty()) {
    CurrentUiHost().ShowMessage(RosterGoneText(CurrentMCName(), "输出...", "打印设置不能保存"),
                                "提示", MessageIcon::Warning);
    return false;
  }
  if (now.rows.front()[0].AsText() != loaded &&
      AskAboutOtherSave("花名册“" + RosterNameShown(CurrentMCName()) + "”的打印设置", "打印设置",
                        "保留另一个窗口保存的打印设置") != OtherSaveAnswer::KeepMine)
    return false;
  return SavePrintSetup();
}

bool TRosterSession::SavePrintSetup() {
  std::string text;
  try {
    report_.SavePrintSettings(text);
  } catch (const std::exception& e) {
    CurrentUiHost().ShowMessage(std::string("打印设置不能保存：") + e.what(), "提示",
                                MessageIcon::Warning);
    return false;
  }
  // The settings text goes in as a bound parameter, while the id is appended as a number.
  return DMConn().ExecSQLParam(
      "Update Pub_MCEXInfo set PrintSetup=:PrintSetup  where MCID=" + std::to_string(CurrentMCID()),
      text);
}

// With no roster selected the dialog still runs over the current ranges, but nothing is stored and
// the result is false.
bool TRosterSession::PageSetup() {
  if (CurrentMCID() < 0) {
    SetReportRanges();
    report_.ExecutePageSetup();
    return false;
  }
  const std::optional<std::string> loaded = LoadPrintSetupOf(CurrentMCID());
  if (!loaded) {
    CurrentUiHost().ShowMessage(RosterGoneText(CurrentMCName(), "输出...", "不能打印设置"), "提示",
                                MessageIcon::Warning);
    return false;
  }
  const std::string before = ReportSettingsText();
  // A cancelled dialog stores nothing.
  if (!report_.ExecutePageSetup()) return false;
  return StorePrintSetupOver(*loaded, before);
}

// When no print setup row is found, it prints with whatever settings the report already holds.
void TRosterSession::PrintReport() {
  if (RefuseIncompleteOutput()) return;
  LoadPrintSetup();
  report_.Print(true);
}

// Changes made in the preview are stored only when the settings were loaded from an existing
// roster.
void TRosterSession::PreviewReport() {
  if (RefuseIncompleteOutput()) return;
  const std::optional<std::string> loaded = LoadPrintSetupOf(CurrentMCID());
  const std::string before = ReportSettingsText();
  report_.Preview();
  if (loaded) StorePrintSetupOver(*loaded, before);
}

// Copies the report's print settings into the visible sheet's own print setup.
void TRosterSession::ApplyPrintSetupToSheet() {
  // The sheet shows the roster it was opened from, whatever the list selects.
  if (info_.MCID >= 0) LoadPrintSetupOf(info_.MCID);
  SetReportRanges();
  visible_.SetPrintSetup(report_.SheetPrintSettings(0));
}

// Switching it on fits the column widths at once. Switching it off leaves the widths as they are.
void TRosterSession::ToggleAutoAdjustColWidth() {
  AutoAdjustColWidth = !AutoAdjustColWidth;
  if (AutoAdjustColWidth) Fill().AutoAdjustColWidths();
}

void TRosterSession::ToggleAutoAdjustRowHeight() {
  AutoAdjustRowHeight = !AutoAdjustRowHeight;
  if (AutoAdjustRowHeight) Fill().AutoAdjustRowHeights();
}

}  // namespace tolvaren
