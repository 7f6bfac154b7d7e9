#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <string>

#include "report/base/ReportFont.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tolvaren {

class TvoF1BookReport;
class THeaderFooter;

// A memo of a header or footer block: its text and the font it is printed with.
struct BlockMemo {
  QPlainTextEdit* memo = nullptr;
  ReportFont font;
};

// Chooses a font; false when cancelled. The font dialog unless a test sets another.
using FontChooser = std::function<bool(ReportFont& font, QWidget* parent)>;

// The larger editor of one header or footer block.
class Tfrm_EditReportHeaderFooter : public QDialog {
 public:
  Tfrm_EditReportHeaderFooter(QWidget* parent, const QStringList& macros, const QString& text,
                              const ReportFont& font, FontChooser chooseFont);
  QPlainTextEdit* Memo1() const { return m_memo; }
  const ReportFont& Font() const { return m_font; }
  QMenu* MacroMenu() const { return m_macroMenu; }

 private:
  QPlainTextEdit* m_memo;
  QMenu* m_macroMenu;
  ReportFont m_font;
};

// The page setup dialog "设置": paper, orientation, margins, header and footer blocks, page
// order, row count, automatic block positions and the outer frame of a spreadsheet report.
class TfrmVoCellSetting : public QDialog {
 public:
  TfrmVoCellSetting(QWidget* parent, TvoF1BookReport& report);

  // The joined messages of what OK refuses; empty when the input is valid.
  std::string Validate() const;
  // Writes the dialog into the report (after Validate found nothing).
  void Apply();
  FontChooser chooseFont;
  // The editor of one block; exec() unless a test sets another.
  std::function<int(Tfrm_EditReportHeaderFooter& editor)> runEditor;

  QMenu* MacroMenu() const { return m_macroMenu; }
  // The memo the block buttons act on: the one that last had the focus.
  QPlainTextEdit* ActiveMemo() const { return m_activeMemo; }
  const ReportFont& MemoFont(const QString& memoName) const;

 protected:
  void accept() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildPaperPage();
  QWidget* BuildMarginPage();
  QWidget* BuildHeaderFooterPage();
  QWidget* BuildOtherPage();
  void Fill();
  void PaperChosen(int index);
  void OrientationChanged();
  void SetSizeFieldsEditable(bool editable);
  void DrawMarginPicture();
  void DrawOrientationPicture();
  bool RequireMemo();
  void FontClick();
  void EditClick();
  void AddMacroClick(QPushButton* button);

  TvoF1BookReport& m_report;
  QTabWidget* m_pages;
  QComboBox* m_papers;
  QLineEdit* m_width;
  QLineEdit* m_height;
  QRadioButton* m_portrait;
  QRadioButton* m_landscape;
  QLabel* m_orientationPicture;
  QRadioButton* m_colsFirst;
  QRadioButton* m_rowsFirst;
  std::map<std::string, QSpinBox*> m_margins;
  QLabel* m_marginPicture;
  QCheckBox* m_hCenter;
  QCheckBox* m_vCenter;
  std::map<QString, BlockMemo> m_memos;
  QPlainTextEdit* m_activeMemo = nullptr;
  QMenu* m_macroMenu;
  QRadioButton* m_autoRows;
  QRadioButton* m_fixedRows;
  QLineEdit* m_rowCount;
  QCheckBox* m_printNull;
  std::map<std::string, QCheckBox*> m_checks;
};

// ExecutePageSetup's dialog: true when confirmed; the report then holds the new settings.
bool RunPageSetupDialog(TvoF1BookReport& report, QWidget* parent);

}  // namespace tolvaren
