#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/tests/ThreadNotingMeasure.h"
#include "platform/sheet/view/QtTextMeasure.h"
#include "platform/sheet/view/TF1BookView.h"
#include "platform/sheet/view/WindowsFonts.h"
#include "platform/sheet/view/tests/TestApp.h"
#include "platform/text/Utf.h"

namespace tolvaren {
namespace {

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() : view(sheet) {
    view.resize(500, 300);
    view.show();
    view.setFocus();
    sheet.OnSelChange = [this] { ++selChanges; };
    sheet.OnEndEdit = [this](std::string& text, bool& cancel) {
      endEdits.push_back(text);
      if (replaceText) text = *replaceText;
      cancel = cancelEdits;
    };
  }

  QPoint CellCentre(int row, int col) {
    const auto r = view.Geometry().RangeRect({row, col, row, col});
    return QPoint(r.x + r.width / 2, r.y + r.height / 2);
  }
  void Click(int row, int col, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, CellCentre(row, col));
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QWidget* target = view.Editor() ? static_cast<QWidget*>(view.Editor()) : &view;
    QTest::keyClick(target, key, mods);
  }

  QApplication& app = testing::TestApp();
  TF1Book6 sheet;
  TF1BookView view;
  int selChanges = 0;
  std::vector<std::string> endEdits;
  std::optional<std::string> replaceText;
  bool cancelEdits = false;
};

TEST_F(ViewTest, CtrlEndAndCtrlHomeGoToTheLastUsedCellAndToA1) {
  sheet.SetMaxRow(300);
  sheet.SetMaxCol(40);
  sheet.SetFixedRows(2);
  sheet.SetText(1, 1, "标题");
  sheet.SetText(150, 3, "x");
  sheet.SetText(20, 30, "y");
  view.Refresh();
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(sheet.Selection(0), (CellRange{150, 30, 150, 30}));
  EXPECT_TRUE(view.Geometry().RowSpan(150).has_value());
  EXPECT_TRUE(view.Geometry().ColSpan(30).has_value());
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(sheet.Selection(0), (CellRange{1, 1, 1, 1}));
  // The first rows and columns below the fixed ones are in view again.
  EXPECT_EQ(sheet.TopRow(), 3);
  EXPECT_EQ(sheet.LeftCol(), 1);
  EXPECT_TRUE(view.Geometry().RowSpan(3).has_value());
  // An empty sheet: Ctrl+End stays at A1.
  sheet.SetSelection(1, 1, 300, 40);
  sheet.Clear(kClearAll);
  sheet.SetSelection(5, 5, 5, 5);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(sheet.Selection(0), (CellRange{1, 1, 1, 1}));
}

TEST_F(ViewTest, MouseSelectsCellsBlocksAndWholeColumns) {
  Click(3, 2);
  EXPECT_EQ(sheet.Selection(0), (CellRange{3, 2, 3, 2}));
  EXPECT_EQ(selChanges, 1);
  Click(5, 4, Qt::ShiftModifier);
  EXPECT_EQ(sheet.Selection(0), (CellRange{3, 2, 5, 4}));
  Click(1, 1, Qt::ControlModifier);
  EXPECT_EQ(sheet.SelectionCount(), 2);
  EXPECT_EQ(sheet.Selection(1), (CellRange{1, 1, 1, 1}));

  // A drag from B2 to C4.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, CellCentre(2, 2));
  QMouseEvent move(QEvent::MouseMove, CellCentre(4, 3),
                   view.viewport()->mapToGlobal(CellCentre(4, 3)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &move);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, CellCentre(4, 3));
  EXPECT_EQ(sheet.SelectionCount(), 1);
  EXPECT_EQ(sheet.Selection(0), (CellRange{2, 2, 4, 3}));

  // A column heading selects the whole column.
  const auto g = view.Geometry();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    QPoint(g.ColSpan(3)->pos + 10, g.HeaderHeight() / 2));
  EXPECT_EQ(sheet.Selection(0), (CellRange{1, 3, kSheetMaxRows, 3}));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    QPoint(g.HeaderWidth() / 2, g.RowSpan(2)->pos + 5));
  EXPECT_EQ(sheet.Selection(0), (CellRange{2, 1, 2, kSheetMaxCols}));
}

