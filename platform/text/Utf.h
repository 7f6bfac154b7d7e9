#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvaren::utf {

// Reads the character at pos of a UTF-8 text and advances pos past it.
// Throws TextError on an invalid or truncated sequence.
char32_t NextChar(std::string_view utf8, std::size_t& pos);

// Appends the UTF-8 form of c (a Unicode scalar value) to out.
void AppendChar(std::string& out, char32_t c);

std::u32string Decode(std::string_view utf8);
std::string Encode(std::u32string_view chars);

// Number of characters (not bytes) in a UTF-8 text.
std::size_t CharCount(std::string_view utf8);

// The first `count` characters of a UTF-8 text.
std::string_view LeftChars(std::string_view utf8, std::size_t count);

// UTF-16 for the host boundary. Unpaired surrogates are refused with TextError.
std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

// True when the text is valid UTF-8.
bool IsValid(std::string_view utf8);

}  // namespace tolvaren::utf
