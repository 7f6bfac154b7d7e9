#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Code page 936 (simplified Chinese, GBK) where behaviour depends on it: byte lengths of texts
// as the server and the original files count them, "is this a double-byte character", cuts
// that never split a character, ordering by code page 936 bytes, and files written in it.
//
// Inside the system all text is UTF-8. A character that code page 936 cannot encode counts as
// 2 bytes and is not double-byte; converting it into code page 936 bytes fails.
namespace tolvaren::cp936 {

// The code page 936 code of c: below 0x100 a single byte, otherwise lead byte * 256 + trail.
std::optional<std::uint16_t> Encode(char32_t c);

// True for characters that code page 936 writes as two bytes.
bool IsDoubleByte(char32_t c);

// Bytes the character takes in code page 936 (unencodable characters count 2).
std::size_t CharByteLength(char32_t c);

// Byte length of a UTF-8 text in code page 936.
std::size_t ByteLength(std::string_view utf8);

// The longest prefix of a UTF-8 text whose code page 936 length is at most maxBytes; never
// splits a character.
std::string_view CutToBytes(std::string_view utf8, std::size_t maxBytes);

// UTF-8 to code page 936 bytes. Throws TextError naming the first character it cannot encode.
std::string FromUtf8(std::string_view utf8);

// Code page 936 bytes to UTF-8. Throws TextError on an invalid or truncated byte sequence.
std::string ToUtf8(std::string_view bytes);

// A byte string that sorts like the text's code page 936 bytes (unencodable characters sort
// after every encodable one, by code point).
std::string SortKey(std::string_view utf8);

// The characters of a name that may stand in a server object name: ASCII letters, digits, "_"
// and the characters code page 936 writes with two bytes (with highSingleBytes, also the single
// bytes from 0x80 on). Every other character, or broken UTF-8 byte, is dropped whole: filtering
// code page 936 bytes one by one would split a character whose second byte is punctuation.
std::string FilterNameCharacters(std::string_view utf8, bool highSingleBytes);

// Orders two UTF-8 texts by their code page 936 bytes: <0, 0, >0.
int Compare(std::string_view a, std::string_view b);

}  // namespace tolvaren::cp936
