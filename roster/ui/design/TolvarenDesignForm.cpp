/*
 * Builds and runs the roster designer window. A table of definitions becomes named QActions, which
 * then feed toolbar buttons, menus and three context pop-ups. Each action goes through Edit: the
 * sheet's in-cell edit ends, a TRosterDesigner step runs, and ShowDesigner refreshes check states,
 * caption and sheet. Sheet callbacks mark edits as modified, open a context menu on right-click,
 * and reload a visible cell definition dialog when the selection moves. Showing the window applies
 * rights and, once, schedules the roster wizard after the window is exposed. RunDesigner hands the
 * caller's lists to the designer and runs the form modally and maximised.
 */
#include "roster/ui/design/TolvarenDesignForm.h"

#include <exception>
#include <optional>

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include "controls/toolbars/Dock97.h"
#include "controls/toolbars/Toolbar97.h"
#include "controls/toolbars/ToolbarButton97.h"
#include "exchange/ui/TolvarenExchangeForms.h"
#include "foundation/rights/Privilege.h"
#include "foundation/seams/UiHost.h"
#include "platform/sheet/view/SheetGeometry.h"
#include "platform/sheet/view/TF1BookView.h"
#include "platform/text/QtText.h"
#include "qtui/HandlerGuard.h"
#include "qtui/ModuleImages.h"
#include "roster/ui/F1MulEditForm.h"
#include "roster/ui/TolvarenCellFormat.h"
#include "roster/ui/celldef/TolvarenCondDef.h"
#include "roster/ui/design/TolvarenDesignPropertyForm.h"
#include "roster/ui/design/TolvarenOpenSaveForm.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/wizard/HMCWizardForm.h"
#include "roster/wizard/WizardLaunch.h"

