#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/TF1Book6.h"
#include "report/book/F1BookReport.h"
#include "roster/fill/FillEngine.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/TextParams.h"
#include "roster/session/RosterCatalogue.h"

namespace tolvaren {

class TPersonTable;
class TTolvarenRefreshParam;
class TRefreshDialogView;

// One entry of the roster list.
struct TRosterListEntry {
  int MCID = -1;
  std::string MCName;
  // Read with the list; none where the entry was made without it.
  std::optional<std::string> OwnerUser;
};

// The rosters a list shows: the operator's own and the public ones (the module's owner's private
// ones in the PX and ZP modes) that pass listCondition, in roster order.
std::string RosterListStatement(const std::string& listCondition);
std::vector<TRosterListEntry> LoadRosterEntries(const std::string& listCondition);
// What a list shows for each entry: the name with control characters as blanks (a name stored
// before the name rule), and for a name the list holds more than once (stored earlier,
// received) the roster's id and owner, so that two rosters of one name can be told apart.
std::vector<std::string> RosterListLabels(const std::vector<TRosterListEntry>& list);
// "（编号 N，owner）": the id and owner by which a roster is told from others of its name.
std::string RosterIdAndOwner(int mcid);
// The same for a listed roster, with the owner the list read.
std::string RosterIdAndOwner(const TRosterListEntry& entry);
// The name as the lists show it with its id and owner: what a question about one roster names.
std::string RosterLabelWithIdAndOwner(const TRosterListEntry& entry);

// How a refresh ended.
enum class RefreshResult {
  Filled,   // the fill ran to its end
  Stopped,  // nothing was filled: no roster, the item check or the person source said no
  Failed,   // a statement failed during the fill; the sheet holds what was filled before it
};

// The most characters an Excel cell holds.
inline constexpr std::size_t kExcelCellMaxChars = 32767;
// The first cell of sheet (row by row, within MaxRow and MaxCol) whose text is longer than an
// Excel cell holds, said as "第 R 行第 C 列的文字有 N 个字符，超过了 Excel 单元格能容纳的 32767
// 个字符"; empty when there is none.
std::string OverlongCellText(const TF1Book6& sheet);
// Why file path could not be written, in the words a user acts on: the disk is full, the file
// is larger than allowed, no right to write there, no such folder (from the error, or where the
// error does not say, from the folder and the limits); else the technical reason.
std::string WriteFailureCause(const std::exception& e, const std::string& path);

// The host's list condition ("1=1" when empty), limited to the chosen roster ids when there
// are any. The condition is bracketed: an OR in it cannot list rosters the ids leave out.
std::string HostListCondition(const std::string& condition, const std::string& chosenIds);

// The main roster window without its widgets: it owns the layout sheet of the open roster and
// the visible sheet it is filled into, lists the rosters the operator may use, opens, refreshes
// and saves them. The window is a view over it; the data-file exports run it with no window.
class TRosterSession : public TFillWindow {
 public:
  // Probes the server for sp_GetItemHistoryEx2 through the call's data module.
  TRosterSession();
  ~TRosterSession() override;
  TRosterSession(const TRosterSession&) = delete;
  TRosterSession& operator=(const TRosterSession&) = delete;

  TF1Book6& F1Book() { return visible_; }
  TF1Book6& F1BookBack() { return layout_; }
  TMCExInfo& Info() { return info_; }
  TRosterCatalogue& Catalogue() { return catalogue_; }
  const TMCTextParamList& TextParams() override;
  // The same list for the parameter dialog, which edits it.
  TMCTextParamList& TextParamList();

  std::string ListCondition = "1=1";
  std::string PersonSourceText;
  bool AutoRefresh = false;
  int StartMCID = -1;
  std::string ModuleList;
  bool PersonSourceIsParam = false;
  // The checked state of "自动调整列宽" and "自动调整行高".
  bool AutoAdjustColWidth = false;
  bool AutoAdjustRowHeight = false;
  bool HasGetItemHistoryEx2() const { return hasHistoryEx2_; }

  // A comma list; entries that are no integers are dropped. Read back as a comma list.
  void SetChooseMCIDs(std::string_view text);
  std::string ChooseMCIDs() const;

  void SetListCondition(const std::string& condition);
  // The rosters of the operator (or of the module's owner in the PX and ZP modes) that pass
  // ListCondition; the first is selected, and opened with openFirst.
  void LoadRosterList(bool openFirst);
  // The statement LoadRosterList runs.
  std::string RosterListStatement() const;
  const std::vector<TRosterListEntry>& RosterList() const { return list_; }
  int CurrentMCID() const;
  std::string CurrentMCName() const;
  // Nothing when the roster is not in the list.
  void SelectRoster(int mcid);

  // The roster's layout onto the layout sheet and, when filled data was saved, that onto the
  // visible sheet; else the layout. A roster that no longer exists changes no sheet.
  void OpenRoster(int mcid) override;
  // OpenRoster for the operator: a roster whose stored layout or data cannot be read is named
  // in a message with the reason, and the sheets are emptied so that nothing of another roster
  // is shown or saved in its place. False when it could not be opened.
  bool OpenRosterOrReport(int mcid);
  void ApplyViewSettings() override;

