#include <gtest/gtest.h>

#include <string>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "foundation/catalogue/VoFields.h"
#include "foundation/session/DMConn.h"
#include "foundation/utils/Function.h"
#include "roster/sql/ConditionError.h"
#include "roster/sql/SearchCond.h"
#include "roster/ui/tests/UiDemoFixture.h"
#include "siblings/SearchDialog.h"

namespace tolvaren {
namespace {

class SearchDateValueTest : public testing::UiDemoFixture {
 protected:
  bool SampleRosters() const override { return false; }
  void SetUp() override {
    UiDemoFixture::SetUp();
    FunManger().OtherFun.LoadFields(fields_, true, true, true, true);
    FunManger().OtherFun.LoadTables(tables_, true, true, true, true);
  }
  TvoFields fields_;
  TvoTables tables_;
};

// A date the search takes is one the server can compare: every real day of the calendar passes,
// every day a month does not have and every year the server's dates cannot hold is refused, the
// same way while typed, on "确定" and when a stored condition is turned into SQL.
TEST_F(SearchDateValueTest, EveryRealDayIsTakenAndEveryImpossibleOneRefused) {
  const TvoField* birth = fields_.FindByID("A0111");
  ASSERT_NE(birth, nullptr);
  ASSERT_EQ(birth->ItemType, "D");
  const struct Case {
    const char* value;
    bool accepted;
  } cases[] = {
      // the last day of every month of a leap year, and the first and last day the server holds
      {"2024-01-31", true},
      {"2024-02-29", true},
      {"2024-03-31", true},
      {"2024-04-30", true},
      {"2024-05-31", true},
      {"2024-06-30", true},
      {"2024-07-31", true},
      {"2024-08-31", true},
      {"2024-09-30", true},
      {"2024-10-31", true},
      {"2024-11-30", true},
      {"2024-12-31", true},
      {"2000-02-29", true},
      {"1753-01-01", true},
      {"9999-12-31", true},
      // a month and a day of any year, a day of any month, a year and month
      {"????-02-29", true},
      {"????-12-31", true},
      {"????-??-31", true},
      {"1990-05", true},
      {"????-12", true},
      {"1990", true},
      // days the months do not have
      {"1990-02-30", false},
      {"2023-02-29", false},
      {"1900-02-29", false},
      {"2024-04-31", false},
      {"2024-06-31", false},
      {"2024-09-31", false},
      {"2024-11-31", false},
      {"2024-01-32", false},
      {"2024-01-00", false},
      {"2024-00-10", false},
      {"2024-13-01", false},
      {"????-02-30", false},
      {"????-04-31", false},
      {"????-??-32", false},
      {"????-??-00", false},
      {"1990-00", false},
      // years the server's dates do not hold
      {"0000-01-01", false},
      {"1752-12-31", false},
  };

  SearchDialog dialog(fields_, tables_, {}, false, ItemRights::OfOperator());
  ASSERT_TRUE(dialog.Load(""));
  dialog.show();
  auto* table = dialog.findChild<QTableWidget*>("conditionRows");
  const int r = dialog.AddRow();
  const TSearchCond cond(fields_);
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    host_->Clear();
    dialog.SetRow(r, {"and", "A0111", "=", c.value, 0});
    auto* value = qobject_cast<QLineEdit*>(table->cellWidget(r, 3));
    ASSERT_NE(value, nullptr);
    dialog.findChild<QPushButton*>("ok")->click();
    const bool red = value->palette().color(QPalette::Text) == QColor(Qt::red);
    EXPECT_EQ(red, !c.accepted);
    EXPECT_EQ(host_->Messages().empty(), c.accepted);
    if (!c.accepted && !host_->Messages().empty()) {
      EXPECT_NE(host_->Messages()[0].text.find("第 1 行：查询条件中日期指标 " + birth->ItemName +
                                               " 的值“" + c.value + "”"),
                std::string::npos)
          << host_->Messages()[0].text;
    }
    dialog.show();  // an accepted value closed it

    std::string sql;
    try {
      sql = cond.DateConditionToSQL(*birth, "=", c.value, 0);
    } catch (const ConditionError& e) {
      EXPECT_FALSE(c.accepted) << e.what();
      EXPECT_EQ(host_->Messages().empty() ? "" : host_->Messages()[0].text,
                "第 1 行：" + std::string(e.what()) + "。");
      ++refused;
      continue;
    }
    EXPECT_TRUE(c.accepted) << sql;
    // What is taken runs on the server.
    EXPECT_TRUE(DMConn().ExecSQL("Select Count(*) From A01 Where " + sql)) << DMConn().LastError();
  }
  EXPECT_EQ(refused, 18);
}

}  // namespace
}  // namespace tolvaren
