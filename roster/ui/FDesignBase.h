#pragma once

#include <QList>

#include "platform/sheet/TF1Book6.h"
#include "qtui/FormBase.h"
#include "roster/sheetformat/TFormatF1Book.h"

class QAction;
class QMenu;
class QMenuBar;

namespace tolvaren {

class TDock97;
class TF1BookView;
class TImageList;
class TToolbar97;

// Base of every window that lays out a sheet by hand: the sheet under a docking format
// toolbar, and the formatting and clipboard actions on its selection. It knows nothing of
// rosters; a window built on it hears of each formatting action through FormatChanged.
class TfrmFDesignBase : public TFormBase {
  Q_OBJECT
 public:
  explicit TfrmFDesignBase(QWidget* parent = nullptr);
  ~TfrmFDesignBase() override;

  TF1Book6& Sheet() { return m_book; }
  TF1BookView* F1() const { return m_f1; }
  TDock97* Dock971() const { return m_dock971; }
  TToolbar97* tbFormat() const { return m_tbFormat; }
  QMenuBar* MainMenu1() const { return m_mainMenu1; }
  TImageList* ToolImages() const { return m_toolImages; }
  // Every action of the form, in the order they are declared; each carries its name as object
  // name and its category in the dynamic property "Category".
  const QList<QAction*>& ActionList1() const { return m_actionList1; }
  QAction* ActionNamed(const QString& name) const;

  // The font dialog of the font action (a Qt font dialog preset with "宋体" unless replaced).
  void SetFontDialog(FontDialogFn dialog) { m_fDlgCell = std::move(dialog); }

 protected:
  // After every border, merge, alignment, wrap and font action.
  virtual void FormatChanged() {}
  // Starts editing the active cell, clearing nothing.
  virtual void F1DblClick(int row, int col);
  // The handlers a designer replaces or extends.
  virtual void InsertRowExecute();
  virtual void InsertColExecute();
  virtual void DeleteRowExecute();
  virtual void DeleteColExecute();
  virtual void CellCopyExecute();
  virtual void CellCutExecute();
  virtual void CellPasteExecute();
  virtual void CellPasteValueExecute();
  virtual void CellClearExecute();

  // A toolbar of the dock as the designers have them: full width in its own row, never
  // floating, a single drag handle and no close button (a closed one could not come back).
  static void DockFixed(TToolbar97& toolbar, int row);

  TFormatF1Book& Format() { return m_format; }
  QMenu* EditMenu() const { return m_editMenu; }
  QMenu* FormatMenu() const { return m_formatMenu; }

  QAction* m_acLineAll;
  QAction* m_acLineInside;
  QAction* m_acLineRect;
  QAction* m_acLineNone;
  QAction* m_acLineLeft;
  QAction* m_acLineTop;
  QAction* m_acLineRight;
  QAction* m_acLineBottom;
  QAction* m_acMergAll;
  QAction* m_acMergCancel;
  QAction* m_acInsertRow;
  QAction* m_acinsertCol;
  QAction* m_acDeleteRow;
  QAction* m_acDeleteCol;
  QAction* m_acBreakLine;
  QAction* m_acCellFont;
  QAction* m_acCellCopy;
  QAction* m_acCellCut;
  QAction* m_acCellPatse;
  QAction* m_acCellPatseValue;
  QAction* m_acCellClear;
  QAction* m_acHAlignLeft;
  QAction* m_acHAlignCenter;
  QAction* m_acHAlignRight;
  QAction* m_acVAligntop;
  QAction* m_acVAlignCenter;
  QAction* m_acVAlignBottom;

 private:
  QAction* AddAction(const char* name, const char* category, const char* caption, const char* hint,
                     const QKeySequence& shortcut, int glyph);
  void BuildActions();
  void BuildToolbar();
  void BuildMenus();
  // Runs a formatting step on the selection, repaints, and tells FormatChanged.
  template <typename Step>
  void Formatting(Step step);
  // A shift of rows or columns; a refusal of the sheet shows message when it is not empty.
  void Shift(bool insert, int kind, const char* message);

  TF1Book6 m_book;  // before the view, which keeps a reference to it
  TFormatF1Book m_format{m_book};
  TF1BookView* m_f1;
  TDock97* m_dock971;
  TToolbar97* m_tbFormat;
  TImageList* m_toolImages;
  QMenuBar* m_mainMenu1;
  QMenu* m_editMenu;
  QMenu* m_formatMenu;
  QList<QAction*> m_actionList1;
  FontDialogFn m_fDlgCell;
};

}  // namespace tolvaren
