/*
 * Runs the main roster window. It owns a TRosterSession and a TMainSheetEditor on the session's
 * sheet, shows that sheet in a TF1BookView, and for its lifetime installs a MainFormUiHost in
 * place of the current UiHost, restoring the previous host on destruction. Actions are created
 * from the kActions table, and the menus and toolbars look them up by name. Connect wraps each
 * handler in RunGuarded, marks the sheet edited for editing actions and repaints the view.
 * ShowRosterList and ShowSession show the session's state and set m_syncingList so that their own
 * combo changes open nothing. A single-shot timer started on show runs the automatic refresh,
 * whose progress comes back through the host to a panel over the sheet.
 */
#include "roster/ui/main/TolvarenMainForm.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/toolbars/Dock97.h"
#include "controls/toolbars/Toolbar97.h"
#include "controls/toolbars/ToolbarButton97.h"
#include "exchange/ui/TolvarenExchangeForms.h"
#include "foundation/rights/Privilege.h"
#include "foundation/seams/SiblingDialogs.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "foundation/session/PublicVars.h"
#include "foundation/utils/QXStrUtils.h"
#include "platform/sheet/view/TF1BookView.h"
#include "platform/text/QtText.h"
#include "qtui/HandlerGuard.h"
#include "qtui/ModuleImages.h"
#include "roster/ui/F1MulEditForm.h"
#include "roster/ui/FontDialog.h"
#include "roster/ui/design/TolvarenDesignForm.h"
#include "roster/ui/main/WindowOwner.h"
#include "roster/ui/params/TolvarenParamSetup.h"
#include "roster/ui/refresh/TolvarenRefreshForm.h"

namespace tolvaren {

namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kRefreshFailed = "刷新失败";
constexpr const char* kSaveFailed = "保存失败";

// What the failure of an action is called to the operator.
const char* FailureText(std::string_view action) {
  // Only refresh and save have their own failure text; every other action reports the general one.
  if (action == "actVUVReFill") return kRefreshFailed;
  if (action == "actFileSave") return kSaveFailed;
  return "操作失败";
}
// The key code that F1KeyDown treats as the Delete key.
constexpr int kDeleteKey = 46;

// The actions that change what the sheet holds: after them the sheet has edits to save.
bool EditsTheSheet(std::string_view action) {
  // The sheet-changing actions that do not start with "ac" alone; copy, search, locking and the
  // other view actions are not listed.
  static const std::string_view kEdits[] = {
      "actEditCut",          "actEditPatse",     "actEditClear",     "actEditInsertRow",
      "actEditInsertCol",    "actEditDeleteRow", "actEditDeleteCol", "actEditMulEdit",
      "actUniteCols",        "actUnuniteCols",   "actRowPageBreak",  "actColPageBreak",
      "actClearAllPageBreak"};
  for (const std::string_view edit : kEdits)
    if (action == edit) return true;
  // The format actions.
  return action.substr(0, 2) == "ac" && action.substr(0, 3) != "act";
}

// Output kinds the chooser offers: print, preview, Excel and HTML.
constexpr std::uint8_t kExportKinds = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5);

// One action of the window. Actions whose windows are not built yet stay disabled.
struct Def {
  const char* name;
  const char* caption;
  const char* shortcut;
  // A null right leaves the action out of the rights check in EnableByRights.
  const char* right;  // function right code, or null
  // An action with built false is created disabled, and EnableByRights keeps it disabled.
  bool built;
};

// The order of the table is the order in which the actions are created. Menus and toolbars find
// the actions by name, so each name here must match the names used there.
const Def kActions[] = {
    {"actVUVNew", "新建", "Ctrl+N", kFuncNewRoster, true},
    {"actVUVModify", "修改", nullptr, kFuncModifyRoster, true},
    {"actVUVDelete", "删名册", "Ctrl+D", kFuncDeleteRoster, true},
    {"actVUVOpen", "打开", nullptr, nullptr, true},
    {"actVUVReFill", "刷新", "F5", nullptr, true},
    {"actVUVNewWiz", "新建花名册向导", nullptr, nullptr, true},
    {"actVUVModifyWiz", "修改花名册向导", nullptr, nullptr, true},
    {"actFileSave", "保存", "Ctrl+S", kFuncSaveRoster, true},
    {"actFileExport", "输出...", nullptr, nullptr, true},
    {"actPageSetup", "打印设置", nullptr, nullptr, true},
    {"actFileSend", "发送...", nullptr, kFuncSendRosters, true},
    {"actFileRecive", "接收...", nullptr, kFuncReceiveRosters, true},
    {"actFileClose", "退出", nullptr, nullptr, true},
    {"actParamSetup", "参数设置 ...", "Ctrl+P", kFuncTextParams, true},
    {"actEditCopy", "复制", "Ctrl+C", nullptr, true},
    {"actEditCut", "剪切", "Ctrl+X", nullptr, true},
    {"actEditPatse", "粘贴", "Ctrl+V", nullptr, true},
    {"actEditClear", "清空", nullptr, nullptr, true},
    {"actEditInsertRow", "插入行", nullptr, nullptr, true},
    {"actEditInsertCol", "插入列", nullptr, nullptr, true},
    {"actEditDeleteRow", "删除行", nullptr, nullptr, true},
    {"actEditDeleteCol", "删除列", nullptr, nullptr, true},
    {"actEditMoveRow", "移动行", nullptr, nullptr, false},  // it has no handler
    {"actEditSearch", "定位查找...", "Ctrl+F", nullptr, true},
    {"actEditMulEdit", "多行编辑", "F2", nullptr, true},
    {"actRowColLock", "锁定", nullptr, nullptr, true},
    {"actUnLock", "解锁", nullptr, nullptr, true},
    {"actRowPageBreak", "行分页符", nullptr, nullptr, true},
    {"actColPageBreak", "列分页符", nullptr, nullptr, true},
    {"actClearAllPageBreak", "删除所有分页符", nullptr, nullptr, true},
    {"actUniteCols", "合并列数据", nullptr, nullptr, true},
    {"actUnuniteCols", "取消列数据合并", nullptr, nullptr, true},
    {"actAutoAdjustColWidth", "自动调整列宽", nullptr, nullptr, true},
    {"actAutoAdjustRowHeight", "自动调整行高", nullptr, nullptr, true},
    {"actHelpContent", "内容", "F1", nullptr, true},
    {"actHelpAbout", "关于", nullptr, nullptr, true},
    {"acHAlignLeft", "靠左", nullptr, nullptr, true},
    {"acHAlignCenter", "居中", nullptr, nullptr, true},
    {"acHAlignRight", "靠右", nullptr, nullptr, true},
    {"acVAligntop", "靠上", nullptr, nullptr, true},
    {"acVAlignCenter", "居中", nullptr, nullptr, true},
    {"acVAlignBottom", "靠下", nullptr, nullptr, true},
    {"acMergAll", "合并", nullptr, nullptr, true},
    {"acMergCancel", "取消", nullptr, nullptr, true},
    {"acBreakLine", "折行", nullptr, nullptr, true},
    {"acCellFont", "字体", nullptr, nullptr, true},
    {"acLineLeft", "左", nullptr, nullptr, true},
    {"acLineRight", "右", nullptr, nullptr, true},
    {"acLineTop", "上", nullptr, nullptr, true},
    {"acLineBottom", "下", nullptr, nullptr, true},
    {"acLineRect", "边框", nullptr, nullptr, true},
    {"acLineNone", "无", nullptr, nullptr, true},
    {"acLineAll", "全部", nullptr, nullptr, true},
    {"acLineInside", "内部", nullptr, nullptr, true},
};

