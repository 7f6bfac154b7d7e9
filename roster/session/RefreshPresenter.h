#pragma once

#include <string>
#include <vector>

#include "roster/session/RefreshParam.h"

namespace tolvaren {

// One row of the person class list.
struct TRefreshClassRow {
  std::string PClassID;
  std::string PClassName;
  bool Checked = false;
};

// The logic of the refresh dialog ("刷新数据"): the person classes the operator may see, the
// condition and person buttons, the fitting options, OK and storing the person source. A window
// shows its state and forwards its events here; the automatic refresh runs it with no window.
class TRefreshPresenter {
 public:
  // The classes of PersonClass (in their display order) that the operator may see.
  void FillClassList();
  // Keeps param; reads the roster's stored source into it (when the roster exists) and sets
  // the list and the boxes from it.
  void LoadFromParam(TTolvarenRefreshParam& param);

  const std::vector<TRefreshClassRow>& Classes() const { return classes_; }
  int SelectedClass() const { return selected_; }
  bool HighChecked() const { return high_; }
  bool OrderByPClassVisible() const { return orderVisible_; }
  bool OrderByPClassChecked() const { return orderChecked_; }
  bool AutoAdjustWidthChecked() const { return autoWidth_; }
  bool AutoAdjustLineHeightChecked() const { return autoHeight_; }
  // "已定义查询条件" or empty.
  std::string SearchLabel() const;
  // "选择了 n 人" or empty.
  std::string ChooseLabel() const;

  // A mouse press in the class list: row is the row under the mouse (-1 for none), left tells
  // the left button, which selects that row first; the selected row's check toggles once.
  // onCheckBox: the press hit the row's check box, which also re-evaluates the order box.
  // Whichever way fewer than two classes are left checked, the order box is hidden and
  // cleared: there is nothing to order by.
  void PressClass(int row, bool left, bool onCheckBox);
  void CheckAllClasses();    // "全选"
  void UncheckAllClasses();  // "全撤"
  void ClickHigh(bool checked);
  void ClickOrderByPClass(bool checked);
  void ClickAutoAdjustWidth(bool checked);
  void ClickAutoAdjustLineHeight(bool checked);
  // " 查询...": the search dialog, or the script designer when "高级查询" is checked.
  void ClickSearch();
  // " 选人...": the person chooser over the checked classes and the operator's persons.
  void ClickChoose();
  // The statement that lists the persons to choose from.
  std::string ChooserStatement() const;
  // "确定": false, after saying "请选择人员库", when no class is checked.
  bool ClickOK();
  // Puts the checked classes into the parameter and, when something changed, stores its text
  // in the roster. A failing store raises.
  void TakeValues();

 private:
  void CheckClass(const std::string& id);
  bool AnyChecked() const;
  int CheckedCount() const;
  void ClearOrderBelowTwoClasses();

  TTolvarenRefreshParam* param_ = nullptr;
  std::vector<TRefreshClassRow> classes_;
  std::vector<std::string> hidden_;
  int selected_ = -1;
  bool high_ = false;
  bool orderVisible_ = false;
  bool orderChecked_ = false;
  bool autoWidth_ = false;
  bool autoHeight_ = false;
};

// The dialog's window: shows the presenter's state modally; true when it closed with OK.
class TRefreshDialogView {
 public:
  virtual ~TRefreshDialogView() = default;
  virtual bool Execute(TRefreshPresenter& presenter) = 0;
};

// The refresh dialog over param; true when it ended with OK, and then param holds the choice.
bool ShowRefreshForm(TTolvarenRefreshParam& param, TRefreshDialogView& view);
// With autoOK no window is shown: OK is pressed at once. The result is then false when no class
// is checked ("请选择人员库" having been said); param keeps what loading put into it, its classes
// are not taken, and the stored source stays unchanged.
// Without autoOK, as the form above; view may be null only with autoOK.
bool ShowRefreshForm(TTolvarenRefreshParam& param, bool autoOK, TRefreshDialogView* view);

}  // namespace tolvaren
