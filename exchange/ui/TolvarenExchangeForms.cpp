/*
 * Builds the send and receive wizards as Qt dialogs on a shared two-page base form, where one page
 * picks a folder and the other lists rosters in a check-box tree. The send form lists rosters on
 * page 0 and picks the target folder on page 1; the receive form picks the source folder first and
 * lists the file's rosters on page 1. Each form hooks the wizard bar's Next and Finish to
 * TRosterSend or TRosterReceive, run inside Guarded so that anything thrown is logged and shown
 * under a fixed failure text. While another receive holds the folder's lock, the receive form
 * shows a window-modal wait dialog and drops it after each read.
 */
#include "exchange/ui/TolvarenExchangeForms.h"

#include <algorithm>
#include <exception>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <filesystem>

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "controls/tree/TreeView.h"
#include "controls/wizard/WizardBar.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "foundation/session/PublicVars.h"
#include "platform/files/FileLock.h"
#include "platform/text/QtText.h"
#include "qtui/ModuleImages.h"
#include "roster/session/RosterSession.h"

namespace tolvaren {

namespace {

// The override for every form built after it is set. It is empty by default, so each form falls
// back to QFileDialog; a form copies it at construction, so a later change does not reach forms
// already open.
FolderDialogFn& DefaultFolderDialog() {
  static FolderDialogFn dialog;
  return dialog;
}

// An empty string means the user cancelled, which ChooseFolder takes as keeping the current
// folder.
std::string DesktopFolderDialog(QWidget* parent, const std::string& caption,
                                const std::string& startDir) {
  return QFileDialog::getExistingDirectory(parent, ToQString(caption), ToQString(startDir))
      .toStdString();
}

}  // namespace

// Hands back the dialog it replaces, so a caller can put it back later.
FolderDialogFn SetDefaultFolderDialog(FolderDialogFn dialog) {
  return std::exchange(DefaultFolderDialog(), std::move(dialog));
}

// ---------------------------------------------------------------- the shared wizard

TExchangeWizardForm::TExchangeWizardForm(const QString& caption, const QString& firstHeading,
                                         const QString& secondHeading, int folderPage,
                                         const QString& treeHint, const std::string& startFolder,
                                         QWidget* parent)
    : TFormDlgEsc(parent),
      m_folder(std::filesystem::path(startFolder).lexically_normal().parent_path().string()) {
  // m_folder starts as startFolder's parent_path after lexically_normal. "/d/Send/" keeps its
  // trailing separator and gives "/d/Send", while "/d/Send" gives "/d".
  setWindowTitle(caption);
  m_folderDialog = DefaultFolderDialog();
  if (!m_folderDialog)
    m_folderDialog = [this](const std::string& title, const std::string& start) {
      return DesktopFolderDialog(this, title, start);
    };

  m_noteBook = new QStackedWidget(this);
  m_noteBook->setObjectName(QStringLiteral("NoteBook1"));

  const QString headings[] = {firstHeading, secondHeading};
  // The page at folderPage gets the folder panel and the other gets the tree, so only one of
  // m_tree1 and m_tree2 is set; m_folderLabel exists only because of the folder page.
  for (int index = 0; index < 2; ++index) {
    auto* page = new QWidget(m_noteBook);
    page->setObjectName(QStringLiteral("Page%1").arg(index + 1));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 8);
    auto* heading = new QLabel(headings[index], page);
    heading->setObjectName(QStringLiteral("lblStep%1").arg(index + 1));
    layout->addWidget(heading);
    if (index == folderPage) {
      layout->addWidget(NewFolderPanel(page));
      layout->addStretch(1);
    } else {
      TvoDCTree* tree = NewTree(page, treeHint);
      (index == 0 ? m_tree1 : m_tree2) = tree;
      layout->addWidget(tree, 1);
    }
    m_noteBook->addWidget(page);
  }

  m_wizard = new TvoWizard(this);
  m_wizard->setObjectName(QStringLiteral("voWizard"));
  m_wizard->SetNoteBook(m_noteBook);
  m_wizard->setFixedHeight(48);
  // Cancel closes the dialog as rejected, without any send or receive work.
  m_wizard->OnCancelClick = [this] { reject(); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_noteBook, 1);
  layout->addWidget(m_wizard);
  setFixedSize(440, 330);
  // Runs after setFixedSize, so the first elision already counts the form's 440 px width.
  ShowFolder();
}

TvoDCTree* TExchangeWizardForm::NewTree(QWidget* page, const QString& hint) {
  auto* tree = new TvoDCTree(page);
  tree->setObjectName(QStringLiteral("voTree"));
  // The tree is read-only, so users change only check marks. The popup menu is parented to the
  // tree, so the tree pointer captured by its actions lives as long as they do.
  tree->SetReadOnly(true);
  tree->SetHideSelection(false);
  tree->setToolTip(hint);
  tree->SetCheckBoxesType(ctAll);
  tree->SetImages(&ImageListEdit());
  auto* menu = new QMenu(tree);
  menu->setObjectName(QStringLiteral("pmTree"));
  connect(menu->addAction(QStringLiteral("全部选中")), &QAction::triggered, this,
          [this, tree] { CheckAll(tree, true); });
  connect(menu->addAction(QStringLiteral("全部取消")), &QAction::triggered, this,
          [this, tree] { CheckAll(tree, false); });
  tree->SetPopupMenu(menu);
  return tree;
}