// The function right of an action, found by its name without regard to case.
const char* RightOf(const QString& name) {
  // A linear scan over the table; the first entry with a right and a matching name wins.
  for (const Def& def : kActions)
    if (def.right && name.compare(QLatin1String(def.name), Qt::CaseInsensitive) == 0)
      return def.right;
  return nullptr;
}

// The window's UiHost for as long as it lives: the refresh progress goes to its panel; all
// else to the host it replaced.
class MainFormUiHost : public UiHost {
 public:
  // Messages, questions, the busy state and the viewer go to the host that was current before.
  // Progress goes to the form.
  MainFormUiHost(std::shared_ptr<UiHost> inner, TfrmTolvarenMain* form)
      : inner_(std::move(inner)), form_(form) {}

  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    Inner().ShowMessage(text, caption, icon);
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    return Inner().AskYesNo(text, caption);
  }
  Answer AskYesNoCancel(const std::string& text, const std::string& caption) override {
    return Inner().AskYesNoCancel(text, caption);
  }
  void SetBusy(bool busy) override { Inner().SetBusy(busy); }
  void BeginProgress(const std::string& caption, int total) override {
    // form_ is a QPointer, so once the form is destroyed the progress calls do nothing.
    if (form_) form_->BeginProgress(caption, total);
  }
  // The step text is dropped; the panel shows only the position.
  void StepProgress(int position, const std::string&) override {
    if (form_) form_->StepProgress(position);
  }
  void EndProgress() override {
    if (form_) form_->EndProgress();
  }
  void KeepAlive() override {
    if (form_) form_->KeepAlive();
  }
  bool OpenInViewer(const std::string& path) override { return Inner().OpenInViewer(path); }

 private:
  UiHost& Inner() { return *inner_; }
  std::shared_ptr<UiHost> inner_;
  QPointer<TfrmTolvarenMain> form_;
};

// The picture of each action, from the data module's edit image list.
std::optional<Glyph> ActionGlyph(std::string_view name) {
  // Format actions have no entry, so they get no ImageIndex property and no icon.
  static const std::pair<std::string_view, Glyph> glyphs[] = {
      {"actVUVNew", Glyph::New},
      {"actVUVModify", Glyph::Modify},
      {"actVUVDelete", Glyph::DeleteRoster},
      {"actVUVOpen", Glyph::Open},
      {"actVUVReFill", Glyph::Refresh},
      {"actVUVNewWiz", Glyph::NewWizard},
      {"actVUVModifyWiz", Glyph::ModifyWizard},
      {"actFileSave", Glyph::Save},
      {"actFileExport", Glyph::Export},
      {"actPageSetup", Glyph::PageSetup},
      {"actFileSend", Glyph::Send},
      {"actFileRecive", Glyph::Receive},
      {"actFileClose", Glyph::Exit},
      {"actParamSetup", Glyph::ParamSetup},
      {"actEditCopy", Glyph::Copy},
      {"actEditCut", Glyph::Cut},
      {"actEditPatse", Glyph::Paste},
      {"actEditClear", Glyph::Clear},
      {"actEditInsertRow", Glyph::InsertRow},
      {"actEditInsertCol", Glyph::InsertCol},
      {"actEditDeleteRow", Glyph::DeleteRow},
      {"actEditDeleteCol", Glyph::DeleteCol},
      {"actEditMoveRow", Glyph::MoveRow},
      {"actEditSearch", Glyph::Find},
      {"actEditMulEdit", Glyph::MultiLineEdit},
      {"actRowColLock", Glyph::Lock},
      {"actUnLock", Glyph::Unlock},
      {"actRowPageBreak", Glyph::RowPageBreak},
      {"actColPageBreak", Glyph::ColPageBreak},
      {"actClearAllPageBreak", Glyph::ClearPageBreaks},
      {"actUniteCols", Glyph::UniteCols},
      {"actUnuniteCols", Glyph::UnuniteCols},
      {"actAutoAdjustColWidth", Glyph::AutoColWidth},
      {"actAutoAdjustRowHeight", Glyph::AutoRowHeight},
      {"actHelpContent", Glyph::Help},
      {"actHelpAbout", Glyph::About},
  };
  for (const auto& [action, glyph] : glyphs)
    if (action == name) return glyph;
  return std::nullopt;
}

// Turns an index of the edit image list into an icon, for the actions and the roster combo.
QIcon EditListIcon(int index) {
  return QIcon(QPixmap::fromImage(ImageListEdit().Image(index)));
}

}  // namespace