namespace tolvaren {

namespace {

// Passed as glyph to AddAction for actions that get neither an icon nor an ImageIndex property.
constexpr int kNoGlyph = -1;
// The button code F1MouseUp compares against; any other button opens no pop-up.
constexpr int kRightButton = 2;

// Lets the Def table store a Glyph and kNoGlyph in the same int field.
int G(Glyph glyph) {
  return static_cast<int>(glyph);
}

}  // namespace

// Shows the list over the owner window and returns the free function's result unchanged.
bool TfrmTolvarenDesign::WindowDialogs::ShowRosterList(TRosterListRecord& record) {
  return tolvaren::ShowRosterList(record, owner_);
}

bool TfrmTolvarenDesign::WindowDialogs::ShowRosterProperty(TRosterPropertyRecord& record) {
  return tolvaren::ShowRosterProperty(record, owner_);
}

// The designer is given m_currentDialogs, which forwards to whatever m_dialogs points at, so
// SetDialogs can swap in other dialogs after construction without rebinding the designer. Actions
// are built before toolbars and menus because those look actions up by name. NewRoster runs last,
// once every handler is in place.
TfrmTolvarenDesign::TfrmTolvarenDesign(QWidget* parent)
    : TfrmFDesignBase(parent), m_designer(Sheet(), m_currentDialogs) {
  setObjectName(QStringLiteral("frmTolvarenDesign"));
  setWindowTitle(QStringLiteral("高级花名册设计器"));
  // Indexes the base form's actions by object name so Action finds them alongside the ones
  // AddAction registers; a later AddAction with the same name replaces the entry.
  for (QAction* action : ActionList1()) m_actions[action->objectName()] = action;
  BuildActions();
  BuildToolbars();
  BuildMenus();

  // Only a committed edit marks the roster modified; a cancelled one leaves the flag as it was.
  Sheet().OnEndEdit = [this](std::string&, bool& cancel) {
    if (!cancel) Info().Modified = true;
  };
  // The modifier argument is dropped; only the button and the viewport position reach F1MouseUp.
  Sheet().OnMouseUp = [this](int button, int, int x, int y) {
    GuardHandler([&] { F1MouseUp(button, x, y); });
  };
  // While the cell definition dialog shows, it follows the active cell.
  Sheet().OnSelChange = [this] {
    // With the dialog hidden, a selection change does nothing, so the dialog never opens by
    // itself.
    if (!IsCondDefVisible()) return;
    GuardHandler([this] {
      ShowCondDefForActiveCell();
      // Focus goes back to the sheet after the reload, so the keys keep moving the selection.
      F1()->setFocus();
    });
  };
  // Starts from an empty roster, so the sheet and the actions reflect a definition before the
  // caller opens one.
  NewRoster();
}

TfrmTolvarenDesign::~TfrmTolvarenDesign() {
  // The dialog is freed and the sheet callbacks are cleared first, so that no callback reaches
  // this form after it is gone.
  FreeCondDef();
  Sheet().OnSelChange = nullptr;
  Sheet().OnEndEdit = nullptr;
  Sheet().OnMouseUp = nullptr;
  // Leaves the report with no pointer to this window's sheet view.
  m_designer.Report().F1Book = nullptr;
}

QAction* TfrmTolvarenDesign::Action(const QString& name) const {
  // Returns null for an unknown name; callers that dereference the result depend on the names
  // registered in the constructor and in BuildActions.
  const auto it = m_actions.find(name);
  return it == m_actions.end() ? nullptr : it->second;
}

QAction* TfrmTolvarenDesign::AddAction(const char* name, const char* caption,
                                       const QKeySequence& shortcut, int glyph) {
  // The action is a child of the form and is added to the window, so its shortcut fires from any
  // child widget. An empty shortcut is left unset. A glyph other than kNoGlyph sets the ImageIndex
  // property and a 16-pixel icon.
  auto* action = new QAction(QString::fromUtf8(caption), this);
  action->setObjectName(QString::fromUtf8(name));
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  if (glyph != kNoGlyph) {
    action->setProperty("ImageIndex", EditIndex(static_cast<Glyph>(glyph)));
    action->setIcon(QIcon(QPixmap::fromImage(DrawGlyph(static_cast<Glyph>(glyph), 16))));
  }
  addAction(action);
  m_actions[action->objectName()] = action;
  return action;
}

void TfrmTolvarenDesign::Connect(QAction* action, std::function<void()> handler) {
  // Every handler runs inside GuardHandler; the std::function is moved into the lambda, so each
  // connection holds its own handler.
  connect(action, &QAction::triggered, this,
          [handler = std::move(handler)] { GuardHandler(handler); });
}

void TfrmTolvarenDesign::Edit(const std::function<void()>& step) {
  // Ending the edit first lets the step see the committed cell text. ShowDesigner then also
  // reloads a visible cell dialog, so the dialog matches what the step did.
  F1()->EndEdit();
  step();
  ShowDesigner();
}

// Registers the file, edit, view and help actions from the table, then the multi-line edit action,
// and connects each one to its designer step.
void TfrmTolvarenDesign::BuildActions() {
  struct Def {
    const char* name;
    const char* caption;
    QKeyCombination shortcut;
    int glyph;
  };
  // An empty combination gives an empty QKeySequence, which AddAction leaves unset.
  const QKeyCombination none{};
  const Def defs[] = {
      {"actFileNew", "新建", Qt::CTRL | Qt::Key_N, G(Glyph::New)},
      {"actFileOpen", "打开...", Qt::CTRL | Qt::Key_O, G(Glyph::Open)},
      {"actFileSave", "保存", Qt::CTRL | Qt::Key_S, G(Glyph::Save)},
      {"actFileSaveAs", "另存为", none, kNoGlyph},
      {"actFileSend", "发送", none, G(Glyph::Send)},
      {"actFileRecive", "接收", none, G(Glyph::Receive)},
      {"ActCondDef", "定义条件", Qt::CTRL | Qt::Key_T, G(Glyph::Condition)},
      {"ActMCProperty", "名册属性", Qt::CTRL | Qt::Key_P, G(Glyph::Property)},
      {"ActFilePrintSetup", "打印设置...", none, G(Glyph::PageSetup)},
      {"ActFilePreview", "打印预览...", none, G(Glyph::Preview)},
      {"ActFilePrint", "打印", none, G(Glyph::Print)},
      {"actFmtCell", "单元格格式", Qt::CTRL | Qt::Key_B, G(Glyph::CellFormat)},
      {"ActViewGridLine", "显示网格线", none, G(Glyph::GridLines)},
      {"actViewZeroValue", "显示零值", none, G(Glyph::ZeroValues)},
      {"ActFileClose", "退出", none, G(Glyph::Exit)},
      {"ActEditPasteAll", "全部(&A)", none, kNoGlyph},
      {"ActEditPasteValueFormat", "文字+格式", Qt::CTRL | Qt::Key_V, G(Glyph::Paste)},
      {"ActEditPasteValue", "文字", none, G(Glyph::PasteValue)},
      {"ActEditPasteFormat", "格式", none, kNoGlyph},
      {"ActEditPasteCond", "条件", Qt::CTRL | Qt::SHIFT | Qt::Key_T, kNoGlyph},
      {"ActEditClearAll", "全部(&A)", none, kNoGlyph},
      {"ActEditClearValueFormat", "文字+格式", QKeyCombination(Qt::Key_Delete), G(Glyph::Clear)},
      {"actEditClearValue", "文字", none, kNoGlyph},
      {"ActEditClearFormat", "格式", none, kNoGlyph},
      {"ActeditClearCond", "条件", Qt::CTRL | Qt::SHIFT | Qt::Key_Delete, kNoGlyph},
      {"ActHelpContent", "内容", QKeyCombination(Qt::Key_F1), G(Glyph::Help)},
  };
  for (const Def& def : defs)
    AddAction(def.name, def.caption, QKeySequence(def.shortcut), def.glyph);
  // Kept in a member so BuildMenus can append it to the edit menu; it is tagged with the Edit
  // category.
  m_acCellMulEdit =
      AddAction("acCellMulEdit", "多行编辑", QKeySequence(Qt::Key_F2), G(Glyph::MultiLineEdit));
  m_acCellMulEdit->setProperty("Category", QStringLiteral("Edit"));
  // Ctrl+V and Delete belong to the designer's paste and delete.
  m_acCellPatse->setShortcut(QKeySequence());
  m_acCellClear->setShortcut(QKeySequence());
  // Checkable, so ShowDesigner can mirror the roster's settings and the handlers can read
  // isChecked.
  Action(QStringLiteral("ActViewGridLine"))->setCheckable(true);
  Action(QStringLiteral("actViewZeroValue"))->setCheckable(true);

  // Shorthand for the lookups below; d lets the two view handlers reach the designer by reference.
  auto a = [this](const char* name) { return Action(QLatin1String(name)); };
  TRosterDesigner& d = m_designer;
  // The cell dialog must not stay on a cell of a roster that was left: its "保存" would write
  // that definition into the next one.
  Connect(a("actFileNew"), [this] {
    Edit([this] {
      // FreeCondDef runs only when FileNew reports success. On false, the dialog stays on the
      // roster that is still current.
      if (m_designer.FileNew()) FreeCondDef();
    });
  });
  Connect(a("actFileOpen"), [this] {
    Edit([this] {
      if (m_designer.FileOpen()) FreeCondDef();
    });
  });
  Connect(a("actFileSave"), [this] { Edit([this] { m_designer.Save(); }); });
  Connect(a("actFileSaveAs"), [this] { Edit([this] { m_designer.SaveAs(); }); });
  Connect(a("ActMCProperty"), [this] {
    Edit([this] { m_designer.EditProperties(); });
    // The keys go back to the designer, not to the cell dialog the window system may pick.
    activateWindow();
    F1()->setFocus();
  });
  Connect(a("ActCondDef"), [this] { ActCondDefExecute(); });
  Connect(a("actFmtCell"), [this] { ShowCellFormat(); });
  // triggered fires after a checkable action has toggled, so isChecked is already the new setting
  // passed to the designer.
  Connect(a("ActViewGridLine"), [this, &d] {
    Edit([&] { d.SetShowGridLine(Action(QStringLiteral("ActViewGridLine"))->isChecked()); });
  });
  Connect(a("actViewZeroValue"), [this, &d] {
    Edit([&] { d.SetShowZeroValue(Action(QStringLiteral("actViewZeroValue"))->isChecked()); });
  });
  // Closing goes through closeEvent, which can refuse.
  connect(a("ActFileClose"), &QAction::triggered, this, &QWidget::close);
  using Paste = TRosterDesigner::PasteKind;
  // Pastes text and format with definitionsFollow set, then triggers the condition paste so the
  // definitions follow the cells. That paste runs as its own Edit, so the edit is ended and the
  // designer refreshed a second time.
  Connect(a("ActEditPasteAll"), [this] {
    Edit([this] {
      m_designer.PasteCells(Paste::TextAndFormat, TF1BookView::ClipboardSource(),
                            /*definitionsFollow=*/true);
    });
    Action(QStringLiteral("ActEditPasteCond"))->trigger();
  });
  // The designer's pastes take what the user copied last, wherever, as the sheet's own paste.
  Connect(a("ActEditPasteValueFormat"), [this] {
    Edit([this] { m_designer.PasteCells(Paste::TextAndFormat, TF1BookView::ClipboardSource()); });
  });
  Connect(a("ActEditPasteValue"), [this] {
    Edit([this] { m_designer.PasteCells(Paste::Text, TF1BookView::ClipboardSource()); });
  });
  Connect(a("ActEditPasteFormat"), [this] {
    Edit([this] { m_designer.PasteCells(Paste::Format, TF1BookView::ClipboardSource()); });
  });
  Connect(a("ActEditPasteCond"), [this] { Edit([this] { m_designer.PasteDefinitions(); }); });
  Connect(a("ActEditClearAll"), [this] { Edit([this] { m_designer.ClearAll(); }); });
  Connect(a("ActEditClearValueFormat"),
          [this] { Edit([this] { m_designer.ClearValueFormat(); }); });
  Connect(a("actEditClearValue"), [this] {
    Edit([this] {
      // These two clears call the sheet directly rather than a designer step, so the modified flag
      // is set here.
      Info().Modified = true;
      Sheet().Clear(kClearValues);
    });
  });
  Connect(a("ActEditClearFormat"), [this] {
    Edit([this] {
      Info().Modified = true;
      Sheet().Clear(kClearFormats);
    });
  });
  Connect(a("ActeditClearCond"), [this] { Edit([this] { m_designer.ClearDefinitions(); }); });
  Connect(a("ActHelpContent"), [] { OpenHelpContent(); });
  Connect(a("actFileSend"), [this] { ShowSendForm(this); });
  Connect(a("actFileRecive"), [this] { ShowReciveForm(this); });
  Connect(a("ActFilePrintSetup"), [this] {
    Edit([this] {
      // The report is prepared from the current roster first; the settings are stored back only
      // when the page setup dialog is accepted.
      m_designer.PrepareReport();
      if (m_designer.Report().ExecutePageSetup()) m_designer.StoreReportSettings();
    });
  });
  Connect(a("ActFilePreview"), [this] {
    Edit([this] {
      m_designer.PrepareReport();
      m_designer.Report().Preview();
      // Unlike page setup, preview stores the report settings unconditionally.
      m_designer.StoreReportSettings();
    });
  });
  Connect(a("ActFilePrint"), [this] {
    Edit([this] {
      m_designer.PrepareReport();
      // Printing does not store the report settings back.
      m_designer.Report().Print(true);
    });
  });
  Connect(m_acCellMulEdit, [this] { EditMultiLine(); });
}

// Fills the main toolbar from the button table and adds three format buttons to the format
// toolbar, between the dock's BeginUpdate and EndUpdate. The paste and clear pop-ups are created
// here, still empty, because the table refers to them; BuildMenus fills them later.
void TfrmTolvarenDesign::BuildToolbars() {
  Dock971()->BeginUpdate();
  m_toolbar971 = new TToolbar97(Dock971());
  m_toolbar971->setObjectName(QStringLiteral("Toolbar971"));
  // The main toolbar takes dock position 0 and the format toolbar position 1.
  DockFixed(*m_toolbar971, 0);
  DockFixed(*tbFormat(), 1);

  m_pmPaste = new QMenu(QStringLiteral("粘贴"), this);
  m_pmPaste->setObjectName(QStringLiteral("pmPaste"));
  m_pmClear = new QMenu(QStringLiteral("删除"), this);
  m_pmClear->setObjectName(QStringLiteral("pmClear"));

  // A button that shows the action's state; the click runs click, or the action itself.
  struct Button {
    const char* action;
    Glyph glyph;
    const char* caption;    // null: the glyph alone
    const char* clickName;  // another action the click runs, or null
    QMenu* dropdown;
  };
  // Table order is toolbar order. acCellCopy is one of the base form's actions, found through the
  // names indexed in the constructor.
  const Button buttons[] = {
      {"actFileNew", Glyph::New, nullptr, nullptr, nullptr},
      {"actFileOpen", Glyph::Open, "打开", nullptr, nullptr},
      {"actEditClearValue", Glyph::Clear, nullptr, "actEditClearValue", m_pmClear},
      {"actFileSave", Glyph::Save, nullptr, nullptr, nullptr},
      {"ActFilePreview", Glyph::Preview, "预览", nullptr, nullptr},
      {"ActEditPasteValueFormat", Glyph::Paste, nullptr, "ActEditPasteValueFormat", m_pmPaste},
      {"ActCondDef", Glyph::Condition, "条件", nullptr, nullptr},
      {"acCellCopy", Glyph::Copy, nullptr, nullptr, nullptr},
      {"ActFileClose", Glyph::Exit, nullptr, nullptr, nullptr},
      {"ActMCProperty", Glyph::Property, "属性", nullptr, nullptr},
  };
  for (const Button& b : buttons) {
    QAction* action = Action(QLatin1String(b.action));
    auto* button = new TToolbarButton97(m_toolbar971);
    button->setObjectName(QStringLiteral("tb") + action->objectName());
    button->SetGlyph(DrawGlyph(b.glyph, 16));
    button->setToolTip(action->toolTip());
    if (b.caption) {
      button->SetCaption(QString::fromUtf8(b.caption));
      button->SetDisplayMode(TButtonDisplayMode::dmBoth);
      // Width is the caption's advance plus 12 and 18 pixels, at least 23, and the height is 22;
      // for example, a caption 24 pixels wide gives a 54 by 22 button.
      const int width = button->fontMetrics().horizontalAdvance(button->Caption()) + 12 + 18;
      button->setFixedSize(std::max(width, 23), 22);
    } else {
      button->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
    }
    // Only the paste and clear buttons carry a dropdown, shown as a combo next to the click area.
    if (b.dropdown) button->SetDropdownMenu(b.dropdown);
    if (b.dropdown) button->SetDropdownCombo(true);
    // The button copies the action's enabled state now and on every later change, so
    // EnableActionsByRights greys the toolbar too.
    button->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, button,
            [button, action] { button->setEnabled(action->isEnabled()); });
    // A click triggers the button's own action, which runs the handler that Connect installed.
    button->OnClick = [action] { action->trigger(); };
  }

