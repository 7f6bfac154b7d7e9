/*
 * Tests the key filter for formatted single-line edits. FilterKey is given the format, the flavor,
 * the edit state and a key, and may let the key through, swallow it, or edit the state itself. It
 * may also post further characters that its caller has to feed back after the current key. SimEdit
 * stands in for that caller: it loops through the filter and then inserts or deletes the way a
 * plain line edit would, which lets a table of cases check the final text and caret. Separate
 * tests cover the posted characters on their own, FilterDeleteKey, and ValidateOnExit, which gets
 * a fixed date so its fallback dates are predictable.
 */
#include <deque>

#include <gtest/gtest.h>

#include "controls/edits/EditKeyFilter.h"

namespace tolvaren {
namespace {

// A single-line edit as the filter's caller: keys go through the filter, what survives is
// inserted the usual way, and posted characters come back after the current key.
struct SimEdit {
  EditFormat format;
  EditFlavor flavor = EditFlavor::Plain;
  EditState s;
  int maxLength = 32767;

  void Key(QChar key) {
    // A FIFO queue: posted characters run only after the current key's survivor is inserted, and
    // they pass through the filter again; for example, '5' after "2003" in a date posts "05",
    // giving "2003-05".
    std::deque<QChar> queue{key};
    while (!queue.empty()) {
      const QChar k = queue.front();
      queue.pop_front();
      const KeyOutcome out = FilterKey(format, flavor, s, k);
      for (QChar c : out.posted) queue.push_back(c);
      Default(out.key);
    }
  }
  void Type(const QString& keys) {
    for (QChar k : keys) Key(k);
  }
  void Default(QChar k) {
    // A null key means the filter swallowed it; Enter is never inserted.
    if (k.isNull() || k == kEnter) return;
    if (k == kBackspace) {
      if (s.selLength > 0) {
        s.text.remove(s.selStart, s.selLength);
      } else if (s.selStart > 0) {
        s.text.remove(--s.selStart, 1);
      }
      s.selLength = 0;
      s.modified = true;
      return;
    }
    // The selection is removed before the length check, so typing over a selection in a full box
    // still deletes it even when the new character is refused.
    s.text.remove(s.selStart, s.selLength);
    s.selLength = 0;
    if (s.text.size() >= maxLength) return;
    s.text.insert(s.selStart++, k);
    s.modified = true;
  }
};

struct KeyCase {
  const char* name;
  EditFormat format;
  EditFlavor flavor;
  const char16_t* start;  // text before the keys
  int selStart, selLength;
  const char16_t* keys;  // \b Backspace, \r Enter, \x03 Ctrl+C, \x16 Ctrl+V
  const char16_t* expected;
  int expectedCaret;
};

// Short aliases keep each table row on one line.
constexpr auto P = EditFlavor::Plain;
constexpr auto M = EditFlavor::Masked;
constexpr auto I = EditFormat::Integer;
constexpr auto N = EditFormat::Number;
constexpr auto D = EditFormat::Date;
constexpr auto YM = EditFormat::DateYYYYMM;

// Each row gives a name, format, flavor, start text, selection start and length, keys, expected
// text and caret. For example, in "february has no 3x" the keys 2003 and 02 fill the year and
// month, and the day's first digit 3 is lowered to 2, since no February day starts with 3.
const KeyCase kKeyCases[] = {
    // Integer and number boxes.
    {"digits pass", I, P, u"", 0, 0, u"1a2 3", u"123", 3},
    {"minus at the front of 12", I, P, u"12", 0, 0, u"-", u"-12", 1},
    {"second minus at the front", I, P, u"-12", 0, 0, u"-", u"-12", 0},
    {"minus after a digit", I, P, u"12", 1, 0, u"-", u"12", 1},
    {"minus over a selection", I, P, u"-12", 0, 3, u"-", u"-", 1},
    {"minus into an empty box", I, M, u"", 0, 0, u"-5", u"-5", 2},
    {"control characters", I, P, u"12", 2, 0, u"\x03\x16\x18\x1a\x01", u"12", 2},
    {"point in an integer box", I, P, u"1", 1, 0, u".5", u"15", 2},
    {"backspace deletes", I, P, u"123", 3, 0, u"\b", u"12", 2},
    {"enter is left alone", I, P, u"12", 2, 0, u"\r", u"12", 2},
    {"one point", N, P, u"", 0, 0, u"1..5", u"1.5", 3},
    {"no second point in 1.5", N, M, u"1.5", 3, 0, u".", u"1.5", 3},
    {"signed number", N, P, u"", 0, 0, u"-0.25", u"-0.25", 5},
    {"letters in a number box", N, P, u"", 0, 0, u"1e5", u"15", 2},
    // Date boxes, typed from empty.
    {"2003-12-31", D, P, u"", 0, 0, u"20031231", u"2003-12-31", 10},
    {"month 5 gets its zero", D, P, u"", 0, 0, u"20035", u"2003-05", 7},
    {"february has no 3x", D, P, u"", 0, 0, u"2003023", u"2003-02-2", 9},
    {"29 february 2003 becomes 28", D, P, u"2003-02-2", 9, 0, u"9", u"2003-02-28", 10},
    {"29 february 2004 stays", D, P, u"2004-02-2", 9, 0, u"9", u"2004-02-29", 10},
    {"april has no 31", D, P, u"2003-04-3", 9, 0, u"7", u"2003-04-30", 10},
    {"january 31", D, P, u"2003-01-3", 9, 0, u"5", u"2003-01-31", 10},
    {"month 13 becomes 12", D, P, u"2003-1", 6, 0, u"7", u"2003-12", 7},
    {"month 00 becomes 01", D, P, u"2003-0", 6, 0, u"0", u"2003-01", 7},
    {"day 5 gets its zero", D, P, u"2003-05", 7, 0, u"5", u"2003-05-05", 10},
    {"day 3 in february", D, P, u"2003-02-", 8, 0, u"3", u"2003-02-2", 9},
    {"day 7 after the dash", D, P, u"2003-05-", 8, 0, u"7", u"2003-05-07", 10},
    {"the length stops at 10", D, P, u"2003-05-07", 10, 0, u"1", u"2003-05-07", 10},
    {"letters and minus", D, P, u"", 0, 0, u"2a0-0/3", u"2003", 4},
    {"enter at a separator", D, P, u"2003", 4, 0, u"\r", u"2003-", 5},
    // Type-over inside the text.
    {"over the year", D, P, u"2003-05-07", 0, 0, u"19", u"1903-05-07", 2},
    {"over the separator", D, P, u"2003-05-07", 4, 0, u"1", u"2003-15-07", 6},
    {"month digit above 1", D, P, u"2003-05-07", 4, 0, u"7", u"2003-07-07", 7},
    {"day digit above 3", D, P, u"2003-05-17", 7, 0, u"5", u"2003-05-05", 10},
    {"selection collapses", D, P, u"2003-05-07", 0, 4, u"1", u"1003-05-07", 1},
    // Backspace only moves the caret, or empties a wholly selected box.
    {"backspace moves left", D, P, u"2003-05", 7, 0, u"\b\b", u"2003-05", 5},
    {"backspace over everything", D, P, u"2003-05", 0, 7, u"\b", u"", 0},
    {"backspace at the start", D, P, u"2003", 0, 0, u"\b", u"2003", 0},
    // Pasted and partial texts: nothing is written past the end.
    {"short text, separator skipped", D, P, u"2003-", 4, 0, u"7", u"2003-07", 7},
    {"pasted digits without dash", D, P, u"20030", 4, 0, u"7", u"2003007", 7},
    {"pasted 8 characters", D, P, u"2003-05-", 7, 0, u"9", u"2003-05-09", 10},
    {"pasted junk", D, P, u"ab", 1, 0, u"5", u"a5", 2},
    // The masked box steps over a separator with "-".
    {"minus over the separator", D, M, u"2003-05-07", 4, 0, u"-", u"2003-05-07", 5},
    {"minus over the second one", D, M, u"2003-05-07", 7, 0, u"-", u"2003-05-07", 8},
    {"minus elsewhere", D, M, u"2003-05-07", 2, 0, u"-", u"2003-05-07", 2},
    {"plain box ignores minus", D, P, u"2003-05-07", 4, 0, u"-", u"2003-05-07", 4},
    // Year-month.
    {"year-month typed", YM, M, u"", 0, 0, u"2003135", u"2003-12", 7},
    {"no day separator", YM, M, u"2003-05", 7, 0, u"3", u"2003-05", 7},
    {"type-over keeps day rules off", YM, M, u"2003-05", 5, 0, u"9", u"2003-09", 7},
};

TEST(EditKeyFilter, TypedKeysFollowTheFormat) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    const bool date = c.format == D || c.format == YM;
    // Aggregate order is format, flavor, state (text, selStart, selLength, modified) and
    // maxLength. Full dates are 10 characters, YYYY-MM-DD, and year-month dates 7, which is what
    // stops typing in "the length stops at 10".
    SimEdit e{c.format,
              c.flavor,
              {QString::fromUtf16(c.start), c.selStart, c.selLength, false},
              date ? (c.format == D ? 10 : 7) : 32767};
    e.Type(QString::fromUtf16(c.keys));
    EXPECT_EQ(e.s.text.toStdString(), QString::fromUtf16(c.expected).toStdString());
    EXPECT_EQ(e.s.selStart, c.expectedCaret);
  }
}

