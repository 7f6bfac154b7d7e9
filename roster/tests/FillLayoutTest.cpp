// Row mapping and layout expansion: the bands of a layout copied onto the visible sheet.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/catalogue/VoFields.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/fill/FillEngine.h"
#include "roster/fill/RowMapping.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/TextParams.h"

namespace tolvaren {
namespace {

class NoWindow : public TFillWindow {
 public:
  void OpenRoster(int) override { ++opened; }
  void ApplyViewSettings() override {}
  const TMCTextParamList& TextParams() override { return params; }
  TMCTextParamList params;
  int opened = 0;
};

TEST(FillRowMapping, StandardLayout) {
  struct Case {
    int persons;
    int layoutRow;
    int mapped;
  };
  // T 1, H 3, D 5, F 7, MaxRow 8.
  const Case cases[] = {
      {3, 1, 0}, {3, 2, 1}, {3, 3, 0}, {3, 4, 2}, {3, 5, 0},
      {3, 6, 0},  // a data band row has a row per person, not one mapped row
      {3, 7, 0}, {3, 8, 6}, {3, 9, 0}, {0, 8, 3}, {1, 8, 4},
  };
  for (const Case& c : cases) {
    const TRowMapping mapping(1, 3, 5, 7, 8, c.persons);
    EXPECT_EQ(mapping.MappedRow(c.layoutRow), c.mapped)
        << "row " << c.layoutRow << ", " << c.persons << " persons";
  }
  const TRowMapping three(1, 3, 5, 7, 8, 3);
  EXPECT_EQ(three.RecordHeight(), 1);
  EXPECT_EQ(three.FirstDataRow(), 3);
  EXPECT_EQ(three.PersonRow(6, 0), 3);
  EXPECT_EQ(three.PersonRow(6, 2), 5);
  EXPECT_EQ(three.FixedRowCount(), 2);
  EXPECT_EQ(three.WrittenRows(), 6);
  EXPECT_TRUE(three.InDataBand(6));
  EXPECT_FALSE(three.InDataBand(5));
  EXPECT_FALSE(three.InDataBand(7));

  // Two rows per person, two title rows, a two-row footer.
  const TRowMapping tall(1, 4, 6, 9, 11, 2);
  EXPECT_EQ(tall.RecordHeight(), 2);
  EXPECT_EQ(tall.PersonRow(7, 0), 4);
  EXPECT_EQ(tall.PersonRow(8, 1), 7);
  EXPECT_EQ(tall.MappedRow(10), 8);
  EXPECT_EQ(tall.MappedRow(11), 9);
  EXPECT_EQ(tall.WrittenRows(), 9);

  // Many persons of a tall data band: more rows than an int counts, not a wrapped figure.
  const TRowMapping huge(1, 2, 3, 65536, 65536, 40000);
  EXPECT_EQ(huge.WrittenRows(), std::int64_t{65532} * 40000);
}

class FillLayoutTest : public ::testing::Test {
 protected:
  TRosterFill Fill(RosterBuilder& b) {
    return TRosterFill({b.Info(), b.Sheet(), visible_, fields_, tables_, window_, true});
  }
  TF1Book6 layout_;
  TF1Book6 visible_;
  TvoFields fields_;
  TvoTables tables_;
  NoWindow window_;
};

TEST_F(FillLayoutTest, BandsAreCopiedOncePersonByPersonWithTheirFormatsAndSizes) {
  RosterBuilder b(layout_);
  b.Layout(1, 3, 5, 7, 8, 3);
  b.Text(2, 1, "标题").Merge(2, 1, 2, 3).RowHeight(2, 500);
  b.Text(4, 1, "姓名").Text(4, 2, "工资").Bold(4, 1, 4, 2);
  b.Text(6, 1, "x").Text(6, 2, "1.5").NumberFormat(6, 2, 6, 2, "0.00").RowHeight(6, 420);
  b.Text(8, 1, "合计").ColWidth(2, 2222);
  // Something on a marker row is never copied.
  b.Text(5, 3, "marker");
  visible_.SetText(30, 3, "left from before");

  TRosterFill fill = Fill(b);
  EXPECT_EQ(fill.ExpandLayout(3), 6);
  EXPECT_EQ(visible_.Text(1, 1), "标题");
  ASSERT_TRUE(visible_.MergedArea(1, 2).has_value());
  EXPECT_EQ(visible_.MergedArea(1, 2)->col2, 3);
  EXPECT_EQ(visible_.RowHeight(1), 500);
  EXPECT_EQ(visible_.Text(2, 2), "工资");
  EXPECT_TRUE(visible_.StyleAt(2, 1).bold);
  for (int row = 3; row <= 5; ++row) {
    EXPECT_EQ(visible_.Text(row, 1), "x") << row;
    EXPECT_EQ(visible_.FormattedText(row, 2), "1.50") << row;
    EXPECT_EQ(visible_.RowHeight(row), 420) << row;
  }
  EXPECT_EQ(visible_.Text(6, 1), "合计");
  EXPECT_EQ(visible_.ColWidth(2), 2222);
  for (int row = 1; row <= 6; ++row) EXPECT_NE(visible_.Text(row, 3), "marker");
  EXPECT_EQ(visible_.Text(30, 3), "");
}

TEST_F(FillLayoutTest, NoPersonsGiveTitleHeaderAndFooterOnly) {
  RosterBuilder b(layout_);
  b.Layout(1, 3, 5, 7, 8, 2);
  b.Text(2, 1, "t").Text(4, 1, "h").Text(6, 1, "d").Text(8, 1, "f");
  TRosterFill fill = Fill(b);
  EXPECT_EQ(fill.ExpandLayout(0), 3);
  EXPECT_EQ(visible_.Text(1, 1), "t");
  EXPECT_EQ(visible_.Text(2, 1), "h");
  EXPECT_EQ(visible_.Text(3, 1), "f");
}

// A stored definition whose band rows do not rise or do not fit its layout would copy the
// wrong rows, or lose the footer; the fill refuses it before touching the visible sheet.
TEST_F(FillLayoutTest, DamagedBandRowsAreRefusedAndWriteNothing) {
  struct Case {
    const char* name;
    int title, header, data, footer, maxRow, maxCol;
  } cases[] = {
      {"header below data", 1, 5, 3, 7, 8, 2},
      {"band setup without rows", 0, 0, 0, 0, 8, 2},
      {"two bands on one row", 1, 3, 3, 7, 8, 2},
      {"footer below the layout", 1, 3, 5, 7, 4, 2},
      {"no layout rows", 1, 3, 5, 7, -5, 2},
      {"rows beyond the sheet", 1, 3, 70000, 70001, 70002, 2},
      {"far negative title", -2147483000, 3, 5, 7, 8, 2},
      {"no columns", 1, 3, 5, 7, 8, 0},
      {"columns beyond the sheet", 1, 3, 5, 7, 8, 300},
  };
  for (const Case& c : cases) {
    TF1Book6 layout;
    RosterBuilder b(layout);
    b.Layout(1, 3, 5, 7, 8, 2);
    b.Text(2, 1, "t").Text(4, 1, "h").Text(6, 1, "d").Text(8, 1, "f");
    TMCExInfo& info = b.Info();
    info.Bands[bndTitle].TopRow = c.title;
    info.Bands[bndHeader].TopRow = c.header;
    info.Bands[bndData].TopRow = c.data;
    info.Bands[bndFooter].TopRow = c.footer;
    info.MaxRow = c.maxRow;
    info.MaxCol = c.maxCol;
    visible_.SetText(1, 1, "shown before");
    TRosterFill fill = Fill(b);
    EXPECT_THROW(fill.ExpandLayout(2), FillError) << c.name;
    EXPECT_EQ(visible_.Text(1, 1), "shown before") << c.name;
  }
}

TEST_F(FillLayoutTest, EmptyBandsWriteNothing) {
  // Marker rows next to each other: no title, header or footer rows.
  RosterBuilder b(layout_);
  b.Layout(1, 2, 3, 5, 5, 2);
  b.Text(4, 1, "d");
  TRosterFill fill = Fill(b);
  EXPECT_EQ(fill.ExpandLayout(2), 2);
  EXPECT_EQ(visible_.Text(1, 1), "d");
  EXPECT_EQ(visible_.Text(2, 1), "d");
}

}  // namespace
}  // namespace tolvaren