  new TToolbarSep97(tbFormat());
  for (const char* name : {"actFmtCell", "ActViewGridLine", "actViewZeroValue"}) {
    QAction* action = Action(QLatin1String(name));
    auto* button = new TToolbarButton97(tbFormat());
    button->setObjectName(QStringLiteral("tb") + action->objectName());
    button->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
    // These buttons are bound through SetAction rather than wired by hand like the main toolbar's.
    button->SetAction(action);
  }
  Dock971()->EndUpdate();
}

// Must run after BuildToolbars, which creates m_pmPaste and m_pmClear. Fills both pop-ups, inserts
// the file menu before the edit menu, and puts the two pop-ups in place of the sheet's paste and
// clear entries. It then adds the settings and help menus and builds the three pop-ups F1MouseUp
// picks from.
void TfrmTolvarenDesign::BuildMenus() {
  auto a = [this](const char* name) { return Action(QLatin1String(name)); };
  m_pmPaste->addActions({a("ActEditPasteAll"), a("ActEditPasteValueFormat")});
  m_pmPaste->addSeparator();
  m_pmPaste->addActions({a("ActEditPasteValue"), a("ActEditPasteFormat"), a("ActEditPasteCond")});
  m_pmClear->addActions({a("ActEditClearAll"), a("ActEditClearValueFormat")});
  m_pmClear->addSeparator();
  m_pmClear->addActions({a("actEditClearValue"), a("ActEditClearFormat"), a("ActeditClearCond")});

  QMenuBar* bar = MainMenu1();
  auto* file = new QMenu(QStringLiteral("文件(&F)"), bar);
  file->addActions({a("actFileNew"), a("actFileOpen"), a("actFileSave"), a("actFileSaveAs")});
  file->addSeparator();
  file->addActions({a("actFileSend"), a("actFileRecive")});
  file->addSeparator();
  file->addActions({a("ActFilePrintSetup"), a("ActFilePreview"), a("ActFilePrint")});
  file->addSeparator();
  file->addAction(a("ActFileClose"));
  bar->insertMenu(EditMenu()->menuAction(), file);

  // The sheet's own paste, paste values and clear give way to the two submenus.
  QMenu* edit = EditMenu();
  for (QAction* hidden : {m_acCellPatse, m_acCellPatseValue, m_acCellClear})
    edit->removeAction(hidden);
  // value(1) gives null when fewer than two entries remain; insertMenu then appends the pop-ups at
  // the end.
  QAction* firstLine = edit->actions().value(1);  // after copy
  // Both are inserted before the same entry, so paste ends up above clear.
  edit->insertMenu(firstLine, m_pmPaste);
  edit->insertMenu(firstLine, m_pmClear);
  edit->addSeparator();
  edit->addAction(m_acCellMulEdit);

  FormatMenu()->addSeparator();
  FormatMenu()->addAction(a("actFmtCell"));

  QMenu* settings = bar->addMenu(QStringLiteral("设置(&S)"));
  settings->addActions({a("ActCondDef"), a("ActMCProperty")});
  settings->addSeparator();
  settings->addActions({a("ActViewGridLine"), a("actViewZeroValue")});
  QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
  help->addAction(a("ActHelpContent"));

  // The cell pop-up shares the paste and clear submenus with the edit menu and the toolbar
  // dropdowns.
  m_pmEdit = new QMenu(this);
  m_pmEdit->setObjectName(QStringLiteral("pmEdit"));
  m_pmEdit->addAction(m_acCellCopy);
  m_pmEdit->addMenu(m_pmPaste);
  m_pmEdit->addMenu(m_pmClear);
  m_pmEdit->addSeparator();
  m_pmEdit->addAction(a("ActCondDef"));
  m_pmEdit->addSeparator();
  m_pmEdit->addAction(a("actFmtCell"));
  m_pmRowHeader = new QMenu(this);
  m_pmRowHeader->setObjectName(QStringLiteral("pmRowHeader"));
  m_pmRowHeader->addActions({m_acInsertRow, m_acDeleteRow});
  m_pmColHeader = new QMenu(this);
  m_pmColHeader->setObjectName(QStringLiteral("pmColHeader"));
  m_pmColHeader->addActions({m_acinsertCol, m_acDeleteCol});
}

