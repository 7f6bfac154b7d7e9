/*
 * Base window of the roster designer: a sheet view over the form's own book, a fixed format
 * toolbar in a top dock, and a menu bar. The constructor fills the image list first, then builds
 * the actions, which take their icons from it, and only then the toolbar and menus, which take the
 * actions. Every action runs through RunGuarded; the format actions go through Formatting, which
 * applies the step, refreshes the view and calls FormatChanged. Row and column inserts and deletes
 * catch the sheet's errors and show a message, and clipboard errors pass silently.
 */
#include "roster/ui/FDesignBase.h"

#include <iterator>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "controls/images/ImageList.h"
#include "controls/toolbars/Dock97.h"
#include "controls/toolbars/Toolbar97.h"
#include "controls/toolbars/ToolbarButton97.h"
#include "foundation/seams/UiHost.h"
#include "platform/sheet/view/TF1BookView.h"
#include "qtui/ModuleImages.h"
#include "roster/ui/FontDialog.h"

namespace tolvaren {

namespace {

// Marks an action that has no picture and so no icon or ImageIndex.
constexpr int kNoGlyph = -1;
// Inserting is refused when cells or merged areas would be pushed off the end of the sheet.
constexpr const char* kCannotInsert = "表格末尾已有内容，不能在此插入";
constexpr const char* kUnmergeFirst = "请先撤消合并的单元格";

// The pictures of the format toolbar, in the order of its image list.
enum class DesignGlyph {
  LineAll,
  LineInside,
  LineRect,
  LineNone,
  LineLeft,
  LineTop,
  LineRight,
  LineBottom,
  BreakLine,
  CellFont,
  MergAll,
  MergCancel,
  HAlignLeft,
  HAlignCenter,
  HAlignRight,
  VAlignTop,
  VAlignCenter,
  VAlignBottom,
  Count
};

// Must follow the enum order, since image n is drawn from entry n.
constexpr Glyph kToolGlyphs[] = {
    Glyph::BorderAll,   Glyph::BorderInside, Glyph::BorderRect,  Glyph::BorderNone,
    Glyph::BorderLeft,  Glyph::BorderTop,    Glyph::BorderRight, Glyph::BorderBottom,
    Glyph::Wrap,        Glyph::Font,         Glyph::Merge,       Glyph::Unmerge,
    Glyph::AlignLeft,   Glyph::AlignCenter,  Glyph::AlignRight,  Glyph::AlignTop,
    Glyph::AlignMiddle, Glyph::AlignBottom,
};
// Fails the build when the table and the enum differ in length.
static_assert(std::size(kToolGlyphs) == static_cast<std::size_t>(DesignGlyph::Count));

}  // namespace

TfrmFDesignBase::TfrmFDesignBase(QWidget* parent) : TFormBase(parent) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  // The view works on m_book, which the form owns.
  m_f1 = new TF1BookView(m_book, this);
  m_f1->setObjectName(QStringLiteral("F1"));
  m_dock971 = new TDock97(this, TDockPosition::dpTop);
  m_dock971->setObjectName(QStringLiteral("Dock971"));
  m_toolImages = new TImageList(16, 16, this);
  m_toolImages->setObjectName(QStringLiteral("ToolImages"));
  // Image n of the list is DesignGlyph n, the index AddAction reads its icon from.
  for (Glyph glyph : kToolGlyphs) m_toolImages->Add(DrawGlyph(glyph, 16));
  m_mainMenu1 = new QMenuBar(this);
  m_mainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // Font choice goes through this function, so the cell font action can be given another chooser.
  m_fDlgCell = [this](FontChoice& font) { return ExecFontDialog(font, this); };

  // Actions need the images, and the toolbar and menus need the actions, so this order is
  // required.
  BuildActions();
  BuildToolbar();
  BuildMenus();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(m_mainMenu1);
  layout->addWidget(m_dock971);
  layout->addWidget(m_f1, 1);

  // A double click on any cell starts editing.
  m_book.OnDblClick = [this](int row, int col) { F1DblClick(row, col); };
  resize(800, 560);
}

TfrmFDesignBase::~TfrmFDesignBase() {
  // Cleared first so the book does not call back into a form being destroyed.
  m_book.OnDblClick = nullptr;
  // The view holds m_book: it must go before the members, not with the other child widgets.
  delete m_f1;
  m_f1 = nullptr;
}

