/*
 * Turns a stored roster definition and a table of persons into a filled sheet, and stores that
 * sheet with its roster. TRosterFill::FillItems drives one refresh: it counts the persons, plans
 * grouped history reads, has ExpandLayout copy the layout's bands onto the visible sheet, then
 * fills each item and afterwards each total, advancing the progress bar. Values are computed on
 * the server into a scratch item table and read back through Places and PlaceCellTexts onto each
 * person's rows. The person places and history plans are state for one FillItems call only, and
 * its ForgetPersons guard clears them however the call ends.
 */
#include "roster/fill/FillEngine.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "foundation/catalogue/VoFields.h"
#include "foundation/join/CreateJoinSQL.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "foundation/session/OtherFun.h"
#include "foundation/session/PublicVars.h"
#include "foundation/texts/QXParamStringList.h"
#include "foundation/texts/StringVar.h"
#include "foundation/utils/QXStrUtils.h"
#include "foundation/words/NumToChinese.h"
#include "platform/db/suite/HistoryRecords.h"
#include "platform/files/WholeFile.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/text/Ascii.h"
#include "report/book/F1BookReport.h"
#include "roster/fill/HistoryGroups.h"
#include "roster/fill/PersonPlaces.h"
#include "roster/fill/RowMapping.h"
#include "roster/model/LayoutFile.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/MemoryItems.h"
#include "roster/model/TextParams.h"
#include "roster/sql/ConditionError.h"
#include "roster/sql/SearchCond.h"
#include "roster/sql/SqlText.h"
#include "script/formula/VUVFormula.h"

namespace tolvaren {

namespace {

// Seconds allowed for one expression item's Select Into, set around that statement only.
constexpr int kExpressionTimeout = 180;
// Added to every fitted row height in AutoAdjustRowHeights, so that text does not sit tight
// against the grid.
constexpr int kRowAir = 70;
// A parameter cell with this text (compared case-insensitively) gets the persons' serial numbers
// 1, 2, … instead of parameter substitution.
constexpr const char* kSerialNumberMacro = "[序号]";

// The execute timeout for one statement, restored however the statement ends.
class ExecuteTimeout {
 public:
  // Saves the connection's current timeout before setting the new one, so the destructor can put
  // it back even when the statement throws.
  explicit ExecuteTimeout(int seconds) : saved_(DMConn().ExecuteTimeout()) {
    DMConn().SetExecuteTimeout(seconds);
  }
  // Copying is deleted so that each saved value is restored exactly once.
  ~ExecuteTimeout() { DMConn().SetExecuteTimeout(saved_); }
  ExecuteTimeout(const ExecuteTimeout&) = delete;
  ExecuteTimeout& operator=(const ExecuteTimeout&) = delete;

