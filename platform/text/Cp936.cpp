/*
 * Maps between UTF-8 and code page 936 through lookup tables that are built once from glibc iconv.
 * iconv is tried under the names CP936 and then GBK. Encode is the single entry point for the
 * encoding direction, and the length, cut, conversion, sort-key, filter and compare functions all
 * derive from its code, where codes below 0x100 are single bytes. ToUtf8 is the decoding direction
 * and uses the single-byte and double-byte tables. Every failure is reported as TextError.
 */
#include "platform/text/Cp936.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Error.h"
#include "platform/text/Utf.h"

namespace tolvaren::cp936 {

namespace {

// Both directions of the code page, read once from glibc's iconv and then used as tables:
// iconv per character would dominate collations and length checks.
class CodeTables {
 public:
  // This function-local static is built on the first call and shared afterwards. If the
  // constructor throws because iconv offers neither name, the exception propagates and the next
  // call tries the construction again.
  static const CodeTables& Get() {
    static const CodeTables tables;
    return tables;
  }

  // 0 = not encodable.
  std::uint16_t EncodeBmp(char32_t c) const { return encode_[c]; }
  // 0 = not a valid double-byte code.
  char32_t DecodeDouble(std::uint8_t lead, std::uint8_t trail) const {
    // The index is lead * 256 + trail; for example, lead 0xD5 and trail 0xC5 give index 0xD5C5.
    return decode_[(lead << 8) | trail];
  }
  // 0 means the byte is not a complete single-byte character.
  char32_t DecodeSingle(std::uint8_t b) const { return single_[b]; }

 private:
  // With this deleter, the unique_ptr closes the descriptor however the constructor exits. That
  // includes the case where the second Open throws after the first handle has been opened.
  struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
  };
  using IconvHandle = std::unique_ptr<void, IconvCloser>;

  static IconvHandle Open(const char* to, const char* from) {
    // A "*" passed as to or from is replaced by the code page name being tried. Only when both
    // names fail is TextError thrown.
    for (const char* name : {"CP936", "GBK"}) {
      iconv_t cd = iconv_open(to[0] == '*' ? name : to, from[0] == '*' ? name : from);
      if (cd != reinterpret_cast<iconv_t>(-1)) return IconvHandle(cd);
    }
    throw TextError("code page 936 is not available from iconv");
  }

  // Converts in through cd; returns false when iconv refuses the input.
  static bool Convert(void* cd, const char* in, std::size_t inLen, char* out, std::size_t& outLen) {
    // Calling iconv with null buffers returns the descriptor to its initial state, so a previous
    // refused input leaves no state behind.
    iconv(static_cast<iconv_t>(cd), nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in);
    char* outPtr = out;
    std::size_t outLeft = outLen;
    // Any error, whether an invalid sequence, an incomplete input or output that does not fit,
    // counts as a refusal.
    if (iconv(static_cast<iconv_t>(cd), &inPtr, &inLen, &outPtr, &outLeft) ==
        static_cast<size_t>(-1))
      return false;
    // outLen is turned from the buffer capacity into the number of bytes written.
    outLen -= outLeft;
    return true;
  }

