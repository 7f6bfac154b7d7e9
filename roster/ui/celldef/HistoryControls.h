#pragma once

#include <functional>

#include "roster/cellitems/HistoryChoice.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tolvaren {

// The group "历史记录" of the cell dialog's field page and the wizard's second page: the choice,
// the count, the from/to panel, the condition button with its label and the order box. The
// numbers are boxes with up-down arrows that take only what is stored: a count of 0 to 999, a
// range of 1 to 999.
struct THistoryControls {
  QComboBox* cboHisOption = nullptr;
  QSpinBox* udHisCount = nullptr;
  QFrame* pnlHisXY = nullptr;
  QSpinBox* udHisFrom = nullptr;
  QSpinBox* udHisTo = nullptr;
  QPushButton* btnCondition = nullptr;
  QLabel* lblCondition = nullptr;
  QCheckBox* cbxIsDescOrder = nullptr;

  // Makes the controls in a group; conditionName names the condition button.
  QGroupBox* Build(QWidget* parent, const char* conditionName);
  // Runs changed on every change of the choice, the numbers and the order box.
  void OnChange(QWidget* context, const std::function<void()>& changed);

  void Show(const THistoryChoice& choice);
  // Choice, numbers and order into choice; expression and condition stay.
  void Read(THistoryChoice& choice) const;
  // Enabled when the expression allows a history; the range panel for the range choices; the
  // label when a condition is set.
  void ShowState(bool enabled, const THistoryChoice& choice);
};

}  // namespace tolvaren
