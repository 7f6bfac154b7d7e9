#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/db/DbValue.h"
#include "roster/fill/PersonPlaces.h"

namespace tolvaren {

class TF1Book6;
class TMCExInfo;
class TMCMemoryItem;
class TMCMemoryItems;
class TMCConditionItem;
class TMCCalcExprItem;
class TMCTotalItem;
class TMCParamItem;
class TMCTextParamList;
class TvoFields;
class TvoTables;
class TRowMapping;
class THistoryGroups;
struct THistoryCall;

// A statement of the fill that failed, with the server's error.
class FillError : public Error {
 public:
  using Error::Error;
};

// What the fill asks of the window that owns the sheets.
class TFillWindow {
 public:
  virtual ~TFillWindow() = default;
  // Shows the roster unfilled (a fill that wrote no row).
  virtual void OpenRoster(int mcid) = 0;
  virtual void ApplyViewSettings() = 0;
  // The text parameters, loaded on first use.
  virtual const TMCTextParamList& TextParams() = 0;
};

// The progress bar of a refresh runs from 0 to this.
inline constexpr int kFillProgressMax = 1000000;
inline constexpr const char* kFillProgressCaption = "正在刷新数据，请稍候...";

// Turns a roster definition and a person work table into the filled sheet: the layout's bands
// copied onto the visible sheet, each data cell computed by one set-based statement per item,
// then text parameters, serial numbers and totals.
class TRosterFill {
 public:
  struct Sources {
    TMCExInfo& info;
    // The layout sheet (the definition's own) and the visible sheet the fill writes.
    TF1Book6& layout;
    TF1Book6& visible;
    TvoFields& fields;
    TvoTables& tables;
    TFillWindow& window;
    // The server has sp_GetItemHistoryEx2 (with the descending flag).
    bool hasHistoryEx2 = true;
  };

  explicit TRosterFill(Sources sources);
  ~TRosterFill();
  TRosterFill(const TRosterFill&) = delete;
  TRosterFill& operator=(const TRosterFill&) = delete;

  // The fill proper over personTable (PersonID, DispOrder), which it drops afterwards. A
  // statement that fails stops the fill: the sheet keeps what was filled, "刷新失败" with the
  // statement's error is shown (caption "警告"), the work tables are dropped and the result is
  // false.
  bool FillItems(const std::string& personTable, int mcid);

  // Copies the bands for n persons onto the visible sheet; the rows written. A definition whose
  // band rows do not rise or do not fit its layout raises FillError and writes nothing.
  int ExpandLayout(int n);

  // The item codes of the history and expression items and of the roster's sort fields,
  // sorted, each once.
  void CollectRosterItemIDs(std::vector<std::string>& list);
  // True when every item used exists and is built; otherwise the catalogue's report is shown.
  bool CheckItemIDs(std::vector<std::string>& list);

  // Fits the data rows of a one-row record to their contents, with some air.
  void AutoAdjustRowHeights();
  void AutoAdjustColWidths();

  // The work tables of the fill: P + "VUVExRefresh" and P + "VUVExRefreshItem".
  static std::string PersonTableName();
  static std::string ItemTableName();

  // The progress bar's position (0 to kFillProgressMax).
  int Progress() const { return progress_; }
  void ResetProgress() { progress_ = 0; }

 private:
  void StepProgress(int amount);
  void CheckBandRows() const;
  void CopyBand(int band, int next);
  // The history items of the data band, planned before the first is filled: their groups, and
  // which items are placed with an item before them.
  void PlanHistoryItems(const std::string& personTable, const TRowMapping& mapping);
  // The item's read; none when its formula does not translate (the item is left out).
  std::optional<THistoryCall> HistoryCallOf(const TMCConditionItem& item);
  // Fills the history item items[k] with the items planned to go with it: from their group's
  // read where it was read together, else each by its procedure call.
  void FillHistoryRun(const std::string& personTable, const TMCMemoryItems& items, std::size_t k);
  void FillHistoryItemByCall(const std::string& personTable, const TMCConditionItem& item);
  void FillExpressionItem(const std::string& personTable, const TMCCalcExprItem& item);
  void FillParamItem(const TMCParamItem& item);
  void FillTotalItem(const TMCTotalItem& item);
  // Reads the item table back and puts each value on its person's row.
  void ReadItemValues(const std::string& personTable, const TMCMemoryItem& item);
  struct ItemTexts {
    const TMCMemoryItem* item;
    TPersonTexts texts;
  };
  // Puts items' cell texts on their persons' rows, row after row and on each row item after
  // item.
  void PlaceCellTexts(const std::vector<ItemTexts>& run);
  // Where the persons of the person table go, read once per fill.
  std::shared_ptr<const TPersonPlaces> Places(const std::string& personTable);
  void Exec(const std::string& sql);
  void DropTable(const std::string& table);

  Sources s_;
  int progress_ = 0;
  // ExpandLayout's state.
  int written_ = 0;
  bool repeat_ = false;
  int persons_ = 0;
  std::shared_ptr<const TPersonPlaces> places_;
  // The history items of the fill under way; for a history item the items of its group right
  // after it (totals between them do not count), placed with it rather than in their turn.
  std::unique_ptr<THistoryGroups> historyGroups_;
  std::map<std::size_t, std::vector<std::size_t>> placedWith_;
  std::vector<bool> placedAhead_;  // by item index
};

// Stores the filled sheet with roster mcid (its DataRange workbook and data size). A failure
// while writing or storing shows "保存失败" and gives false; no stored roster mcid gives false
// with nothing shown. A failing look-up of the roster raises. written, when given, receives the
// workbook stored.
bool SaveRosterData(TF1Book6& visible, int mcid, db::Blob* written = nullptr);

// The sort-field item codes of a sort text ("FieldID" + i for i below "CondRowCount"). Throws
// ConditionError for a damaged row count.
std::vector<std::string> SortFieldItemIDs(const std::string& sortFields);

}  // namespace tolvaren
