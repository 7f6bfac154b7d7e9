#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "roster/session/RosterDesigner.h"
#include "roster/ui/FDesignBase.h"

class QMenu;

namespace tolvaren {

class TMCTextParamList;
class TToolbar97;
class TvoFields;
class TvoTables;

// The roster designer ("高级花名册设计器"): the formatting window of the layout sheet with the
// roster's file, layout, definition and property actions. A view over TRosterDesigner, which
// owns the definition and does the work.
class TfrmTolvarenDesign : public TfrmFDesignBase {
  Q_OBJECT
 public:
  explicit TfrmTolvarenDesign(QWidget* parent = nullptr);
  ~TfrmTolvarenDesign() override;

  TRosterDesigner& Designer() { return m_designer; }
  TMCExInfo& Info() { return m_designer.Info(); }
  // An action of ActionList2 or of the base form by name, or null.
  QAction* Action(const QString& name) const;
  TToolbar97* Toolbar971() const { return m_toolbar971; }
  QMenu* pmEdit() const { return m_pmEdit; }
  QMenu* pmPaste() const { return m_pmPaste; }
  QMenu* pmClear() const { return m_pmClear; }
  QMenu* pmRowHeader() const { return m_pmRowHeader; }
  QMenu* pmColHeader() const { return m_pmColHeader; }

  // The roster list and property dialogs; tests put their own.
  void SetDialogs(TDesignerDialogs* dialogs) { m_dialogs = dialogs; }

  // Opens roster mcid (a new roster when it is not stored) and shows it.
  void OpenRoster(int mcid);
  void NewRoster();
  // The actions' checked states and the sheet as the designer has them.
  void ShowDesigner();
  void EnableActionsByRights();
  // "定义条件" (Ctrl+T).
  void ActCondDefExecute();

 protected:
  void FormatChanged() override;
  void F1DblClick(int row, int col) override;
  void InsertRowExecute() override;
  void InsertColExecute() override;
  void DeleteRowExecute() override;
  void DeleteColExecute() override;
  void CellCopyExecute() override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The dialogs the designer opens, shown over this window unless a test put others.
  class WindowDialogs : public TDesignerDialogs {
   public:
    explicit WindowDialogs(QWidget* owner) : owner_(owner) {}
    bool ShowRosterList(TRosterListRecord& record) override;
    bool ShowRosterProperty(TRosterPropertyRecord& record) override;

   private:
    QWidget* owner_;
  };
  // Forwards to whichever dialogs are current, so the designer keeps one reference.
  class CurrentDialogs : public TDesignerDialogs {
   public:
    explicit CurrentDialogs(TDesignerDialogs*& current) : current_(current) {}
    bool ShowRosterList(TRosterListRecord& record) override {
      return current_->ShowRosterList(record);
    }
    bool ShowRosterProperty(TRosterPropertyRecord& record) override {
      return current_->ShowRosterProperty(record);
    }

   private:
    TDesignerDialogs*& current_;
  };

  QAction* AddAction(const char* name, const char* caption, const QKeySequence& shortcut,
                     int glyph);
  void BuildActions();
  void BuildToolbars();
  void BuildMenus();
  void Connect(QAction* action, std::function<void()> handler);
  // Runs a step of the designer with the in-cell edit ended, then shows the result.
  void Edit(const std::function<void()>& step);
  void F1MouseUp(int button, int x, int y);
  void ShowCellFormat();
  void EditMultiLine();
  // The cell definition dialog for the active cell.
  void ShowCondDefForActiveCell();
  // The roster wizard: for a new roster always, for a stored one when the ini asks for it; a new
  // roster is saved under the wizard's name.
  void LaunchWizard();

  WindowDialogs m_windowDialogs{this};
  TDesignerDialogs* m_dialogs = &m_windowDialogs;
  CurrentDialogs m_currentDialogs{m_dialogs};
  TRosterDesigner m_designer;
  std::map<QString, QAction*> m_actions;
  TToolbar97* m_toolbar971 = nullptr;
  QMenu* m_pmEdit = nullptr;
  QMenu* m_pmPaste = nullptr;
  QMenu* m_pmClear = nullptr;
  QMenu* m_pmRowHeader = nullptr;
  QMenu* m_pmColHeader = nullptr;
  QAction* m_acCellMulEdit = nullptr;
  bool m_closing = false;
  // The wizard runs once per window.
  bool m_wizardLaunched = false;
};

// Opens the designer modally and maximised over a roster (mcid >= 0) or a new roster, with the
// lists the cell definitions are made from (not owned) and the module list of new rosters.
// Afterwards, when mcid was below 1, mcid is the id the roster was saved under (or -1).
// prepare runs on the window before it is shown.
void ShowDesignForm(const TMCTextParamList* textParams, TvoFields* fields, TvoTables* tables,
                    bool showWizard, int& mcid, const std::string& useModal,
                    const std::function<void(QWidget&)>& prepare = {});
// The designer over roster mcid, no wizard, no result.
void ShowDesignFormModify(const TMCTextParamList* textParams, TvoFields* fields, TvoTables* tables,
                          const std::string& useModal, int mcid,
                          const std::function<void(QWidget&)>& prepare = {});

}  // namespace tolvaren