// ---------------------------------------------------------------- showing the designer

void TfrmTolvarenDesign::ShowDesigner() {
  // A visible cell dialog reloads first, so it shows what the last step did to its cell before the
  // sheet repaints.
  if (IsCondDefVisible()) CondDefWindow()->FollowCell();
  Action(QStringLiteral("ActViewGridLine"))->setChecked(Info().ShowGridLine);
  Action(QStringLiteral("actViewZeroValue"))->setChecked(Info().ShowZeroValue);
  setWindowTitle(ToQString(m_designer.Caption()));
  F1()->Refresh();
}

void TfrmTolvarenDesign::OpenRoster(int mcid) {
  // The designer decides between a stored roster and a new one; the form only refreshes.
  m_designer.OpenRoster(mcid);
  ShowDesigner();
}

void TfrmTolvarenDesign::NewRoster() {
  m_designer.NewRoster();
  ShowDesigner();
}

void TfrmTolvarenDesign::EnableActionsByRights() {
  // A null privilege object disables all five actions. The save right is also passed to the
  // designer as CanSave.
  const TPrivilegeCustom* rights = Privilege();
  auto allowed = [rights](const char* func) { return rights && rights->HasFunc(func); };
  Action(QStringLiteral("actFileNew"))->setEnabled(allowed(kFuncNewRoster));
  Action(QStringLiteral("actFileSave"))->setEnabled(allowed(kFuncSaveRoster));
  Action(QStringLiteral("actFileSaveAs"))->setEnabled(allowed(kFuncSaveRoster));
  Action(QStringLiteral("actFileSend"))->setEnabled(allowed(kFuncSendRosters));
  Action(QStringLiteral("actFileRecive"))->setEnabled(allowed(kFuncReceiveRosters));
  m_designer.CanSave = allowed(kFuncSaveRoster);
}

