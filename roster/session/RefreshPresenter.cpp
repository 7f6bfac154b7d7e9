/*
 * Drives the refresh dialog for one roster's person source. ShowRefreshForm builds a presenter,
 * fills the list of visible classes, then loads the parameter; when the roster exists, its stored
 * text replaces what the caller handed in. A window, or with autoOK an immediate OK, then works on
 * the presenter, and TakeValues writes the checked classes back and stores the text. The presenter
 * keeps a pointer to the parameter, so each click handler writes straight into it and sets
 * Changed, which decides whether TakeValues touches the database.
 */
#include "roster/session/RefreshPresenter.h"

#include <algorithm>

#include "foundation/rights/Privilege.h"
#include "foundation/seams/SiblingDialogs.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/SearchType.h"
#include "foundation/texts/DelimitedText.h"
#include "roster/sql/SearchCond.h"

namespace tolvaren {

namespace {

constexpr const char* kCaption = "提示";

// False when there is no privilege object, so without one no class is visible and every class of
// the source counts as hidden.
bool CanSee(const std::string& pClassID) {
  const TPrivilegeCustom* rights = Privilege();
  return rights && rights->CanSeePersonClass(pClassID);
}

}  // namespace

// Rows come in display order and classes the operator may not see are dropped here, so every later
// lookup in classes_ finds only visible ones. The first row is selected, or none (-1) when the
// list is empty.
void TRefreshPresenter::FillClassList() {
  classes_.clear();
  auto rows = DMConn().Connection().Query(
      "Select PClassID, PClassName From PersonClass order by DispOrder");
  while (rows->Next()) {
    TRefreshClassRow row;
    row.PClassID = rows->Value(0).AsText();
    row.PClassName = rows->Value(1).AsText();
    if (CanSee(row.PClassID)) classes_.push_back(std::move(row));
  }
  selected_ = classes_.empty() ? -1 : 0;
}

void TRefreshPresenter::LoadFromParam(TTolvarenRefreshParam& param) {
  param_ = &param;
  // Without a stored source the parameter keeps the values the caller put in it.
  if (const auto stored = StoredPersonSource(param.MCID)) param.LoadFromText(*stored);
  // Classes this operator may not see stay in the stored source for whoever may.
  hidden_.clear();
  // Each invisible class is listed once, even when PersonClass names it twice.
  for (const auto& id : param.PersonClass)
    if (!CanSee(id) && std::find(hidden_.begin(), hidden_.end(), id) == hidden_.end())
      hidden_.push_back(id);

  for (auto& row : classes_) row.Checked = false;
  for (const auto& id : param.PersonClass) CheckClass(id);
  // A source naming no class starts with the first row checked; a source naming only hidden
  // classes leaves every row unchecked.
  if (param.PersonClass.empty() && !classes_.empty()) classes_.front().Checked = true;

  // Checking a box runs its click handler, as the window's boxes do.
  if (param.IsHighSearch) {
    // ClickHigh empties Condition, so the loaded condition is kept aside and put back.
    const std::string condition = param.Condition;
    ClickHigh(true);
    param.Condition = condition;
  }
  // Set directly: the order box's visibility has no click handler.
  orderVisible_ = param.IsVisibleOrder;
  if (param.IsOrderByPClass) ClickOrderByPClass(true);
  if (param.IsAutoAdjustWidth) ClickAutoAdjustWidth(true);
  if (param.AutoAdjustLineHeight) ClickAutoAdjustLineHeight(true);
}

void TRefreshPresenter::CheckClass(const std::string& id) {
  for (auto& row : classes_)
    if (row.PClassID == id) row.Checked = true;
}

bool TRefreshPresenter::AnyChecked() const {
  return std::any_of(classes_.begin(), classes_.end(), [](const auto& r) { return r.Checked; });
}

// A condition made only of blanks counts as none.
std::string TRefreshPresenter::SearchLabel() const {
  return param_ && !TrimBlanks(param_->Condition).empty() ? "已定义查询条件" : "";
}

std::string TRefreshPresenter::ChooseLabel() const {
  if (!param_ || param_->PersonIDs.empty()) return {};
  return "选择了 " + std::to_string(param_->PersonIDs.size()) + " 人";
}

void TRefreshPresenter::PressClass(int row, bool left, bool onCheckBox) {
  // A right press, or a press off the rows, keeps the previous selection and toggles that row
  // instead; when selected_ is out of range nothing changes.
  if (left && row >= 0 && row < static_cast<int>(classes_.size())) selected_ = row;
  if (selected_ < 0 || selected_ >= static_cast<int>(classes_.size())) return;
  classes_[selected_].Checked = !classes_[selected_].Checked;
  if (param_) param_->Changed = true;
  if (onCheckBox) {
    // Example: checking a second class shows the order box; unchecking back to one leaves the call
    // below to hide and clear it.
    orderVisible_ = CheckedCount() >= 2;
    if (param_) param_->IsVisibleOrder = orderVisible_;
  }
  ClearOrderBelowTwoClasses();
}

int TRefreshPresenter::CheckedCount() const {
  return static_cast<int>(
      std::count_if(classes_.begin(), classes_.end(), [](const auto& r) { return r.Checked; }));
}

void TRefreshPresenter::ClearOrderBelowTwoClasses() {
  // Nothing happens while two or more classes are checked or when the box is already hidden and
  // clear, so only a real clearing marks the parameter changed.
  if (CheckedCount() >= 2 || (!orderVisible_ && !orderChecked_)) return;
  orderVisible_ = orderChecked_ = false;
  if (!param_) return;
  param_->IsVisibleOrder = param_->IsOrderByPClass = false;
  param_->Changed = true;
}

void TRefreshPresenter::CheckAllClasses() {
  for (auto& row : classes_) row.Checked = true;
  if (param_) param_->Changed = true;
}

void TRefreshPresenter::UncheckAllClasses() {
  for (auto& row : classes_) row.Checked = false;
  if (param_) param_->Changed = true;
  ClearOrderBelowTwoClasses();
}

void TRefreshPresenter::ClickHigh(bool checked) {
  high_ = checked;
  if (!param_) return;
  param_->IsHighSearch = checked;
  // Condition holds a search text or a script depending on IsHighSearch, so switching drops the
  // old one.
  param_->Condition.clear();
  param_->Changed = true;
}

void TRefreshPresenter::ClickOrderByPClass(bool checked) {
  orderChecked_ = checked;
  if (!param_) return;
  param_->IsOrderByPClass = checked;
  param_->Changed = true;
}

void TRefreshPresenter::ClickAutoAdjustWidth(bool checked) {
  autoWidth_ = checked;
  if (!param_) return;
  param_->IsAutoAdjustWidth = checked;
  param_->Changed = true;
}

void TRefreshPresenter::ClickAutoAdjustLineHeight(bool checked) {
  autoHeight_ = checked;
  if (!param_) return;
  param_->AutoAdjustLineHeight = checked;
  param_->Changed = true;
}

void TRefreshPresenter::ClickSearch() {
  if (!param_) return;
  SiblingDialogs& dialogs = CurrentSiblingDialogs();
  if (!high_) {
    // The search type is derived from the current condition; a dialog that returns ok false
    // changes nothing.
    const SearchHistoryResult result = dialogs.SearchHistory(
        param_->Condition, GetSearchType(param_->Condition, 0), param_->IsSearchHis);
    if (!result.ok) return;
    // A text that would not read back as the dialog meant it is refused here, not in a fill.
    if (const std::string problem = CheckStoredText(result.condition, "查询条件");
        !problem.empty()) {
      CurrentUiHost().ShowMessage(problem, kCaption, MessageIcon::Warning);
      return;
    }
    param_->Condition = result.condition;
    param_->IsSearchHis = result.searchHistory;
    param_->Changed = true;
  } else {
    // Edited on a copy so that a cancelled designer leaves the condition as it was.
    std::string script = param_->Condition;
    if (!dialogs.DesignScript(script)) return;
    param_->Condition = script;
    param_->Changed = true;
  }
}

// Example: with two classes checked, the list holds both quoted IDs joined by a comma (the
// trailing comma is dropped) inside Where PClassID in (...), followed by AND and the operator's
// person filter. With none checked only WHERE and the filter remain, covering every class. Without
// a privilege object the filter is 1=0 and no person matches.
std::string TRefreshPresenter::ChooserStatement() const {
  std::string list;
  for (const auto& row : classes_)
    if (row.Checked) list += SqlQuote(row.PClassID) + ",";
  if (!list.empty()) {
    list.pop_back();
    list = "Where PClassID in (" + list + ")";
  }
  const TPrivilegeCustom* rights = Privilege();
  const std::string filter = rights ? rights->PersonFilter("PersonID") : "1=0";
  const std::string clause = list.empty() ? "WHERE " + filter : list + " AND " + filter;
  return "Select B0001,B0002,PersonID,A0101 From A01 " + clause + " Order by B0001,B0002,DispOrder";
}

void TRefreshPresenter::ClickChoose() {
  if (!param_) return;
  const std::string result = CurrentSiblingDialogs().ChoosePersons(
      ChooserStatement(), JoinDelimitedText(param_->PersonIDs));
  if (result.empty()) return;
  // An empty result changes nothing; the result 00000 empties the chosen persons; any other result
  // becomes the new list.
  if (result == "00000") {
    param_->PersonIDs.clear();
  } else {
    param_->PersonIDs = SplitDelimitedText(result);
  }
  param_->Changed = true;
}

bool TRefreshPresenter::ClickOK() {
  if (!AnyChecked()) {
    CurrentUiHost().ShowMessage("请选择人员库", kCaption, MessageIcon::Information);
    return false;
  }
  return true;
}

void TRefreshPresenter::TakeValues() {
  if (!param_) return;
  param_->PersonClass.clear();
  for (const auto& row : classes_)
    if (row.Checked) param_->PersonClass.push_back(row.PClassID);
  // Hidden classes are written back with the visible ones even when nothing is stored.
  param_->HiddenPersonClass = hidden_;
  if (!param_->Changed) return;
  // MCID is an int, so only digits are joined into the statement, while the source text goes in as
  // a bound value.
  DMConn().Connection().Execute(
      "Update Pub_MCEXInfo Set PersonSource = :PersonSource  Where MCID = " +
          std::to_string(param_->MCID),
      {db::DbValue(param_->SaveToText())});
}

bool ShowRefreshForm(TTolvarenRefreshParam& param, TRefreshDialogView& view) {
  return ShowRefreshForm(param, false, &view);
}

bool ShowRefreshForm(TTolvarenRefreshParam& param, bool autoOK, TRefreshDialogView* view) {
  UiHost& host = CurrentUiHost();
  TRefreshPresenter presenter;
  {
    // The busy cursor lasts only while the list is read and the source loaded, not while the
    // window is open.
    BusyCursor busy(host);
    presenter.FillClassList();
    presenter.LoadFromParam(param);
  }
  // With autoOK, a run with no checked class returns before TakeValues, so nothing is stored.
  if (autoOK) {
    if (!presenter.ClickOK()) return false;
  } else {
    if (!view) throw Error("the refresh dialog has no window");
    if (!view->Execute(presenter)) return false;
  }
  presenter.TakeValues();
  return true;
}

}  // namespace tolvaren
