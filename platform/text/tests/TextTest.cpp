/*
 * Table-driven checks of the text helpers: trimming by each blank set, code page 936 lengths,
 * conversions, cuts, ordering and name filtering, strict UTF-8 and UTF-16 handling, and ASCII-only
 * case folding. The code page 936 expectations depend on the tables that Cp936.cpp reads from
 * iconv at run time.
 */
#include <gtest/gtest.h>

#include "platform/Error.h"
#include "platform/text/Ascii.h"
#include "platform/text/Blanks.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"

namespace tolvaren {
namespace {

TEST(Blanks, EachSetTrimsItsOwnBlanksOnly) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    std::string_view blanks;
    std::string_view both;
    std::string_view leading;
  };
  // "\x7F" is above 0x20 and so is not a control in kControlsAndSpace. \v and \f are not in
  // kSpacesTabsLineEnds, and kSpaces leaves the tab in place. The sv literals keep embedded NULs,
  // which kControlsAndSpace trims.
  const Case cases[] = {
      {" \t\r\n a b \n\r\t "sv, kSpacesTabsLineEnds, "a b"sv, "a b \n\r\t "sv},
      {"\x01\x1F\v\f 张三\0 "sv, kControlsAndSpace, "张三"sv, "张三\0 "sv},
      {"\x7F a \x7F"sv, kControlsAndSpace, "\x7F a \x7F"sv, "\x7F a \x7F"sv},
      {"\v\f x \v"sv, kSpacesTabsLineEnds, "\v\f x \v"sv, "\v\f x \v"sv},
      {"\t key = v \r"sv, kSpacesTabs, "key = v \r"sv, "key = v \r"sv},
      {" \t12 "sv, kSpaces, "\t12"sv, "\t12 "sv},
      {"   "sv, kSpaces, ""sv, ""sv},
      {""sv, kControlsAndSpace, ""sv, ""sv},
      {"\xE3\x80\x80x"sv, kControlsAndSpace, "\xE3\x80\x80x"sv,
       "\xE3\x80\x80x"sv},  // ideographic space stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimBlanks(c.text, c.blanks), c.both) << c.text;
    EXPECT_EQ(TrimLeadingBlanks(c.text, c.blanks), c.leading) << c.text;
  }
  // 33 is the count of bytes 0x00 to 0x20. The explicit length is needed because the set begins
  // with a NUL.
  EXPECT_EQ(kControlsAndSpace.size(), 33u);
  EXPECT_EQ(TrimBlanks("\x1F name \x00"sv), "name");
}

TEST(Cp936, ByteLengthAndDoubleByte) {
  struct Case {
    const char* text;
    std::size_t bytes;
  };
  // "A张三_PC01" counts 1 + 2 * 2 + 5 = 10. € is the single byte 0x80 in code page 936.
  const Case cases[] = {
      {"", 0},   {"abc", 3}, {"张三", 4}, {"A张三_PC01", 10},
      {"€", 1},  {"😀", 2},  // outside code page 936: counts 2
      {"한", 2},            // Hangul syllable, not in code page 936
  };
  for (const auto& c : cases) EXPECT_EQ(cp936::ByteLength(c.text), c.bytes) << c.text;

  EXPECT_TRUE(cp936::IsDoubleByte(U'张'));
  EXPECT_TRUE(cp936::IsDoubleByte(U'，'));
  EXPECT_FALSE(cp936::IsDoubleByte(U'A'));
  EXPECT_FALSE(cp936::IsDoubleByte(U'한'));
  EXPECT_FALSE(cp936::IsDoubleByte(U'😀'));
}