TfrmTolvarenMain::TfrmTolvarenMain(QWidget* parent) : TFormBase(parent) {
  setWindowTitle(QStringLiteral("高级花名册"));
  setObjectName(QStringLiteral("frmTolvarenMain"));
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  // The session comes first: the editor and the view both bind to its sheet.
  m_session = std::make_unique<TRosterSession>();
  m_editor = std::make_unique<TMainSheetEditor>(m_session->F1Book());
  // Installing null returns the host that was current; the new host wraps it, and the destructor
  // puts it back.
  m_previousHost = SetCurrentUiHost(nullptr);
  SetCurrentUiHost(std::make_shared<MainFormUiHost>(m_previousHost, this));

  m_f1Book = new TF1BookView(m_session->F1Book(), this);
  m_f1Book->setObjectName(QStringLiteral("F1Book"));
  TF1Book6& sheet = m_session->F1Book();
  // Sheet events run through RunGuarded like the actions do. A finished cell edit marks the sheet
  // edited unless it was cancelled.
  sheet.OnKeyDown = [this](int& key, int shift) { RunGuarded([&] { F1KeyDown(key, shift); }); };
  sheet.OnDblClick = [this](int row, int col) { RunGuarded([&] { F1DblClick(row, col); }); };
  sheet.OnEndEdit = [this](std::string&, bool& cancel) {
    if (!cancel) m_session->MarkSheetEdited();
  };

  // Menus and toolbars look the actions up by name, so the actions must exist first; the find
  // dialog needs m_editor for its reset.
  BuildActions();
  BuildMenus();
  BuildToolbars();
  BuildProgressPanel();
  BuildFindDialog();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(m_mainMenu1);
  layout->addWidget(m_coolBar1);
  // The notice stays hidden until ShowSession finds a failed fill.
  m_lblFillFailed = new QLabel(
      QStringLiteral(
          "刷新失败：表中只有刷新到出错为止的数据，不能保存或输出。改正后按 F5 重新刷新。"),
      this);
  m_lblFillFailed->setObjectName(QStringLiteral("lblFillFailed"));
  m_lblFillFailed->setStyleSheet(
      QStringLiteral("QLabel { background: #fff3cd; color: #8a1c1c; padding: 4px 8px; }"));
  m_lblFillFailed->hide();
  layout->addWidget(m_lblFillFailed);
  layout->addWidget(m_f1Book, 1);

  // A 200 ms single-shot delay lets the window show before the automatic refresh; showEvent starts
  // it, and failures are reported as refresh failures.
  m_timerExec.setInterval(200);
  m_timerExec.setSingleShot(true);
  connect(&m_timerExec, &QTimer::timeout, this,
          [this] { RunGuarded([this] { TimerExecTimer(); }, kRefreshFailed); });
  // The filter is given as "description|pattern" and only the part before '|' is used. For
  // example, "Excel 文件(*.xlsx)|*.xlsx" becomes "Excel 文件(*.xlsx)", and ".xlsx" gives the default
  // suffix "xlsx". Cancelling returns an empty path.
  m_saveDialog = [this](const std::string& filter, const std::string& ext, const std::string& title,
                        const std::string& dir, const std::string& name) -> std::string {
    QFileDialog dialog(this, ToQString(title), ToQString(dir));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(ToQString(filter.substr(0, filter.find('|'))));
    dialog.setDefaultSuffix(ToQString(ext.substr(ext.find_first_not_of('.'))));
    dialog.selectFile(ToQString(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
  };
  resize(1000, 700);
}

TfrmTolvarenMain::~TfrmTolvarenMain() {
  // The previous host returns first. The sheet's callbacks are then cleared, because they capture
  // this and the session's sheet may still raise events.
  SetCurrentUiHost(m_previousHost);
  TF1Book6& sheet = m_session->F1Book();
  sheet.OnKeyDown = nullptr;
  sheet.OnDblClick = nullptr;
  sheet.OnEndEdit = nullptr;
  // The view holds the session's sheet: it must go before the session, not with the other
  // child widgets after the members.
  delete m_f1Book;
  m_f1Book = nullptr;
}

QAction* TfrmTolvarenMain::Action(const QString& name) const {
  const auto it = m_actions.find(name);
  // Unknown names give null.
  return it == m_actions.end() ? nullptr : it->second;
}

void TfrmTolvarenMain::Connect(const char* name, void (TfrmTolvarenMain::*handler)()) {
  // Adapts a member handler to the std::function overload.
  Connect(name, [this, handler] { (this->*handler)(); });
}

void TfrmTolvarenMain::Connect(const char* name, std::function<void()> handler) {
  // The failure text and the edit flag depend only on the name, so they are worked out once here.
  const std::string failure = FailureText(name);
  const bool edits = EditsTheSheet(name);
  connect(Action(QLatin1String(name)), &QAction::triggered, this,
          [this, handler = std::move(handler), failure, edits] {
            // An editing action marks the session edited after its handler returns, even when the
            // command refused.
            RunGuarded(handler, failure);
            if (edits) m_session->MarkSheetEdited();
            // What failed half way is still shown as it stands.
            if (m_f1Book) RefreshSheet();
          });
}

void TfrmTolvarenMain::BuildActions() {
  for (const Def& def : kActions) {
    auto* action = new QAction(QString::fromUtf8(def.caption), this);
    action->setObjectName(QLatin1String(def.name));
    if (def.shortcut) action->setShortcut(QKeySequence(QLatin1String(def.shortcut)));
    // Shortcuts work anywhere in this window, not only when a widget holding the action has focus.
    action->setShortcutContext(Qt::WindowShortcut);
    // The "built" property is what EnableByRights reads later to keep unfinished actions off.
    action->setProperty("built", def.built);
    if (const auto glyph = ActionGlyph(def.name)) {
      action->setProperty("ImageIndex", EditIndex(*glyph));
      action->setIcon(EditListIcon(EditIndex(*glyph)));
    }
    action->setEnabled(def.built);
    addAction(action);
    m_actions[action->objectName()] = action;
  }
  // These two show the session's auto-adjust flags; ShowSession sets their check state.
  Action(QStringLiteral("actAutoAdjustColWidth"))->setCheckable(true);
  Action(QStringLiteral("actAutoAdjustRowHeight"))->setCheckable(true);

  Connect("actVUVNew", &TfrmTolvarenMain::actVUVNewExecute);
  Connect("actVUVModify", &TfrmTolvarenMain::actVUVModifyExecute);
  Connect("actVUVOpen", &TfrmTolvarenMain::actVUVOpenExecute);
  Connect("actVUVReFill", &TfrmTolvarenMain::actVUVReFillExecute);
  Connect("actFileSave", &TfrmTolvarenMain::actFileSaveExecute);
  Connect("actFileExport", &TfrmTolvarenMain::actFileExportExecute);
  Connect("actPageSetup", &TfrmTolvarenMain::actPageSetupExecute);
  Connect("actFileSend", &TfrmTolvarenMain::actFileSendExecute);
  Connect("actFileRecive", &TfrmTolvarenMain::actFileReciveExecute);
  Connect("actVUVDelete", &TfrmTolvarenMain::actVUVDeleteExecute);
  Connect("actParamSetup", &TfrmTolvarenMain::actParamSetupExecute);
  Connect("actVUVNewWiz", &TfrmTolvarenMain::actVUVNewWizExecute);
  Connect("actVUVModifyWiz", &TfrmTolvarenMain::actVUVModifyWizExecute);
  // Exit goes straight to close, which for this dialog ends in reject, where unsaved edits are
  // asked about.
  connect(Action(QStringLiteral("actFileClose")), &QAction::triggered, this, &QWidget::close);
  Connect("actEditClear", &TfrmTolvarenMain::actEditClearExecute);
  Connect("actEditInsertRow", &TfrmTolvarenMain::actEditInsertRowExecute);
  Connect("actEditInsertCol", &TfrmTolvarenMain::actEditInsertColExecute);
  Connect("actEditDeleteRow", &TfrmTolvarenMain::actEditDeleteRowExecute);
  Connect("actEditDeleteCol", &TfrmTolvarenMain::actEditDeleteColExecute);
  Connect("actEditSearch", &TfrmTolvarenMain::actEditSearchExecute);
  Connect("actEditMulEdit", &TfrmTolvarenMain::actEditMulEditExecute);
  Connect("actRowColLock", &TfrmTolvarenMain::actRowColLockExecute);
  Connect("actUnLock", &TfrmTolvarenMain::actUnLockExecute);
  Connect("actRowPageBreak", &TfrmTolvarenMain::actRowPageBreakExecute);
  Connect("actColPageBreak", &TfrmTolvarenMain::actColPageBreakExecute);
  Connect("actClearAllPageBreak", &TfrmTolvarenMain::actClearAllPageBreakExecute);
  Connect("actUniteCols", &TfrmTolvarenMain::actUniteColsExecute);
  Connect("actUnuniteCols", &TfrmTolvarenMain::actUnuniteColsExecute);
  Connect("actAutoAdjustColWidth", &TfrmTolvarenMain::actAutoAdjustColWidthExecute);
  Connect("actAutoAdjustRowHeight", &TfrmTolvarenMain::actAutoAdjustRowHeightExecute);
  Connect("actHelpContent", &TfrmTolvarenMain::actHelpContentExecute);
  Connect("actHelpAbout", &TfrmTolvarenMain::actHelpAboutExecute);
  Connect("acCellFont", &TfrmTolvarenMain::acCellFontExecute);

  // Copy, cut and paste go through the view's clipboard handling in Clipboard.
  Connect("actEditCopy", [this] { Clipboard(&TF1Book6::Copy); });
  Connect("actEditCut", [this] { Clipboard(&TF1Book6::Cut); });
  Connect("actEditPatse", [this] { Clipboard(&TF1Book6::Paste); });

  // The format actions: calls of the cell format object on the selection.
  auto format = [this](const char* name, std::function<void(TFormatF1Book&)> call) {
    Connect(name, [this, call] { call(m_editor->Format()); });
  };
  format("acHAlignLeft", [](TFormatF1Book& f) { f.SetHAlign(kHAlignLeft); });
  format("acHAlignCenter", [](TFormatF1Book& f) { f.SetHAlign(kHAlignCenter); });
  format("acHAlignRight", [](TFormatF1Book& f) { f.SetHAlign(kHAlignRight); });
  format("acVAligntop", [](TFormatF1Book& f) { f.SetVAlign(kVAlignTop); });
  format("acVAlignCenter", [](TFormatF1Book& f) { f.SetVAlign(kVAlignCenter); });
  format("acVAlignBottom", [](TFormatF1Book& f) { f.SetVAlign(kVAlignBottom); });
  format("acMergAll", [](TFormatF1Book& f) { f.SetMerge(true); });
  format("acMergCancel", [](TFormatF1Book& f) { f.SetMerge(false); });
  format("acBreakLine", [](TFormatF1Book& f) { f.ToggleWrap(); });
  format("acLineLeft", [](TFormatF1Book& f) { f.SetBorder(kBorderLeft); });
  format("acLineRight", [](TFormatF1Book& f) { f.SetBorder(kBorderRight); });
  format("acLineTop", [](TFormatF1Book& f) { f.SetBorder(kBorderTop); });
  format("acLineBottom", [](TFormatF1Book& f) { f.SetBorder(kBorderBottom); });
  format("acLineRect", [](TFormatF1Book& f) { f.SetBorder(kBorderFrame); });
  format("acLineNone", [](TFormatF1Book& f) { f.SetBorder(kBorderNone); });
  format("acLineAll", [](TFormatF1Book& f) { f.SetBorder(kBorderAll); });
  format("acLineInside", [](TFormatF1Book& f) { f.SetBorder(kBorderInside); });
}

void TfrmTolvarenMain::BuildMenus() {
  m_mainMenu1 = new QMenuBar(this);
  m_mainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // An empty name adds a separator.
  auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (!*name)
        menu->addSeparator();
      else
        menu->addAction(Action(QLatin1String(name)));
    }
  };
  QMenu* roster = m_mainMenu1->addMenu(QStringLiteral("花名册(&V)"));
  add(roster,
      {"actVUVOpen", "actVUVReFill", "actFileSave", "", "actVUVNew", "actVUVModify", "actVUVDelete",
       "actVUVNewWiz", "actVUVModifyWiz", "", "actFileExport", "actPageSetup", "", "actFileSend",
       "actFileRecive", "", "actParamSetup", "", "actFileClose"});
  QMenu* edit = m_mainMenu1->addMenu(QStringLiteral("编辑(&E)"));
  add(edit, {"actEditCopy", "actEditCut", "actEditPatse", "actEditClear", "", "actEditInsertRow",
             "actEditInsertCol", "actEditDeleteRow", "actEditDeleteCol", "actEditMoveRow", "",
             "actEditSearch", "actEditMulEdit"});
  QMenu* format = m_mainMenu1->addMenu(QStringLiteral("格式(&O)"));
  add(format, {"actRowColLock", "actUnLock", "", "actRowPageBreak", "actColPageBreak",
               "actClearAllPageBreak", "", "actUniteCols", "actUnuniteCols", "",
               "actAutoAdjustColWidth", "actAutoAdjustRowHeight", "", "acCellFont"});
  add(format->addMenu(QStringLiteral("边线(&L)")),
      {"acLineAll", "acLineNone", "acLineRect", "acLineInside", "acLineTop", "acLineBottom",
       "acLineLeft", "acLineRight"});
  add(format->addMenu(QStringLiteral("水平对齐")),
      {"acHAlignLeft", "acHAlignCenter", "acHAlignRight"});
  add(format->addMenu(QStringLiteral("垂直对齐")),
      {"acVAligntop", "acVAlignCenter", "acVAlignBottom"});
  add(format, {"", "acMergAll", "acMergCancel", "", "acBreakLine"});

  // The three toolbar items flip their check and show their toolbar exactly when checked.
  QMenu* view = m_mainMenu1->addMenu(QStringLiteral("工具栏(&T)"));
  // The check states set here are only the initial ones; showEvent unchecks the edit and format
  // items again.
  auto toggle = [&](const char* name, const char* caption, bool checked) {
    QAction* item = view->addAction(QString::fromUtf8(caption));
    item->setObjectName(QLatin1String(name));
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
  };
  m_miVUV = toggle("miVUV", "标准工具栏", true);
  m_miEdit = toggle("miEdit", "编辑工具栏", false);
  m_miFormat = toggle("miFormat", "格式工具栏", false);

  add(m_mainMenu1->addMenu(QStringLiteral("帮助(&H)")), {"actHelpContent", "actHelpAbout"});
}

