/*
 * Strict UTF-8 handling built around two functions: NextChar decodes one character and AppendChar
 * encodes one. Every conversion, count and validity check loops over them. Errors are thrown as
 * TextError carrying the byte position of the bad sequence, or the unit position for UTF-16.
 */
#include "platform/text/Utf.h"

#include "platform/Error.h"

namespace tolvaren::utf {

namespace {

// Because of [[noreturn]], the branches that call this do not need to set extra, c or minimum.
[[noreturn]] void Invalid(std::size_t pos) {
  throw TextError("invalid UTF-8 text at byte " + std::to_string(pos));
}

}  // namespace

// Precondition: pos < s.size(); every caller loops only while this holds.
char32_t NextChar(std::string_view s, std::size_t& pos) {
  const std::size_t start = pos;
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra;
  char32_t c;
  char32_t minimum;
  // The lead byte's pattern gives the count of continuation bytes, and minimum rejects overlong
  // forms. For example, C0 80 decodes to 0, which is below 0x80, so it is invalid.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    Invalid(start);
  }
  // There must be extra bytes after the lead. For "\xE4\xBA", extra is 2 and only 2 bytes remain
  // counting the lead, so it is truncated.
  if (s.size() - pos <= static_cast<std::size_t>(extra)) Invalid(start);
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) Invalid(start);
    c = (c << 6) | (b & 0x3F);
  }
  // This rejects overlong forms, values above U+10FFFF and surrogates.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) Invalid(start);
  // pos moves only on success, so a caller that catches the error still has pos at the bad byte.
  pos += extra + 1;
  return c;
}

// Encodes by magnitude; for example, U+5F20 (张) gives E5 BC A0.
void AppendChar(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The byte count is an upper bound on the character count, so one reservation is enough.
std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) out += NextChar(utf8, pos);
  return out;
}

std::string Encode(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) AppendChar(out, c);
  return out;
}

std::size_t CharCount(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++count) NextChar(utf8, pos);
  return count;
}

std::string_view LeftChars(std::string_view utf8, std::size_t count) {
  std::size_t pos = 0;
  // Stops after count characters or at the end. A count larger than the text returns the whole
  // text.
  for (std::size_t n = 0; n < count && pos < utf8.size(); ++n) NextChar(utf8, pos);
  return utf8.substr(0, pos);
}

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = NextChar(utf8, pos);
    // Code points above the BMP become a surrogate pair. For example, U+1F600 gives c = 0xF600,
    // then D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // A high surrogate must be followed immediately by a low one, or it is refused.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
        throw TextError("unpaired UTF-16 surrogate at unit " + std::to_string(i));
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      throw TextError("unpaired UTF-16 surrogate at unit " + std::to_string(i));
    }
    AppendChar(out, c);
  }
  return out;
}

// Validity is decided by whether a full decode throws.
bool IsValid(std::string_view utf8) {
  try {
    for (std::size_t pos = 0; pos < utf8.size();) NextChar(utf8, pos);
    return true;
  } catch (const TextError&) {
    return false;
  }
}

}  // namespace tolvaren::utf