 private:
  int saved_;
};

// Round as the progress steps always did: halves to even.
int RoundHalfEven(double value) {
  // Relies on the default round-to-nearest mode: 700000 / 64 items = 10937.5 gives 10938, and
  // 700000 / 3 = 233333.33 gives 233333.
  return static_cast<int>(std::nearbyint(value));
}

// The persons of the fill, as the history items name them.
std::string PersonFilter(const std::string& personTable) {
  // Passed to the history procedures as a filter text, so the person table name is quoted as an
  // SQL name inside it.
  return "A01.PersonID IN (Select PersonID From " + SqlName(personTable) + ")";
}

const char* TotalFunction(int totalType) {
  static const char* kFunctions[] = {"Sum", "AVERAGE", "Max", "Min"};
  // TotalType 0 to 3 map to a sheet function; 4 is handled by FillTotalItem as a head count, and
  // any other value yields null, so the total is skipped.
  return totalType >= 0 && totalType < 4 ? kFunctions[totalType] : nullptr;
}

}  // namespace

// An empty sort text gives no ids without parsing it. Keys FieldID0 to FieldID(count-1) are read,
// and rows with an empty id are skipped.
std::vector<std::string> SortFieldItemIDs(const std::string& sortFields) {
  std::vector<std::string> ids;
  if (sortFields.empty()) return ids;
  const TvoStringVar text(sortFields);
  const std::int64_t count = SortRowCount(text);
  for (std::int64_t i = 0; i < count; ++i) {
    std::string id = text.GetStr("FieldID" + std::to_string(i), "");
    if (!id.empty()) ids.push_back(std::move(id));
  }
  return ids;
}

TRosterFill::TRosterFill(Sources sources) : s_(sources) {}

TRosterFill::~TRosterFill() = default;

// Built on the session's temp-table prefix, so concurrent sessions each get their own work tables.
std::string TRosterFill::PersonTableName() {
  return PublicVar().GetTempTableName() + "VUVExRefresh";
}

std::string TRosterFill::ItemTableName() {
  return PublicVar().GetTempTableName() + "VUVExRefreshItem";
}

// progress_ is cumulative, and the host gets the absolute position, not the increment.
void TRosterFill::StepProgress(int amount) {
  progress_ += amount;
  CurrentUiHost().StepProgress(progress_, kFillProgressCaption);
}

// Turns a failed statement into FillError carrying the connection's last error, which FillItems
// catches to abort the fill.
void TRosterFill::Exec(const std::string& sql) {
  if (!DMConn().ExecSQL(sql)) throw FillError(DMConn().LastError());
}

// Dropping through sp_CheckDropTable is used both before and after a statement, so a table left by
// an earlier failure does not block the next Select Into.
void TRosterFill::DropTable(const std::string& table) {
  Exec("Exec sp_CheckDropTable " + SqlQuote(table));
}

// ---------------------------------------------------------------- the item check

void TRosterFill::CollectRosterItemIDs(std::vector<std::string>& list) {
  // Only history and expression items contribute formula codes, and the sort fields are appended
  // afterwards.
  list.clear();
  for (const auto& item : s_.info.Items) {
    std::string expr;
    if (const auto* history = dynamic_cast<const TMCConditionItem*>(item.get()))
      expr = history->FieldExpr;
    else if (const auto* calc = dynamic_cast<const TMCCalcExprItem*>(item.get()))
      expr = calc->CalcExpr;
    else
      continue;
    TvoVUVFormula formula(s_.tables, s_.fields);
    // A formula that does not translate still names the items it reached before the fault.
    formula.TranslateFormula(expr);
    for (const std::string& code : formula.GetFieldList()) list.push_back(code);
  }
  for (std::string& id : SortFieldItemIDs(s_.info.SortFields)) list.push_back(std::move(id));
  TQXStrUtils().RemoveDuplicates(list, true);
}

bool TRosterFill::CheckItemIDs(std::vector<std::string>& list) {
  // An empty list passes without asking the catalogue.
  if (list.empty()) return true;
  return TvoOtherFun().CheckItemIDs(list, false);
}

// ---------------------------------------------------------------- layout expansion

// A stored definition is read as found; bands out of order or outside the layout would copy the
// wrong rows, or none, into the filled roster.
void TRosterFill::CheckBandRows() const {
  const TMCExInfo& info = s_.info;
  const int title = info.Bands[bndTitle].TopRow, header = info.Bands[bndHeader].TopRow;
  const int data = info.Bands[bndData].TopRow, footer = info.Bands[bndFooter].TopRow;
  // All four band tops and the layout size are checked together, before any sheet is reset or
  // written.
  if (!BandRowsFit(title, header, data, footer, info.MaxRow, info.MaxCol)) {
    throw FillError("花名册的标志行已损坏：标题 " + std::to_string(title) + "、表头 " +
                    std::to_string(header) + "、数据 " + std::to_string(data) + "、页脚 " +
                    std::to_string(footer) + " 行，共 " + std::to_string(info.MaxRow) + " 行 " +
                    std::to_string(info.MaxCol) + " 列");
  }
}

int TRosterFill::ExpandLayout(int n) {
  // Checked before the reset, so a damaged definition leaves the visible sheet untouched.
  CheckBandRows();
  s_.visible.ResetSheet(1, 1);
  s_.visible.ResetSheet(2, 1);
  written_ = 0;
  repeat_ = false;
  persons_ = n;
  CopyBand(bndTitle, bndHeader);
  CopyBand(bndHeader, bndData);
  // The bands go title, header, n data bands, then footer. Example: tops 1, 3, 5, 7, MaxRow 9, n =
  // 2 write 1 + 1 + 1×2 + 2 = 6 rows.
  for (int i = 1; i <= n; ++i) {
    // The data band stays on the clipboard from the first person on.
    repeat_ = i > 1;
    CopyBand(bndData, bndFooter);
  }
  repeat_ = false;
  // The footer has no next band, so CopyBand copies it down to the layout's last row.
  CopyBand(bndFooter, bndFooter);
  // Column widths come from the layout, because pasting rows does not carry them.
  for (int col = 1; col <= s_.layout.MaxCol(); ++col)
    s_.visible.SetColWidth(col, s_.layout.ColWidth(col));
  return written_;
}

void TRosterFill::CopyBand(int band, int next) {
  // A band's top row itself is not copied; its rows are top+1 to the row before the next band's
  // top.
  const int top = s_.info.Bands[band].TopRow;
  const bool footer = band == bndFooter && next == bndFooter;
  const int lastSource = footer ? s_.info.MaxRow : s_.info.Bands[next].TopRow - 1;
  const int start = written_ + 1;
  // written_ advances by the band's row count before the check, so an empty band (lastSource ==
  // top) leaves start beyond written_ and nothing is pasted.
  written_ += lastSource - top;
  if (written_ <= 0 || written_ < start) return;
  const int maxCol = s_.info.MaxCol;
  s_.visible.SetSelection(start, 1, written_, maxCol);
  s_.layout.SetSelection(top + 1, 1, lastSource, maxCol);
  // For the second and later persons, repeat_ skips the copy and the clipboard from the first
  // person is pasted again.
  if (!repeat_) s_.layout.Copy();
  s_.visible.Paste();
  // Row heights are copied one row at a time, source row top+1+k to target row start+k.
  for (int k = 0; start + k <= written_; ++k)
    s_.visible.SetRowHeight(start + k, s_.layout.RowHeight(top + 1 + k));
}

// ---------------------------------------------------------------- the fill

bool TRosterFill::FillItems(const std::string& personTable, int mcid) {
  // The busy cursor and the ForgetPersons guard below are released on both the success and the
  // failure return.
  BusyCursor busy(CurrentUiHost());
  const std::string itemTable = ItemTableName();
  int written = 0;
  int persons = 0;
  // The persons' places serve this fill's read-backs only; the rest of the fill has no use
  // for them.
  struct ForgetPersons {
    TRosterFill& fill;
    ~ForgetPersons() {
      // Reads of the history still under way are stopped, not waited for.
      fill.historyGroups_.reset();
      fill.places_.reset();
      fill.placedWith_.clear();
      fill.placedAhead_.clear();
    }
  } forget{*this};
  // Progress adds up to kFillProgressMax: 100000 at the start, 100000 after layout, about 700000
  // over the items, and 100000 at the end.
  try {
    StepProgress(100000);
    const TMCMemoryItems& items = s_.info.Items;
    // With no items the persons are never counted, so persons stays 0 and ExpandLayout copies no
    // data band.
    if (items.Count() > 0)
      persons = DMConn().GetSQLInteger("Select Count(*) From " + SqlName(personTable));
    CheckBandRows();
    const TRowMapping mapping(s_.info, persons);
    // Refused before any sheet is touched, since TRowMapping already knows the rows the fill would
    // need.
    if (mapping.WrittenRows() > kSheetMaxRows) {
      throw FillError("填充需要 " + std::to_string(mapping.WrittenRows()) +
                      " 行，超出工作表的最大行数 " + std::to_string(kSheetMaxRows));
    }
    // The history items are planned first, so that their sets are read while the sheet is
    // laid out.
    persons_ = persons;
    // Without this call placedAhead_ stays empty (the guard empties it after each fill), which the
    // bounds check in the History case allows for.
    if (items.Count() > 0 && mapping.WrittenRows() > 0) PlanHistoryItems(personTable, mapping);
    written = ExpandLayout(persons);
    StepProgress(100000);
    if (written > 0) {
      s_.visible.SetMaxRow(written);
      s_.visible.SetMaxCol(s_.info.MaxCol);
      if (items.Count() == 0) {
        StepProgress(700000);
      } else {
        // Each item steps once: non-total items in this loop, totals in the loop below. The
        // continue for totals skips this loop's StepProgress.
        const int step = RoundHalfEven(700000.0 / items.Count());
        // Totals come after every other item, over the filled rows.
        for (std::size_t k = 0; k < items.Count(); ++k) {
          const TMCMemoryItem* item = items[k];
          const bool dataCell = item->Col > 0 && mapping.InDataBand(item->Row);
          if (const std::optional<MemoryKind> kind = item->Kind()) {
            switch (*kind) {
              case MemoryKind::Total:
                continue;
              case MemoryKind::History:
                // An item placed ahead was already written by the run of an earlier item in its
                // group.
                if (dataCell && !(k < placedAhead_.size() && placedAhead_[k]))
                  FillHistoryRun(personTable, items, k);
                break;
              case MemoryKind::Expression:
                if (dataCell)
                  FillExpressionItem(personTable, static_cast<const TMCCalcExprItem&>(*item));
                break;
              case MemoryKind::Param:
                FillParamItem(static_cast<const TMCParamItem&>(*item));
                break;
            }
          }
          StepProgress(step);
        }
        for (const auto& item : items) {
          if (item->MemoryType() != kMemoryTotal) continue;
          // Only totals outside a data cell are filled; a total standing in the data band is
          // skipped.
          if (!(item->Col > 0 && mapping.InDataBand(item->Row)))
            FillTotalItem(static_cast<const TMCTotalItem&>(*item));
          StepProgress(step);
        }
      }
    }
    // The person table is dropped only after every item has read it.
    DropTable(personTable);
    StepProgress(100000);
  } catch (const Error& e) {
    // Whatever was filled stays on the sheet; a partial roster is never passed off as whole.
    DMConn().ExecSQL("Exec sp_CheckDropTable " + SqlQuote(itemTable));
    DMConn().ExecSQL("Exec sp_CheckDropTable " + SqlQuote(personTable));
    CurrentUiHost().ShowMessage(std::string("刷新失败\n") + e.what(), "警告", MessageIcon::Warning);
    return false;
  }

  // A fill that wrote no rows hands the unfilled roster back to the window instead.
  if (written > 0)
    s_.visible.SetSelection(1, 1, 1, 1);
  else
    s_.window.OpenRoster(mcid);
  s_.window.ApplyViewSettings();
  const TRowMapping mapping(s_.info, persons);
  const int fixedRows = mapping.FixedRowCount();
  // Fixed rows are only set when at least one row stays scrollable below them.
  if (fixedRows < s_.visible.MaxRow()) s_.visible.SetFixedRows(fixedRows);
  return true;
}

std::shared_ptr<const TPersonPlaces> TRosterFill::Places(const std::string& personTable) {
  // Read once and cached until ForgetPersons resets places_, so every item of a fill shares the
  // same person order.
  if (!places_) {
    std::vector<std::optional<std::string>> ids;
    ids.reserve(persons_);
    auto rows = DMConn().Connection().Query("Select PersonID From " + SqlName(personTable) +
                                            " Order by DispOrder");
    while (rows->Next()) {
      const db::DbValue id = rows->Value(0);
      // A null PersonID keeps its slot as nullopt, so the positions of the persons after it are
      // not shifted.
      ids.push_back(id.IsNull() ? std::nullopt : std::optional(id.AsText()));
    }
    places_ = std::make_shared<const TPersonPlaces>(ids, persons_);
  }
  return places_;
}

void TRosterFill::PlaceCellTexts(const std::vector<ItemTexts>& run) {
  const TRowMapping mapping(s_.info, persons_);
  // Row after row: a large sheet is walked through once, not once an item.
  for (int index = 0; index < persons_; ++index) {
    for (const ItemTexts& item : run) {
      const auto person = static_cast<std::size_t>(index);
      s_.visible.SetText(mapping.PersonRow(item.item->Row, index), item.item->Col,
                         person < item.texts.Size() ? item.texts[person] : std::string_view());
    }
  }
}

void TRosterFill::ReadItemValues(const std::string& personTable, const TMCMemoryItem& item) {
  // The item table is read as it stands and matched here: a join would index it anew for
  // every item.
  std::vector<db::suite::HistoryItemValues> values(1);
  auto persons = std::make_shared<db::suite::HistoryPersons>();
  // The item table is read without an order; each row carries its person's id, and Places matches
  // ids to rows.
  auto rows =
      DMConn().Connection().Query("Select PersonID, ExprItem From " + SqlName(ItemTableName()));
  while (rows->Next()) {
    const db::DbValue id = rows->Value(0);
    // Rows without a PersonID cannot be placed and are skipped.
    if (id.IsNull()) continue;
    values[0].rows.push_back({static_cast<std::uint32_t>(persons->ids.size()), rows->Value(1)});
    persons->ids.push_back(id.AsText());
  }
  values[0].persons = std::move(persons);
  // A single item's values go in, so front() is that item's texts.
  PlaceCellTexts({{&item, std::move(Places(personTable)->CellTexts(values, nullptr).front())}});
}

void TRosterFill::PlanHistoryItems(const std::string& personTable, const TRowMapping& mapping) {
  // The earlier plan is cleared first, so a return on the non-embedded path leaves every item to
  // its procedure call.
  historyGroups_.reset();
  placedWith_.clear();
  placedAhead_.assign(s_.info.Items.Count(), false);
  try {
    // Grouped reads are only planned on an embedded store. If the check itself throws, it is
    // logged and the fill continues by procedure calls.
    if (!DMConn().Connection().EmbeddedStore()) return;
  } catch (const std::exception& e) {
    LogMessage("the history items are read by their procedure calls: " + std::string(e.what()));
    return;
  }
  const TMCMemoryItems& items = s_.info.Items;
  // The groups share the fill's cached person places, so they place rows in the same DispOrder.
  auto groups = std::make_unique<THistoryGroups>(PersonFilter(personTable), Places(personTable));
  auto isDataHistory = [&](const TMCMemoryItem& item) {
    return item.MemoryType() == kMemoryHistory && item.Col > 0 && mapping.InDataBand(item.Row);
  };
  for (const auto& item : items) {
    if (!isDataHistory(*item)) continue;
    const auto& history = static_cast<const TMCConditionItem&>(*item);
    try {
      // An item whose call cannot be built, by a nullopt or a throw, is not added; its failure is
      // logged and it is later filled by its own procedure call.
      if (auto call = HistoryCallOf(history)) groups->Add(history, std::move(*call));
    } catch (const std::exception& e) {
      LogMessage("history item at row " + std::to_string(item->Row) + ", column " +
                 std::to_string(item->Col) + " is read by its procedure call: " + e.what());
    }
  }
  // The items of a group that follow one of it go with it: nothing else runs in between
  // (totals are filled after all items).
  for (std::size_t k = 0; k < items.Count(); ++k) {
    // Example: items H1, T, H2, E, H3 of one group give placedWith_[0] = {2}; E ends the run, so
    // H3 starts its own at k = 4.
    if (placedAhead_[k] || !isDataHistory(*items[k])) continue;
    const auto& first = static_cast<const TMCConditionItem&>(*items[k]);
    for (std::size_t next = k + 1; next < items.Count(); ++next) {
      const TMCMemoryItem& following = *items[next];
      if (following.MemoryType() == kMemoryTotal) continue;
      if (!isDataHistory(following) ||
          !groups->SameGroup(first, static_cast<const TMCConditionItem&>(following)))
        break;
      placedWith_[k].push_back(next);
      placedAhead_[next] = true;
    }
  }
  // Started before ExpandLayout, so the group reads run while the sheet is laid out.
  groups->Start();
  historyGroups_ = std::move(groups);
}

std::optional<THistoryCall> TRosterFill::HistoryCallOf(const TMCConditionItem& item) {
  THistoryCall call;
  call.expr = item.FieldExpr;
  // The default set when the formula references no item; otherwise the text before the first
  // reference's dot, for example "A04" from "A04.Name".
  call.setID = "A01";
  {
    TvoVUVFormula formula(s_.tables, s_.fields);
    formula.CodeToName = true;
    if (!formula.TranslateFormula(call.expr)) return std::nullopt;
    const std::vector<std::string>& refs = formula.GetItemList();
    if (!refs.empty()) call.setID = refs.front().substr(0, refs.front().find('.'));
  }
  try {
    // Only ConditionError is rewrapped with the cell and how to correct it; other exceptions pass
    // on unchanged.
    CheckConditionItemsOfSet(item.HisCondition, s_.fields, call.setID);
    call.where = ConditionTextToWhere(item.HisCondition, s_.fields);
  } catch (const ConditionError& e) {
    // Stored on the cell: every refresh stops here until it is changed where it was defined.
    const std::string cell =
        "第 " + std::to_string(item.Row) + " 行第 " + std::to_string(item.Col) + " 列";
    throw ConditionError(cell + "（" + item.FieldExpr + "）的历史条件不能使用：" + e.what() +
                         "。\n请在花名册设计中选中" + cell +
                         "，点“定义条件”，再点“条件查询...”改正后保存。");
  }
  call.mode = HisTypeMode(item.HisType);
  call.n = item.HisPosValue;
  call.m = item.HisPosValue2;
  call.pick = HistoryPickOf(item);
  // The descending flag is only used when the server has the Ex2 procedure, which takes it as an
  // argument.
  call.reverse = s_.hasHistoryEx2 && item.IsDescOrder;
  return call;
}

void TRosterFill::FillHistoryRun(const std::string& personTable, const TMCMemoryItems& items,
                                 std::size_t k) {
  // The item itself comes first, then the items planned with it, in their order in the roster.
  std::vector<std::size_t> run = {k};
  if (const auto with = placedWith_.find(k); with != placedWith_.end())
    run.insert(run.end(), with->second.begin(), with->second.end());
  std::vector<ItemTexts> read;
  std::vector<const TMCConditionItem*> byCall;
  for (const std::size_t i : run) {
    const auto& item = static_cast<const TMCConditionItem&>(*items[i]);
    // Without planned groups every item of the run goes by its procedure call.
    auto texts = historyGroups_ ? historyGroups_->Take(item) : std::nullopt;
    if (texts)
      read.push_back({&item, std::move(*texts)});
    else
      byCall.push_back(&item);
  }
  if (!read.empty()) PlaceCellTexts(read);
  // Items read by call are written after the grouped ones, each with its own statement.
  for (const TMCConditionItem* item : byCall) FillHistoryItemByCall(personTable, *item);
}

void TRosterFill::FillHistoryItemByCall(const std::string& personTable,
                                        const TMCConditionItem& item) {
  const std::string itemTable = ItemTableName();
  // Cleared before the call, because the procedure writes its results into this table.
  DropTable(itemTable);
  const std::optional<THistoryCall> call = HistoryCallOf(item);
  // An untranslatable formula leaves the cells with what the layout copied.
  if (!call) return;
  std::string sql =
      std::string(s_.hasHistoryEx2 ? "Exec sp_GetItemHistoryEx2 " : "Exec sp_GetItemHistoryEx ") +
      SqlQuote(call->setID) + "," + SqlQuote(call->expr) + "," +
      SqlQuote(std::string(db::suite::ModeName(call->mode))) + "," + std::to_string(call->n) + "," +
      std::to_string(call->m) + "," + SqlQuote(PublicVar().GetTempTableName()) + "," +
      SqlQuote(PersonFilter(personTable)) + "," + SqlQuote(itemTable) + "," +
      SqlQuote(call->where) + "," + "'',";
  // The Ex2 procedure takes one more argument, the descending flag, before the final 0.
  if (s_.hasHistoryEx2) sql += call->reverse ? "1," : "0,";
  sql += "0";
  {
    // Scoped so that the connection's earlier timeout is back before the values are read.
    const ExecuteTimeout timeout(TDMConn::kHistoryFillTimeout);
    Exec(sql);
  }
  ReadItemValues(personTable, item);
  DropTable(itemTable);
}

void TRosterFill::FillExpressionItem(const std::string& personTable, const TMCCalcExprItem& item) {
  const std::string itemTable = ItemTableName();
  DropTable(itemTable);
  std::string expr = item.CalcExpr;
  std::string joins;
  {
    TvoVUVFormula formula(s_.tables, s_.fields);
    // Item codes are kept (no names), so the expression and its joins can run as SQL.
    formula.CodeToName = false;
    if (!formula.TranslateFormula(expr)) return;
    joins = formula.ItemJoins();
  }
  {
    const ExecuteTimeout timeout(kExpressionTimeout);
    // Select Into creates the item table with PersonID and ExprItem, the two columns
    // ReadItemValues reads.
    Exec("Select A01.PersonID, (" + expr + ") As ExprItem Into " + SqlName(itemTable) + " " +
         joins + " Where A01.PersonID in " + "(Select PersonID From " + SqlName(personTable) + ")");
  }
  ReadItemValues(personTable, item);
  DropTable(itemTable);
}

void TRosterFill::FillParamItem(const TMCParamItem& item) {
  // A parameter outside the layout's columns writes nothing.
  if (item.Col < 1 || item.Col > s_.info.MaxCol) return;
  const TRowMapping mapping(s_.info, persons_);
  if (ascii::EqualsNoCase(item.ParamString, kSerialNumberMacro)) {
    // Serial numbers belong to the persons' rows; elsewhere the cell keeps the layout's text.
    if (!mapping.InDataBand(item.Row)) return;
    for (int i = 0; i < persons_; ++i)
      s_.visible.SetText(mapping.PersonRow(item.Row, i), item.Col, std::to_string(i + 1));
    return;
  }
  // Substitution only applies to cells outside the data band and the marker rows, and only to
  // texts containing "&[".
  if (mapping.InDataBand(item.Row) || mapping.IsMarkerRow(item.Row)) return;
  if (item.ParamString.find("&[") == std::string::npos) return;
  const int row = mapping.MappedRow(item.Row);
  if (row < 1) return;
  std::string text = item.ParamString;
  const TQXStrUtils str;
  // Each "&[Name]" is replaced by that parameter's value, ignoring case; for example "&[Unit]"
  // with Unit = X becomes X.
  for (const auto& param : s_.window.TextParams())
    str.ReplaceAll(text, "&[" + param->PName + "]", param->PValue, /*ignoreCase=*/true);
  s_.visible.SetText(row, item.Col, text);
}

void TRosterFill::FillTotalItem(const TMCTotalItem& item) {
  const TRowMapping mapping(s_.info, persons_);
  // With no persons a total keeps what the layout shows.
  if (persons_ < 1) return;
  if (mapping.InDataBand(item.Row) || mapping.IsMarkerRow(item.Row)) return;
  if (item.Col < 1 || item.Col > s_.info.MaxCol) return;
  const int row = mapping.MappedRow(item.Row);
  if (row < 1) return;
  // TotalType 4 writes the head count as text and not as a formula.
  if (item.TotalType == 4) {
    s_.visible.SetText(row, item.Col, std::to_string(persons_));
    return;
  }
  const char* function = TotalFunction(item.TotalType);
  if (!function) return;
  const TQXStrUtils str;
  const std::string column = str.GetColumnName(item.Col);
  const int first = mapping.FirstDataRow();
  // Example: first data row 5, record height 2 and 10 persons give last row 24, so a Sum over
  // column C becomes "Sum(C5:C24)".
  const int last = first + mapping.RecordHeight() * persons_ - 1;
  s_.visible.SetFormula(row, item.Col,
                        std::string(function) + "(" + column + std::to_string(first) + ":" +
                            column + std::to_string(last) + ")");
  // IsRMB totals are replaced by their amount in upper-case money words, which needs the formula's
  // value first.
  if (!TQXParamStringList(item.TotalExpr).GetBoolean("IsRMB", false)) return;
  // Recalculation is needed here because the formula was only just set.
  s_.visible.Recalc();
  const std::string value = s_.visible.Text(row, item.Col);
  if (value.empty() || !str.IsFloat(value)) return;
  std::string words;
  // A value that is empty or not a number keeps the formula in the cell.
  NumToChinese(/*isMoney=*/true, /*upper=*/true, words, s_.visible.Number(row, item.Col));
  s_.visible.SetText(row, item.Col, words);
}

// ---------------------------------------------------------------- fitting

void TRosterFill::AutoAdjustRowHeights() {
  // Zero persons is enough here: only the record height, the footer and the fixed rows are used.
  const TRowMapping mapping(s_.info, 0);
  if (mapping.RecordHeight() != 1) return;
  const int maxCol = s_.info.MaxCol;
  // Footer rows are excluded from the last row. Example: layout MaxRow 10 and footer top 8 make 2
  // footer rows, so a 50-row sheet is fitted up to row 48.
  const int last = s_.visible.MaxRow() - (s_.info.MaxRow - mapping.Footer());
  const int first = mapping.FixedRowCount() + 1;
  if (last < first) return;
  // One fit over all rows, so that each text and font is measured once.
  s_.visible.FitRowHeights(first, 1, last, maxCol);
  // The air is added after the fit, so it is not measured away.
  for (int row = first; row <= last; ++row)
    s_.visible.SetRowHeight(row, s_.visible.RowHeight(row) + kRowAir);
}

void TRosterFill::AutoAdjustColWidths() {
  if (s_.visible.MaxRow() < 1 || s_.visible.MaxCol() < 1) return;
  s_.visible.FitColWidths(1, 1, s_.visible.MaxRow(), s_.visible.MaxCol());
  // The per-cell fit leaves merged areas (titles, totals in words) out. They are widened only
  // while the columns fit the width of the roster's page: a longer text would spread the columns
  // over more pages. Print rounds each column to 0.1 mm on its own, up by half of one at most.
  const int maxCol = s_.visible.MaxCol();
  // Half a unit is taken per column for print rounding: 9 columns subtract 5 from the printable
  // width.
  const int page = TvoF1BookReport::PrintableWidthOf(s_.info.PrintSetup) - (maxCol + 1) / 2;
  // The page width is taken as tenths of a millimetre and turned into twips (1440 per inch, 254
  // tenths per inch): 1895 gives 10743. max keeps the limit positive.
  s_.visible.WidenMergedAreas(1, 1, s_.visible.MaxRow(), maxCol, std::max(1, page) * 1440 / 254);
}

// ---------------------------------------------------------------- saving

bool SaveRosterData(TF1Book6& visible, int mcid, db::Blob* written) {
  // The look-up is outside the try, so its failure raises to the caller rather than showing
  // "保存失败".
  const std::string id = std::to_string(mcid);
  const db::QueryResult found = db::QueryAll(
      DMConn().Connection(),
      "Select MCID, DataRange, DataMaxRow, DataMaxCol From Pub_MCEXInfo Where MCID = " + id);
  // No stored row for mcid gives false, and nothing is written.
  if (found.rows.empty()) return false;
  try {
    const files::ScratchFile scratch(PublicVar().GetTempDir(), "GZDidaVAREXMData", ".vts");
    const std::string& path = scratch.Path();
    // Pending cell edits are committed, so the workbook written includes them.
    visible.CommitEdit();
    visible.Write(path, kFileWorkbook);
    db::Blob workbook = ReadLayoutFile(path);
    DMConn().Connection().Execute(
        "Update Pub_MCEXInfo Set DataRange=:DataRange, DataMaxRow=:DataMaxRow, "
        "DataMaxCol=:DataMaxCol Where MCID = " +
            id,
        {db::DbValue(workbook), db::DbValue(visible.MaxRow()), db::DbValue(visible.MaxCol())});
    // written is only set after the update has succeeded.
    if (written) *written = std::move(workbook);
    return true;
  } catch (const std::exception& e) {
    LogMessage("saving the filled roster " + id + " failed: " + e.what());
    CurrentUiHost().ShowMessage("保存失败", "提示", MessageIcon::Information);
    return false;
  }
}

}  // namespace tolvaren