void TfrmTolvarenMain::BuildToolbars() {
  m_coolBar1 = new TDock97(this, TDockPosition::dpTop);
  m_coolBar1->setObjectName(QStringLiteral("CoolBar1"));
  m_coolBar1->SetAllowDrag(false);
  // Each bar is docked to the top dock in its own row: 0, 1 or 2.
  auto bar = [this](const char* name, int row) {
    auto* toolbar = new TToolbar97(m_coolBar1);
    toolbar->setObjectName(QLatin1String(name));
    toolbar->SetDockRow(row);
    toolbar->SetDockPos(0);
    toolbar->SetCloseButton(false);
    toolbar->SetDockedTo(m_coolBar1);
    return toolbar;
  };
  // A null action adds a separator.
  auto buttons = [](TToolbar97* toolbar, std::initializer_list<QAction*> actions) {
    for (QAction* action : actions) {
      if (!action) {
        new TToolbarSep97(toolbar);
        continue;
      }
      auto* button = new TToolbarButton97(toolbar);
      button->setObjectName(action->objectName() + QStringLiteral("Button"));
      button->SetDisplayMode(TButtonDisplayMode::dmBoth);
      button->SetAction(action);
      // Button width is the caption's advance plus 12 and 18, at least 23 pixels. For a 24-pixel
      // caption it is 54 by 22.
      const int width = button->fontMetrics().horizontalAdvance(action->text()) + 12 + 18;
      button->setFixedSize(std::max(width, 23), 22);
    }
  };
  auto a = [this](const char* name) { return Action(QLatin1String(name)); };

  m_tbVUV = bar("tbVUV", 0);
  m_cboVUV = new QComboBox(m_tbVUV);
  m_cboVUV->setObjectName(QStringLiteral("cboVUV"));
  m_cboVUV->setMinimumContentsLength(24);
  m_cboVUV->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_cboVUV->setFixedHeight(22);
  // m_syncingList filters out the index changes that ShowRosterList and ShowSession make, and -1
  // comes from clear(). Only a user's pick gets past them.
  connect(m_cboVUV, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_syncingList || index < 0) return;
    RunGuarded([&] {
      // Edits of the roster shown are saved or given up first; cancel stays on it.
      if (!m_session->MayDropSheetEdits()) {
        ShowSession();
        return;
      }
      // The roster is selected before actVUVOpenExecute, which opens the session's current roster.
      m_session->SelectRoster(m_cboVUV->itemData(index).toInt());
      actVUVOpenExecute();
    });
  });
  buttons(m_tbVUV,
          {nullptr, a("actVUVOpen"), a("actVUVReFill"), a("actFileSave"), a("actFileExport"),
           nullptr, a("actVUVNew"), a("actVUVModify"), a("actVUVDelete"), nullptr,
           a("actParamSetup"), nullptr, a("actHelpContent"), a("actFileClose")});

  m_tbEdit = bar("tbEdit", 1);
  buttons(m_tbEdit, {a("actEditCopy"), a("actEditCut"), a("actEditPatse"), a("actEditClear"),
                     nullptr, a("actEditInsertRow"), a("actEditInsertCol"), a("actEditDeleteRow"),
                     a("actEditDeleteCol"), nullptr, a("actEditSearch"), a("actEditMulEdit"),
                     nullptr, a("actRowColLock"), a("actUnLock")});

  m_tbFormat = bar("tbFormat", 2);
  buttons(m_tbFormat, {a("acLineAll"),
                       a("acLineInside"),
                       a("acLineRect"),
                       a("acLineNone"),
                       a("acLineLeft"),
                       a("acLineTop"),
                       a("acLineRight"),
                       a("acLineBottom"),
                       nullptr,
                       a("acBreakLine"),
                       a("acCellFont"),
                       nullptr,
                       a("acMergAll"),
                       a("acMergCancel"),
                       nullptr,
                       a("acHAlignLeft"),
                       a("acHAlignCenter"),
                       a("acHAlignRight"),
                       nullptr,
                       a("acVAligntop"),
                       a("acVAlignCenter"),
                       a("acVAlignBottom")});

  // Each toolbar's visibility follows its menu item's check in both directions.
  auto follow = [](QAction* item, TToolbar97* toolbar) {
    connect(item, &QAction::toggled, toolbar, [toolbar](bool on) { toolbar->setVisible(on); });
  };
  follow(m_miVUV, m_tbVUV);
  follow(m_miEdit, m_tbEdit);
  follow(m_miFormat, m_tbFormat);
}