TEST_F(ViewTest, KeysMoveExtendAndStepOverMergedAreas) {
  sheet.SetSelection(2, 2, 3, 3);
  CellFormat merge;
  merge.merge.Set(true);
  sheet.ApplyFormat(merge);
  sheet.SetActiveCell(2, 1);
  view.Refresh();
  Key(Qt::Key_Right);
  EXPECT_EQ(sheet.Selection(0), (CellRange{2, 2, 3, 3}));  // the merged area as one cell
  Key(Qt::Key_Right);
  EXPECT_EQ(sheet.Selection(0), (CellRange{2, 4, 2, 4}));
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(sheet.Selection(0), (CellRange{2, 4, 4, 4}));
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(sheet.Selection(0), (CellRange{1, 1, 1, 1}));
  Key(Qt::Key_Up);  // stays at the edge
  EXPECT_EQ(sheet.Row(), 1);
  // Far down the view scrolls so that the active cell shows.
  for (int i = 0; i < 40; ++i) Key(Qt::Key_Down);
  EXPECT_EQ(sheet.Row(), 41);
  EXPECT_TRUE(view.Geometry().RowSpan(41).has_value());
  EXPECT_GT(sheet.TopRow(), 1);
}

TEST_F(ViewTest, TypingEditsTheCellAndEnterStoresThroughOnEndEdit) {
  Click(2, 2);
  QTest::keyClicks(&view, "1");
  ASSERT_TRUE(view.IsEditing());
  QTest::keyClicks(view.Editor(), "25");
  Key(Qt::Key_Return);
  EXPECT_FALSE(view.IsEditing());
  ASSERT_EQ(endEdits, std::vector<std::string>{"125"});
  EXPECT_EQ(sheet.CellType(2, 2), kCellNumber);
  EXPECT_EQ(sheet.Number(2, 2), 125);
  EXPECT_EQ(sheet.Row(), 3);  // Enter moves down

  // F2 edits the text in place; the handler's text is what is stored.
  sheet.SetText(3, 2, "王");
  replaceText = "王五";
  Key(Qt::Key_F2);
  ASSERT_TRUE(view.IsEditing());
  EXPECT_EQ(view.Editor()->toPlainText(), QStringLiteral("王"));
  QTest::keyClicks(view.Editor(), "x");
  Key(Qt::Key_Return);
  EXPECT_EQ(endEdits.back(), "王x");
  EXPECT_EQ(sheet.Text(3, 2), "王五");
  replaceText.reset();

  // A cancelling handler keeps the old value; Esc never asks it.
  cancelEdits = true;
  sheet.SetActiveCell(3, 2);
  QTest::keyClicks(&view, "9");
  Key(Qt::Key_Tab);
  EXPECT_EQ(sheet.Text(3, 2), "王五");
  cancelEdits = false;
  const auto asked = endEdits.size();
  sheet.SetActiveCell(3, 2);
  QTest::keyClicks(&view, "7");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(view.IsEditing());
  EXPECT_EQ(endEdits.size(), asked);
  EXPECT_EQ(sheet.Text(3, 2), "王五");

  // Alt+Enter puts a line break into the cell; the text is kept whole.
  sheet.SetActiveCell(5, 1);
  QTest::keyClicks(&view, "a");
  Key(Qt::Key_Return, Qt::AltModifier);
  QTest::keyClicks(view.Editor(), "b");
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.Text(5, 1), "a\nb");
}

TEST_F(ViewTest, ArrowKeysLeaveOnlyEditsStartedByTyping) {
  sheet.SetActiveCell(1, 1);
  QTest::keyClicks(&view, "a");
  Key(Qt::Key_Right);
  EXPECT_FALSE(view.IsEditing());
  EXPECT_EQ(sheet.Text(1, 1), "a");
  EXPECT_EQ(sheet.Col(), 2);
  view.StartEdit(false, true, false);
  Key(Qt::Key_Left);  // moves the caret, stays in the editor
  EXPECT_TRUE(view.IsEditing());
  view.EndEdit();
}

