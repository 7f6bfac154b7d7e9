/*
 * Tests ConditionText against the marker text it is stored in. Parse fills the keys a stored text
 * lacks with defaults, and Write over an existing text replaces the condition's own keys and
 * leaves the others. Unstorable reports a value or filter expression the text cannot hold, and
 * Write then throws ParamTextError.
 */
#include <gtest/gtest.h>

#include "foundation/texts/ParamTextError.h"
#include "foundation/texts/QXParamVarList.h"
#include "siblings/ConditionText.h"

namespace tolvaren {
namespace {

TEST(ConditionText, ReadsWithTheTranslationsDefaultsAndWritesBack) {
  TQXParamVarList stored;
  stored.SetInteger("SearchType", 1);
  stored.SetString("FilterExpr", "1且(2或3)");
  stored.SetInteger("CondRowCount", 3);
  stored.SetString("Field0", "A0111");
  stored.SetString("Compare0", ">=");
  stored.SetString("Value0", "2002-10");
  stored.SetString("Field1", "A0101");
  stored.SetString("Compare1", " like ");
  stored.SetString("Value1", "张%");
  stored.SetInteger("Flag1", 8);
  stored.SetString("Relative1", "or");
  stored.SetString("Field2", "A0105");  // no Compare2, Value2, Flag2 or Relative2
  stored.SetString("Owner", "kept");    // not ours: stays

  const ConditionText c = ConditionText::Parse(stored.GetText());
  EXPECT_EQ(c.searchType, 1);
  EXPECT_EQ(c.filterExpr, "1且(2或3)");
  ASSERT_EQ(c.rows.size(), 3u);
  // A row without Relative<i> or Flag<i> reads as "and" with flag 0, and one without Compare<i> or
  // Value<i> reads them as empty.
  EXPECT_EQ(c.rows[0], (ConditionRow{"and", "A0111", ">=", "2002-10", 0}));
  EXPECT_EQ(c.rows[1], (ConditionRow{"or", "A0101", " like ", "张%", 8}));
  EXPECT_EQ(c.rows[2], (ConditionRow{"and", "A0105", "", "", 0}));

  ConditionText shorter = c;
  shorter.rows.pop_back();
  shorter.rows[0].value = "当年";
  // Writing one row fewer over the stored text removes that row's keys (Field2 is gone below) and
  // keeps keys the condition does not own, such as Owner.
  const std::string written = shorter.Write(stored.GetText());
  EXPECT_EQ(ConditionText::Parse(written), shorter);
  const TQXParamVarList back(written);
  EXPECT_EQ(back.GetString("Owner", ""), "kept");
  EXPECT_FALSE(back.Exists("Field2"));
  EXPECT_EQ(ConditionText::Parse(""), ConditionText{});
}

TEST(ConditionText, FindsTextsAMarkerTextCannotHold) {
  ConditionText c;
  c.rows.push_back({"and", "A0101", "=", "张三", 0});
  EXPECT_EQ(c.Unstorable(), nullptr);
  // Each text is tried both in a row's value and in the filter expression; a value also makes
  // Write throw.
  for (const char* bad : {"a~>b", "<~x"}) {
    ConditionText v = c;
    v.rows[0].value = bad;
    ASSERT_NE(v.Unstorable(), nullptr) << bad;
    EXPECT_THROW(v.Write(""), ParamTextError);
    ConditionText e = c;
    e.filterExpr = bad;
    EXPECT_NE(e.Unstorable(), nullptr);
  }
}

}  // namespace
}  // namespace tolvaren
