// Where a fill's persons go: values found by their PersonIDs as the server compares keys.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/suite/HistoryRecords.h"
#include "roster/fill/PersonPlaces.h"

namespace tolvaren {
namespace {

using db::DbValue;
using db::suite::HistoryItemValues;
using db::suite::HistoryPersons;

std::vector<std::string> Texts(const TPersonTexts& texts) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < texts.Size(); ++i) out.emplace_back(texts[i]);
  return out;
}

// A person placed on two rows (twice in the person table, or under PersonIDs that differ in
// case and trailing blanks) gets the value on both; a person with two values keeps the first;
// places at or beyond the count and persons with a NULL PersonID take nothing. The same whether
// the values name their persons by the first record, by the latest, or through the list that
// the persons were read beside.
TEST(PersonPlacesTest, APersonOnTwoRowsGetsTheValueOnBoth) {
  // Places 0 to 5; place 5 is past the count.
  const std::vector<std::optional<std::string>> ids = {"P1", "P2", "p1 ", std::nullopt, "P2", "P1"};
  const TPersonPlaces places(ids, 5);

  auto persons = std::make_shared<HistoryPersons>();
  persons->ids = {"P1", "P2", "P3"};
  persons->lastIds = {{1, "p2  "}};
  auto list =
      std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"P1", "P2 ", "P3"});
  persons->list = list;
  persons->placeInList = {0, HistoryPersons::kUnlisted, 2};

  struct Case {
    const char* what;
    bool namedByLast;
    bool throughList;
    std::vector<HistoryItemValues::Row> rows;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"by the first record",
       false,
       false,
       {{0, DbValue("a")}, {1, DbValue(2)}, {2, DbValue("c")}},
       {"a", "2", "a", "", "2"}},
      {"by the latest record", true, false, {{1, DbValue(1.5)}}, {"", "1.5", "", "", "1.5"}},
      {"through the list",
       false,
       true,
       {{0, DbValue("a")}, {1, DbValue("b")}},
       {"a", "b", "a", "", "b"}},
      {"two values of one person",
       false,
       false,
       {{0, DbValue("x")}, {0, DbValue("y")}},
       {"x", "", "x", "", ""}},
      {"no values", false, false, {}, {"", "", "", "", ""}},
  };
  const TPersonPlaces::ListSlots slots = places.SlotsOfList(list);
  for (const Case& c : cases) {
    std::vector<HistoryItemValues> values(1);
    values[0].persons = persons;
    values[0].namedByLast = c.namedByLast;
    values[0].rows = c.rows;
    const auto texts = places.CellTexts(values, c.throughList ? &slots : nullptr);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(Texts(texts[0]), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tolvaren
