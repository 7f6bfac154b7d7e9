// Whether a date is one of the store's is answered once: the store itself, the search
// conditions, the script's date constants and the sheet's reading of date texts agree on the
// days at the edges of the range and of the calendar.
#include <gtest/gtest.h>

#include <string>

#include "foundation/catalogue/SearchValue.h"
#include "platform/db/dialect/DateTime.h"
#include "platform/sheet/NumberShown.h"
#include "script/lang/HRException.h"
#include "script/lang/HRParse.h"

namespace tolvaren {
namespace {

// The script lexer's verdict on the date constant #text#.
bool ScriptTakes(const std::string& text) {
  THRParse lexer;
  lexer.SetSource("#" + text + "#");
  std::string token;
  try {
    lexer.NextToken(token);
  } catch (const THRException&) {
    return false;
  }
  return true;
}

TEST(StoredDates, EveryLayerTakesTheSameDays) {
  struct Case {
    const char* text;
    int year, month, day;
    const char* problem;  // WholeDateProblem: empty for a day of the store
    bool workbookDate;    // a workbook date number reaches it (from 1900)
  };
  const char* kOut = "超出日期范围 1753-01-01 至 9999-12-31";
  const char* kNoDay = "不是存在的日期";
  const Case cases[] = {
      {"1752-12-31", 1752, 12, 31, kOut, false},
      {"1753-01-01", 1753, 1, 1, "", false},
      {"1800-02-29", 1800, 2, 29, kNoDay, false},
      {"1899-12-31", 1899, 12, 31, "", false},
      {"1900-02-29", 1900, 2, 29, kNoDay, false},
      {"2000-02-29", 2000, 2, 29, "", true},
      {"2023-02-29", 2023, 2, 29, kNoDay, false},
      {"2024-04-31", 2024, 4, 31, kNoDay, false},
      {"9999-12-31", 9999, 12, 31, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const bool stored = std::string(c.problem).empty();
    EXPECT_EQ(WholeDateProblem(c.year, c.month, c.day), c.problem);
    EXPECT_EQ(db::dialect::ParseDate(c.text).has_value(), stored);
    EXPECT_EQ(ScriptTakes(c.text), stored);
    EXPECT_EQ(ReadDateText(c.text).has_value(), c.workbookDate);
  }
  // The store's own arithmetic stops at the same edges.
  const db::dialect::DateTime last = db::dialect::DateTime::FromParts(9999, 12, 31);
  EXPECT_FALSE(db::dialect::AddUnits(last, "day", 1));
  EXPECT_FALSE(db::dialect::AddUnits(db::dialect::DateTime::FromParts(1753, 1, 1), "month", -1));
  EXPECT_TRUE(db::dialect::AddUnits(last, "month", -1));
}

}  // namespace
}  // namespace tolvaren
