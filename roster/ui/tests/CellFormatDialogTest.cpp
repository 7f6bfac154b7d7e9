/*
 * Tests of the cell format dialog, each driven by a step that WhenShown runs on the dialog once it
 * is shown; the step ends the dialog. The fixture puts a sheet on screen with 12 and 30 in A1:A2
 * and their SUM in A3, and selects A1:A2. Run returns what FormatSelectedCells returns, so OK
 * gives true and Cancel or Escape false. The tests then check the styles written to each cell,
 * what is left alone, and what the dialog shows on reopening.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/TF1BookView.h"
#include "roster/sheetformat/TFormatF1Book.h"
#include "roster/ui/TolvarenCellFormat.h"
#include "roster/ui/tests/ModalDriver.h"

namespace tolvaren {
namespace {

using Dialog = TfrmTolvarenCellFormat;

template <typename T>
T* Find(QWidget& dialog, const char* name) {
  // A missing widget records a failure naming it, and the null is still returned to the caller.
  T* w = dialog.findChild<T*>(QString::fromUtf8(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

void ClickRow(QWidget& dialog, const char* list, int row) {
  auto* l = Find<QListWidget>(dialog, list);
  // The current row is moved first, then itemClicked is emitted by hand, as a real click would.
  l->setCurrentRow(row);
  emit l->itemClicked(l->item(row));
}

void ClickOk(QWidget& dialog) {
  // A real mouse click, so the button's clicked connection runs.
  QTest::mouseClick(Find<QPushButton>(dialog, "Button1"), Qt::LeftButton);
}

// A roster sheet on the screen: two numbers and their total below.
class CellFormatDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(400, 300);
    view.show();
    sheet.SetText(1, 1, "12");
    sheet.SetText(2, 1, "30");
    // Rows and columns start at 1, so A3 sums 12 + 30 = 42 here.
    sheet.SetFormula(3, 1, "SUM(A1:A2)");
    // The selection is A1:A2; the total in A3 lies outside it.
    sheet.SetSelection(1, 1, 2, 1);
  }
  // Runs the dialog over the selection with the step, which ends it.
  bool Run(std::function<void(Dialog&)> step) {
    // The step is registered before the modal call, which blocks until the step closes the dialog.
    testing::WhenShown<Dialog>(std::move(step));
    return FormatSelectedCells(view, &view);
  }

  // Declared first, so the application exists before the sheet and view members are built.
  QApplication& app = testing::TestApp();
  TF1Book6 sheet;
  // Styles cells of the sheet directly, without the dialog.
  TFormatF1Book format{sheet};
  TF1BookView view{sheet};
};

TEST_F(CellFormatDialog, FontOrAlignmentAloneLeavesTheNumberFormatAndTotalsAlone) {
  EXPECT_TRUE(Run([](Dialog& d) {
    auto* pages = Find<QTabWidget>(d, "pcSetup");
    ASSERT_EQ(pages->count(), 3);  // the border page is never offered
    EXPECT_EQ(pages->tabText(0), QStringLiteral(" 数字"));
    // No number format: the page opens on "文本".
    EXPECT_EQ(Find<QListWidget>(d, "lbNumberType")->currentRow(), kNumberText);
    ClickRow(d, "lbFontStyle", 2);  // 加粗
    Find<QComboBox>(d, "cmbHorzAlign")->setCurrentIndex(1);
    ClickOk(d);
  }));
  for (int r : {1, 2}) {
    const CellStyle& s = sheet.StyleAt(r, 1);
    EXPECT_TRUE(s.bold);
    EXPECT_FALSE(s.italic);
    EXPECT_EQ(s.hAlign, kHAlignCenter);
    EXPECT_EQ(s.vAlign, CellStyle().vAlign);
    EXPECT_EQ(s.numberFormat, "");
    EXPECT_FALSE(s.underline);
  }
  // The total's cell, outside the selection, keeps the default style.
  EXPECT_EQ(sheet.StyleAt(3, 1), CellStyle());
  // Numbers typed later stay numbers, so the total still adds up.
  sheet.SetText(1, 1, "15");
  EXPECT_EQ(sheet.CellType(1, 1), kCellNumber);
  // With no number format written, 15 stays a number and the total is 15 + 30 = 45.
  EXPECT_EQ(sheet.Number(3, 1), 45);
}

TEST_F(CellFormatDialog, NumberPageWritesTheChosenFormatAndShowsTheExample) {
  // A1 becomes 1234.5; with 2 decimals and thousands separators the example reads 1,234.50.
  sheet.SetText(1, 1, "1234.5");
  EXPECT_TRUE(Run([](Dialog& d) {
    ClickRow(d, "lbNumberType", kNumberNumber);
    EXPECT_FALSE(Find<QSpinBox>(d, "edtDecimal")->isHidden());
    EXPECT_TRUE(Find<QListWidget>(d, "lbDateTime")->isHidden());
    EXPECT_EQ(Find<QLabel>(d, "lblMsg")->text(),
              QStringLiteral("数值格式用于一般数字的表示。货币则提供货币值计算的专用格式"));
    Find<QSpinBox>(d, "edtDecimal")->setValue(2);
    Find<QCheckBox>(d, "cbThousands")->setChecked(true);
    EXPECT_EQ(d.ExampleText(), QStringLiteral("1,234.50"));
    ClickOk(d);
  }));
  // A2 is checked, so the format reached every selected cell, not only A1.
  EXPECT_EQ(sheet.StyleAt(2, 1).numberFormat, "#,##0.00");
  EXPECT_EQ(sheet.FormattedText(1, 1), "1,234.50");
  EXPECT_FALSE(sheet.StyleAt(1, 1).bold);

  // Reopened, the format shows as custom; a date choice replaces it.
  EXPECT_TRUE(Run([](Dialog& d) {
    // Reopened, the format matches no built-in type, so it shows as custom with its row in the
    // custom list current.
    EXPECT_EQ(Find<QListWidget>(d, "lbNumberType")->currentRow(), kNumberCustom);
    EXPECT_EQ(Find<QLineEdit>(d, "edtCustom")->text(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(Find<QListWidget>(d, "lbCustom")->currentRow(), 11);
    ClickRow(d, "lbNumberType", kNumberDate);
    ClickRow(d, "lbDateTime", 9);
    ClickOk(d);
  }));
  EXPECT_EQ(sheet.StyleAt(1, 1).numberFormat, "yyyy年mm月dd日");
}

// The fraction formats among the offered ones: the example and the cell show the whole part
// and the nearest fraction.
TEST_F(CellFormatDialog, AFractionFormatShowsTheNearestFraction) {
  sheet.SetText(1, 1, "1234.5");
  sheet.SetText(2, 1, "3.14159265358979");
  EXPECT_TRUE(Run([](Dialog& d) {
    // A2 holds pi: with two-digit fractions, 14/99 = 0.1414 is nearer to 0.14159 than 1/7 =
    // 0.1429, hence "3 14/99".
    ClickRow(d, "lbNumberType", kNumberCustom);
    ClickRow(d, "lbCustom", 24);
    EXPECT_EQ(Find<QLineEdit>(d, "edtCustom")->text(), QStringLiteral("# ?/?"));
    EXPECT_EQ(d.ExampleText(), QStringLiteral("1234 1/2"));
    // A screenshot of the dialog with the fraction example.
    testing::SaveScreenshot(d.grab().toImage(), "cell-format-fraction.png");
    ClickRow(d, "lbCustom", 25);
    // The second fraction format pads the fraction to two-digit width.
    EXPECT_EQ(d.ExampleText(), QStringLiteral("1234  1/2 "));
    ClickOk(d);
  }));
  EXPECT_EQ(sheet.FormattedText(1, 1), "1234  1/2 ");
  EXPECT_EQ(sheet.FormattedText(2, 1), "3 14/99");
}

TEST_F(CellFormatDialog, ChoosingTextOnACellWithoutFormatWritesIt) {
  // Text is already current on a cell without a format; clicking it still writes "@".
  EXPECT_TRUE(Run([](Dialog& d) {
    ClickRow(d, "lbNumberType", kNumberText);
    ClickOk(d);
  }));
  EXPECT_EQ(sheet.StyleAt(1, 1).numberFormat, "@");
}

TEST_F(CellFormatDialog, MergeBoxMergesButNeverWholeRows) {
  // A 2 by 2 selection, merged into one area.
  sheet.SetSelection(1, 1, 2, 2);
  EXPECT_TRUE(Run([](Dialog& d) {
    auto* merge = Find<QCheckBox>(d, "cbMergeCells");
    EXPECT_FALSE(merge->isHidden());
    EXPECT_EQ(merge->checkState(), Qt::Unchecked);
    QTest::mouseClick(merge, Qt::LeftButton);
    ClickOk(d);
  }));
  EXPECT_EQ(sheet.MergedArea(2, 2), (CellRange{1, 1, 2, 2}));

  // These rows span every column: the merge is refused, but the wrap is still written.
  sheet.SetSelection(4, 1, 5, kSheetMaxCols);
  EXPECT_TRUE(Run([](Dialog& d) {
    Find<QCheckBox>(d, "cbMergeCells")->setChecked(true);
    Find<QCheckBox>(d, "cbAutoWrap")->setChecked(true);
    ClickOk(d);
  }));
  EXPECT_FALSE(sheet.MergedArea(4, 1).has_value());
  EXPECT_TRUE(sheet.StyleAt(5, 1).wrap);
}

TEST_F(CellFormatDialog, MixedAttributesStayMixedUnlessChosen) {
  sheet.SetSelection(1, 1, 1, 1);
  // A1 alone gets another font, bold and 14 points among it, so the two-cell selection holds mixed
  // values.
  format.ApplyFont({"黑体", 14, 134, 0xFF0000, true, false, true, false});
  sheet.SetSelection(1, 1, 2, 1);
  EXPECT_TRUE(Run([](Dialog& d) {
    // Mixed style and size leave no current row, and mixed underline shows as partly checked.
    EXPECT_EQ(Find<QListWidget>(d, "lbFontStyle")->currentRow(), -1);
    EXPECT_EQ(Find<QListWidget>(d, "lbFontSize")->currentRow(), -1);
    EXPECT_EQ(Find<QCheckBox>(d, "cbUnderLine")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Find<QCheckBox>(d, "cbStrikeOut")->checkState(), Qt::Unchecked);
    ClickOk(d);
  }));
  // OK with nothing touched keeps each cell's own values.
  EXPECT_TRUE(sheet.StyleAt(1, 1).bold);
  EXPECT_FALSE(sheet.StyleAt(2, 1).bold);
  EXPECT_EQ(sheet.StyleAt(2, 1).fontName, "宋体");

  EXPECT_TRUE(Run([](Dialog& d) {
    // One click on the partly checked box makes it checked for both cells.
    QTest::mouseClick(Find<QCheckBox>(d, "cbUnderLine"), Qt::LeftButton);
    // The color picker is replaced, so no color dialog opens; the chosen blue is stored as
    // 0x0000FF.
    d.SetColorPicker([](const QColor&) { return QColor(0, 0, 255); });
    QTest::mouseClick(Find<QToolButton>(d, "spFontColor"), Qt::LeftButton);
    ClickOk(d);
  }));
  for (int r : {1, 2}) {
    EXPECT_TRUE(sheet.StyleAt(r, 1).underline);
    EXPECT_EQ(sheet.StyleAt(r, 1).fontColor, 0x0000FFu);
  }
  // The size was never touched, so A1 keeps its 14.
  EXPECT_EQ(sheet.StyleAt(1, 1).fontSize, 14);
}

TEST_F(CellFormatDialog, FontNameAndSizeOfTheSelectionAreShown) {
  EXPECT_TRUE(Run([](Dialog& d) {
    auto* names = Find<QListWidget>(d, "lbFontName");
    ASSERT_GE(names->currentRow(), 0);
    EXPECT_EQ(names->currentItem()->text(), QStringLiteral("宋体"));
    EXPECT_EQ(Find<QListWidget>(d, "lbFontSize")->currentItem()->text(), QStringLiteral("10"));
    EXPECT_EQ(Find<QListWidget>(d, "lbFontStyle")->currentRow(), 0);
    ClickRow(d, "lbFontSize", 11);  // 18
    ClickOk(d);
  }));
  EXPECT_EQ(sheet.StyleAt(1, 1).fontSize, 18);
  EXPECT_EQ(sheet.StyleAt(1, 1).fontName, "宋体");
}

TEST_F(CellFormatDialog, CancelAndEscapeChangeNothingAndOkRemembersThePage) {
  // Cancel and Escape must leave A1 as it was.
  const auto before = sheet.StyleAt(1, 1);
  EXPECT_FALSE(Run([](Dialog& d) {
    ClickRow(d, "lbFontStyle", 3);
    QTest::mouseClick(Find<QPushButton>(d, "Button2"), Qt::LeftButton);
  }));
  EXPECT_FALSE(Run([](Dialog& d) {
    ClickRow(d, "lbNumberType", kNumberText);
    QTest::keyClick(Find<QListWidget>(d, "lbNumberType"), Qt::Key_Escape);
  }));
  EXPECT_EQ(sheet.StyleAt(1, 1), before);

  EXPECT_TRUE(Run([](Dialog& d) {
    // OK remembers the page on show, so the next opening starts on page 2.
    Find<QTabWidget>(d, "pcSetup")->setCurrentIndex(2);
    ClickOk(d);
  }));
  EXPECT_EQ(sheet.StyleAt(1, 1), before);
  EXPECT_FALSE(Run([](Dialog& d) {
    EXPECT_EQ(Find<QTabWidget>(d, "pcSetup")->currentIndex(), 2);
    Find<QTabWidget>(d, "pcSetup")->setCurrentIndex(1);
    // Rejecting does not remember page 1, so the next opening is on page 2 again.
    d.reject();
  }));
  EXPECT_TRUE(Run([](Dialog& d) {
    EXPECT_EQ(Find<QTabWidget>(d, "pcSetup")->currentIndex(), 2);
    Find<QTabWidget>(d, "pcSetup")->setCurrentIndex(0);
    ClickOk(d);
  }));
}

// The record form of the dialog, without a sheet: with NoMerge the merge box is hidden, and
// checking it anyway writes no merge. A currency format with 0 decimals is written as "＄0", and an
// untouched bold stays unset.
TEST(CellFormatRecordDialog, NoMergeHidesTheBoxAndNeverWritesMerge) {
  testing::TestApp();
  CellFormatRecord record;
  record.NoMerge = true;
  record.Entry = "42";
  record.NumberFormat.NumberType = kNumberCurrency;
  record.NumberFormat.CurrencySymbol = "＄";
  record.NumberFormat.Decimals = 1;
  record.Format.merge.Set(false);
  testing::WhenShown<Dialog>([](Dialog& d) {
    auto* merge = Find<QCheckBox>(d, "cbMergeCells");
    EXPECT_TRUE(merge->isHidden());
    merge->setChecked(true);
    EXPECT_EQ(Find<QComboBox>(d, "cboCurrency")->currentText(), QStringLiteral("＄"));
    EXPECT_EQ(Find<QLabel>(d, "lblExample")->text(), QStringLiteral("42"));
    Find<QSpinBox>(d, "edtDecimal")->setValue(0);
    EXPECT_EQ(d.ExampleText(), QStringLiteral("＄42"));
    ClickOk(d);
  });
  ASSERT_TRUE(ShowCellFormat(record));
  EXPECT_FALSE(record.Format.merge.IsSet());
  EXPECT_EQ(record.Format.numberFormat.Get(), "＄0");
  EXPECT_FALSE(record.Format.bold.IsSet());
}

}  // namespace
}  // namespace tolvaren