void TfrmTolvarenMain::BuildProgressPanel() {
  m_pnlProgress = new QFrame(this);
  m_pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
  m_pnlProgress->setFrameShape(QFrame::Panel);
  m_pnlProgress->setFrameShadow(QFrame::Raised);
  m_pnlProgress->setAutoFillBackground(true);
  m_label1 = new QLabel(QStringLiteral("正在刷新数据，请稍候..."), m_pnlProgress);
  m_label1->setObjectName(QStringLiteral("Label1"));
  // A running bar stands in for the animation.
  m_animateRefresh = new QProgressBar(m_pnlProgress);
  m_animateRefresh->setObjectName(QStringLiteral("AnimateRefresh"));
  // A range of 0..0 makes the bar run without a position.
  m_animateRefresh->setRange(0, 0);
  m_animateRefresh->setTextVisible(false);
  m_animateRefresh->setFixedHeight(8);
  m_progressBarRefresh = new QProgressBar(m_pnlProgress);
  m_progressBarRefresh->setObjectName(QStringLiteral("ProgressBarRefresh"));
  // A placeholder range; BeginProgress sets the real one for each fill.
  m_progressBarRefresh->setRange(0, 1000000);
  m_progressBarRefresh->setTextVisible(false);
  auto* layout = new QVBoxLayout(m_pnlProgress);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(m_label1);
  layout->addWidget(m_animateRefresh);
  layout->addWidget(m_progressBarRefresh);
  m_pnlProgress->setFixedSize(360, 96);
  // The panel floats over the sheet and is placed by PlaceProgressPanel only while a fill runs.
  m_pnlProgress->hide();
}

void TfrmTolvarenMain::BuildFindDialog() {
  m_findDlg = new QDialog(this);
  m_findDlg->setObjectName(QStringLiteral("FindDlg"));
  m_findDlg->setWindowTitle(QStringLiteral("查找"));
  m_findDlg->setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  // The find dialog is modeless, so the sheet can be edited between hits.
  m_findDlg->setModal(false);
  auto* label = new QLabel(QStringLiteral("查找内容(&N):"), m_findDlg);
  m_findEdit = new QLineEdit(m_findDlg);
  m_findEdit->setObjectName(QStringLiteral("FindText"));
  m_findEdit->setMinimumWidth(200);
  label->setBuddy(m_findEdit);
  auto* next = new QPushButton(QStringLiteral("查找下一个(&F)"), m_findDlg);
  next->setObjectName(QStringLiteral("FindNext"));
  next->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"), m_findDlg);
  cancel->setObjectName(QStringLiteral("FindCancel"));
  auto* layout = new QHBoxLayout(m_findDlg);
  layout->addWidget(label);
  layout->addWidget(m_findEdit, 1);
  auto* column = new QVBoxLayout;
  column->addWidget(next);
  column->addWidget(cancel);
  layout->addLayout(column);
  connect(next, &QPushButton::clicked, this, [this] { RunGuarded([this] { FindNextExecute(); }); });
  connect(cancel, &QPushButton::clicked, m_findDlg, &QDialog::reject);
  // Closing the dialog ends the search under way.
  connect(m_findDlg, &QDialog::finished, this, [this] { m_editor->ResetFind(); });
}

void TfrmTolvarenMain::showEvent(QShowEvent* event) {
  TFormBase::showEvent(event);
  // Shows the system raises on its own, such as a restore from minimized, skip the reset below and
  // do not start another automatic refresh.
  if (event->spontaneous()) return;
  m_miEdit->setChecked(false);
  m_miFormat->setChecked(false);
  m_tbEdit->hide();
  m_tbFormat->hide();
  // Placed while the window had no width yet, the bars start again at the left edge.
  for (TToolbar97* bar : {m_tbVUV, m_tbEdit, m_tbFormat}) bar->SetDockPos(0);
  m_coolBar1->LayoutRows();
  // Rights are applied on each application-driven show, after the actions were enabled from the
  // table alone.
  EnableByRights();
  m_timerExec.start();
}

void TfrmTolvarenMain::reject() {
  // Closing (the close box, "退出", Esc) comes here.
  bool mayClose = true;
  RunGuarded([&] {
    // The open cell edit is committed first, so that MayDropSheetEdits sees it.
    m_f1Book->EndEdit();
    mayClose = m_session->MayDropSheetEdits();
  });
  if (mayClose) TFormBase::reject();
}

void TfrmTolvarenMain::resizeEvent(QResizeEvent* event) {
  TFormBase::resizeEvent(event);
  PlaceProgressPanel();
}