// A cell edited in place (as a find hit is) shows its text where the cell does, at the bottom,
// and keeps the active cell's frame, also while a window of its own (the find dialog) has the
// keyboard.
TEST_F(ViewTest, AnEditedCellKeepsItsTextPlaceAndFrameWhileItsFindDialogHasTheKeys) {
  sheet.SetRowHeight(2, 900);
  sheet.SetText(2, 2, "查找");
  sheet.SetActiveCell(2, 2);
  view.StartEdit(false, true, true);
  ASSERT_NE(view.Editor(), nullptr);
  QWidget find(&view, Qt::Tool);
  find.show();
  QApplication::setActiveWindow(&find);
  find.setFocus();
  QApplication::processEvents();
  ASSERT_NE(QApplication::focusWidget(), view.Editor());

  const auto r = view.Geometry().RangeRect({2, 2, 2, 2});
  const QImage shot = view.grab().toImage();
  const QPoint origin = view.viewport()->mapTo(&view, QPoint(0, 0));
  const QColor frame = view.palette().color(QPalette::Highlight);
  for (const QPoint& p : {QPoint(r.x, r.y + r.height / 2), QPoint(r.x + r.width / 2, r.y),
                          QPoint(r.x + r.width - 2, r.y + r.height / 2),
                          QPoint(r.x + r.width / 2, r.y + r.height - 2)})
    EXPECT_EQ(shot.pixelColor(p + origin), frame) << p.x() << "," << p.y();
  // The caret's line lies in the lower half of the cell, as the text does when not edited.
  const QRect caret = view.Editor()->cursorRect();
  const QPoint caretInView = view.Editor()->viewport()->mapTo(view.viewport(), caret.topLeft());
  EXPECT_GT(caretInView.y(), r.y + r.height / 2)
      << caretInView.y() << " in " << r.y << "+" << r.height;
  view.EndEdit();
}

TEST_F(ViewTest, EventsReachTheModelsHandlers) {
  std::vector<std::pair<int, int>> keys;
  sheet.OnKeyDown = [&](int& key, int shift) {
    if (key >= 16 && key <= 18) return;  // the modifier keys themselves
    keys.push_back({key, shift});
    if (key == 46) key = 0;  // Delete swallowed
  };
  std::vector<std::pair<int, int>> dbl;
  sheet.OnDblClick = [&](int row, int col) {
    dbl.push_back({row, col});
    view.StartEdit(false, false, false);  // as the roster windows do
  };
  std::vector<std::vector<int>> ups;
  sheet.OnMouseUp = [&](int button, int shift, int x, int y) {
    ups.push_back({button, shift, x, y});
  };

  sheet.SetActiveCell(2, 2);
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  Key(Qt::Key_Down);
  Key(Qt::Key_F2, Qt::ControlModifier);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], (std::pair{46, 1}));
  EXPECT_EQ(keys[1], (std::pair{40, 0}));
  EXPECT_EQ(keys[2], (std::pair{113, 2}));
  view.EndEdit();

  const QPoint at = CellCentre(4, 3);
  QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::ControlModifier, at);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0], (std::vector<int>{2, 2, at.x(), at.y()}));

  sheet.SetText(4, 3, "张三");
  Click(4, 3);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(dbl.size(), 1u);
  EXPECT_EQ(dbl[0], (std::pair{4, 3}));
  ASSERT_TRUE(view.IsEditing());
  EXPECT_EQ(view.Editor()->toPlainText(), QStringLiteral("张三"));

  // A key swallowed by the handler does nothing more.
  view.CancelEdit();
  sheet.OnKeyDown = [](int& key, int) { key = 0; };
  const int row = sheet.Row();
  Key(Qt::Key_Down);
  EXPECT_EQ(sheet.Row(), row);
}

// Ctrl+V pastes what the user copied last: another program's text, or this program's cells
// with their formats while the desktop still holds them; never a band the model copied for
// itself in between (as a fill does).
TEST_F(ViewTest, CtrlVPastesWhatTheUserCopiedLastNeverTheModelsOwnCopies) {
  TF1Book6 band;
  for (int col = 1; col <= 3; ++col) band.SetText(1, col, "合计");
  auto fillCopiesItsBand = [&] {
    band.SetSelection(1, 1, 1, 3);
    band.Copy();
  };
  auto pasteAt = [&](int row, int col) {
    Click(row, col);
    Key(Qt::Key_V, Qt::ControlModifier);
  };

  QApplication::clipboard()->setText(QStringLiteral("甲\t12\r\n丙\n"));
  fillCopiesItsBand();
  pasteAt(5, 2);
  EXPECT_EQ(sheet.Text(5, 2), "甲");
  EXPECT_EQ(sheet.Number(5, 3), 12);  // a value, as typed
  EXPECT_EQ(sheet.Text(6, 2), "丙");
  EXPECT_EQ(sheet.Text(5, 4), "");
  EXPECT_EQ(sheet.Selection(0), (CellRange{5, 2, 6, 3}));

  sheet.SetText(1, 1, "张三");
  CellFormat bold;
  bold.bold.Set(true);
  sheet.SetSelection(1, 1, 1, 1);
  sheet.ApplyFormat(bold);
  view.CopyToClipboard(false);
  fillCopiesItsBand();
  pasteAt(8, 1);
  EXPECT_EQ(sheet.Text(8, 1), "张三");
  EXPECT_TRUE(sheet.StyleAt(8, 1).bold);
  EXPECT_EQ(sheet.Text(8, 2), "");

  // Another program copied since: its text, not our cells.
  QApplication::clipboard()->setText(QStringLiteral("李四"));
  pasteAt(9, 1);
  EXPECT_EQ(sheet.Text(9, 1), "李四");
  EXPECT_FALSE(sheet.StyleAt(9, 1).bold);
}

