#pragma once

#include <functional>
#include <memory>

#include <QRect>
#include <QTimer>

#include "foundation/rights/Privilege.h"
#include "qtui/FormBase.h"
#include "roster/celldef/CondDef.h"
#include "roster/ui/celldef/HistoryControls.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tolvaren {

class TfamTreeField;
class TvoEdit2;

// "定义条件": the definition of the designer's current cell. One modeless window that stays
// open while the user moves from cell to cell; the designer reloads it for each new cell.
class TfrmTolvarenCondDef : public TFormDlg {
  Q_OBJECT
 public:
  // The tree offers, and 保存 takes, the items rights allow.
  explicit TfrmTolvarenCondDef(const ItemRights& rights, QWidget* parent = nullptr);
  ~TfrmTolvarenCondDef() override;

  // Binds the designer's roster and lists and loads the cell.
  void Bind(TMCExInfo& info, TvoTables& tables, TvoFields& fields,
            const TMCTextParamList& textParams);
  void LoadCell(int row, int col);
  // Loads the cell again when its definition changed under the dialog (a paste, a clear):
  // the dialog shows what the cell holds, and its "保存" cannot undo that change unseen.
  void FollowCell();
  TCondDefModel* Model() const { return m_model.get(); }

  QTabWidget* pcMain() const { return m_pcMain; }
  TfamTreeField* famField() const { return m_famField; }
  QPlainTextEdit* mmFieldExpr() const { return m_mmFieldExpr; }
  QPlainTextEdit* mmFormula() const { return m_mmFormula; }
  QPlainTextEdit* mmParamString() const { return m_mmParamString; }
  QComboBox* cboHisOption() const { return m_history.cboHisOption; }
  const THistoryControls& History() const { return m_history; }
  QTreeWidget* lvParam() const { return m_lvParam; }
  bool IsCompact() const { return m_compact; }
  // After a definition was saved: the cell's text changed, the owner repaints.
  std::function<void()> OnSaved;
  // Showing the dialog for another cell restores it from compact mode.
  void SetCompactOff() { SetCompact(false); }

  // The tree's pop-up and the buttons.
  void SelectItemExecute();
  void AddItemExecute();
  void FuncWizardExecute();
  void btConditionClick();
  void btnAddClick();
  bool btSaveClick();
  void btnMinClick();

  // Moves the window off cell (global coordinates) when it covers it, by the frame the window
  // manager gives it: until that frame is known, one like its owner's; once known, once more.
  void PlaceClearOf(const QRect& cell);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kFrameChecks = 40;  // every 50 ms: two seconds
  void CheckFrame();
  // The frame the window has, or, before the window manager added one, the frame it will get.
  QRect ExpectedFrame() const;
  void PlaceClearOfCell();
  void BuildFieldPage(QWidget* page);
  void BuildTotalPage(QWidget* page);
  void BuildParamPage(QWidget* page);
  void RefreshParams();
  // Model to controls, and the control state.
  void ShowModel();
  void ShowControls();
  // Controls to model.
  void ReadControls();
  QPlainTextEdit* ActiveMemo() const;
  void InsertAtCaret(QPlainTextEdit* memo, const QString& text);
  void SetCompact(bool compact);

  ItemRights m_rights;
  std::unique_ptr<TCondDefModel> m_model;
  TfamTreeField* m_famField;
  QMenu* m_treeMenu;
  QTabWidget* m_pcMain;
  QPlainTextEdit* m_mmFieldExpr;
  THistoryControls m_history;
  QPlainTextEdit* m_mmFormula;
  QButtonGroup* m_rgTotal;
  QCheckBox* m_cbIsChinaRMB;
  QTreeWidget* m_lvParam;
  QPlainTextEdit* m_mmParamString;
  QFrame* m_pnlSave;
  bool m_loading = false;
  bool m_compact = false;
  QRect m_normalBounds;
  int m_paramCount = -1;
  QRect m_cell;
  QTimer m_frameTimer;
  int m_frameChecks = 0;
};

// Where a window with frame goes so that it leaves avoid (global coordinates) uncovered: where
// it stands when it covers nothing, else just below or above avoid, else beside it, within
// screen (empty: no limit).
QPoint PlaceClear(const QRect& frame, const QRect& avoid, const QRect& screen);

// The designer's entry points: one window per process, made on first use. activeCell, the
// cell on the screen, is kept uncovered; the window otherwise stays where it was.
void ShowCondDef(int row, int col, TMCExInfo& info, TvoTables& tables, TvoFields& fields,
                 const TMCTextParamList& textParams, QWidget* parent = nullptr,
                 const QRect& activeCell = QRect());
bool IsCondDefVisible();
void FreeCondDef();
// The window, or null before the first ShowCondDef and after FreeCondDef.
TfrmTolvarenCondDef* CondDefWindow();

}  // namespace tolvaren