QWidget* TExchangeWizardForm::NewFolderPanel(QWidget* page) {
  // The floppy drives of old are gone: the exchange file goes to or comes from a folder.
  auto* group = new QGroupBox(QStringLiteral("文件夹"), page);
  group->setObjectName(QStringLiteral("grpFolder"));
  auto* layout = new QVBoxLayout(group);
  m_folderLabel = new QLabel(group);
  m_folderLabel->setObjectName(QStringLiteral("lblPath"));
  m_folderLabel->setFrameShape(QFrame::Panel);
  m_folderLabel->setFrameShadow(QFrame::Sunken);
  m_folderLabel->setMinimumHeight(24);
  m_folderButton = new QPushButton(QStringLiteral("设置路径..."), group);
  m_folderButton->setObjectName(QStringLiteral("btnPath"));
  connect(m_folderButton, &QPushButton::clicked, this,
          [this] { Guarded("设置路径失败", [this] { ChooseFolder(); }); });
  layout->addWidget(m_folderLabel);
  layout->addWidget(m_folderButton, 0, Qt::AlignRight);
  return group;
}

void TExchangeWizardForm::ShowFolder() {
  if (!m_folderLabel) return;
  // A long path keeps its start and its last folders; the tip shows it whole.
  const int room = std::max(m_folderLabel->width(), width() - 60) - 8;
  m_folderLabel->setText(
      m_folderLabel->fontMetrics().elidedText(ToQString(m_folder), Qt::ElideMiddle, room));
  m_folderLabel->setToolTip(ToQString(m_folder));
}

void TExchangeWizardForm::ChooseFolder() {
  // An empty answer keeps the folder shown.
  const std::string chosen = m_folderDialog("设置路径", m_folder);
  if (chosen.empty()) return;
  m_folder = chosen;
  ShowFolder();
}

// Clear drops the previous listing when Next is pressed again after going back. Each node carries
// its MCID as data, so CheckedIDs returns ids whatever label was shown.
void TExchangeWizardForm::ShowRosters(TvoDCTree* tree,
                                      const std::vector<exchange::ExchangeRosterEntry>& rosters) {
  tree->Items().BeginUpdate();
  tree->Items().Clear();
  for (const auto& roster : rosters) {
    TDCTreeNode* node = tree->Items().AddChild(nullptr, ToQString(roster.MCName));
    node->SetImageIndex(EditImage::Roster);
    node->SetSelectedIndex(EditImage::Roster);
    node->SetData(roster.MCID);
  }
  tree->Items().EndUpdate();
}

std::vector<int> TExchangeWizardForm::CheckedIDs(int page) const {
  std::vector<int> ids;
  TvoDCTree* tree = RosterTree(page);
  if (!tree) return ids;
  // Only top-level siblings are walked, which matches ShowRosters adding every roster under the
  // root; ids come back in list order.
  for (TDCTreeNode* node = tree->Items().GetFirstNode(); node; node = node->GetNextSibling())
    if (node->Checked()) ids.push_back(static_cast<int>(node->Data()));
  return ids;
}

void TExchangeWizardForm::CheckAll(TvoDCTree* tree, bool checked) {
  if (!tree) return;
  for (TDCTreeNode* node = tree->Items().GetFirstNode(); node; node = node->GetNextSibling())
    node->SetChecked(checked);
}

// The steps show their own messages and return false, so only unexpected throws reach this point.
// A message is shown for every kind of exception, including those not derived from std::exception.
void TExchangeWizardForm::Guarded(const char* failure, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    // The steps report what the user can act on themselves; what escapes them is internal.
    LogMessage(std::string("exchange wizard: ") + e.what());
    CurrentUiHost().ShowMessage(failure, "提示", MessageIcon::Warning);
  } catch (...) {
    LogMessage("exchange wizard: an unknown failure");
    CurrentUiHost().ShowMessage(failure, "提示", MessageIcon::Warning);
  }
}

// ---------------------------------------------------------------- send