// Creates a named action with caption, hint for tooltip and status bar, a Category property and,
// when given, a shortcut and an icon from the image list at index glyph.
QAction* TfrmFDesignBase::AddAction(const char* name, const char* category, const char* caption,
                                    const char* hint, const QKeySequence& shortcut, int glyph) {
  auto* action = new QAction(QString::fromUtf8(caption), this);
  action->setObjectName(QString::fromUtf8(name));
  action->setProperty("Category", QString::fromUtf8(category));
  action->setToolTip(QString::fromUtf8(hint));
  action->setStatusTip(QString::fromUtf8(hint));
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    // The shortcut works anywhere in this window.
    action->setShortcutContext(Qt::WindowShortcut);
  }
  if (glyph != kNoGlyph) {
    action->setProperty("ImageIndex", glyph);
    action->setIcon(QIcon(QPixmap::fromImage(m_toolImages->Image(glyph))));
  }
  addAction(action);  // shortcuts work without a menu or button
  m_actionList1.append(action);
  return action;
}

// Linear search by object name; nullptr when no action has that name.
QAction* TfrmFDesignBase::ActionNamed(const QString& name) const {
  for (QAction* a : m_actionList1)
    if (a->objectName() == name) return a;
  return nullptr;
}

// Applies a format step, then redraws the view and reports the change, in that order.
template <typename Step>
void TfrmFDesignBase::Formatting(Step step) {
  step();
  m_f1->Refresh();
  FormatChanged();
}

void TfrmFDesignBase::BuildActions() {
  using Self = TfrmFDesignBase;
  using G = DesignGlyph;
  // One row per action: member is where the created action is stored, glyph its image index or
  // kNoGlyph, run the handler called on the form.
  struct Spec {
    QAction* Self::*member;
    const char* name;
    const char* category;
    const char* caption;
    const char* hint;
    QKeyCombination shortcut;
    int glyph;
    void (*run)(Self&);
  };
  const QKeyCombination none{};
  // Turns an enum value into the image index AddAction expects.
  auto g = [](G glyph) { return static_cast<int>(glyph); };
  // Each handler is a captureless lambda; inside a member they may use the form's privates.
#define TOLVAREN_FORMAT(expr) [](Self& f) { f.Formatting([&f] { f.m_format.expr; }); }
  const Spec specs[] = {
      {&Self::m_acLineAll, "acLineAll", "Line", "全部", "全部边线", none, g(G::LineAll),
       TOLVAREN_FORMAT(SetBorder(kBorderAll))},
      {&Self::m_acLineInside, "acLineInside", "Line", "内部", "内部边线", none, g(G::LineInside),
       TOLVAREN_FORMAT(SetBorder(kBorderInside))},
      {&Self::m_acLineRect, "acLineRect", "Line", "边框", "边框线", none, g(G::LineRect),
       TOLVAREN_FORMAT(SetBorder(kBorderFrame))},
      {&Self::m_acLineNone, "acLineNone", "Line", "无", "无边线", none, g(G::LineNone),
       TOLVAREN_FORMAT(SetBorder(kBorderNone))},
      {&Self::m_acLineLeft, "acLineLeft", "Line", "左", "左边线", none, g(G::LineLeft),
       TOLVAREN_FORMAT(SetBorder(kBorderLeft))},
      {&Self::m_acLineTop, "acLineTop", "Line", "上", "上边线", none, g(G::LineTop),
       TOLVAREN_FORMAT(SetBorder(kBorderTop))},
      {&Self::m_acLineRight, "acLineRight", "Line", "右", "右边线", none, g(G::LineRight),
       TOLVAREN_FORMAT(SetBorder(kBorderRight))},
      {&Self::m_acLineBottom, "acLineBottom", "Line", "下", "下边线", none, g(G::LineBottom),
       TOLVAREN_FORMAT(SetBorder(kBorderBottom))},
      {&Self::m_acMergAll, "acMergAll", "Format", "合并", "合并单元格", none, g(G::MergAll),
       TOLVAREN_FORMAT(SetMerge(true))},
      {&Self::m_acMergCancel, "acMergCancel", "Format", "取消", "取消合并", none, g(G::MergCancel),
       TOLVAREN_FORMAT(SetMerge(false))},
      {&Self::m_acInsertRow, "acInsertRow", "Format", "插入行", "插入行", none, kNoGlyph,
       [](Self& f) { f.InsertRowExecute(); }},
      {&Self::m_acinsertCol, "acinsertCol", "Format", "插入列", "插入列", none, kNoGlyph,
       [](Self& f) { f.InsertColExecute(); }},
      {&Self::m_acDeleteRow, "acDeleteRow", "Format", "删除行", "删除行", none, kNoGlyph,
       [](Self& f) { f.DeleteRowExecute(); }},
      {&Self::m_acDeleteCol, "acDeleteCol", "Format", "删除列", "删除列", none, kNoGlyph,
       [](Self& f) { f.DeleteColExecute(); }},
      {&Self::m_acBreakLine, "acBreakLine", "Format", "折行", "自动折行", none, g(G::BreakLine),
       TOLVAREN_FORMAT(ToggleWrap())},
      {&Self::m_acCellFont, "acCellFont", "Edit", "字体", "字体", none, g(G::CellFont),
       [](Self& f) {
         // A cancelled font dialog leaves the sheet as it was, with no redraw and no
         // FormatChanged.
         if (!f.m_format.ChooseFont(f.m_fDlgCell)) return;
         f.m_f1->Refresh();
         f.FormatChanged();
       }},
      {&Self::m_acCellCopy, "acCellCopy", "Edit", "复制", "复制", Qt::CTRL | Qt::Key_C, kNoGlyph,
       [](Self& f) { f.CellCopyExecute(); }},
      {&Self::m_acCellCut, "acCellCut", "Edit", "剪切", "剪切", Qt::CTRL | Qt::Key_X, kNoGlyph,
       [](Self& f) { f.CellCutExecute(); }},
      {&Self::m_acCellPatse, "acCellPatse", "Edit", "粘贴", "粘贴", Qt::CTRL | Qt::Key_V, kNoGlyph,
       [](Self& f) { f.CellPasteExecute(); }},
      {&Self::m_acCellPatseValue, "acCellPatseValue", "Edit", "粘贴值", "粘贴值", none, kNoGlyph,
       [](Self& f) { f.CellPasteValueExecute(); }},
      {&Self::m_acCellClear, "acCellClear", "Edit", "删除", "删除", Qt::CTRL | Qt::Key_D, kNoGlyph,
       [](Self& f) { f.CellClearExecute(); }},
      {&Self::m_acHAlignLeft, "acHAlignLeft", "", "靠左", "靠左", none, g(G::HAlignLeft),
       TOLVAREN_FORMAT(SetHAlign(kHAlignLeft))},
      {&Self::m_acHAlignCenter, "acHAlignCenter", "", "居中", "水平居中", none, g(G::HAlignCenter),
       TOLVAREN_FORMAT(SetHAlign(kHAlignCenter))},
      {&Self::m_acHAlignRight, "acHAlignRight", "", "靠右", "靠右", none, g(G::HAlignRight),
       TOLVAREN_FORMAT(SetHAlign(kHAlignRight))},
      {&Self::m_acVAligntop, "acVAligntop", "", "靠上", "靠上", none, g(G::VAlignTop),
       TOLVAREN_FORMAT(SetVAlign(kVAlignTop))},
      {&Self::m_acVAlignCenter, "acVAlignCenter", "", "居中", "垂直居中", none, g(G::VAlignCenter),
       TOLVAREN_FORMAT(SetVAlign(kVAlignCenter))},
      {&Self::m_acVAlignBottom, "acVAlignBottom", "", "靠下", "靠下", none, g(G::VAlignBottom),
       TOLVAREN_FORMAT(SetVAlign(kVAlignBottom))},
  };
#undef TOLVAREN_FORMAT
  for (const Spec& spec : specs) {
    QAction* action = AddAction(spec.name, spec.category, spec.caption, spec.hint,
                                QKeySequence(spec.shortcut), spec.glyph);
    // The action is stored in the member named by the row, which the toolbar and menus read later.
    this->*spec.member = action;
    // The handler pointer is copied into the slot, and RunGuarded wraps each run.
    connect(action, &QAction::triggered, this,
            [this, run = spec.run] { RunGuarded([&] { run(*this); }); });
  }
}

