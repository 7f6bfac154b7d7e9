/*
 * Tests the conversion of a double into Chinese numeral words, in money form with 元, 角 and 分 or as
 * a plain number, in capital or ordinary numerals. A fixture opens a call scope over a headless UI
 * host before each test, and the tests read the messages and events that the host records. Words
 * runs NumToChinese on a seeded output string and returns what the string holds afterwards.
 * Separate checks cover the digit and position-unit helpers directly.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/words/NumToChinese.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

class NumToChineseTest : public ::testing::Test {
 protected:
  void SetUp() override { call_ = std::make_unique<testsupport::CallScope>(nullptr, host_); }
  // The scope is reset here, while host_ is still alive, so each test ends its call before the
  // fixture is torn down.
  void TearDown() override { call_.reset(); }

  static std::string Words(double value, bool isMoney = true, bool upper = true) {
    // The "stale" seed shows that NumToChinese replaces the text rather than appending to it; the
    // too-long cases expect "" and not "stale".
    std::string result = "stale";
    NumToChinese(isMoney, upper, result, value);
    return result;
  }

  std::shared_ptr<HeadlessUiHost> host_ = std::make_shared<HeadlessUiHost>();
  std::unique_ptr<testsupport::CallScope> call_;
};

TEST_F(NumToChineseTest, AmountsInCapitals) {
  struct Case {
    double value;
    const char* words;
  };
  const Case cases[] = {
      {1000, "壹仟元整"},
      {100.05, "壹佰元零伍分"},
      {0.5, "伍角"},
      {0, "整"},
      {10000000, "壹仟万元整"},
      {12.34567, "壹拾贰元叁角肆分伍厘陆毫"},  // the fifth decimal dropped, not rounded
      {100000000, "壹亿元整"},
      {1000.5, "壹仟元伍角"},
      {20.07, "贰拾元零柒分"},
      {305, "叁佰零伍元整"},
      {12345678901234, "壹拾贰兆叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆元整"},
      // From 10^12 on, empty 亿 and 万 groups leave no stray 万.
      {1e12, "壹兆元整"},
      {2e13, "贰拾兆元整"},
      {1e13 + 5, "壹拾兆零伍元整"},
      {1e12 + 5e4, "壹兆零伍万元整"},
      {1e12 + 1e8, "壹兆零壹亿元整"},
      {3e12 + 0.5, "叁兆元伍角"},
      // Residues below the smallest unit read as zero, never in exponent form.
      {1e-7, "整"},
      {-1e-9, "整"},
      {0.00001, "整"},
      {5.00001, "伍元整"},
      {1e-300, "整"},
      // Negative amounts.
      {-1234.5, "负壹仟贰佰叁拾肆元伍角"},
      {-0.05, "负伍分"},
  };
  // Streaming c.value names the failing amount in the gtest output.
  for (const Case& c : cases) EXPECT_EQ(Words(c.value), c.words) << c.value;
  // Valid amounts raise no host events at all.
  EXPECT_TRUE(host_->Events().empty());
}

TEST_F(NumToChineseTest, PlainNumbersAndOrdinaryNumerals) {
  struct Case {
    double value;
    bool isMoney;
    bool upper;
    const char* words;
  };
  const Case cases[] = {
      {10.5, false, true, "壹拾零.伍"},  // the zero before the point stays
      {10, false, true, "壹拾"},
      {0.25, false, true, "零.贰伍"},
      {1e12, false, true, "壹兆"},
      {-7, false, true, "负柒"},
      {1000, true, false, "一千元整"},
      {305, false, false, "三百○五"},
      {100.05, true, false, "一百元○五分"},
      {1e12 + 1, false, false, "一兆○一"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Words(c.value, c.isMoney, c.upper), c.words) << c.value;
  }
}

TEST_F(NumToChineseTest, TooLongIntegerPartWarnsAndGivesNothing) {
  const double values[] = {1e14,
                           -1e14,
                           1e15,
                           1e300,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double value : values) {
    // Clearing first makes the single-message check below count only this value's warning.
    host_->Clear();
    EXPECT_EQ(Words(value), "") << value;
    const auto messages = host_->Messages();
    ASSERT_EQ(messages.size(), 1u) << value;
    EXPECT_EQ(messages[0].text, "数据超长(整数部分最多14位)，不能进行转换！");
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
  }
  // Fourteen nines is the largest integer part accepted, and it converts fully, through every 兆, 亿
  // and 万 group.
  EXPECT_EQ(Words(99999999999999), "玖拾玖兆玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整");
}

// Positions count from 1 at the units digit, so 9 is 10^8 (亿) and 16 is 10^15 (千 of 兆); 17 has no
// unit. With the last argument set, positions count decimal places: 2 is 分 in money form, and 5
// has no unit, which matches the fifth decimal being dropped above.
TEST(NumToChineseParts, DigitsAndUnits) {
  EXPECT_EQ(DigitToChinese('0', true), "零");
  EXPECT_EQ(DigitToChinese('0', false), "○");
  EXPECT_EQ(DigitToChinese('9', true), "玖");
  EXPECT_EQ(DigitToChinese('.', true), "");
  EXPECT_EQ(PositionUnit(1, true, true, false), "元");
  EXPECT_EQ(PositionUnit(1, false, true, false), "");
  EXPECT_EQ(PositionUnit(9, true, true, false), "亿");
  EXPECT_EQ(PositionUnit(16, false, false, false), "千");
  EXPECT_EQ(PositionUnit(17, true, true, false), "");
  EXPECT_EQ(PositionUnit(2, true, true, true), "分");
  EXPECT_EQ(PositionUnit(2, false, true, true), "");
  EXPECT_EQ(PositionUnit(5, true, true, true), "");
}

}  // namespace
}  // namespace tolvaren
