/*
 * Checks the catalogue functions on the embedded store through SELECT statements run on the suite
 * fixture's database. It covers code-to-name and name-to-code lookups, and shows they agree
 * whether the code set comes from a column or a literal. It also covers item properties read from
 * a bracketed or bare item reference, and the error raised once the code table is gone. The
 * expected values rest on the fixture's catalogue rows.
 */
#include <gtest/gtest.h>

#include "platform/db/suite/tests/SuiteFixture.h"

namespace tolvaren::db::suite {
namespace {

class CatalogueFunctionsTest : public SuiteFixture {
 protected:
  DbValue Scalar(const std::string& expression) {
    // The SELECT has no FROM, and only the first column of the first row is returned; at() throws
    // when no row comes back.
    return QueryAll(Db(), "SELECT " + expression).rows.at(0).at(0);
  }
};

TEST_F(CatalogueFunctionsTest, CodesAndNamesBothWays) {
  struct Case {
    const char* expression;
    DbValue expected;
  };
  // Literals and NULLs go into either argument; a NULL or unknown code set, a NULL or unknown
  // code, and an empty code all give NULL.
  const Case cases[] = {
      {"QX_CodeItemIDToName('AX', '1')", "男"},
      {"QX_CodeItemIDToName('ax ', '2  ')", "女"},  // no case, trailing blanks ignored
      {"QX_CodeItemIDToName('AX', 2)", "女"},       // a number code reads as its text
      {"QX_CodeItemIDToName('ZZ', '1')", "其他"},
      {"QX_CodeItemIDToName('AX', '3')", nullptr},
      {"QX_CodeItemIDToName('AX', '')", nullptr},
      {"QX_CodeItemIDToName('NOPE', '1')", nullptr},
      {"QX_CodeItemIDToName(NULL, '1')", nullptr},
      {"QX_CodeItemIDToName('AX', NULL)", nullptr},
      {"QX_CodeItemNameToID('AX', '女')", "2"},
      {"QX_CodeItemNameToID('AX', '男')", "1"},  // two codes share the name: the smaller
      {"QX_CodeItemNameToID('AX', '其他')", nullptr},
  };
  // The expression is streamed into each failure message, so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(Scalar(c.expression), c.expected) << c.expression;
}

TEST_F(CatalogueFunctionsTest, CodeSetsFromColumnsAndLiteralsAgree) {
  Db().Execute("CREATE TABLE Pairs (Seq INT, CodeSet VARCHAR(10), Code VARCHAR(10))");
  // Row 4 pairs ZZ with a code it lacks, so the per-row lookup must give NULL there while ZZ's
  // code 1 still resolves.
  Db().Execute("INSERT INTO Pairs VALUES (1,'AX','1'), (2,'ZZ','1'), (3,'AX','2'), (4,'ZZ','9')");
  const auto byColumn =
      QueryAll(Db(), "SELECT QX_CodeItemIDToName(CodeSet, Code) FROM Pairs ORDER BY Seq");
  ASSERT_EQ(byColumn.rows.size(), 4u);
  EXPECT_EQ(byColumn.rows[0][0], DbValue("男"));
  EXPECT_EQ(byColumn.rows[1][0], DbValue("其他"));
  EXPECT_EQ(byColumn.rows[2][0], DbValue("女"));
  EXPECT_TRUE(byColumn.rows[3][0].IsNull());

  // The code set is a literal here while the code varies per row, read from A01's A0107 column.
  const auto persons =
      QueryAll(Db(), "SELECT QX_CodeItemIDToName('AX', A0107) FROM A01 ORDER BY PersonID");
  std::vector<std::string> names;
  for (const auto& row : persons.rows) names.push_back(row[0].AsText());
  EXPECT_EQ(names, (std::vector<std::string>{"男", "女", "男", "女"}));
}

TEST_F(CatalogueFunctionsTest, ItemProperties) {
  struct Case {
    const char* expression;
    DbValue expected;
  };
  const Case cases[] = {
      {"QX_GetCodeID('[A01.A0107]')", "AX"},
      {"QX_GetCodeID('[A01.A0101]')", nullptr},
      {"QX_GetItemType('[A04.A0405]')", "S"},
      {"QX_GetItemType('a01.a0107')", "C"},
      {"QX_GetItemType('A0107')", "C"},
      {"QX_GetItemLen('[A04.A0405]')", 50},
      {"QX_GetItemDecimal('[B05.B0505]')", 2},
      {"QX_GetItemLen('[A04.A0107]')", nullptr},  // the item is not in that set
      {"QX_GetItemType('[A99.A9901]')", nullptr},
      {"QX_GetItemType(NULL)", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(Scalar(c.expression), c.expected) << c.expression;
}

TEST_F(CatalogueFunctionsTest, AMissingCodeTableIsAnError) {
  // Once CodeItem is dropped, the lookup raises DbError rather than returning NULL.
  Db().Execute("DROP TABLE CodeItem");
  EXPECT_THROW(Scalar("QX_CodeItemIDToName('AX', '1')"), DbError);
}

}  // namespace
}  // namespace tolvaren::db::suite