  // Both tables start zero-filled, so 0 reads as "absent" for every entry that iconv does not
  // fill.
  CodeTables() : encode_(0x10000, 0), decode_(0x10000, 0) {
    IconvHandle toCp = Open("*", "UTF-32LE");
    IconvHandle fromCp = Open("UTF-32LE", "*");
    // The loop starts at 1 because code 0 is the "not encodable" marker; Encode handles NUL on its
    // own.
    for (char32_t c = 1; c < 0x10000; ++c) {
      // Surrogates are not scalar values, so they are skipped and stay unencodable.
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      // The input is UTF-32LE with the low byte first; for example, U+5F20 is fed as 20 5F 00 00.
      const std::array<char, 4> in = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), 0, 0};
      std::array<char, 8> out{};
      std::size_t outLen = out.size();
      if (!Convert(toCp.get(), in.data(), in.size(), out.data(), outLen)) continue;
      // A one-byte output is stored as a code below 0x100 and a two-byte output as lead * 256 +
      // trail. This is what lets callers read code < 0x100 as "single byte". Longer outputs are
      // left at 0.
      if (outLen == 1) {
        encode_[c] = static_cast<std::uint8_t>(out[0]);
      } else if (outLen == 2) {
        encode_[c] = static_cast<std::uint16_t>((static_cast<std::uint8_t>(out[0]) << 8) |
                                                static_cast<std::uint8_t>(out[1]));
      }
    }
    // Each byte is tried on its own. Lead bytes are incomplete on their own, so iconv refuses them
    // and their entries stay 0.
    for (unsigned b = 0; b < 0x100; ++b) {
      const char in = static_cast<char>(b);
      std::array<char, 8> out{};
      std::size_t outLen = out.size();
      if (Convert(fromCp.get(), &in, 1, out.data(), outLen) && outLen == 4)
        single_[b] = DecodeLe(out.data());
    }
    single_[0] = 0;
    // Only leads 0x81 to 0xFE and trails 0x40 to 0xFE are tried; every other pair decodes to 0
    // (invalid).
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const std::array<char, 2> in = {static_cast<char>(lead), static_cast<char>(trail)};
        std::array<char, 8> out{};
        std::size_t outLen = out.size();
        if (Convert(fromCp.get(), in.data(), 2, out.data(), outLen) && outLen == 4)
          decode_[(lead << 8) | trail] = DecodeLe(out.data());
      }
    }
  }

  // Only three bytes are read, because the fourth byte of UTF-32LE is zero for every code point up
  // to U+10FFFF.
  static char32_t DecodeLe(const char* p) {
    return static_cast<char32_t>(static_cast<std::uint8_t>(p[0])) |
           (static_cast<char32_t>(static_cast<std::uint8_t>(p[1])) << 8) |
           (static_cast<char32_t>(static_cast<std::uint8_t>(p[2])) << 16);
  }

  std::vector<std::uint16_t> encode_;
  std::vector<char32_t> decode_;
  std::array<char32_t, 0x100> single_{};
};

// For example, 0x1F600 gives "U+1F600" and 0xE9 gives "U+00E9"; %04X pads to at least four digits.
std::string CharName(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

std::optional<std::uint16_t> Encode(char32_t c) {
  // NUL needs its own case because 0 in the table means "not encodable".
  if (c == 0) return 0;
  if (c < 0x80) return static_cast<std::uint16_t>(c);
  // The tables cover only the BMP, so any code point from 0x10000 upward is unencodable.
  if (c >= 0x10000) return std::nullopt;
  const std::uint16_t code = CodeTables::Get().EncodeBmp(c);
  if (code == 0) return std::nullopt;
  return code;
}

bool IsDoubleByte(char32_t c) {
  const auto code = Encode(c);
  return code && *code >= 0x100;
}

std::size_t CharByteLength(char32_t c) {
  const auto code = Encode(c);
  // Unencodable characters fall through to 2; for example, 😀 counts as 2 bytes.
  return (code && *code < 0x100) ? 1 : 2;
}

std::size_t ByteLength(std::string_view utf8) {
  std::size_t length = 0;
  // NextChar throws TextError on broken UTF-8, and the exception propagates out of this function.
  for (std::size_t pos = 0; pos < utf8.size();) length += CharByteLength(utf::NextChar(utf8, pos));
  return length;
}

std::string_view CutToBytes(std::string_view utf8, std::size_t maxBytes) {
  std::size_t length = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t next = pos;
    const std::size_t charLength = CharByteLength(utf::NextChar(utf8, next));
    // The loop stops before the first character that would exceed the limit. For "a张" with a limit
    // of 2, "a" makes 1, 张 would make 3, and the result is "a".
    if (length + charLength > maxBytes) break;
    length += charLength;
    pos = next;
  }
  return utf8.substr(0, pos);
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t c = utf::NextChar(utf8, pos);
    const auto code = Encode(c);
    if (!code) throw TextError("character " + CharName(c) + " cannot be written in code page 936");
    // The lead byte is written first; for example, 花 gives BB then A8.
    if (*code >= 0x100) out += static_cast<char>(*code >> 8);
    out += static_cast<char>(*code & 0xFF);
  }
  return out;
}