void TfrmTolvarenMain::PlaceProgressPanel() {
  // Does nothing until BuildProgressPanel has run.
  if (!m_pnlProgress) return;
  const QRect area = m_f1Book->geometry();
  // Centres the panel over the sheet view's area.
  m_pnlProgress->move(area.center() - m_pnlProgress->rect().center());
}

void TfrmTolvarenMain::EnableByRights() {
  const TPrivilegeCustom* rights = Privilege();
  for (const auto& [name, action] : m_actions) {
    if (!action->property("built").toBool()) {
      action->setEnabled(false);
      continue;
    }
    // Actions with a right are enabled only when there is a privilege object and it grants the
    // right. Actions without a right keep their state.
    if (const char* right = RightOf(name)) action->setEnabled(rights && rights->HasFunc(right));
  }
}

// ---------------------------------------------------------------- roster list and opening

void TfrmTolvarenMain::ShowRosterList() {
  // The flag keeps clear() and setCurrentIndex from reaching the combo's handler.
  m_syncingList = true;
  m_cboVUV->clear();
  const std::vector<TRosterListEntry>& list = m_session->RosterList();
  const std::vector<std::string> labels = RosterListLabels(list);
  for (std::size_t i = 0; i < list.size(); ++i)
    m_cboVUV->addItem(EditListIcon(EditImage::Roster), ToQString(labels[i]), list[i].MCID);
  // When the current MCID is not in the list, findData gives -1 and nothing is selected.
  m_cboVUV->setCurrentIndex(m_cboVUV->findData(m_session->CurrentMCID()));
  m_syncingList = false;
}

void TfrmTolvarenMain::RefreshSheet() {
  m_f1Book->Refresh();
}

void TfrmTolvarenMain::ShowSession() {
  // A failed refresh says so while the sheet holds it.
  setWindowTitle(m_session->FillFailed() ? QStringLiteral("高级花名册 - 刷新失败，表中数据不完整")
                                         : QStringLiteral("高级花名册"));
  m_lblFillFailed->setVisible(m_session->FillFailed());
  // The list is rebuilt only when its length differs; callers that change the rosters call
  // ShowRosterList themselves.
  if (m_cboVUV->count() != static_cast<int>(m_session->RosterList().size())) {
    ShowRosterList();
  } else {
    m_syncingList = true;
    m_cboVUV->setCurrentIndex(m_cboVUV->findData(m_session->CurrentMCID()));
    m_syncingList = false;
  }
  Action(QStringLiteral("actAutoAdjustColWidth"))->setChecked(m_session->AutoAdjustColWidth);
  Action(QStringLiteral("actAutoAdjustRowHeight"))->setChecked(m_session->AutoAdjustRowHeight);
  RefreshSheet();
}

void TfrmTolvarenMain::SetListCondition(const std::string& condition) {
  m_session->SetListCondition(condition);
  ShowRosterList();
  RefreshSheet();
}

void TfrmTolvarenMain::LoadRosterList(bool openFirst) {
  m_session->LoadRosterList(openFirst);
  ShowRosterList();
  RefreshSheet();
}

void TfrmTolvarenMain::SelectRoster(int mcid) {
  m_session->SelectRoster(mcid);
  ShowSession();
}

void TfrmTolvarenMain::OpenRoster(int mcid) {
  m_session->OpenRosterOrReport(mcid);
  ShowSession();
}

void TfrmTolvarenMain::actVUVOpenExecute() {
  const int mcid = m_session->CurrentMCID();
  // A negative MCID means no roster is selected.
  if (mcid < 0) return;
  m_f1Book->EndEdit();
  // Cancelling the question about unsaved edits keeps the open roster.
  if (!m_session->MayDropSheetEdits()) return;
  // Hits of a search under way belong to the old sheet.
  m_editor->ResetFind();
  OpenRoster(mcid);
  m_f1Book->setFocus();
}

bool TfrmTolvarenMain::SheetShowsCurrentRoster() {
  const int mcid = m_session->CurrentMCID();
  // False when nothing is selected or the sheet holds a different roster than the list selects.
  return mcid >= 0 && m_session->Info().MCID == mcid;
}

void TfrmTolvarenMain::RostersChanged(int previousMCID) {
  // The list is reloaded without opening a roster, then the previous selection is restored where
  // it still exists.
  m_session->LoadRosterList(false);
  m_session->SelectRoster(previousMCID);
  // The open roster may be gone: the list then selects another, and the sheet must follow it.
  if (!SheetShowsCurrentRoster() && m_session->CurrentMCID() >= 0)
    m_session->OpenRosterOrReport(m_session->CurrentMCID());
  ShowRosterList();
  ShowSession();
}

void TfrmTolvarenMain::actVUVDeleteExecute() {
  GuardHandler([this] {
    const int previous = m_session->CurrentMCID();
    // The list changes only when the delete dialog reports that it deleted something.
    if (ShowDeleteRoster(m_session->ListCondition, this)) RostersChanged(previous);
  });
}

void TfrmTolvarenMain::actParamSetupExecute() {
  GuardHandler([this] { ShowParamSetup(m_session->TextParamList(), this); });
}

// ---------------------------------------------------------------- designer

void TfrmTolvarenMain::actVUVNewExecute() {
  GuardHandler([this] { DesignNewRoster(false); });
}

void TfrmTolvarenMain::actVUVNewWizExecute() {
  GuardHandler([this] { DesignNewRoster(true); });
}

std::function<void(QWidget&)> TfrmTolvarenMain::OwnedByThis() {
  return [this](QWidget& window) {
    // winId() creates the native window, so windowHandle() is not null when the designer's windows
    // are made owned by it.
    winId();
    if (QWindow* self = windowHandle()) OwnWindow(window, *self);
  };
}

void TfrmTolvarenMain::DesignNewRoster(bool wizard) {
  int mcid = -1;
  // mcid is an out value: the designer sets it to the id of a saved roster, and it stays -1
  // otherwise.
  ShowDesignForm(&m_session->TextParams(), &m_session->Catalogue().Fields(),
                 &m_session->Catalogue().Tables(), wizard, mcid, m_session->ModuleList,
                 OwnedByThis());
  // Pending non-input events run before the list is reloaded.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // A saved roster with id 12 is selected and opened. With nothing saved and current roster 5,
  // roster 5 is reopened. With no current roster either, the list reloads and opens its first
  // entry.
  const int id = mcid >= 1 ? mcid : m_session->CurrentMCID();
  if (id < 0) {
    m_session->LoadRosterList(true);
  } else {
    m_session->LoadRosterList(false);
    m_session->SelectRoster(id);
    m_session->OpenRoster(id);
  }
  ShowRosterList();
  ShowSession();
}

void TfrmTolvarenMain::actVUVModifyExecute() {
  GuardHandler([this] {
    const int mcid = m_session->CurrentMCID();
    if (mcid < 0) return;
    // The session decides whether this user may change the roster.
    if (!m_session->MayModifyRoster(mcid)) {
      CurrentUiHost().ShowMessage("不能修改别人建立的表", kCaption, MessageIcon::Information);
      return;
    }
    ShowDesignFormModify(&m_session->TextParams(), &m_session->Catalogue().Fields(),
                         &m_session->Catalogue().Tables(), "", mcid, OwnedByThis());
    RosterModified(mcid);
  });
}