TfrmTolvarenSend::TfrmTolvarenSend(QWidget* parent)
    : TExchangeWizardForm(QStringLiteral("发送名册"),
                          QStringLiteral("第一步： 选择你需要发送的花名册"),
                          QStringLiteral("第二步： 选择你要发送的目标盘"), 1,
                          QStringLiteral("右键可全选"), PublicVar().GetSendDir(), parent),
      m_send(PublicVar().GetSendDir()) {
  setObjectName(QStringLiteral("frmTolvarenSend"));
  // allowChange is cleared first, so a throw inside Guarded leaves the wizard on its page.
  voWizard()->OnNextClick = [this](bool& allowChange) {
    allowChange = false;
    Guarded("发送失败", [&] { allowChange = m_send.CheckSelection(CheckedIDs(0)); });
  };
  voWizard()->OnFinishClick = [this] {
    Guarded("发送失败", [this] {
      // The form closes only on a successful send; a failure, or the user keeping an existing
      // target, leaves it open to try again.
      if (m_send.Send(CheckedIDs(0), Folder())) accept();
    });
  };
}

void TfrmTolvarenSend::LoadRosterList() {
  std::vector<exchange::ExchangeRosterEntry> rosters = m_send.LoadRosterList();
  // Rosters of one name are told apart as in the other roster lists.
  std::vector<TRosterListEntry> entries;
  for (const auto& roster : rosters) entries.push_back({roster.MCID, roster.MCName});
  // Labels are matched index by index and only the shown names change. MCIDs stay on the nodes, so
  // rosters that share a name remain separate choices.
  const std::vector<std::string> labels = RosterListLabels(entries);
  for (std::size_t i = 0; i < rosters.size(); ++i) rosters[i].MCName = labels[i];
  ShowRosters(RosterTree(0), rosters);
}

// ---------------------------------------------------------------- receive

TfrmTolvarenRecive::TfrmTolvarenRecive(QWidget* parent)
    : TExchangeWizardForm(QStringLiteral("接收名册"),
                          QStringLiteral("第一步： 选择接收文件所在的文件夹"),
                          QStringLiteral("第二步： 选择你需要接收的花名册"), 0,
                          QStringLiteral("右键可以全选"), PublicVar().GetReciveDir(), parent),
      m_receive(PublicVar().GetReciveDir()) {
  setObjectName(QStringLiteral("frmTolvarenRecive"));
  // Replaces the log-only default with a visible wait that the user can cancel. The lambda
  // captures this, and m_receive is a member, so it never outlives the form.
  m_receive.SetTurnWaiter(
      [this](const std::string& holder, std::chrono::steady_clock::duration waited) {
        return WaitForTurn(holder, waited);
      });
  voWizard()->OnNextClick = [this](bool& allowChange) {
    allowChange = false;
    Guarded("接收失败", [&] {
      const bool read = m_receive.ReadExchangeFile(Folder());
      // The wait dialog is dropped after every read, whatever the result, so the next read builds
      // a fresh one with a new holder text and a cleared cancel state.
      m_turnWait.reset();
      if (!read) return;
      ShowRosters(RosterTree(1), m_receive.Rosters());
      allowChange = true;
    });
  };
  voWizard()->OnFinishClick = [this] {
    Guarded("接收失败", [this] {
      if (m_receive.Import(CheckedIDs(1))) accept();
    });
  };
}

TfrmTolvarenRecive::~TfrmTolvarenRecive() = default;

bool TfrmTolvarenRecive::WaitForTurn(const std::string& holder,
                                     std::chrono::steady_clock::duration waited) {
  const std::chrono::seconds bound =
      files::TurnWaitFromEnvironment().value_or(files::kDefaultTurnWait);
  // Built lazily on the first call, so its label names the holder seen then.
  if (!m_turnWait) {
    m_turnWait = std::make_unique<QProgressDialog>(this);
    m_turnWait->setWindowTitle(windowTitle());
    m_turnWait->setLabelText(ToQString("正在等待" + exchange::WaitedForText(holder) + "结束……"));
    m_turnWait->setCancelButtonText(QStringLiteral("取消"));
    // A 0..0 range shows a busy indicator, and minimum duration 0 shows it at once rather than
    // after a delay.
    m_turnWait->setRange(0, 0);
    m_turnWait->setMinimumDuration(0);
    m_turnWait->setWindowModality(Qt::WindowModal);
    m_turnWait->show();
  }
  // Events are processed for up to 20 ms so the dialog paints and a Cancel click registers. The
  // answer is false once the user cancels or the wait reaches the bound.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return !m_turnWait->wasCanceled() && waited < bound;
}

// ---------------------------------------------------------------- entry points

void ShowSendForm(QWidget* parent) {
  // The roster list is loaded before the dialog opens; if it fails, the error text is shown and no
  // form appears.
  TfrmTolvarenSend form(parent);
  try {
    form.LoadRosterList();
  } catch (const std::exception& e) {
    LogMessage(std::string("send: the roster list: ") + e.what());
    CurrentUiHost().ShowMessage(e.what(), "提示", MessageIcon::Warning);
    return;
  }
  form.exec();
}

bool ShowReciveForm(QWidget* parent) {
  TfrmTolvarenRecive form(parent);
  form.exec();
  // True if any roster went in while the form was open, even when a later roster failed or the
  // user then cancelled.
  return form.Received();
}

}  // namespace tolvaren