std::string ToUtf8(std::string_view bytes) {
  const CodeTables& tables = CodeTables::Get();
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // ASCII bytes are copied directly and are never taken as lead bytes.
    if (b < 0x80) {
      out += static_cast<char>(b);
      continue;
    }
    // High bytes that decode on their own (such as 0x80 as €) are handled before any attempt to
    // pair them with the next byte.
    if (const char32_t single = tables.DecodeSingle(b); single != 0) {
      utf::AppendChar(out, single);
      continue;
    }
    // A lead byte in the last position has no trail byte.
    if (i + 1 >= bytes.size())
      throw TextError("truncated code page 936 character at byte " + std::to_string(i));
    const char32_t c = tables.DecodeDouble(b, static_cast<std::uint8_t>(bytes[i + 1]));
    // For example, BB 20 is not a valid pair, so it throws here.
    if (c == 0) throw TextError("invalid code page 936 bytes at byte " + std::to_string(i));
    utf::AppendChar(out, c);
    // This skips the trail byte that was just consumed.
    ++i;
  }
  return out;
}

std::string SortKey(std::string_view utf8) {
  std::string key;
  key.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t c = utf::NextChar(utf8, pos);
    const auto code = Encode(c);
    if (!code) {
      key += '\xFF';  // no code page 936 lead byte is 0xFF
      // The code point is written as three big-endian bytes after 0xFF, so unencodable characters
      // sort among themselves by code point; for example, U+1F600 gives FF 01 F6 00.
      key += static_cast<char>((c >> 16) & 0xFF);
      key += static_cast<char>((c >> 8) & 0xFF);
      key += static_cast<char>(c & 0xFF);
    } else {
      if (*code >= 0x100) key += static_cast<char>(*code >> 8);
      key += static_cast<char>(*code & 0xFF);
    }
  }
  return key;
}

std::string FilterNameCharacters(std::string_view utf8, bool highSingleBytes) {
  std::string kept;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    char32_t c;
    try {
      // A broken byte is dropped alone, and decoding resumes at the next byte; NextChar leaves pos
      // unchanged when it throws.
      c = utf::NextChar(utf8, pos);
    } catch (const TextError&) {
      ++pos;
      continue;
    }
    const bool ascii =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const auto code = Encode(c);
    // Without highSingleBytes only codes from 0x100 (double-byte) count. With it, single high
    // bytes from 0x80 on, such as €, are kept too.
    const bool high = code && *code >= (highSingleBytes ? 0x80 : 0x100);
    // The character's original UTF-8 bytes are appended, not its code page 936 bytes.
    if (ascii || high) kept.append(utf8.substr(start, pos - start));
  }
  return kept;
}

int Compare(std::string_view a, std::string_view b) {
  // Compares character by character so that equal prefixes cost no allocation.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::size_t si = i, sj = j;
    const char32_t x = utf::NextChar(a, i);
    const char32_t y = utf::NextChar(b, j);
    // Identical characters are skipped without building keys. Only the first differing pair is
    // compared, for example 张 (D5C5) against 赵 (D5D4), giving -1.
    if (x == y) continue;
    const int c = SortKey(a.substr(si, i - si)).compare(SortKey(b.substr(sj, j - sj)));
    if (c != 0) return c < 0 ? -1 : 1;
  }
  // When every compared character matched, the longer text sorts after the shorter one.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace tolvaren::cp936
