#pragma once

#include <functional>

#include <QPointer>

#include "qtui/FormBase.h"
#include "roster/session/RefreshPresenter.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace tolvaren {

// The refresh dialog ("刷新数据"): shows a refresh presenter and forwards every user action to
// it. The presenter decides; the dialog only mirrors its state after each action.
class TfrmTolvarenRefresh : public TFormDlgEsc {
  Q_OBJECT
 public:
  explicit TfrmTolvarenRefresh(TRefreshPresenter& presenter, QWidget* parent = nullptr);

  // Shows the presenter's state: classes, boxes, labels.
  void ShowState();

  QListWidget* lbPersonClass() const { return m_lbPersonClass; }
  QCheckBox* cboHigh() const { return m_cboHigh; }
  QCheckBox* ckbOrderByPClass() const { return m_ckbOrderByPClass; }
  QCheckBox* cbIsAutoAdjustWidth() const { return m_cbIsAutoAdjustWidth; }
  QCheckBox* chkAutoAdjust() const { return m_chkAutoAdjust; }
  QToolButton* btSearch() const { return m_btSearch; }
  QToolButton* btChoose() const { return m_btChoose; }
  QLabel* lblSearch() const { return m_lblSearch; }
  QLabel* lblChoose() const { return m_lblChoose; }
  QPushButton* Button1() const { return m_button1; }
  QPushButton* Button2() const { return m_button2; }
  QAction* N1() const { return m_n1; }
  QAction* N2() const { return m_n2; }
  QMenu* PopupMenu1() const { return m_popupMenu1; }

  // The mouse press rule of the class list, for a press at pos (viewport coordinates).
  void PressClassList(QPoint pos, Qt::MouseButton button);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateLabels();

  TRefreshPresenter& m_presenter;
  QGroupBox* m_groupBox1;
  QListWidget* m_lbPersonClass;
  QGroupBox* m_groupBox2;
  QCheckBox* m_cboHigh;
  QCheckBox* m_ckbOrderByPClass;
  QToolButton* m_btSearch;
  QLabel* m_lblSearch;
  QToolButton* m_btChoose;
  QLabel* m_lblChoose;
  QGroupBox* m_groupBox3;
  QCheckBox* m_cbIsAutoAdjustWidth;
  QCheckBox* m_chkAutoAdjust;
  QPushButton* m_button1;
  QPushButton* m_button2;
  QMenu* m_popupMenu1;
  QAction* m_n1;
  QAction* m_n2;
};

// The dialog as the presenter's window: modal over parent (the active window when null).
class QtRefreshDialogView : public TRefreshDialogView {
 public:
  explicit QtRefreshDialogView(QWidget* parent = nullptr) : m_parent(parent) {}
  bool Execute(TRefreshPresenter& presenter) override;
  // Runs on the dialog before it is shown (an export makes it transient for the host's window).
  void SetPrepare(std::function<void(QWidget&)> prepare) { m_prepare = std::move(prepare); }

 private:
  QPointer<QWidget> m_parent;
  std::function<void(QWidget&)> m_prepare;
};

}  // namespace tolvaren