void TfrmTolvarenMain::actVUVModifyWizExecute() {
  GuardHandler([this] {
    int mcid = m_session->CurrentMCID();
    if (mcid < 0) return;
    // The id of the roster being modified is kept, because the wizard may change mcid.
    const int modified = mcid;
    ShowDesignForm(&m_session->TextParams(), &m_session->Catalogue().Fields(),
                   &m_session->Catalogue().Tables(), true, mcid, "", OwnedByThis());
    RosterModified(modified);
  });
}

void TfrmTolvarenMain::RosterModified(int mcid) {
  m_session->LoadRosterList(false);
  m_session->SelectRoster(mcid);
  // The visible sheet keeps what it shows; the layout behind it is the stored one again.
  if (m_session->CurrentMCID() == mcid) m_session->RereadDefinition(mcid);
  ShowRosterList();
  ShowSession();
}

// ---------------------------------------------------------------- refresh and save

void TfrmTolvarenMain::actVUVReFillExecute() {
  // Does nothing without a selected roster.
  if (m_session->CurrentMCID() < 0) return;
  // The search is reset, the cell edit committed and unsaved edits asked about, all before the
  // fill replaces the sheet.
  m_editor->ResetFind();
  m_f1Book->EndEdit();
  if (!m_session->MayDropSheetEdits()) return;
  QtRefreshDialogView dialog(this);
  m_session->Refresh(dialog);
  ShowSession();
}

void TfrmTolvarenMain::TimerExecTimer() {
  // The single-shot timer is stopped explicitly, so a restart inside the handler does not leave it
  // pending.
  m_timerExec.stop();
  // Does nothing unless the session is set to refresh automatically.
  if (!m_session->AutoRefresh) return;
  // The window paints itself before the fill starts.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  m_session->RunAutoRefresh();
  ShowSession();
}

void TfrmTolvarenMain::actFileSaveExecute() {
  if (m_session->CurrentMCID() < 0) return;
  // The open cell edit is committed so that it is saved.
  m_f1Book->EndEdit();
  m_session->Save();  // never over a roster the sheet does not show
}

// ---------------------------------------------------------------- output

void TfrmTolvarenMain::actFileExportExecute() {
  // Output needs a selected roster.
  if (m_session->CurrentMCID() < 0) {
    CurrentUiHost().ShowMessage("请选择花名册", kCaption, MessageIcon::Information);
    return;
  }
  // Other answers from the chooser, including a cancel, do nothing.
  switch (CurrentSiblingDialogs().ChooseExport(kExportKinds)) {
    case ExportKind::Print:
      RunReport(&TRosterSession::PrintReport);
      break;
    case ExportKind::Preview:
      RunReport(&TRosterSession::PreviewReport);
      break;
    case ExportKind::Spreadsheet:
      // The number is the sheet's file type for Write; ExportTo treats 11 as Excel and any other
      // value as HTML.
      ExportTo(11);
      break;
    case ExportKind::WebPage:
      ExportTo(9);
      break;
    default:
      break;
  }
}

void TfrmTolvarenMain::actPageSetupExecute() {
  RunReport([](TRosterSession& session) { session.PageSetup(); });
}

void TfrmTolvarenMain::RunReport(const std::function<void(TRosterSession&)>& step) {
  m_f1Book->EndEdit();
  // No exception leaves the handler: a failure is a message.
  try {
    // The step gets the session; printing, preview and page setup all pass through here.
    step(*m_session);
  } catch (const std::exception& e) {
    CurrentUiHost().ShowMessage(e.what(), kCaption, MessageIcon::Warning);
  }
  // The sheet is repainted whether the step worked or failed.
  RefreshSheet();
}

void TfrmTolvarenMain::ExportTo(int fileType) {
  m_f1Book->EndEdit();
  // The session refuses output of a sheet it does not consider complete, and states why itself.
  if (m_session->RefuseIncompleteOutput()) return;
  const bool excel = fileType == 11;
  // The proposed file name is "花名册 " plus the roster's name, made valid as a file name.
  const std::string name =
      TQXStrUtils().ValidFileName("花名册 " + m_session->CurrentMCName(), false);
  const std::string path = m_saveDialog(
      excel ? "Excel 文件(*.xlsx)|*.xlsx" : "Html 文件(*.htm)|*.htm", excel ? ".xlsx" : ".htm",
      excel ? "输出为 Excel 格式" : "输出为 Html 格式", PublicVar().GetExportDir(), name);
  if (path.empty()) return;
  TF1Book6& sheet = m_session->F1Book();
  // Each refusal says its cause and goes to the log.
  auto refuse = [&](const std::string& cause) {
    const std::string text = "输出失败，不能写文件 " + path + "\n" + cause;
    LogMessage(text);
    CurrentUiHost().ShowMessage(text, kCaption, MessageIcon::Warning);
  };
  // Only Excel output checks for cell text too long to write; HTML skips the check.
  if (const std::string overlong = excel ? OverlongCellText(sheet) : std::string();
      !overlong.empty()) {
    refuse(overlong + "。");
    return;
  }
  try {
    m_f1Book->EndEdit();
    // The workbook prints as the roster's page setup says.
    if (excel) m_session->ApplyPrintSetupToSheet();
    sheet.Write(path, fileType);
  } catch (const std::exception& e) {
    // The raw error goes to the log; the operator sees the cause that WriteFailureCause derives
    // from it.
    LogMessage(std::string("output to ") + path + " failed: " + e.what());
    refuse(WriteFailureCause(e, path) + "。");
    return;
  }
  CurrentUiHost().ShowMessage("输出完毕", kCaption, MessageIcon::Information);
}

// ---------------------------------------------------------------- exchange

void TfrmTolvarenMain::actFileSendExecute() {
  ShowSendForm(this);
}

void TfrmTolvarenMain::actFileReciveExecute() {
  const int previous = m_session->CurrentMCID();
  // Nothing changes unless the receive dialog reports success.
  if (!ShowReciveForm(this)) return;
  RostersChanged(previous);
  // A received roster may have replaced the open one under its id: show what is stored now.
  if (previous >= 0 && m_session->CurrentMCID() == previous) OpenRoster(previous);
}

// ---------------------------------------------------------------- sheet editing

void TfrmTolvarenMain::Clipboard(void (TF1Book6::*op)()) {
  try {
    // Copy, cut and paste go through the view's clipboard; any other member is called on the sheet
    // itself. A SheetError is swallowed, and the sheet is repainted either way.
    if (op == &TF1Book6::Copy || op == &TF1Book6::Cut) {
      m_f1Book->CopyToClipboard(op == &TF1Book6::Cut);
    } else if (op == &TF1Book6::Paste) {
      m_f1Book->PasteFromClipboard();
    } else {
      (m_session->F1Book().*op)();
    }
  } catch (const SheetError&) {
  }
  RefreshSheet();
}

