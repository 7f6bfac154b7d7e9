/*
 * Hashes a CellStyle for StyleTable's index and interns styles. Each distinct style gets one id in
 * the order it was first seen, and id 0 is the default style.
 */
#include "platform/sheet/CellStyle.h"

#include <functional>

namespace tolvaren {

std::size_t CellStyle::Hash() const {
  std::size_t h =
      std::hash<std::string>()(fontName) ^ (std::hash<std::string>()(numberFormat) << 1);
  auto mix = [&h](std::uint64_t v) {
    h ^= std::hash<std::uint64_t>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  };
  // The small fields are packed at fixed bit positions into one 64-bit word, which is mixed in as
  // a single value.
  mix(hAlign | (vAlign << 8) | (wrap << 16) | (bold << 17) | (italic << 18) | (underline << 19) |
      (strikeOut << 20) | (std::uint64_t(fontCharset) << 24) | (std::uint64_t(fontSize) << 32));
  mix(fontColor);
  for (const auto& b : borders) mix(b.style | (std::uint64_t(b.color) << 8));
  return h;
}

StyleTable::StyleTable() {
  // A default-constructed style takes index 0.
  styles_.emplace_back();
  index_.emplace(styles_[0], 0);
}

std::uint32_t StyleTable::Intern(const CellStyle& style) {
  auto it = index_.find(style);
  // An equal style returns its existing id, so duplicates share one entry.
  if (it != index_.end()) return it->second;
  auto id = static_cast<std::uint32_t>(styles_.size());
  styles_.push_back(style);
  index_.emplace(style, id);
  return id;
}

}  // namespace tolvaren