namespace {

// Runs once, when the window is first exposed; then goes.
class OnFirstExpose : public QObject {
 public:
  // Parented to the window, so the filter is deleted with the window if the expose never arrives.
  OnFirstExpose(QWindow& window, std::function<void()> run)
      : QObject(&window), run_(std::move(run)) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only an expose that leaves the window exposed counts; an expose for an obscured window
    // passes through.
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      // Removed before run_ so a nested expose during run_ cannot run it again; deleteLater waits
      // until event handling returns.
      watched->removeEventFilter(this);
      run_();
      deleteLater();
    }
    // Returns false so the window still receives the expose.
    return false;
  }

 private:
  std::function<void()> run_;
};

}  // namespace

void TfrmTolvarenDesign::showEvent(QShowEvent* event) {
  TfrmFDesignBase::showEvent(event);
  // Rights are applied again on every show.
  GuardHandler([this] { EnableActionsByRights(); });
  // Launches only when the designer asks for the wizard, only once per window, and only on a show
  // the program caused, not a spontaneous one from the window system.
  if (m_designer.ShowWizard && !m_wizardLaunched && !event->spontaneous()) {
    m_wizardLaunched = true;
    // The wizard and its "保存完毕" are placed over the designer: they wait until it is on the
    // screen where the window manager put it, not where it was before it was mapped.
    auto launch = [this] {
      // singleShot(0) moves the launch past the current event, so the wizard starts from the event
      // loop rather than inside showEvent or the expose.
      QTimer::singleShot(0, this, [this] { GuardHandler([this] { LaunchWizard(); }); });
    };
    QWindow* handle = windowHandle();
    // A window with no native handle yet, or one already exposed, launches at once.
    if (handle && !handle->isExposed()) {
      new OnFirstExpose(*handle, launch);
    } else {
      launch();
    }
  }
}

