/*
 * Tests two text forms for named parameters. TQXParamStringList is a list of Name=Value entries
 * with CSV-like quoting. TQXParamVarList and TvoStringVar use markers, with each parameter written
 * as <~name=~value~> inside free text. Both list forms serve the IQXParamList reader, and setters
 * throw ParamTextError, leaving the text as it was, when a name or value would not read back. A
 * seeded fuzz test builds texts from marker fragments and checks that both forms read them
 * consistently. Further tests cover the owning TQXObjectList and the joining and splitting of
 * delimited lists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "foundation/texts/DelimitedText.h"
#include "foundation/texts/IQXParamList.h"
#include "foundation/texts/MarkerText.h"
#include "foundation/texts/ParamTextError.h"
#include "foundation/texts/QXObjectList.h"
#include "foundation/texts/QXParamStringList.h"
#include "foundation/texts/QXParamVarList.h"
#include "foundation/texts/StringVar.h"

namespace tolvaren {
namespace {

using Entries = std::vector<std::string>;

// ---- Name=Value list text ----

TEST(TQXParamStringList, ReadsTheStoredForm) {
  struct Case {
    const char* text;
    Entries entries;
  };
  // Commas, blanks, tabs, line breaks and other control characters separate entries. Entries with
  // no "=" or with an empty name are dropped, and inside quotes a doubled quote stands for one
  // quote.
  const Case cases[] = {
      {"", {}},
      {"a=1,b=2", {"a=1", "b=2"}},
      {"  a=1 ,  b=2 ,", {"a=1", "b=2"}},  // trailing comma: an empty entry, dropped
      {"\"a=1,2\",b=3", {"a=1,2", "b=3"}},
      {"\"a=say \"\"hi\"\"\",b=", {"a=say \"hi\"", "b="}},
      {"a=x y", {"a=x"}},  // unquoted blank splits; "y" has no "=" and vanishes
      {"a=x y=z", {"a=x", "y=z"}},
      {",a=1,,b=2", {"a=1", "b=2"}},
      {"=x,a=1,noname", {"a=1"}},
      {"\"a=1\"b=2", {"a=1", "b=2"}},  // text straight after a closing quote: next entry
      {"\"a=1,b=2", {"a=1,b=2"}},      // quote never closed: runs to the end
      {"a=x=y", {"a=x=y"}},
      {"名称=张三,类型=1", {"名称=张三", "类型=1"}},
      {"a=1\tb=2\r\nc=3", {"a=1", "b=2", "c=3"}},
      {"a=1\0b=2", {"a=1"}},  // a C string stops at the NUL
  };
  // Entries() returns each entry as read, with its quoting removed.
  for (const auto& c : cases) EXPECT_EQ(TQXParamStringList(c.text).Entries(), c.entries) << c.text;

  // A NUL inside the text separates entries like any control character.
  EXPECT_EQ(TQXParamStringList(std::string("a=1\0b=2", 7)).Entries(), (Entries{"a=1", "b=2"}));
}

TEST(TQXParamStringList, ValuesRoundTripThroughTheStoredForm) {
  // Every value here needs quoting or escaping: blanks, commas, quotes, control characters, an
  // inner NUL, a lone comma and a lone blank.
  const std::string values[] = {
      "plain", "a b",  "a,b",    "say \"hi\"",           "\"", "x=y",  "张三",
      "\ttab", "end ", "a\r\nb", std::string("n\0l", 3), ",",  "\"\"", " "};
  TQXParamStringList list;
  int n = 0;
  for (const auto& v : values) list.SetString("p" + std::to_string(n++), v);
  // A blank in the name also forces the whole entry into quotes.
  list.SetString("name with blank", "v");
  const TQXParamStringList back(list.GetText());
  n = 0;
  for (const auto& v : values) EXPECT_EQ(back.GetString("p" + std::to_string(n++), "?"), v);
  EXPECT_EQ(back.GetString("name with blank", "?"), "v");
  // Comparing Entries also checks that the written text keeps the entries in their order.
  EXPECT_EQ(back.Entries(), list.Entries());
}

TEST(TQXParamStringList, WritesEntriesInOrderQuotingOnlyWhereNeeded) {
  TQXParamStringList list;
  list.SetString("Width", "10");
  list.SetString("Title", "花名册 一");
  list.SetString("Note", "a\"b");
  list.SetInteger("Count", -3);
  list.SetBoolean("Show", true);
  list.SetFloat("Ratio", 0.000001);
  // Only Title (a blank) and Note (a quote, written doubled) are quoted; the float uses
  // FloatToStr's exponent form and the Boolean is written as 1.
  EXPECT_EQ(list.GetText(),
            "Width=10,\"Title=花名册 一\",\"Note=a\"\"b\",Count=-3,Show=1,Ratio=1E-6");

  list.SetString("WIDTH", "12");  // same entry, name as now given
  list.SetString("Title", "");    // empty value deletes
  list.Delete("note");
  list.Delete("absent");
  // WIDTH keeps Width's first place, the emptied Title and the deleted Note are gone, and deleting
  // an absent name changes nothing.
  EXPECT_EQ(list.GetText(), "WIDTH=12,Count=-3,Show=1,Ratio=1E-6");
  EXPECT_TRUE(list.Exists("width"));
  EXPECT_FALSE(list.Exists("Title"));
  EXPECT_EQ(list.GetString("Title", "dflt"), "dflt");
  // GetNames returns the names sorted rather than in entry order.
  EXPECT_EQ(list.GetNames(), (Entries{"Count", "Ratio", "Show", "WIDTH"}));
  list.Clear();
  EXPECT_EQ(list.GetText(), "");
}

TEST(TQXParamStringList, RefusesNamesThatWouldNotReadBack) {
  // A name that holds "=", or an empty name, throws and leaves the text exactly as it was.
  TQXParamStringList list("a=1");
  try {
    list.SetString("x=y", "1");
    FAIL();
  } catch (const ParamTextError& e) {
    EXPECT_STREQ(e.what(), "x=y 中包含了 = 号");
  }
  EXPECT_THROW(list.SetInteger("", 1), ParamTextError);
  EXPECT_EQ(list.GetText(), "a=1");
}

TEST(TQXParamStringList, TypedGettersFallBackToTheDefault) {
  // GetBoolean reads numbers (any nonzero is true) and true/false in any case, but "yes" falls
  // back to the default. GetDateTime drops milliseconds, and an impossible date gives the default.
  const TQXParamStringList list(
      "i=12,bad=x,b2=2,b0=0,bt=TRUE,bf=false,by=yes,f=1.5E-6,\"d=2002-10-01 09:05:07:123\","
      "dd=2002-10-01,dbad=2002-02-30");
  EXPECT_EQ(list.GetInteger("i", 0), 12);
  EXPECT_EQ(list.GetInteger("I", 0), 12);
  EXPECT_EQ(list.GetInteger("bad", 7), 7);
  EXPECT_EQ(list.GetInteger("none", 7), 7);
  EXPECT_TRUE(list.GetBoolean("b2", false));
  EXPECT_FALSE(list.GetBoolean("b0", true));
  EXPECT_TRUE(list.GetBoolean("bt", false));
  EXPECT_FALSE(list.GetBoolean("bf", true));
  EXPECT_TRUE(list.GetBoolean("by", true));
  EXPECT_FALSE(list.GetBoolean("by", false));
  EXPECT_DOUBLE_EQ(list.GetFloat("f", 0), 1.5e-6);
  EXPECT_DOUBLE_EQ(list.GetFloat("bad", 2.5), 2.5);
  EXPECT_DOUBLE_EQ(list.GetFloat("none", 0.1 + 0.2), 0.1 + 0.2);  // not rounded through text
  const DateTime dflt = MakeDateTime(1999, 1, 1);
  EXPECT_EQ(list.GetDateTime("d", dflt), MakeDateTime(2002, 10, 1, 9, 5, 7));
  EXPECT_EQ(list.GetDateTime("dd", dflt), MakeDateTime(2002, 10, 1));
  EXPECT_EQ(list.GetDateTime("dbad", dflt), dflt);
}

TEST(TQXParamStringList, DateTimeWrittenWithMillisecondsReadsBackToTheSecond) {
  TQXParamStringList list;
  // The blank between date and time makes the entry quoted; milliseconds are written but not read
  // back.
  list.SetDateTime("At", MakeDateTime(2002, 10, 1, 23, 59, 58, 999));
  EXPECT_EQ(list.GetText(), "\"At=2002-10-01 23:59:58:999\"");
  EXPECT_EQ(TQXParamStringList(list.GetText()).GetDateTime("at", {}),
            MakeDateTime(2002, 10, 1, 23, 59, 58));
}

// ---- Marker text ----

TEST(TQXParamVarList, ValuesRoundTripIncludingComparisons) {
  const std::string values[] = {">",  ">=", "<", "<=",   "<>",       "=",  "=~", "~",
                                "a~", "~~", "",  "张三", "a b,c\"d", "x<", "~x"};
  for (const auto& v : values) {
    // The prose and the surrounding parameters check that SetString disturbs nothing else in the
    // text.
    TQXParamVarList list("prose <~other=~1~>");
    list.SetString("Op", v);
    list.SetString("after", "z");
    EXPECT_EQ(TQXParamVarList(list.GetText()).GetString("op", "?"), v) << v;
    EXPECT_EQ(list.GetString("other", "?"), "1") << v;
    EXPECT_EQ(list.GetString("after", "?"), "z") << v;
    list.SetString("op", v + "2");  // replaced in place
    EXPECT_EQ(list.GetString("OP", "?"), v + "2") << v;
    EXPECT_EQ(list.GetString("after", "?"), "z") << v;
  }
}

TEST(TQXParamVarList, ReadsStoredComparisonsThatBeginWithGreaterThan) {
  // Texts as stored by earlier versions: the value starts right after "=~".
  EXPECT_EQ(TQXParamVarList("<~op=~>=~><~v=~5~>").GetString("op", "?"), ">=");
  // The "~" of "=~" followed by ">" looks like an end mark, but the end is searched for only after
  // the whole "=~", so that ">" belongs to the value.
  EXPECT_EQ(TQXParamVarList("<~op=~>~>").GetString("op", "?"), ">");
  TQXParamVarList list("<~op=~>~><~v=~5~>");
  list.SetString("op", "<");
  // Replacing in place leaves v's marker and position untouched.
  EXPECT_EQ(list.GetText(), "<~op=~<~><~v=~5~>");
  list.Compact();
  EXPECT_EQ(list.GetText(), "<~op=~<~><~v=~5~>");
  TQXParamVarList gt("<~op=~>=~>junk");
  // Compact drops the trailing prose but keeps the stored ">=" value whole.
  gt.Compact();
  EXPECT_EQ(gt.GetText(), "<~op=~>=~>");
}

TEST(TQXParamVarList, RefusesValuesThatWouldReadBackDifferently) {
  TQXParamVarList list("<~a=~1~>");
  // Each refused text holds "~>" or "<~", which would end a marker early or start a new one. The
  // check holds for an existing name and for a new one alike.
  for (const char* bad : {"x~>y", "~>", "<~", "a<~b=~c"}) {
    EXPECT_FALSE(TQXParamVarList::CanStore(bad));
    EXPECT_THROW(list.SetString("a", bad), ParamTextError) << bad;
    EXPECT_THROW(list.SetString("b", bad), ParamTextError) << bad;
  }
  // A name holding "=~" is refused too, and after all these refusals the text is unchanged.
  EXPECT_THROW(list.SetString("x=~y", "1"), ParamTextError);
  EXPECT_TRUE(TQXParamVarList::CanStore("> = ~ <"));
  EXPECT_EQ(list.GetText(), "<~a=~1~>");
  TvoStringVar var;
  // TvoStringVar keeps the same rule, so a refused first set leaves its text empty.
  EXPECT_THROW(var.SetStr("a", "~>"), ParamTextError);
  EXPECT_EQ(var.GetText(), "");
}

TEST(TQXParamVarList, NamesAreLowerCasedOnWriting) {
  TQXParamVarList list;
  list.SetInteger("SearchType", 2);
  list.SetBoolean("History", true);
  list.SetFloat("Ratio", 1e15);
  list.SetDateTime("Day", MakeDateTime(2002, 1, 5, 10, 30));
  // Names are lower-cased, 1e15 takes the exponent form, and a DateTime is written as the date
  // only, so its 10:30 is lost.
  EXPECT_EQ(list.GetText(), "<~searchtype=~2~><~history=~1~><~ratio=~1E15~><~day=~2002-01-05~>");
  EXPECT_EQ(list.GetInteger("SEARCHTYPE", 0), 2);
  EXPECT_TRUE(list.GetBoolean("history", false));
  EXPECT_DOUBLE_EQ(list.GetFloat("ratio", 0), 1e15);
  EXPECT_EQ(list.GetDateTime("day", {}), MakeDateTime(2002, 1, 5));
  EXPECT_EQ(list.GetNames(), (Entries{"day", "history", "ratio", "searchtype"}));

  // A key stored in upper case is not found.
  EXPECT_FALSE(TQXParamVarList("<~SearchType=~2~>").Exists("SearchType"));
  // Lookups lower-case the asked name, so they miss a key that was stored in upper case.
  EXPECT_EQ(TQXParamVarList("<~SearchType=~2~>").GetInteger("searchtype", 9), 9);
}

TEST(TQXParamVarList, TypedGettersFallBackToTheDefault) {
  // In this form a comma decimal is not a float and a date with a time is not a DateTime, so both
  // getters return their defaults.
  const TQXParamVarList list(
      "<~b2=~2~><~b1=~1~><~i=~x~><~f=~1,5~><~d=~2002-01-05 10:00~><~big=~9223372036854775807~>");
  EXPECT_FALSE(list.GetBoolean("b2", true));  // only "1" is true
  EXPECT_TRUE(list.GetBoolean("b1", false));
  EXPECT_TRUE(list.GetBoolean("none", true));
  EXPECT_EQ(list.GetInteger("i", 4), 4);
  EXPECT_DOUBLE_EQ(list.GetFloat("f", 0.5), 0.5);
  EXPECT_EQ(list.GetDateTime("d", MakeDateTime(1999, 1, 1)), MakeDateTime(1999, 1, 1));
  // TvoStringVar reads the same text: GetInt64 takes the full 64-bit range, GetInt refuses values
  // beyond 32 bits, name lookup ignores case, and only "1" is true.
  const TvoStringVar var(list.GetText());
  EXPECT_EQ(var.GetInt64("big", 0), 9223372036854775807);
  EXPECT_EQ(var.GetInt64("i", -1), -1);
  EXPECT_EQ(var.GetStr("B2", "?"), "2");
  EXPECT_EQ(var.GetInt("b2", 0), 2);
  EXPECT_EQ(var.GetInt("big", 7), 7);  // beyond 32 bits
  EXPECT_EQ(var.GetInt("none", -3), -3);
  EXPECT_TRUE(var.GetBool("b1", false));
  EXPECT_FALSE(var.GetBool("b2", true));
  EXPECT_TRUE(var.GetBool("none", true));
  TvoStringVar out;
  out.SetInt("Size", -12);
  out.SetBool("Bold", true);
  out.SetBool("Italic", false);
  // Names are lower-cased and Booleans are written as 1 or 0.
  EXPECT_EQ(out.GetText(), "<~size=~-12~><~bold=~1~><~italic=~0~>");
}

TEST(TQXParamVarList, ProseSurvivesSetStringButNotCompact) {
  TQXParamVarList list("head <~a=~1~> middle <~b=~2~> tail");
  list.SetString("a", "10");
  list.SetString("c", "3");
  // A new parameter is appended straight after the trailing prose, with no separator.
  EXPECT_EQ(list.GetText(), "head <~a=~10~> middle <~b=~2~> tail<~c=~3~>");
  list.Delete("b");
  // Delete removes only the marker, so the blanks around it remain.
  EXPECT_EQ(list.GetText(), "head <~a=~10~> middle  tail<~c=~3~>");
  list.Compact();
  // Compact rewrites the text as its complete parameters only.
  EXPECT_EQ(list.GetText(), "<~a=~10~><~c=~3~>");
  list.Clear();
  EXPECT_EQ(list.GetText(), "");
}

TEST(TQXParamVarList, ParameterWithoutEndMarkIsAbsent) {
  TQXParamVarList list("<~a=~1~><~b=~broken");
  EXPECT_FALSE(list.Exists("b"));
  EXPECT_EQ(list.GetString("b", "dflt"), "dflt");
  EXPECT_EQ(list.GetNames(), (Entries{"a"}));
  list.SetString("b", "2");  // appended anew; the broken one stays
  // The incomplete b is never found, so SetString appends a new b, and later sets and Delete act
  // only on that complete one.
  EXPECT_EQ(list.GetText(), "<~a=~1~><~b=~broken<~b=~2~>");
  EXPECT_EQ(list.GetString("b", "?"), "2");
  list.SetString("b", "3");
  EXPECT_EQ(list.GetText(), "<~a=~1~><~b=~broken<~b=~3~>");
  list.Delete("b");
  EXPECT_EQ(list.GetText(), "<~a=~1~><~b=~broken");

  // The scan for names goes from "~>" to the next "<~" and stops at the first incomplete
  // parameter.
  EXPECT_EQ(TQXParamVarList("<~z=~1~><~y=~<~x=~3~>").GetNames(), (Entries{"y", "z"}));
  // Neither "<~y" nor "<~x=3~>" holds the "=~" a parameter needs, so only z is named.
  EXPECT_EQ(TQXParamVarList("<~z=~1~><~y<~x=3~>").GetNames(), (Entries{"z"}));
  // A stray "<~" before a parameter hides it from neither the scan nor Compact.
  for (const char* text : {"<~x~><~a=~1~>", "<~<~a=~1~>", "<~b~> <~a=~1~>"}) {
    SCOPED_TRACE(text);
    TQXParamVarList stray(text);
    EXPECT_EQ(stray.GetNames(), (Entries{"a"}));
    stray.Compact();
    EXPECT_EQ(stray.GetText(), "<~a=~1~>");
  }
  std::size_t start = 0, end = 0;
  // The name is found regardless of case. start is the index of "<~" (2), and end is the index
  // where the closing "~>" begins (8), just past the value "v".
  ASSERT_TRUE(TQXParamVarList("ab<~k=~v~>").FindParam("K", start, end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 8u);
}

TEST(MarkerText, UnstorableNamesFindsEveryDamagedValue) {
  // UnstorableNames lists the names whose complete-looking value runs into a stray marker; a value
  // such as ">=2" is not damaged.
  const std::pair<const char*, Entries> cases[] = {
      {"<~a=~1~><~b=~>=2~>", {}},
      {"<~a=~x<~b~>", {"a"}},
      {"<~y=~<~x=~3~>", {"y"}},
      // b's key lies inside a's first, damaged occurrence; a reads 2 from its second one.
      {"<~a=~1<~b=~x<~y<~a=~2~>", {"b"}},
      {"<~s~><~b=~x<~y~>", {"b"}},
      // Keys are read in lower case only: this one is never read.
      {"<~A=~x<~y~>", {}},
  };
  for (const auto& [text, names] : cases) EXPECT_EQ(marker::UnstorableNames(text), names) << text;
}

TEST(IQXParamList, BothFormsServeTheSameReader) {
  // Both forms are read through the same interface with a mixed-case name, and GetNames gives the
  // lower-case names sorted.
  const std::shared_ptr<IQXParamList> lists[] = {
      std::make_shared<TQXParamStringList>("searchtype=3,b=2"),
      std::make_shared<TQXParamVarList>("<~searchtype=~3~><~b=~2~>")};
  for (const auto& list : lists) {
    EXPECT_EQ(list->GetInteger("SearchType", 0), 3);
    EXPECT_EQ(list->GetNames(), (Entries{"b", "searchtype"}));
  }
  // The same Boolean text reads differently in the two forms.
  EXPECT_TRUE(lists[0]->GetBoolean("b", false));
  // The marker form takes only "1" as true, while the Name=Value form takes any nonzero number.
  EXPECT_FALSE(lists[1]->GetBoolean("b", false));
}

// ---- Random texts ----

std::string RandomText(std::mt19937& random, int maxPieces) {
  // The pieces mix marker fragments, quotes, separators, control characters, a Chinese character
  // and half-formed entries.
  static const char* const pieces[] = {"<~", "=~", "~>", "~", ">",  "<",  "=",    "\"", ",",
                                       " ",  "a",  "B",  "1", "张", "\t", "\r\n", "x=", "=1"};
  std::uniform_int_distribution<int> count(0, maxPieces);
  // The range reaches one past the last piece; that extra index adds a NUL, which no C-string
  // piece can hold.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces));
  std::string text;
  for (int n = count(random); n > 0; --n) {
    const std::size_t i = pick(random);
    if (i == std::size(pieces)) {
      text += '\0';
    } else {
      text += pieces[i];
    }
  }
  return text;
}

TEST(ParamTextFuzz, RandomTextsReadConsistently) {
  // The fixed seed keeps any failure reproducible.
  std::mt19937 random(20021001);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(random, 30);
    const std::string name = RandomText(random, 3);
    const std::string value = RandomText(random, 6);

    // Name=Value: what is read writes back and reads the same.
    TQXParamStringList list(text);
    // The comparison with 0 only shows that no entry read starts with "=".
    for (const auto& entry : list.Entries()) ASSERT_GT(entry.find('='), 0u) << text;
    const TQXParamStringList again(list.GetText());
    ASSERT_EQ(again.Entries(), list.Entries()) << text;
    // GetNames runs on every random text, though its result is not checked, as is GetInteger
    // below.
    list.GetNames();
    // A name is storable when it is non-empty and free of "="; an empty value deletes the entry,
    // so it then reads back as the default "?".
    if (!name.empty() && name.find('=') == std::string::npos) {
      list.SetString(name, value);
      ASSERT_EQ(TQXParamStringList(list.GetText()).GetString(name, "?"),
                value.empty() ? "?" : value)
          << text << " | " << name << " | " << value;
    } else {
      ASSERT_THROW(list.SetString(name, value), ParamTextError);
    }

    // Marker text: a stored value reads back; a refused one leaves the text alone.
    TQXParamVarList markers(text);
    const auto names = markers.GetNames();
    markers.GetInteger(name, 0);
    TQXParamVarList compacted(text);
    compacted.Compact();
    // Compact must keep every name and must give the same text when run a second time.
    ASSERT_EQ(compacted.GetNames(), names) << text;
    const std::string compactText = compacted.GetText();
    compacted.Compact();
    ASSERT_EQ(compacted.GetText(), compactText) << text;
    // Storing needs both the name and the value to pass CanStore, and the name must not hold "=~".
    if (TQXParamVarList::CanStore(value) && TQXParamVarList::CanStore(name) &&
        name.find("=~") == std::string::npos) {
      markers.SetString(name, value);
      ASSERT_EQ(markers.GetString(name, "?"), value) << text << " | " << name << " | " << value;
      ASSERT_TRUE(markers.Exists(name));
      markers.Delete(name);
    } else {
      ASSERT_THROW(markers.SetString(name, value), ParamTextError);
      // A refused set must leave the marker text byte for byte as read.
      ASSERT_EQ(markers.GetText(), text);
    }
  }
}

// ---- Owning list ----

struct Tracked {
  // Each Tracked appends its id to freed when destroyed, so the test sees what was freed and in
  // which order.
  explicit Tracked(std::vector<int>& freed, int id) : freed_(freed), id_(id) {}
  ~Tracked() { freed_.push_back(id_); }
  std::vector<int>& freed_;
  int id_;
};

// Delete frees by index, Remove frees by pointer and returns the former index, and Extract hands
// the object out in a unique_ptr without freeing it. SetCount frees the entries beyond the new
// count, Clear frees from the end backwards, and the list's destructor frees whatever is left.
TEST(TQXObjectList, FreesWhatLeavesItButNotWhatIsExtracted) {
  std::vector<int> freed;
  {
    TQXObjectList<Tracked> list;
    for (int id = 1; id <= 5; ++id) list.Add(std::make_unique<Tracked>(freed, id));
    list.Delete(0);                      // frees 1
    EXPECT_EQ(list.Remove(list[0]), 0);  // frees 2
    auto kept = list.Extract(list[0]);   // 3 is handed over
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(freed, (std::vector<int>{1, 2}));
    kept.reset();  // 3 freed by its new owner
    list.Add(std::make_unique<Tracked>(freed, 6));
    list.SetCount(2);  // frees 6
    list.Clear();      // frees 5 then 4
    EXPECT_EQ(list.Count(), 0u);
    list.Add(std::make_unique<Tracked>(freed, 7));
  }  // the list's end frees 7
  EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 6, 5, 4, 7}));
}

TEST(DelimitedText, JoinedListsReadBackWhole) {
  const std::vector<std::string> items{"P0001", "a b", "x,y", "say \"hi\"", "", "张三", "l1\nl2"};
  const std::string text = JoinDelimitedText(items);
  // Items holding a blank, comma, quote or line break, and the empty item, are quoted with inner
  // quotes doubled, so Split gets back the empty item as well.
  EXPECT_EQ(text, "P0001,\"a b\",\"x,y\",\"say \"\"hi\"\"\",\"\",张三,\"l1\nl2\"");
  EXPECT_EQ(SplitDelimitedText(text), items);
  EXPECT_EQ(JoinDelimitedText({}), "");
}

}  // namespace
}  // namespace tolvaren