  // The refresh of the data-file exports: open, select, refresh with the host's text. A roster
  // that is not stored is not filled (Stopped).
  RefreshResult OpenAndRefresh(int mcid, const std::string& text);
  // The host's text: a list of quoted person ids (empty: every person), or with
  // PersonSourceIsParam a person source text.
  RefreshResult RefreshWithSource(const std::string& text);
  RefreshResult RefreshWithParamText(const std::string& text);
  // "刷新" (F5): with no host text the refresh dialog asks for the person source.
  RefreshResult Refresh(TRefreshDialogView& dialog);
  // The automatic refresh after the window is shown (only with AutoRefresh); the stored person
  // source is taken without showing a dialog.
  RefreshResult RunAutoRefresh();

  // Every item the roster and the person source use exists and is built. A script of the
  // person source that does not parse stops the refresh with its line and, fromRoster (the
  // source stored with the roster), where it is changed.
  bool CheckRosterItems(const TTolvarenRefreshParam* param, bool fromRoster = true);
  // Builds the person table from param and fills; then the fitting options of param. A source
  // of the roster's (fromRoster) that cannot be used says where the operator changes it.
  RefreshResult FillRoster(TTolvarenRefreshParam& param, bool fromRoster = true);

  // "修改": an administrator may change any roster, another operator only his own (in the PX
  // and ZP modes the mode owner's).
  bool MayModifyRoster(int mcid) const;

  // "保存": the filled sheet into the current roster. False when nothing was stored, also when
  // the sheet shows another roster than the one selected, or holds a refresh that failed. When
  // another window stored the roster's layout or data since this one read it, the user is asked
  // first (keep this sheet, reopen the stored roster, or cancel).
  bool Save();

  // The sheet holds a refresh that stopped on a failure: what it shows is not the whole fill.
  // Such a sheet is neither saved nor output; opening a roster or a whole fill ends it.
  bool FillFailed() const { return fillFailed_; }
  // Outputs (Excel, HTML, print, preview) of a failed fill are refused with the reason; true
  // when refused.
  bool RefuseIncompleteOutput();
  // The user edited the sheet since it was opened, filled or saved.
  bool SheetEdited() const { return sheetEdited_; }
  void MarkSheetEdited() { sheetEdited_ = true; }
  // Before a refresh, another roster or closing drops the sheet: with edits of the user's, asks
  // "数据已经改变，要保存吗？" (yes saves, no drops them, cancel keeps them). True when the sheet
  // may go.
  bool MayDropSheetEdits();
  // Roster mcid's definition read again after its designer closed; the sheet keeps what it
  // shows, and what was read of its saved data stays the base of the next save's check.
  void RereadDefinition(int mcid);

  // The report over the visible sheet: print, preview and page setup of the filled roster.
  TvoF1BookReport& voRep() { return report_; }
  // The report's body is the visible sheet's rows, columns and fixed rows and columns.
  void SetReportRanges();
  // The current roster's stored print settings into the report, then its ranges. False when
  // the roster has no row.
  bool LoadPrintSetup();
  // The report's settings text into the current roster. A text that cannot be stored is
  // reported; false then.
  bool SavePrintSetup();
  // "打印设置": page setup of the current roster's report, stored on OK. Without a roster the
  // dialog runs and nothing is stored.
  bool PageSetup();
  // The output chooser's print (1) and preview (2): the roster's settings, then the report.
  // The preview stores what was changed in it.
  void PrintReport();
  void PreviewReport();
  // The page setup a workbook of the visible sheet carries (its Excel files print as the
  // report does).
  void ApplyPrintSetupToSheet();

  // The two check actions: toggle; fit when checked.
  void ToggleAutoAdjustColWidth();
  void ToggleAutoAdjustRowHeight();

 private:
  TRosterFill Fill();
  // OpenRoster; false, with nothing changed, when the roster is not stored.
  bool OpenStoredRoster(int mcid);
  RefreshResult FillFromText(const std::string& text);
  RefreshResult FillFromParam(TTolvarenRefreshParam& param, bool fromRoster);
  // Builds the person table with build (false: it said why, nothing is filled), then fills.
  RefreshResult FillPersons(const std::function<bool(TPersonTable&, const std::string&)>& build);
  void FitAfterFill(bool rowHeights, bool colWidths);
  // The roster's stored print settings into the report; the text read, or none without a row.
  std::optional<std::string> LoadPrintSetupOf(int mcid);
  // The report's settings over loaded, the text read before the report was changed: stored only
  // when they differ from it, and when another window stored other settings meanwhile only
  // after the user says so.
  bool StorePrintSetupOver(const std::string& loaded, const std::string& before);
  std::string ReportSettingsText();
  // The design a refresh fills is the stored one: a roster deleted meanwhile is refused, one
  // whose design another window changed is opened again. False when nothing may be filled.
  bool FollowStoredDesign();
  RefreshResult Filled(RefreshResult result);

  TF1Book6 layout_;
  TF1Book6 visible_;
  TvoF1BookReport report_;
  TMCExInfo info_;
  TRosterCatalogue catalogue_;
  std::unique_ptr<TMCTextParamList> textParams_;
  std::vector<std::string> chooseMCIDs_;
  std::vector<TRosterListEntry> list_;
  int selected_ = -1;
  bool hasHistoryEx2_ = false;
  bool fillFailed_ = false;
  bool sheetEdited_ = false;
};

}  // namespace tolvaren