void TfrmTolvarenDesign::closeEvent(QCloseEvent* event) {
  bool mayClose = true;
  GuardHandler([&] {
    // The edit ends first so CloseQuery judges the committed text; a refused close is ignored and
    // the base handler never runs.
    F1()->EndEdit();
    mayClose = m_designer.CloseQuery();
  });
  if (!mayClose) {
    event->ignore();
    return;
  }
  TfrmFDesignBase::closeEvent(event);
}

// ---------------------------------------------------------------- sheet events and actions

void TfrmTolvarenDesign::FormatChanged() {
  // Any format change reported by the base form marks the roster modified.
  Info().Modified = true;
}

void TfrmTolvarenDesign::F1DblClick(int, int) {
  // A double-click starts an in-cell edit of the active cell; the row and column arguments are not
  // used.
  F1()->StartEdit(false, false, false);
}

void TfrmTolvarenDesign::F1MouseUp(int button, int x, int y) {
  // Selecting the whole sheet opens no pop-up.
  if (button != kRightButton || Format().IsAllSelected()) return;
  // lines is scratch output for both calls; only the counts returned are used.
  std::vector<int> lines;
  const int rows = Format().GetSelectedRows(lines, 0, false, false);
  const int cols = Format().GetSelectedCols(lines, 0, false, false);
  QMenu* menu = nullptr;
  // Both counts zero give the cell pop-up; only rows zero gives the column-header pop-up, only
  // cols zero the row-header one. Both nonzero opens nothing.
  if (rows == 0 && cols == 0) {
    menu = m_pmEdit;
  } else if (rows == 0) {
    menu = m_pmColHeader;
  } else if (cols == 0) {
    menu = m_pmRowHeader;
  }
  // x and y are viewport coordinates, mapped to global for the pop-up.
  if (menu) menu->popup(F1()->viewport()->mapToGlobal(QPoint(x, y)));
}

