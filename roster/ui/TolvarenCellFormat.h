#pragma once

#include <functional>
#include <optional>

#include <QColor>

#include "qtui/FormBase.h"

#include "platform/sheet/TF1Book6.h"
#include "roster/sheetformat/TFormatF1Book.h"
#include "roster/sheetformat/TvoNumberFormat.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QKeyEvent;
class QWidget;

namespace tolvaren {

class TF1BookView;

// The cell format dialog ("单元格格式"): number format, alignment and font of the selection.
// OK writes back only what the user changed, so a selection keeps every attribute nobody
// touched (above all its number format: "@" would turn later numbers into text).
class TfrmTolvarenCellFormat : public TFormBase {
  Q_OBJECT
 public:
  explicit TfrmTolvarenCellFormat(QWidget* parent = nullptr);

  // Shows the record: the selection's format, the active cell's entry, the number choice.
  void Fill(const CellFormatRecord& record);
  // The changes as a blank format with only the changed attributes set.
  CellFormat Changes() const;

  // The colour dialog of the swatch; tests put their own.
  using ColorPicker = std::function<std::optional<QColor>(const QColor& current)>;
  void SetColorPicker(ColorPicker picker) { m_pickColor = std::move(picker); }

  // The number page's choice as it stands.
  TvoNumberFormat NumberChoice() const;
  QString ExampleText() const;

  void accept() override;

 protected:
  // Esc answers as the Cancel button does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What the pages showed after Fill; a control is changed when it differs.
  struct Shown {
    int fontName = -1, fontSize = -1, fontStyle = -1;
    int underline = 0, strikeOut = 0, wrap = 0, merge = 0;  // Qt::CheckState values
    std::optional<QColor> color;
    int hAlign = -1, vAlign = -1;
  };

  QWidget* BuildNumberPage();
  QWidget* BuildAlignPage();
  QWidget* BuildFontPage();
  void ShowCategory(int category);
  void NumberChanged();
  void UpdateExample();
  void FontChanged();
  void PickColor();
  void ShowColor();
  Shown Current() const;

  QTabWidget* m_pcSetup;
  // Number page.
  QListWidget* m_lbNumberType;
  QLabel* m_lblMsg;
  QLabel* m_lblDecimal;
  QSpinBox* m_edtDecimal;
  QCheckBox* m_cbThousands;
  QLabel* m_lblCurrency;
  QComboBox* m_cboCurrency;
  QListWidget* m_lbDateTime;
  QLineEdit* m_edtCustom;
  QListWidget* m_lbCustom;
  QLabel* m_lblExample;
  // Alignment page.
  QComboBox* m_cmbHorzAlign;
  QComboBox* m_cmbVertAlign;
  QCheckBox* m_cbAutoWrap;
  QCheckBox* m_cbMergeCells;
  // Font page.
  QListWidget* m_lbFontName;
  QListWidget* m_lbFontSize;
  QListWidget* m_lbFontStyle;
  QCheckBox* m_cbUnderLine;
  QCheckBox* m_cbStrikeOut;
  QToolButton* m_spFontColor;
  QLabel* m_preview;

  QPushButton* m_button1;
  QPushButton* m_button2;

  TF1Book6 m_example;  // the hidden sheet that renders the example
  std::string m_entry;
  CellFormat m_format;  // the selection's format as given
  bool m_noMerge = false;
  bool m_filling = false;
  bool m_numberTouched = false;
  std::optional<QColor> m_color;
  Shown m_shown;
  ColorPicker m_pickColor;
};

// Runs the dialog modally over the record (the application's window when parent is null); on
// OK record.Format holds only the changes and the result is true.
bool ShowCellFormat(CellFormatRecord& record, QWidget* parent = nullptr);

// The dialog over a sheet's selection and active cell; on OK the changes are applied to the
// selection (merging never on whole rows or columns) and the sheet repaints. True on OK.
bool FormatSelectedCells(TF1BookView& sheet, QWidget* parent = nullptr);

}  // namespace tolvaren