// Editing a merged, centred or right-aligned cell (as the find lands on a total's caption): the
// editor covers the merged area and the text stays where the cell shows it.
TEST_F(ViewTest, TheEditorKeepsTheTextWhereTheMergedCellShowsIt) {
  sheet.SetText(2, 3, "合计金额");
  CellFormat merge;
  merge.merge.Set(true);
  sheet.SetSelection(2, 3, 2, 5);
  sheet.ApplyFormat(merge);
  const auto area = view.Geometry().RangeRect({2, 3, 2, 5});
  // The leftmost and rightmost dark pixels of the text within the merged area.
  auto inkAcross = [&] {
    const QImage image = view.viewport()->grab().toImage();
    int left = INT_MAX, right = -1;
    for (int y = area.y + 2; y < area.y + area.height - 2; ++y)
      for (int x = area.x + 2; x < area.x + area.width - 2; ++x)
        if (qGray(image.pixel(x, y)) < 100) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return std::pair{left, right};
  };
  for (int hAlign : {3, 4}) {
    CellFormat align;
    align.hAlign.Set(hAlign);
    sheet.SetSelection(2, 3, 2, 3);
    sheet.ApplyFormat(align);
    sheet.SetActiveCell(7, 1);
    view.Refresh();
    const auto shown = inkAcross();
    ASSERT_GE(shown.second, shown.first) << hAlign;
    sheet.SetActiveCell(2, 3);
    view.StartEdit(false, true, true);
    ASSERT_TRUE(view.Editor());
    const QRect editor = view.Editor()->geometry();
    EXPECT_EQ(editor.left(), area.x + 1);
    EXPECT_LE(editor.right(), area.x + area.width);
    const auto edited = inkAcross();
    EXPECT_NEAR(edited.first, shown.first, 3) << hAlign;
    EXPECT_NEAR(edited.second, shown.second, 3) << hAlign;
    view.CancelEdit();
  }
}

TEST_F(ViewTest, ViewFlagsGovernEditingAndEnter) {
  sheet.SetAllowInCellEditing(false);
  sheet.SetActiveCell(1, 1);
  QTest::keyClicks(&view, "x");
  EXPECT_FALSE(view.IsEditing());
  view.StartEdit(false, true, true);
  EXPECT_FALSE(view.IsEditing());
  sheet.SetAllowInCellEditing(true);
  sheet.SetEnterMovesDown(false);
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.Row(), 1);
  sheet.SetEnterMovesDown(true);
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.Row(), 2);
}

TEST(WindowsFonts, ChineseWindowsNamesResolveToTheInstalledFont) {
  testing::TestApp();
  InstallWindowsFontSubstitutes();
  for (const char* name : {"宋体", "黑体", "楷体_GB2312", "SimSun", "MS Sans Serif"}) {
    const QFont font(QString::fromUtf8(name));
    EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(kChineseFontFamily)) << name;
  }
}

TEST(QtTextMeasure, MeasuresRealGlyphsAndFitsColumns) {
  testing::TestApp();
  const auto& m = QtTextMeasure::Instance();
  const FontSpec song{"宋体", 10, false, false};
  const int chinese = m.TextWidth("中华人民共和国", song);
  const int digits = m.TextWidth("1234567", song);
  // A Chinese character is one em (10 pt = 200 twips), a digit well under it.
  EXPECT_NEAR(chinese, 7 * 200, 7 * 20);
  EXPECT_LT(digits, chinese * 3 / 4);
  EXPECT_GT(m.TextWidth("中华", FontSpec{"宋体", 20, false, false}), 2 * m.TextWidth("中", song));
  EXPECT_GE(m.LineHeight(song), 200);

  TF1Book6 sheet;
  sheet.SetTextMeasure(&m);
  sheet.SetText(1, 1, "中华人民共和国");
  sheet.SetText(1, 2, "1");
  sheet.FitColWidths(1, 1, 1, 2);
  EXPECT_GE(sheet.ColWidth(1), chinese);
  EXPECT_LT(sheet.ColWidth(2), sheet.ColWidth(1) / 3);
}