TEST(EditKeyFilter, PostedKeysComeBackInOrder) {
  EditState s{QStringLiteral("2003"), 4, 0, false};
  // The filter writes the dash into the state itself and marks it modified, then swallows the key
  // and posts "05" for the caller to feed back.
  const KeyOutcome out = FilterKey(D, P, s, u'5');
  EXPECT_TRUE(out.key.isNull());
  EXPECT_EQ(out.posted, QStringLiteral("05"));
  EXPECT_EQ(s.text, QStringLiteral("2003-"));
  EXPECT_TRUE(s.modified);
}

TEST(EditKeyFilter, DeleteClearsOnlyAWhollySelectedText) {
  EditState all{QStringLiteral("2003-05"), 0, 7, false};
  // Delete acts only when the whole text is selected: it clears the text and reports true; a
  // partial selection or an empty box returns false and leaves modified unset.
  EXPECT_TRUE(FilterDeleteKey(all));
  EXPECT_EQ(all.text, QString());
  EXPECT_TRUE(all.modified);

  EditState part{QStringLiteral("2003-05"), 0, 4, false};
  EXPECT_FALSE(FilterDeleteKey(part));
  EXPECT_EQ(part.text, QStringLiteral("2003-05"));
  EXPECT_FALSE(part.modified);

  EditState empty{};
  EXPECT_FALSE(FilterDeleteKey(empty));
  EXPECT_FALSE(empty.modified);
}