void TfrmFDesignBase::BuildToolbar() {
  // The dock's layout is held until all buttons are added.
  m_dock971->BeginUpdate();
  m_tbFormat = new TToolbar97(m_dock971);
  m_tbFormat->setObjectName(QStringLiteral("tbFormat"));
  // Row 0 of the dock, fixed in place with no floating and no close button.
  DockFixed(*m_tbFormat, 0);
  m_tbFormat->SetShowCaption(false);
  const QList<QList<QAction*>> groups = {
      {m_acLineAll, m_acLineInside, m_acLineRect, m_acLineNone, m_acLineLeft, m_acLineTop,
       m_acLineRight, m_acLineBottom},
      {m_acBreakLine, m_acCellFont},
      {m_acMergAll, m_acMergCancel},
      {m_acHAlignLeft, m_acHAlignCenter, m_acHAlignRight},
      {m_acVAligntop, m_acVAlignCenter, m_acVAlignBottom},
  };
  // A separator goes before every group but the first.
  for (int g = 0; g < groups.size(); ++g) {
    if (g > 0) new TToolbarSep97(m_tbFormat);
    for (QAction* action : groups[g]) {
      auto* button = new TToolbarButton97(m_tbFormat);
      // Buttons are named "tb" plus the action's name, for example "tbacLineAll".
      button->setObjectName(QStringLiteral("tb") + action->objectName());
      button->SetImages(m_toolImages);
      button->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
      button->SetAction(action);
    }
  }
  m_dock971->EndUpdate();
}

