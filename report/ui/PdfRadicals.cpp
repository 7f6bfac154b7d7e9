#include "report/ui/PdfRadicals.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace tolvaren {

namespace {

// The ideograph a radical or stroke looks like, where Unicode gives one.
std::optional<char16_t> IdeographOf(char16_t radical) {
  const RadicalIdeograph* end = kRadicalIdeographs + kRadicalIdeographCount;
  const RadicalIdeograph* found =
      std::lower_bound(kRadicalIdeographs, end, radical,
                       [](const RadicalIdeograph& entry, char16_t c) { return entry.radical < c; });
  if (found == end || found->radical != radical) return std::nullopt;
  return found->ideograph;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The character of a name of four hex digits at text[at], or none.
std::optional<char16_t> FourDigits(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit = HexValue(text[at + i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return static_cast<char16_t>(value);
}

// The hex strings of a map section, from "begin<kind>" to "end<kind>", in order, with whether
// each stands in an array: where "<hex>" starts (its digits follow the '<'), and its length.
struct HexString {
  std::size_t digits;
  std::size_t length;
  bool inArray;
};

std::vector<HexString> HexStrings(std::string_view section) {
  std::vector<HexString> strings;
  bool inArray = false;
  for (std::size_t i = 0; i < section.size(); ++i) {
    if (section[i] == '[') inArray = true;
    if (section[i] == ']') inArray = false;
    if (section[i] != '<') continue;
    const std::size_t close = section.find('>', i);
    if (close == std::string_view::npos) break;
    strings.push_back({i + 1, close - i - 1, inArray});
    i = close;
  }
  return strings;
}

// Where the destination names of one map section stand (offsets into section): in a range, the
// entries of an array and a single destination of a one-code range (a longer range maps its
// codes to consecutive characters and cannot be renamed alone); in a char section, every
// second string.
std::vector<std::size_t> Destinations(std::string_view section, bool ranges) {
  const std::vector<HexString> strings = HexStrings(section);
  std::vector<std::size_t> destinations;
  std::size_t i = 0;
  while (i < strings.size()) {
    if (!ranges) {
      if (i + 1 < strings.size() && strings[i + 1].length == 4)
        destinations.push_back(strings[i + 1].digits);
      i += 2;
      continue;
    }
    if (i + 2 >= strings.size()) break;
    const auto low = FourDigits(section, strings[i].digits);
    const auto high = FourDigits(section, strings[i + 1].digits);
    i += 2;
    if (strings[i].inArray) {
      for (; i < strings.size() && strings[i].inArray; ++i)
        if (strings[i].length == 4) destinations.push_back(strings[i].digits);
    } else {
      if (low && high && *low == *high && strings[i].length == 4)
        destinations.push_back(strings[i].digits);
      ++i;
    }
  }
  return destinations;
}

}  // namespace

int MendRadicalNames(const std::string& pdfPath) {
  std::string pdf;
  {
    std::ifstream in(pdfPath, std::ios::binary);
    if (!in) throw Error("cannot read " + pdfPath);
    pdf.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) throw Error("cannot read " + pdfPath);
  }
  // Each rewritten name: where its four digits stand in the file.
  std::vector<std::size_t> renamed;
  const std::string_view text(pdf);
  for (std::size_t map = text.find("begincmap"); map != std::string_view::npos;
       map = text.find("begincmap", map + 1)) {
    const std::size_t mapEnd = text.find("endcmap", map);
    if (mapEnd == std::string_view::npos) break;
    for (const bool ranges : {true, false}) {
      const std::string_view begin = ranges ? "beginbfrange" : "beginbfchar";
      const std::string_view end = ranges ? "endbfrange" : "endbfchar";
      for (std::size_t at = text.find(begin, map); at < mapEnd; at = text.find(begin, at + 1)) {
        const std::size_t sectionEnd = text.find(end, at);
        if (sectionEnd == std::string_view::npos || sectionEnd > mapEnd) break;
        const std::string_view section = text.substr(at, sectionEnd - at);
        for (std::size_t offset : Destinations(section, ranges)) {
          const auto radical = FourDigits(section, offset);
          const auto ideograph = radical ? IdeographOf(*radical) : std::nullopt;
          if (!ideograph) continue;
          char digits[5];
          std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(*ideograph));
          pdf.replace(at + offset, 4, digits, 4);
          renamed.push_back(at + offset);
        }
      }
    }
  }
  if (renamed.empty()) return 0;
  // Four bytes at a time where they stand: the file is a whole PDF before and after each.
  std::fstream out(pdfPath, std::ios::binary | std::ios::in | std::ios::out);
  for (std::size_t at : renamed) {
    out.seekp(static_cast<std::streamoff>(at));
    out.write(pdf.data() + at, 4);
  }
  out.flush();
  if (!out) throw Error("cannot write " + pdfPath);
  return static_cast<int>(renamed.size());
}

}  // namespace tolvaren