TEST(Cp936, ConvertsBothWays) {
  const std::string bytes = cp936::FromUtf8("花名册 A1");
  // 花 is BB A8, 名 is C3 FB and 册 is B2 E1; the ASCII bytes pass through unchanged.
  EXPECT_EQ(bytes, "\xBB\xA8\xC3\xFB\xB2\xE1 A1");
  EXPECT_EQ(cp936::ToUtf8(bytes), "花名册 A1");
  EXPECT_THROW(cp936::FromUtf8("x😀"), TextError);
  EXPECT_THROW(cp936::ToUtf8("\xBB"), TextError);      // truncated lead byte
  EXPECT_THROW(cp936::ToUtf8("\xBB\x20"), TextError);  // invalid trail byte
}

TEST(Cp936, CutNeverSplitsACharacter) {
  struct Case {
    const char* text;
    std::size_t max;
    const char* expected;
  };
  // With a limit of 5, 张三 uses 4 and 李 would make 6, so the cut ends after 三.
  const Case cases[] = {
      {"张三李四", 5, "张三"}, {"张三李四", 4, "张三"}, {"a张", 2, "a"},
      {"a张", 3, "a张"},       {"abc", 0, ""},          {"abc", 10, "abc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp936::CutToBytes(c.text, c.max), c.expected) << c.text << " " << c.max;
}

TEST(Cp936, OrdersByCodePageBytes) {
  // 阿 (B0A2) < 张 (D5C5) < 赵 (D5D4) in code page 936, unlike their Unicode order.
  EXPECT_LT(cp936::Compare("阿", "张"), 0);
  EXPECT_LT(cp936::Compare("张", "赵"), 0);
  // The lead byte D5 of 张 is greater than 'Z' (0x5A).
  EXPECT_GT(cp936::Compare("张", "Z"), 0);
  EXPECT_LT(cp936::Compare("张", "张三"), 0);
  EXPECT_EQ(cp936::Compare("张三", "张三"), 0);
  EXPECT_LT(cp936::Compare("齐", "😀"), 0);  // unencodable sorts last
}

TEST(Utf, RoundTripsAndRefusesBadInput) {
  const std::string text = "人员 x😀";
  EXPECT_EQ(utf::FromUtf16(utf::ToUtf16(text)), text);
  // The characters are 人, 员, the space, x and 😀: 5 characters in 12 bytes.
  EXPECT_EQ(utf::CharCount(text), 5u);
  EXPECT_EQ(utf::LeftChars(text, 2), "人员");
  EXPECT_THROW(utf::Decode("\xE4\xBA"), TextError);
  EXPECT_THROW(utf::Decode("\xC0\x80"), TextError);  // overlong
  // A high surrogate followed by 'x' is unpaired.
  EXPECT_THROW(utf::FromUtf16(u"\xD800x"), TextError);
  EXPECT_FALSE(utf::IsValid("\xFF"));
}

TEST(Ascii, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(ascii::EqualsNoCase("MCName", "mcname"));
  // Ä and ä are multi-byte non-ASCII characters, so they are not folded.
  EXPECT_FALSE(ascii::EqualsNoCase("Ä", "ä"));
  EXPECT_EQ(ascii::Lower("AbC张"), "abc张");
  // "select * " is 9 bytes long, so "FROM" starts at index 9.
  EXPECT_EQ(ascii::FindNoCase("select * FROM t", "from"), 9u);
  EXPECT_LT(ascii::CompareNoCase("abc", "ABD"), 0);
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

TEST(Cp936, FilterNameCharactersKeepsWholeCharacters) {
  struct Case {
    const char* name;
    bool highSingle;
    const char* expected;
  };
  // 한 cannot be encoded and \xFF is broken UTF-8, so both are dropped even with highSingleBytes.
  const Case cases[] = {
      {"丂@x", false, "丂x"},  // 丂 is 81 40: its trail byte is "@", never split off
      {"A-b_1.张", false, "Ab_1张"},
      {"€x", false, "x"},
      {"€x", true, "€x"},  // 0x80 is a single high byte
      {"한x\xFF", true, "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp936::FilterNameCharacters(c.name, c.highSingle), c.expected) << c.name;
}

}  // namespace
}  // namespace tolvaren
