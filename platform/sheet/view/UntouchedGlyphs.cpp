/*
 * Decides, glyph by glyph, whether the OpenType GDEF, GSUB and GPOS tables of a font leave a glyph
 * alone among the given glyphs. A Check starts with every glyph untouched and only ever clears
 * flags. It clears GDEF marks first, then glyphs in the first coverage of each GSUB subtable, then
 * GPOS subtables, where a kerned pair of listed glyphs clears the later one. Table does every
 * big-endian read and throws Unreadable on a read past its bytes or an unknown format.
 * UntouchedGlyphs turns that throw into an all-false answer.
 */
#include "platform/sheet/view/UntouchedGlyphs.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>

namespace tolvaren {

namespace {

// Thrown by the reads and format checks; caught only in UntouchedGlyphs.
struct Unreadable {};

// Big-endian reads inside one table; a read past its end makes the table unreadable.
class Table {
 public:
  explicit Table(std::string_view bytes) : bytes_(bytes) {}
  std::uint16_t U16(std::size_t at) const {
    // The test is at + 2 > size, so the second byte is checked as well; bytes 0x01 0x02 give 258.
    if (at + 2 > bytes_.size()) throw Unreadable{};
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at]) << 8 |
                                      static_cast<unsigned char>(bytes_[at + 1]));
  }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) << 16 | U16(at + 2);
  }

  // The coverage index of glyph in the coverage table at at, or -1.
  int CoverageIndex(std::size_t at, std::uint16_t glyph) const {
    const std::uint16_t format = U16(at);
    const std::uint16_t count = U16(at + 2);
    // Format 1 lists glyph ids. Format 2 lists ranges of first, last and the index of first, so a
    // range 10 to 20 starting at index 5 gives glyph 13 the index 8.
    for (std::size_t i = 0; i < count; ++i) {
      if (format == 1) {
        if (U16(at + 4 + 2 * i) == glyph) return static_cast<int>(i);
      } else if (format == 2) {
        const std::size_t range = at + 4 + 6 * i;
        const std::uint16_t first = U16(range), last = U16(range + 2);
        if (glyph >= first && glyph <= last) return U16(range + 4) + (glyph - first);
      } else {
        throw Unreadable{};
      }
    }
    return -1;
  }

  // The class of glyph in the class table at at (0 when it lists it not).
  std::uint16_t ClassOf(std::size_t at, std::uint16_t glyph) const {
    const std::uint16_t format = U16(at);
    if (format == 1) {
      const std::uint16_t first = U16(at + 2), count = U16(at + 4);
      // Format 1 holds one class per glyph from first on: with first 100 and count 3, glyph 102
      // reads the entry at at + 10.
      return glyph >= first && glyph < first + count ? U16(at + 6 + 2 * (glyph - first)) : 0;
    }
    if (format != 2) throw Unreadable{};
    const std::uint16_t count = U16(at + 2);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t range = at + 4 + 6 * i;
      if (glyph >= U16(range) && glyph <= U16(range + 2)) return U16(range + 4);
    }
    return 0;
  }

  // Whether the value record at at changes anything.
  bool ValueChanges(std::size_t at, std::uint16_t format) const {
    // A value record holds one 16-bit field for each bit set in its format, so format 0x0005 has
    // two fields; any non-zero field is a change.
    for (int field = 0; field < std::popcount(format); ++field)
      if (U16(at + 2 * static_cast<std::size_t>(field)) != 0) return true;
    return false;
  }

 private:
  std::string_view bytes_;
};

class Check {
 public:
  Check(const std::vector<std::uint16_t>& glyphs)
      : glyphs_(glyphs), untouched_(glyphs.size(), true) {}

  void Layout(std::string_view bytes, bool positioning) {
    if (bytes.empty()) return;
    const Table t(bytes);
    // The lookup list offset is at byte 8 of the header. Lookup offsets are relative to the list,
    // and subtable offsets are relative to their lookup.
    const std::size_t lookups = t.U16(8);
    const std::uint16_t count = t.U16(lookups);
    for (std::size_t l = 0; l < count; ++l) {
      const std::size_t lookup = lookups + t.U16(lookups + 2 + 2 * l);
      const std::uint16_t type = t.U16(lookup);
      const std::uint16_t subtables = t.U16(lookup + 4);
      for (std::size_t s = 0; s < subtables; ++s)
        Subtable(t, positioning, type, lookup + t.U16(lookup + 6 + 2 * s));
    }
  }

  void Marks(std::string_view bytes) {
    if (bytes.empty()) return;
    const Table t(bytes);
    // Offset 4 is the glyph class definition, and 0 means there is none; class 3 is a mark.
    const std::uint16_t classes = t.U16(4);
    if (classes == 0) return;
    for (std::size_t g = 0; g < glyphs_.size(); ++g)
      if (t.ClassOf(classes, glyphs_[g]) == 3) untouched_[g] = false;
  }

  const std::vector<bool>& Untouched() const { return untouched_; }