void TfrmTolvarenDesign::InsertRowExecute() {
  // The base form calls these overrides directly rather than through Connect, so each one adds its
  // own GuardHandler around Edit.
  GuardHandler([this] { Edit([this] { m_designer.InsertRow(); }); });
}
void TfrmTolvarenDesign::InsertColExecute() {
  GuardHandler([this] { Edit([this] { m_designer.InsertCol(); }); });
}
void TfrmTolvarenDesign::DeleteRowExecute() {
  GuardHandler([this] { Edit([this] { m_designer.DeleteRow(); }); });
}
void TfrmTolvarenDesign::DeleteColExecute() {
  GuardHandler([this] { Edit([this] { m_designer.DeleteCol(); }); });
}

void TfrmTolvarenDesign::CellCopyExecute() {
  GuardHandler([this] {
    // After the base copy, the designer also copies the cell definitions, so a copy carries both.
    TfrmFDesignBase::CellCopyExecute();
    m_designer.CopyDefinitions();
  });
}

void TfrmTolvarenDesign::ShowCellFormat() {
  F1()->EndEdit();
  // The roster is marked modified only when the format dialog reports a change.
  if (FormatSelectedCells(*F1(), this)) Info().Modified = true;
}

void TfrmTolvarenDesign::ActCondDefExecute() {
  // Ending the in-cell edit first lets the dialog load the committed cell.
  F1()->EndEdit();
  ShowCondDefForActiveCell();
}