void TfrmTolvarenMain::actEditClearExecute() {
  // Clears only while the sheet view has focus, so the Delete key in another widget does not empty
  // cells.
  if (!m_f1Book->hasFocus()) return;
  try {
    m_session->F1Book().Clear(3);
  } catch (const SheetError&) {
  }
  RefreshSheet();
}

void TfrmTolvarenMain::actEditInsertRowExecute() {
  m_editor->InsertRow();
  RefreshSheet();
}

void TfrmTolvarenMain::actEditInsertColExecute() {
  m_editor->InsertCol();
  RefreshSheet();
}

void TfrmTolvarenMain::actEditDeleteRowExecute() {
  m_editor->DeleteRow();
  RefreshSheet();
}

void TfrmTolvarenMain::actEditDeleteColExecute() {
  m_editor->DeleteCol();
  RefreshSheet();
}

void TfrmTolvarenMain::actEditMulEditExecute() {
  m_f1Book->EndEdit();
  EditCellMultiLine(*m_f1Book, this);
  RefreshSheet();
}

void TfrmTolvarenMain::actRowColLockExecute() {
  m_editor->Lock();
  RefreshSheet();
}

void TfrmTolvarenMain::actUnLockExecute() {
  m_editor->Unlock();
  RefreshSheet();
}

void TfrmTolvarenMain::actRowPageBreakExecute() {
  m_editor->Format().ToggleRowBreak(m_session->F1Book().Row(), 0);
  RefreshSheet();
}

void TfrmTolvarenMain::actColPageBreakExecute() {
  m_editor->Format().ToggleColBreak(m_session->F1Book().Col(), 0);
  RefreshSheet();
}

void TfrmTolvarenMain::actClearAllPageBreakExecute() {
  m_editor->Format().ClearPageBreaks();
  RefreshSheet();
}

int TfrmTolvarenMain::TitleRows() const {
  const auto& bands = m_session->Info().Bands;
  const int t = bands[bndTitle].TopRow;
  const int h = bands[bndHeader].TopRow;
  const int d = bands[bndData].TopRow;
  // For title, header and data bands starting at rows 1, 3 and 6: (6-3-1)+(3-1-1) = 3, so uniting
  // starts at row 4.
  return (d - h - 1) + (h - t - 1);
}

void TfrmTolvarenMain::actUniteColsExecute() {
  // Uniting asks for confirmation first; splitting does not.
  if (!CurrentUiHost().AskYesNo("真的要合并列数据吗?", kCaption)) return;
  m_editor->UniteCols(TitleRows());
  RefreshSheet();
}

void TfrmTolvarenMain::actUnuniteColsExecute() {
  m_editor->UnuniteCols(TitleRows());
  RefreshSheet();
}

void TfrmTolvarenMain::actAutoAdjustColWidthExecute() {
  m_session->ToggleAutoAdjustColWidth();
  ShowSession();
}

void TfrmTolvarenMain::actAutoAdjustRowHeightExecute() {
  m_session->ToggleAutoAdjustRowHeight();
  ShowSession();
}

void TfrmTolvarenMain::acCellFontExecute() {
  // The format object runs the font dialog through this callback and applies the choice to the
  // selection.
  m_editor->Format().ChooseFont([this](FontChoice& font) { return ExecFontDialog(font, this); });
  RefreshSheet();
}

void TfrmTolvarenMain::F1KeyDown(int& key, int shift) {
  // Delete without modifiers clears the selection. Setting key to 0 keeps the sheet from handling
  // the key again.
  if (key == kDeleteKey && shift == 0) {
    actEditClearExecute();
    key = 0;
  }
}

void TfrmTolvarenMain::F1DblClick(int, int) {
  m_session->F1Book().StartEdit(false, false, false);
}

// ---------------------------------------------------------------- find

void TfrmTolvarenMain::actEditSearchExecute() {
  // A new search starts from the active cell's shown text, selected so that typing replaces it.
  m_editor->ResetFind();
  TF1Book6& sheet = m_session->F1Book();
  m_findEdit->setText(ToQString(sheet.FormattedText(sheet.Row(), sheet.Col())));
  m_findEdit->selectAll();
  m_findDlg->show();
  m_findDlg->raise();
  m_findDlg->activateWindow();
}

void TfrmTolvarenMain::FindNextExecute() {
  const auto hit = m_editor->FindNext(m_findEdit->text().toStdString());
  if (!hit) return;
  m_f1Book->setFocus();
  // The hit becomes the active cell, goes into edit mode and is scrolled into view.
  m_session->F1Book().SetActiveCell(hit->first, hit->second);
  m_f1Book->StartEdit(false, true, true);
  m_f1Book->ShowActiveCell();
  RefreshSheet();
}

// ---------------------------------------------------------------- progress, help, about

void TfrmTolvarenMain::BeginProgress(const std::string& caption, int total) {
  // An empty caption keeps the label's current text.
  if (!caption.empty()) m_label1->setText(ToQString(caption));
  // total is raised to at least 1, so a fill of 0 steps still gets a range of 0..1 rather than the
  // running 0..0.
  m_progressBarRefresh->setRange(0, std::max(1, total));
  m_progressBarRefresh->setValue(0);
  PlaceProgressPanel();
  m_pnlProgress->show();
  m_pnlProgress->raise();
  m_pnlProgress->repaint();
  // Only non-input events run here, so the panel paints while the user's input waits.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmTolvarenMain::StepProgress(int position) {
  // Positions outside the range are clamped to its ends.
  m_progressBarRefresh->setValue(
      std::clamp(position, m_progressBarRefresh->minimum(), m_progressBarRefresh->maximum()));
  m_pnlProgress->repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmTolvarenMain::EndProgress() {
  m_pnlProgress->hide();
}

void TfrmTolvarenMain::KeepAlive() {
  // The running bar moves and the window paints; the user's input waits for the refresh.
  if (m_pnlProgress->isVisible()) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::string TfrmTolvarenMain::HelpFileName() {
  // The guide is installed beside the module (the library, or the program it is linked into).
  Dl_info info{};
  std::filesystem::path dir;
  // dladdr finds the file of the module that holds this function. When it fails, dir stays empty
  // and the path is the relative "guide/index.html".
  if (dladdr(reinterpret_cast<void*>(&TfrmTolvarenMain::HelpFileName), &info) && info.dli_fname)
    dir = std::filesystem::path(info.dli_fname).parent_path();
  return (dir / "guide" / "index.html").string();
}

void OpenHelpContent() {
  OpenHelpFile(TfrmTolvarenMain::HelpFileName());
}

void OpenHelpFile(const std::string& path) {
  // When no viewer opens the file, the message says whether the file exists, so the operator can
  // open it some other way.
  if (CurrentUiHost().OpenInViewer(path)) return;
  std::error_code error;
  CurrentUiHost().ShowMessage(
      std::filesystem::is_regular_file(path, error)
          ? "没有能打开帮助文件的浏览器。帮助文件在 " + path + "，可以用浏览器打开它。"
          : "找不到帮助文件 " + path,
      kCaption, MessageIcon::Information);
}

void TfrmTolvarenMain::actHelpContentExecute() {
  OpenHelpContent();
}

void TfrmTolvarenMain::actHelpAboutExecute() {
  CurrentSiblingDialogs().ShowAbout();
}

}  // namespace tolvaren