// Shapes every text through Qt, in twips (pixels of the measuring device).
struct ShapingEveryText : TextMeasure {
  static QFontMetricsF Metrics(const FontSpec& f) {
    return QFontMetricsF(SheetFont(QString::fromStdString(f.name), f.size, f.bold, f.italic, 96),
                         &MeasureDevice());
  }
  int TextWidth(std::string_view t, const FontSpec& f) const override {
    const QString text = QString::fromUtf8(t.data(), static_cast<int>(t.size()));
    return static_cast<int>(std::ceil(Metrics(f).horizontalAdvance(text)));
  }
  int LineHeight(const FontSpec& f) const override {
    return static_cast<int>(std::ceil(Metrics(f).lineSpacing()));
  }
};

// Texts of digits and the signs of numbers and dates are summed from their characters where the
// font's layout rules leave those alone; the widths must be those of shaping the whole text. The
// installed Chinese font kerns '.' and ',' before 'X'; DejaVu Sans and Serif carry a legacy kern
// table, so they are shaped; DejaVu Sans Mono has mark attachments.
TEST(QtTextMeasure, SummedWidthsAreThoseOfShapingTheText) {
  testing::TestApp();
  InstallWindowsFontSubstitutes();
  const ShapingEveryText shaping;
  const std::string alphabet = "0123456789 .,-:/+%";
  std::mt19937 random(41);
  std::vector<std::string> texts = {
      "",    "0",     "4902.33", "1962-04-19", "440103196204198156", "1,234,567.00", "12:30",
      "50%", "+1 -2", "  ",      "3.X",        "44010319620419815X", "第8中学",      "1.5E+20",
      "A.1"};
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (std::size_t n = 1 + random() % 24; n > 0; --n)
      text += alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (const FontSpec& font :
       {FontSpec{"宋体", 10, false, false}, FontSpec{"宋体", 14, true, false},
        FontSpec{"黑体", 9, false, true}, FontSpec{"Arial", 11, false, false},
        FontSpec{"Times New Roman", 12, true, true}, FontSpec{"DejaVu Sans", 10, false, false},
        FontSpec{"DejaVu Serif", 12, true, false}, FontSpec{"DejaVu Sans Mono", 9, false, true}}) {
    const auto measure = QtTextMeasure::Instance().ForFont(font);
    for (const std::string& text : texts)
      ASSERT_EQ(measure->TextWidth(text), shaping.TextWidth(text, font))
          << font.name << " " << font.size << " \"" << text << "\"";
  }
}

// Fitting measures each text of a font once; the sizes must stay those of measuring every cell
// on its own, line by line (and character by character where a cell wraps).
struct CellByCellFit {
  const TF1Book6& sheet;
  const TextMeasure& m;

  static FontSpec Font(const CellStyle& s) { return {s.fontName, s.fontSize, s.bold, s.italic}; }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
      if (i == text.size() || text[i] == '\n') {
        std::string line = text.substr(start, i - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = i + 1;
      }
    return lines;
  }

  int Width(int col, int rows) const {
    int widest = 0;
    for (int row = 1; row <= rows; ++row) {
      const auto merged = sheet.MergedArea(row, col);
      if (merged && merged->Cols() > 1) continue;
      for (const auto& line : Lines(sheet.FormattedText(row, col)))
        if (!line.empty())
          widest = std::max(widest, m.TextWidth(line, Font(sheet.StyleAt(row, col))) + 90);
    }
    return widest > 0 ? widest : sheet.ColWidth(col);
  }

  int Height(int row, int cols) const {
    int height = m.LineHeight(Font(CellStyle())) + 50;
    for (int col = 1; col <= cols; ++col) {
      const std::string text = sheet.FormattedText(row, col);
      const auto merged = sheet.MergedArea(row, col);
      if (text.empty() || (merged && merged->Rows() > 1)) continue;
      const CellStyle& style = sheet.StyleAt(row, col);
      int width = 0;
      for (int c = merged ? merged->col1 : col; c <= (merged ? merged->col2 : col); ++c)
        width += sheet.ColHidden(c) ? 0 : sheet.ColWidth(c);
      const int room = std::max(1, width - 90);
      int lines = 0;
      for (const auto& line : Lines(text)) {
        int count = 1, used = 0;
        for (std::size_t pos = 0; style.wrap && pos < line.size();) {
          const std::size_t start = pos;
          utf::NextChar(line, pos);
          const int w = m.TextWidth(line.substr(start, pos - start), Font(style));
          if (used > 0 && used + w > room) {
            ++count;
            used = 0;
          }
          used += w;
        }
        lines += count;
      }
      height = std::max(height, lines * m.LineHeight(Font(style)) + 50);
    }
    return height;
  }
};

