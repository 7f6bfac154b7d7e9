/*
 * Keeps a UTF-16 string in one malloc block: a four-byte byte count, the characters, then a zero
 * character. The caller gets a pointer just past the count. Read and Free step back four bytes
 * from that pointer, so they depend on that layout.
 */
#include "foundation/session/WideString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/text/Utf.h"

namespace tolvaren::wide {

std::string Read(const char16_t* characters) {
  if (!characters) return {};
  std::uint32_t bytes = 0;
  // The count holds bytes, not characters: "abc" is stored as 6 and read as 3 characters.
  std::memcpy(&bytes, reinterpret_cast<const char*>(characters) - sizeof bytes, sizeof bytes);
  return utf::FromUtf16(std::u16string_view(characters, bytes / sizeof(char16_t)));
}

char16_t* Allocate(std::string_view utf8) {
  const std::u16string text = utf::ToUtf16(utf8);
  const std::uint32_t bytes = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
  // The trailing zero is allocated but left out of the count.
  auto* block = static_cast<char*>(std::malloc(sizeof bytes + bytes + sizeof(char16_t)));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, &bytes, sizeof bytes);
  auto* characters = reinterpret_cast<char16_t*>(block + sizeof bytes);
  std::memcpy(characters, text.data(), bytes);
  characters[text.size()] = u'\0';
  return characters;
}

void Free(char16_t* characters) {
  if (characters) std::free(reinterpret_cast<char*>(characters) - sizeof(std::uint32_t));
}

}  // namespace tolvaren::wide