struct ExitCase {
  EditFormat format;
  EditFlavor flavor;
  const char16_t* text;
  const char16_t* expected;
  bool modified;
};

TEST(EditKeyFilter, ExitValidation) {
  // Unparseable or impossible dates fall back to this date, as the rows expecting 2024-03-09 show.
  const QDate today(2024, 3, 9);
  // Invalid or out-of-range numbers are emptied and marked modified. Dates get a year below range
  // raised to 1901, a year of 3001 lowered to 2999, and missing parts completed. A plain box
  // repeats the last digit where a masked one pads with zero, for example "2003-1" becomes
  // 2003-11-01 or 2003-10-01. Every masked date row reports modified, even when the text is
  // unchanged.
  const ExitCase cases[] = {
      {I, P, u"", u"", false},
      {I, P, u"-12", u"-12", false},
      {I, P, u"1.5", u"", true},
      {I, M, u"-", u"", true},
      {I, P, u"99999999999", u"", true},
      {I, P, u"2147483647", u"2147483647", false},
      {N, P, u"1.2.3", u"", true},
      {N, M, u"1.5", u"1.5", false},
      {N, P, u"-.5", u"-.5", false},
      {N, P, u"1e3", u"1e3", false},
      {N, P, u"abc", u"", true},
      {D, P, u"", u"", false},
      {D, P, u"1850-06-07", u"1901-06-07", false},
      {D, P, u"3000-01-01", u"3000-01-01", false},
      {D, P, u"3001-01-01", u"2999-01-01", false},
      {D, P, u"abc", u"2024-03-09", true},
      {D, P, u"2003", u"2003-01-01", true},
      {D, P, u"2003-1", u"2003-11-01", true},
      {D, P, u"2003-05-1", u"2003-05-11", true},
      {D, P, u"2003-02-29", u"2024-03-09", true},
      {D, P, u"2004-02-29", u"2004-02-29", false},
      {D, P, u"0000-01-01", u"2024-03-09", true},
      {D, M, u"2003-1", u"2003-10-01", true},
      {D, M, u"2003-05-1", u"2003-05-10", true},
      {D, M, u"2003-0", u"2003-01-01", true},
      {D, M, u"1850-06-07", u"1901-06-07", true},
      {D, M, u"3001-01-01", u"2999-01-01", true},
      {D, M, u"2003-05-07", u"2003-05-07", true},
      {D, M, u"abc", u"2024-03-09", true},
      {YM, M, u"2003-05", u"2003-05", true},
      {YM, M, u"2003", u"2003-01", true},
      {YM, M, u"2003-1", u"2003-10", true},
      {YM, M, u"x", u"2024-03", true},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    EditState s{QString::fromUtf16(c.text), 0, 0, false};
    ValidateOnExit(c.format, c.flavor, s, today);
    EXPECT_EQ(s.text.toStdString(), QString::fromUtf16(c.expected).toStdString());
    EXPECT_EQ(s.modified, c.modified);
  }
}

TEST(EditKeyFilter, NormalBoxesFilterNothing) {
  EditState s{QStringLiteral("x"), 1, 0, false};
  // With the Normal format a control character such as Ctrl+V passes through unchanged, and exit
  // validation leaves any text as it was.
  EXPECT_EQ(FilterKey(EditFormat::Normal, P, s, QChar(0x16)).key, QChar(0x16));
  EditState e{QStringLiteral("abc"), 0, 0, false};
  ValidateOnExit(EditFormat::Normal, P, e, QDate(2024, 3, 9));
  EXPECT_EQ(e.text, QStringLiteral("abc"));
}

}  // namespace
}  // namespace tolvaren