TEST(QtTextMeasure, FittedSizesAreThoseOfMeasuringEveryCellAlone) {
  testing::TestApp();
  InstallWindowsFontSubstitutes();
  // The real metrics, noting the threads: a large fit measures on several.
  const testing::ThreadNotingMeasure qtOnThreads(QtTextMeasure::Instance(), true);
  const char* names[] = {"张三", "李四光", "Ava Li", "欧阳建国", "王五"};
  const char* places[] = {"江城市人事局\n办公室", "一二三四五六七八九十", "Office of\r\nPersonnel",
                          "规划处"};
  constexpr int kRows = 240, kCols = 7;
  const ShapingEveryText shaping;
  const std::pair<const TextMeasure*, const TextMeasure*> measures[] = {
      {&QtTextMeasure::Instance(), &shaping},
      {&qtOnThreads, &shaping},
      {&HeadlessTextMeasure::Instance(), &HeadlessTextMeasure::Instance()}};
  for (const auto& [measure, reference] : measures) {
    TF1Book6 sheet;
    sheet.SetTextMeasure(measure);
    for (int row = 1; row <= kRows; ++row) {
      sheet.SetText(row, 1, names[row % 5]);
      sheet.SetText(row, 2, places[row % 4]);
      sheet.SetNumber(row, 3, row * 1234.5);
      sheet.SetText(row, 4, "1101051949" + std::to_string(100000 + row * 37));
      sheet.SetText(row, 5, row % 3 ? "合并的长文字" : "");
      sheet.SetText(row, 7, row % 7 ? "" : "第二行\n第三行");
    }
    auto format = [&](int row1, int col1, int row2, int col2, auto&& set) {
      CellFormat f;
      set(f);
      sheet.SetSelection(row1, col1, row2, col2);
      sheet.ApplyFormat(f);
    };
    format(1, 2, kRows / 2, 2, [](CellFormat& f) { f.wrap.Set(true); });
    format(1, 3, kRows, 3, [](CellFormat& f) { f.numberFormat.Set("#,##0.00"); });
    format(200, 3, kRows, 3, [](CellFormat& f) { f.numberFormat.Set("0.0\"\n件\""); });
    format(10, 1, 40, 4, [](CellFormat& f) {
      f.fontSize.Set(14);
      f.bold.Set(true);
    });
    format(50, 1, 60, 4, [](CellFormat& f) {
      f.italic.Set(true);
      f.fontName.Set("黑体");
    });
    for (int row = 3; row <= kRows; row += 9)
      format(row, 5, row, 6, [](CellFormat& f) {
        f.merge.Set(true);
        f.wrap.Set(true);
      });
    format(100, 7, 103, 7, [](CellFormat& f) { f.merge.Set(true); });
    sheet.SetColHidden(6, true);
    sheet.SetColWidth(2, 700);

    const CellByCellFit alone{sheet, *reference};
    std::vector<int> widths, heights;
    for (int col = 1; col <= kCols; ++col) widths.push_back(alone.Width(col, kRows));
    sheet.FitColWidths(1, 1, kRows, kCols);
    for (int col = 1; col <= kCols; ++col)
      EXPECT_EQ(sheet.ColWidth(col), widths[col - 1]) << "column " << col;
    sheet.SetColWidth(2, 700);
    for (int row = 1; row <= kRows; ++row) heights.push_back(alone.Height(row, kCols));
    sheet.FitRowHeights(1, 1, kRows, kCols);
    for (int row = 1; row <= kRows; ++row)
      EXPECT_EQ(sheet.RowHeight(row), heights[row - 1]) << "row " << row;
    // Wraps, second lines and large fonts were met.
    EXPECT_GE(std::set<int>(heights.begin(), heights.end()).size(), 4u);
    sheet.SetTextMeasure(nullptr);
  }
  if (std::thread::hardware_concurrency() > 1) EXPECT_GT(qtOnThreads.Threads().size(), 1u);
}

}  // namespace
}  // namespace tolvaren
