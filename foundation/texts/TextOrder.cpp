/*
 * Builds byte keys for a case-insensitive order. ASCII letters are lower-cased first, and
 * cp936::SortKey then gives the key bytes. Comparing and sorting both compare these keys as plain
 * bytes, so the two always agree.
 */
#include "foundation/texts/TextOrder.h"

#include <algorithm>
#include <numeric>

#include "platform/Error.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"

namespace tolvaren {

std::string TextSortKey(std::string_view text) {
  const std::string lower = ascii::Lower(text);
  // Fully valid text is keyed in one call. Otherwise each character is keyed on its own, so one
  // bad byte does not spoil the key of the rest.
  if (utf::IsValid(lower)) return cp936::SortKey(lower);
  std::string key;
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t start = pos;
    try {
      utf::NextChar(lower, pos);
      key += cp936::SortKey(std::string_view(lower).substr(start, pos - start));
    } catch (const TextError&) {
      // The rejected byte is taken alone, so the loop always moves forward at least one byte. For
      // example, "a\xC3" gives the key of "a" followed by FF FF C3.
      pos = start + 1;
      // 0xFF 0xFF sorts after the 0xFF 0x00.. keys of characters outside code page 936.
      key += "\xFF\xFF";
      key += lower[start];
    }
  }
  return key;
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
  const int c = TextSortKey(a).compare(TextSortKey(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void SortTextNoCase(std::vector<std::string>& items) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  // Each key is computed once per item rather than on every comparison. The sort orders indices so
  // the keys stay matched to their items, and because it is stable, "Abc" and "abc" keep their
  // input order.
  for (const auto& item : items) keys.push_back(TextSortKey(item));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return keys[x] < keys[y]; });
  std::vector<std::string> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace tolvaren
