/*
 * Checks UntouchedGlyphs against small hand-built layout tables in a single table-driven test.
 * Each case pairs a LayoutTables value with the expected flag for each of glyphs 10 to 13, where
 * true means no rule reaches that glyph. The cases cover substitutions, pair kerning by glyph and
 * by class, extensions, mark attachment, chains and marks. They also cover tables that cannot be
 * read, which are expected to mark every glyph as touched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/sheet/view/UntouchedGlyphs.h"

namespace tolvaren {
namespace {

// Writes each value as a big-endian 16-bit word, the layout the font tables use: 0x1234 gives the
// bytes 0x12 then 0x34. Only the low 16 bits are kept, so negative values must be masked before
// they are passed.
std::string Bytes(std::initializer_list<int> words) {
  std::string out;
  for (const int w : words) {
    out += static_cast<char>((w >> 8) & 0xFF);
    out += static_cast<char>(w & 0xFF);
  }
  return out;
}

// A GSUB or GPOS table of one lookup of type with one subtable.
std::string OneLookup(int type, const std::string& subtable) {
  // Header (lookup list at 10), the list (one lookup at 14), the lookup (its subtable at 22).
  return Bytes({1, 0, 0, 0, 10, 1, 4, type, 0, 1, 8}) + subtable;
}

// Glyphs 10 to 13, and the rules of each case touch some of them.
TEST(UntouchedGlyphs, RulesBetweenTheGlyphsTouchThemAndUnreadableTablesTouchAll) {
  // The flags in each case's untouched vector follow this order: index 0 is glyph 10 and index 3
  // is glyph 13.
  const std::vector<std::uint16_t> glyphs = {10, 11, 12, 13};
  const std::string coverage10 = Bytes({1, 1, 10});
  struct Case {
    const char* name;
    LayoutTables tables;
    std::vector<bool> untouched;
  };
  const std::string single = OneLookup(1, Bytes({1, 6, 1, 1, 1, 11}));
  const std::string singleOfRange = OneLookup(1, Bytes({1, 6, 1}) + Bytes({2, 1, 11, 12, 0}));
  const std::string pairs =
      OneLookup(2, Bytes({1, 12, 4, 0, 1, 18}) + coverage10 + Bytes({1, 12, 0xFFCE}));
  const std::string zeroPairs =
      OneLookup(2, Bytes({1, 12, 4, 0, 1, 18}) + coverage10 + Bytes({1, 12, 0}));
  const std::string pairsOutside =
      OneLookup(2, Bytes({1, 12, 4, 0, 1, 18}) + coverage10 + Bytes({1, 99, -30 & 0xFFFF}));
  const std::string classPairs =
      OneLookup(2, Bytes({2, 24, 4, 0, 30, 40, 2, 2, 0, 0, 0, 0xFFE2}) + Bytes({1, 1, 13}) +
                       Bytes({2, 1, 13, 13, 1}) + Bytes({1, 10, 1, 1}));
  const std::string extension =
      OneLookup(9, Bytes({1, 1, 0, 8}) + Bytes({1, 8, 4, 0xFFF6}) + coverage10);
  const std::string selfExtension = OneLookup(9, Bytes({1, 9, 0, 0}));
  const std::string chain = OneLookup(6, Bytes({3, 0, 1, 12, 0, 0}) + Bytes({1, 1, 13}));
  const std::string markOnBase =
      OneLookup(4, Bytes({1, 12, 18, 1, 0, 0}) + Bytes({1, 1, 11}) + Bytes({1, 1, 10}));
  const std::string marks = Bytes({1, 0, 12, 0, 0, 0}) + Bytes({1, 11, 1, 3});
  // Too short to hold even the header that OneLookup writes. The case using it expects every glyph
  // to count as touched rather than an error.
  const std::string truncated = Bytes({1, 0, 0});
  // "a kern table" sets only the fourth field, with no lookup data, and still expects all four
  // glyphs to be touched.
  const Case cases[] = {
      {"no tables", {}, {true, true, true, true}},
      {"a kern table", {{}, {}, {}, true}, {false, false, false, false}},
      {"a substitution of 11", {single, {}, {}, false}, {true, false, true, true}},
      {"a substitution of 11 to 12", {singleOfRange, {}, {}, false}, {true, false, false, true}},
      {"10 kerned before 12", {{}, pairs, {}, false}, {true, true, false, true}},
      {"a pair that moves nothing", {{}, zeroPairs, {}, false}, {true, true, true, true}},
      {"10 kerned before another glyph", {{}, pairsOutside, {}, false}, {true, true, true, true}},
      {"13 kerned before 10 by class", {{}, classPairs, {}, false}, {true, true, true, false}},
      {"10 moved through an extension", {{}, extension, {}, false}, {false, true, true, true}},
      {"11 attached as a mark to 10", {{}, markOnBase, {}, false}, {true, false, true, true}},
      {"a chain starting at 13", {chain, {}, {}, false}, {true, true, true, false}},
      {"11 a mark", {{}, {}, marks, false}, {true, false, true, true}},
      {"truncated", {{}, truncated, {}, false}, {false, false, false, false}},
      {"an extension to itself", {{}, selfExtension, {}, false}, {false, false, false, false}},
  };
  // std::vector<bool> compares element by element. The case name is streamed into the failure
  // message so that a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(UntouchedGlyphs(c.tables, glyphs), c.untouched) << c.name;
}

}  // namespace
}  // namespace tolvaren