void TfrmTolvarenDesign::ShowCondDefForActiveCell() {
  TRosterDesigner& d = m_designer;
  // Does nothing until the caller has given the designer its field, table and text-parameter
  // lists, which the dialog binds to.
  if (!d.Fields || !d.Tables || !d.TextParams) return;
  // The active cell (its merged area) on the screen, for the dialog to leave uncovered.
  QRect cell;
  QWidget* viewport = F1()->viewport();
  const SheetGeometry g(Sheet(), viewport->width(), viewport->height());
  // A cell outside any merge uses a one-cell range of itself; for example, row 3, column 2 gives
  // 3,2 to 3,2.
  const CellRange area =
      Sheet()
          .MergedArea(Sheet().Row(), Sheet().Col())
          .value_or(CellRange{Sheet().Row(), Sheet().Col(), Sheet().Row(), Sheet().Col()});
  // The viewport-relative corner is mapped to global coordinates, the ones the dialog places
  // itself by; an empty rectangle leaves cell a null QRect.
  if (const SheetGeometry::Rect r = g.RangeRect(area); !r.Empty())
    cell = QRect(viewport->mapToGlobal(QPoint(r.x, r.y)), QSize(r.width, r.height));
  ShowCondDef(Sheet().Row(), Sheet().Col(), Info(), *d.Tables, *d.Fields, *d.TextParams, this,
              cell);
  // OnSaved is set again after every show, so a save in the dialog repaints this designer through
  // ShowDesigner.
  if (TfrmTolvarenCondDef* dialog = CondDefWindow()) dialog->OnSaved = [this] { ShowDesigner(); };
}

void TfrmTolvarenDesign::LaunchWizard() {
  TRosterDesigner& d = m_designer;
  if (!d.Fields || !d.Tables) return;
  // A roster with MCID above 0 counts as stored; the wizard runs for it only when
  // ModifyWizardWanted agrees, and for a new roster always.
  const bool stored = Info().MCID > 0;
  if (stored && !ModifyWizardWanted()) return;
  int replaceMCID = 0;
  if (!LaunchRosterWizard(Info(), *d.Fields, *d.Tables, ItemRights::OfOperator(),
                          [&](TRosterWizard& wizard) {
        if (!ShowRosterWizard(wizard, this)) return false;
        replaceMCID = wizard.Working().ReplaceMCID;
        return true;
      }))
    return;
  // Reached only on success: column headings are written, and a new roster is saved under the
  // wizard's name and public flag along with replaceMCID.
  d.WriteColumnHeadings();
  if (!stored) d.SaveNew(Info().MCName, Info().IsPublic, replaceMCID);
  ShowDesigner();
}

void TfrmTolvarenDesign::EditMultiLine() {
  F1()->EndEdit();
  if (EditCellMultiLine(*F1(), this)) Info().Modified = true;
  // The sheet is refreshed whether or not the text changed.
  F1()->Refresh();
}

// ---------------------------------------------------------------- entry points

namespace {

void RunDesigner(const TMCTextParamList* textParams, TvoFields* fields, TvoTables* tables,
                 bool showWizard, int mcid, const std::string& useModal, int* savedMCID,
                 const std::function<void(QWidget&)>& prepare) {
  // busy is optional so the cursor can be restored before exec rather than at return; it covers
  // construction and loading only.
  std::optional<BusyCursor> busy(std::in_place, CurrentUiHost());
  TfrmTolvarenDesign form;
  TRosterDesigner& designer = form.Designer();
  designer.TextParams = textParams;
  designer.Fields = fields;
  designer.Tables = tables;
  designer.ShowWizard = showWizard;
  designer.Info().UseModal = useModal;
  // An mcid below 0 gives a new roster; 0 and above go to OpenRoster.
  if (mcid >= 0) {
    form.OpenRoster(mcid);
  } else {
    form.NewRoster();
  }
  // prepare runs after the roster is loaded and before the window is shown.
  if (prepare) prepare(form);
  busy.reset();
  // Maximised by state: showing it before exec would leave it not modal.
  form.setWindowState(form.windowState() | Qt::WindowMaximized);
  form.exec();
  // Writes back only when the caller's id was below 1; for example, -1 for a roster saved as 57
  // becomes 57, while 12 stays 12.
  if (savedMCID && *savedMCID < 1) *savedMCID = designer.Info().MCID;
}

}  // namespace

void ShowDesignForm(const TMCTextParamList* textParams, TvoFields* fields, TvoTables* tables,
                    bool showWizard, int& mcid, const std::string& useModal,
                    const std::function<void(QWidget&)>& prepare) {
  // mcid serves both ways: RunDesigner reads it to open the roster and writes the saved id back
  // through the same reference when it was below 1.
  RunDesigner(textParams, fields, tables, showWizard, mcid, useModal, &mcid, prepare);
}

void ShowDesignFormModify(const TMCTextParamList* textParams, TvoFields* fields, TvoTables* tables,
                          const std::string& useModal, int mcid,
                          const std::function<void(QWidget&)>& prepare) {
  // Passes no wizard and no out pointer, so nothing is written back to the caller.
  RunDesigner(textParams, fields, tables, false, mcid, useModal, nullptr, prepare);
}

}  // namespace tolvaren