 private:
  void Subtable(const Table& t, bool positioning, std::uint16_t type, std::size_t at) {
    // An extension subtable gives the real type at at + 2 and a 32-bit offset to the real subtable
    // at at + 4.
    const std::uint16_t extension = positioning ? 9 : 7;
    if (type == extension) {
      // An extension never leads to another: one that does could lead to itself for ever.
      const std::uint16_t inner = t.U16(at + 2);
      if (inner == extension) throw Unreadable{};
      Subtable(t, positioning, inner, at + t.U32(at + 4));
      return;
    }
    const std::uint16_t format = t.U16(at);
    if (positioning && type == 2) {
      Pairs(t, at, format);
      return;
    }
    const bool context = positioning ? type == 7 : type == 5;
    const bool chain = positioning ? type == 8 : type == 6;
    // Context format 3 has its input coverages at at + 6. Chain format 3 has the backtrack count
    // at at + 2, then its offsets, then the input count and the input offsets. A rule with no
    // input glyph clears nothing.
    if ((context || chain) && format == 3) {
      // The first input glyph's coverage: a rule starts there.
      std::size_t first = at + 6;
      if (chain) first = at + 4 + 2 * static_cast<std::size_t>(t.U16(at + 2)) + 2;
      if (context && t.U16(at + 2) == 0) return;
      if (chain && t.U16(first - 2) == 0) return;
      Covered(t, at + t.U16(first));
      return;
    }
    // Every other rule starts at a glyph of its first coverage: the mark of a mark attachment,
    // the first glyph of a substitution or a ligature.
    Covered(t, at + t.U16(at + 2));
  }

  void Covered(const Table& t, std::size_t coverage) {
    for (std::size_t g = 0; g < glyphs_.size(); ++g)
      if (untouched_[g] && t.CoverageIndex(coverage, glyphs_[g]) >= 0) untouched_[g] = false;
  }

  void Pairs(const Table& t, std::size_t at, std::uint16_t format) {
    // Format 1 indexes its pair sets by the first glyph's coverage index from at + 10. Format 2
    // has class definitions at at + 8 and at + 10, the count of second classes at at + 14, and
    // records from at + 16.
    const std::size_t coverage = at + t.U16(at + 2);
    const std::uint16_t format1 = t.U16(at + 4), format2 = t.U16(at + 6);
    const std::size_t size1 = 2 * static_cast<std::size_t>(std::popcount(format1));
    const std::size_t size2 = 2 * static_cast<std::size_t>(std::popcount(format2));
    const auto changes = [&](std::size_t record) {
      return t.ValueChanges(record, format1) || t.ValueChanges(record + size1, format2);
    };
    for (std::size_t g = 0; g < glyphs_.size(); ++g) {
      if (!untouched_[g]) continue;
      const int index = t.CoverageIndex(coverage, glyphs_[g]);
      if (index < 0) continue;
      for (std::size_t h = 0; h < glyphs_.size(); ++h) {
        if (!untouched_[h]) continue;
        bool kerned = false;
        if (format == 1) {
          const std::size_t set = at + t.U16(at + 10 + 2 * static_cast<std::size_t>(index));
          const std::uint16_t count = t.U16(set);
          for (std::size_t i = 0; i < count && !kerned; ++i) {
            const std::size_t record = set + 2 + i * (2 + size1 + size2);
            kerned = t.U16(record) == glyphs_[h] && changes(record + 2);
          }
        } else if (format == 2) {
          const std::uint16_t class1 = t.ClassOf(at + t.U16(at + 8), glyphs_[g]);
          const std::uint16_t class2 = t.ClassOf(at + t.U16(at + 10), glyphs_[h]);
          const std::uint16_t classes2 = t.U16(at + 14);
          // With class1 2, classes2 4, class2 1 and 4-byte records, the record is at at + 16 + (2
          // * 4 + 1) * 4, that is at + 52.
          kerned = changes(
              at + 16 + (static_cast<std::size_t>(class1) * classes2 + class2) * (size1 + size2));
        } else {
          throw Unreadable{};
        }
        // Of the two, the later glyph gives way.
        if (kerned) untouched_[std::max(g, h)] = false;
        // Once g has given way, it takes part in no more pairs. With g 0 kerned to h 3, glyph 3
        // loses and g goes on.
        if (!untouched_[g]) break;
      }
    }
  }

  const std::vector<std::uint16_t>& glyphs_;
  std::vector<bool> untouched_;
};

}  // namespace

std::vector<bool> UntouchedGlyphs(const LayoutTables& tables,
                                  const std::vector<std::uint16_t>& glyphs) {
  // Those tables are not read, so no glyph can be shown untouched.
  if (tables.otherLayout) return std::vector<bool>(glyphs.size(), false);
  try {
    Check check(glyphs);
    // Pairs skips glyphs that are already cleared, so marks and substitutions are settled before
    // pairs choose which glyph gives way.
    check.Marks(tables.gdef);
    check.Layout(tables.gsub, false);
    check.Layout(tables.gpos, true);
    return check.Untouched();
  } catch (const Unreadable&) {
    return std::vector<bool>(glyphs.size(), false);
  }
}

}  // namespace tolvaren