void TfrmFDesignBase::DockFixed(TToolbar97& toolbar, int row) {
  toolbar.SetDockRow(row);
  toolbar.SetDockPos(0);
  toolbar.SetDockMode(TToolWindowDockMode::dmCannotFloat);
  toolbar.SetDragHandleStyle(TDragHandleStyle::dhSingle);
  toolbar.SetCloseButton(false);
  toolbar.SetFullSize(true);
}

// acCellCut is in no menu; its Ctrl+X still works through the form-level addAction in AddAction.
void TfrmFDesignBase::BuildMenus() {
  m_editMenu = m_mainMenu1->addMenu(QStringLiteral("编辑(&E)"));
  m_editMenu->addActions({m_acCellCopy, m_acCellPatse, m_acCellPatseValue, m_acCellClear});
  m_editMenu->addSeparator();
  m_editMenu->addActions({m_acinsertCol, m_acInsertRow, m_acDeleteCol, m_acDeleteRow});

  m_formatMenu = m_mainMenu1->addMenu(QStringLiteral("格式(&O)"));
  m_formatMenu->addAction(m_acCellFont);
  m_formatMenu->addSeparator();
  QMenu* lines = m_formatMenu->addMenu(QStringLiteral("边线(&L)"));
  lines->addActions({m_acLineAll, m_acLineNone, m_acLineRect, m_acLineInside, m_acLineTop,
                     m_acLineBottom, m_acLineLeft, m_acLineRight});
  m_formatMenu->addMenu(QStringLiteral("水平对齐"))
      ->addActions({m_acHAlignLeft, m_acHAlignCenter, m_acHAlignRight});
  m_formatMenu->addMenu(QStringLiteral("垂直对齐"))
      ->addActions({m_acVAligntop, m_acVAlignCenter, m_acVAlignBottom});
  m_formatMenu->addSeparator();
  m_formatMenu->addActions({m_acMergAll, m_acMergCancel});
  m_formatMenu->addSeparator();
  m_formatMenu->addAction(m_acBreakLine);
}

void TfrmFDesignBase::F1DblClick(int, int) {
  m_f1->StartEdit(false, true, true);
}

// On a sheet error the message is shown and the view is not refreshed, since nothing moved.
void TfrmFDesignBase::Shift(bool insert, int kind, const char* message) {
  try {
    if (insert) {
      m_book.InsertCells(kind);
    } else {
      m_book.DeleteCells(kind);
    }
  } catch (const SheetError&) {
    CurrentUiHost().ShowMessage(message, "提示", MessageIcon::Information);
    return;
  }
  m_f1->Refresh();
}

void TfrmFDesignBase::InsertRowExecute() {
  // Inserts are refused when content would be pushed off the end of the sheet.
  Shift(true, kShiftRows, kCannotInsert);
}
void TfrmFDesignBase::InsertColExecute() {
  Shift(true, kShiftCols, kCannotInsert);
}
void TfrmFDesignBase::DeleteRowExecute() {
  // Deletes are refused across merged cells.
  Shift(false, kShiftRows, kUnmergeFirst);
}
void TfrmFDesignBase::DeleteColExecute() {
  Shift(false, kShiftCols, kUnmergeFirst);
}

// Clipboard failures (an empty clipboard, a paste across merged areas) pass without a word.
void TfrmFDesignBase::CellCopyExecute() {
  try {
    m_f1->CopyToClipboard(false);
  } catch (const SheetError&) {
  }
}

void TfrmFDesignBase::CellCutExecute() {
  try {
    m_f1->CopyToClipboard(true);
  } catch (const SheetError&) {
  }
  // Refreshed even after a failed cut.
  m_f1->Refresh();
}

void TfrmFDesignBase::CellPasteExecute() {
  try {
    // Mode 1 pastes everything, mode 2 only values, as the two actions' captions say.
    m_f1->PasteFromClipboard(1);
  } catch (const SheetError&) {
  }
  m_f1->Refresh();
}

void TfrmFDesignBase::CellPasteValueExecute() {
  try {
    m_f1->PasteFromClipboard(2);
  } catch (const SheetError&) {
  }
  m_f1->Refresh();
}

void TfrmFDesignBase::CellClearExecute() {
  // Clears all of the selection with no error handling, unlike the clipboard actions.
  m_book.Clear(kClearAll);
  m_f1->Refresh();
}

}  // namespace tolvaren
