/*
 * Turns script text into tokens one at a time. ReadToken skips blanks and comments, ScanToken
 * moves the position over one token's characters and names its kind, and the Finish steps turn
 * number and date texts into values, rewriting the text of hex integers and dates. All lexer state
 * lives in one State value, so PeekToken and the Not Null merge save and restore it by copying.
 * Current decodes UTF-8 at the byte position, Advance keeps line and column in step, and every
 * fault goes through Fail with the current line.
 */
#include "script/lang/HRParse.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

#include "foundation/catalogue/SearchValue.h"
#include "platform/Error.h"
#include "platform/db/dialect/WholeDate.h"
#include "platform/text/Ascii.h"
#include "platform/text/Utf.h"
#include "script/lang/HRException.h"

namespace tolvaren {

namespace {

// Past the end of the text; outside the Unicode range so no character can look like it.
constexpr char32_t kEnd = 0x110000;

bool IsDigit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsHexDigit(char32_t c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char32_t c) {
  if (IsDigit(c)) return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return static_cast<int>(c - 'A' + 10);
}
// Non-ASCII characters belong to names, as the double-byte characters of code page 936 did.
bool IsNameStart(char32_t c) {
  // kEnd lies above 0x80, so it is excluded by name; otherwise a name at the end of the text would
  // never stop, because Advance past the end moves zero bytes.
  return IsLetter(c) || c == '_' || (c >= 0x80 && c != kEnd);
}
bool IsNameChar(char32_t c) {
  return IsNameStart(c) || IsDigit(c);
}
bool EndsLine(char32_t c) {
  // A NUL byte counts as a line end, so a string or field can never hold one.
  return c == kEnd || c == 0 || c == '\r' || c == '\n';
}

// After these a "-" directly before a digit belongs to a negative number.
bool StartsOperand(THRTokenType kind) {
  // The previous token decides the sign: in "a := 3 -1" the "-" follows an integer and is
  // subtraction, while in "a := -1" it follows ttAssign and starts the literal -1.
  switch (kind) {
    case ttComma:
    case ttOpenRound:
    case ttAssign:
    case ttEQ:
    case ttNE:
    case ttLT:
    case ttGT:
    case ttLE:
    case ttGE:
    case ttAnd:
    case ttOR:
    case ttNot:
    case ttIF:
    case ttElse:
    case ttCase:
    case ttWhen:
      return true;
    default:
      return false;
  }
}

// The whole text as a number (a leading "-" allowed); out of range is no number.
template <class T>
bool ConvertWhole(std::string_view text, T& value) {
  const char* last = text.data() + text.size();
  // Both the error code and the end pointer must agree: "1.5e" is scanned as a float but converts
  // only "1.5", so end stops short and the text is refused.
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  return ec == std::errc() && end == last;
}

// Days from 1899-12-30 to the given civil date (proleptic Gregorian calendar).
double DateSerial(int year, int month, int day) {
  auto daysFromCivil = [](int y, int m, int d) {
    // January and February count as months 11 and 12 of the year before, so a leap day falls at
    // the end of the shifted year.
    y -= m <= 2;
    // Rounds toward minus infinity for negative years, so each era is a full 400-year cycle of
    // 146097 days.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of the shifted year counted from March 1: month 3 gives (0 + 2) / 5 = 0, and month 1
    // (index 10) gives (1530 + 2) / 5 = 306.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
  };
  // Both dates go through the same count, so the difference is the serial: 1899-12-31 gives 1 and
  // 1900-01-01 gives 2.
  return static_cast<double>(daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30));
}

struct DateParts {
  int year = 0, month = 0, day = 0;
};

// Reads "yyyy-M-d" (month and day of one or two digits); whether it is a day the store holds
// is asked afterwards. Only a full date is taken: a shorter form would be completed from the
// clock here while the server reads the same literal text in its own way.
bool ParseDate(std::string_view text, DateParts& date) {
  int parts[3] = {0, 0, 0};
  std::size_t lengths[3] = {0, 0, 0};
  int index = 0;
  for (char c : text) {
    if (c == '-') {
      // A third dash fails at once, which keeps index inside the three parts.
      if (++index > 2) return false;
    } else if (c >= '0' && c <= '9') {
      // Capping the digits at four for the year and two for month and day also keeps each part far
      // from int overflow.
      if (++lengths[index] > (index == 0 ? 4u : 2u)) return false;
      parts[index] = parts[index] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  // Exactly two dashes, a four-digit year and digits in every part are needed, so "99-1-1",
  // "1899-12" and "1899--30" all fail; ranges such as month 13 are left to the later checks.
  if (index != 2 || lengths[0] != 4 || lengths[1] == 0 || lengths[2] == 0) return false;
  date = {parts[0], parts[1], parts[2]};
  return true;
}

}  // namespace

void THRParse::SetSource(std::string_view s) {
  source_.assign(s);
  s_ = State{};
}

char32_t THRParse::Current(std::size_t* length) const {
  if (s_.pos >= source_.size()) {
    // A length of zero past the end means Advance there leaves the position unchanged.
    if (length) *length = 0;
    return kEnd;
  }
  const auto byte = static_cast<unsigned char>(source_[s_.pos]);
  // ASCII bytes are their own characters and need no decoding.
  if (byte < 0x80) {
    if (length) *length = 1;
    return byte;
  }
  std::size_t next = s_.pos;
  char32_t c;
  try {
    // NextChar moves next past the whole character, so the difference from pos is its byte length.
    c = utf::NextChar(source_, next);
  } catch (const TextError&) {
    // Bytes that are no character are as foreign to the language as any unknown sign.
    Fail(HRErrorText(HRError::OperatorInvalid));
  }
  if (length) *length = next - s_.pos;
  return c;
}

void THRParse::Advance() {
  std::size_t length;
  const char32_t c = Current(&length);
  s_.pos += length;
  // The column counts characters, not bytes, so a Chinese character advances it by one.
  ++s_.column;
  // Only '\n' starts a new line: "\r\n" counts once and a lone '\r' not at all.
  if (c == '\n') {
    ++s_.line;
    s_.column = 0;
  }
}

void THRParse::Fail(std::string_view message) const {
  RaiseHRError(s_.line, message);
}

bool THRParse::KeywordKind(std::string_view word, THRTokenType& kind) {
  for (int i = 0; i < kKeywordCount; ++i) {
    if (ascii::EqualsNoCase(word, kEnglishKeywords[i]) ||
        ascii::EqualsNoCase(word, kChineseKeywords[i])) {
      // Both keyword tables and the keyword kinds of THRTokenType must share one order starting at
      // kFirstKeyword.
      kind = static_cast<THRTokenType>(kFirstKeyword + i);
      return true;
    }
  }
  return false;
}

void THRParse::NextToken(std::string& tokenText) {
  ReadToken(true);
  tokenText = s_.tokenText;
}

void THRParse::NextToken() {
  ReadToken(true);
}

bool THRParse::PeekToken(THRTokenType kind, bool peekOnly) {
  // The whole State is copied, including prevToken and the values, so restoring it undoes every
  // effect of the read.
  State saved = s_;
  ReadToken(true);
  const bool match = s_.token == kind;
  // The token stays consumed only when it matched and peekOnly is false.
  if (!match || peekOnly) s_ = std::move(saved);
  return match;
}

bool THRParse::ExpectToken(THRTokenType kind) {
  if (s_.token == kind) {
    ReadToken(true);
    return true;
  }
  // Keyword kinds up to tttFloat name the missing keyword; any other kind, such as ttCloseRound,
  // gets the generic operator message.
  const std::string message =
      IsKeywordKind(kind) && kind <= tttFloat
          ? HRErrorMessage(HRError::MissingStatement, {EnglishKeyword(kind)})
          : std::string(HRErrorText(HRError::OperatorInvalid));
  RaiseHRError(s_.line, message, s_.tokenText);
}

void THRParse::SkipBlanksAndComments() {
  for (;;) {
    char32_t c = Current();
    // Every control character from 1 to 32, space included, counts as a blank; NUL does not, and
    // ScanToken refuses it as an unknown sign.
    while (c >= 1 && c <= 32) {
      Advance();
      c = Current();
    }
    if (c == '{') {
      // A brace comment may span lines, and one that is never closed simply runs to the end of the
      // text.
      while (c != '}' && c != kEnd) {
        Advance();
        c = Current();
      }
      if (c == '}') Advance();
      continue;
    }
    // The second '/' is checked as a raw byte, which works because '/' is ASCII; a single '/'
    // stays division.
    if (c == '/' && s_.pos + 1 < source_.size() && source_[s_.pos + 1] == '/') {
      while (c != '\n' && c != kEnd) {
        Advance();
        c = Current();
      }
      // Looping back lets blanks and both comment forms follow one another in any order.
      continue;
    }
    return;
  }
}

void THRParse::ReadToken(bool mergeNotNull) {
  // prevToken is recorded before anything is skipped, so the '-' rule in ScanToken sees the token
  // just before.
  s_.prevToken = s_.token;
  SkipBlanksAndComments();
  const std::size_t start = s_.pos;
  s_.tokenLine = s_.line;
  s_.tokenColumn = s_.column;

  bool hex = false;
  bool negative = false;
  THRTokenType kind = ScanToken(hex, negative);
  s_.token = kind;
  // The raw slice of source; the Finish steps and the Not Null merge may replace it afterwards.
  s_.tokenText = source_.substr(start, s_.pos - start);

  switch (kind) {
    case ttID: {
      THRTokenType keyword;
      // Keywords are recognised only after the whole name is scanned, so a longer name that begins
      // with a keyword stays an identifier.
      if (KeywordKind(s_.tokenText, keyword)) s_.token = keyword;
      s_.word = s_.tokenText;
      if (s_.token == ttNot && mergeNotNull) {
        // Only the kind of the next token matters here, so it is read without merging: a run
        // of Nots then costs no recursion.
        State saved = s_;
        // After a merge the saved state is dropped, so PrevToken then reports the Not rather than
        // the token before it.
        ReadToken(false);
        // "Not   Null", even across blanks or comments, becomes one ttNotNull token; "Not x"
        // restores the state so that the next read yields x.
        if (s_.token == ttNull) {
          s_.token = ttNotNull;
          s_.tokenText = "Not Null";
          s_.word = s_.tokenText;
        } else {
          s_ = std::move(saved);
        }
      }
      break;
    }
    case ttInteger:
      FinishInteger(hex, negative);
      break;
    case ttFloat:
      FinishFloat();
      break;
    case ttDate:
      FinishDate();
      break;
    default:
      break;
  }
}

THRTokenType THRParse::ScanToken(bool& hex, bool& negative) {
  const char32_t c = Current();
  // Nothing is consumed at the end, so every later read answers ttEOF again.
  if (c == kEnd) return ttEOF;
  switch (c) {
    case '"':
      Advance();
      for (;;) {
        const char32_t d = Current();
        if (EndsLine(d)) Fail(HRErrorText(HRError::StringCrossesLine));
        Advance();
        if (d == '"') {
          // A doubled quote is a quote inside the string: "a""b" is one token whose text keeps
          // both outer quotes and the doubled pair.
          if (Current() != '"') break;
          Advance();
        }
      }
      return ttString;
    case '#':
      Advance();
      for (;;) {
        const char32_t d = Current();
        if (d == '#') break;
        // The end of the text is neither a digit nor '-', so an unclosed date fails here rather
        // than looping.
        if (!IsDigit(d) && d != '-') Fail(HRErrorText(HRError::DateInvalid));
        Advance();
      }
      Advance();
      return ttDate;
    case '$':
      Advance();
      // The token text keeps its '$' until FinishInteger rewrites it.
      ScanHex();
      hex = true;
      return ttInteger;
    case '%':
      Advance();
      return ttMod;
    case '(':
      Advance();
      return ttOpenRound;
    case ')':
      Advance();
      return ttCloseRound;
    case '*':
      Advance();
      return ttMul;
    case '+':
      Advance();
      return ttAdd;
    case ',':
      Advance();
      return ttComma;
    case '=':
      Advance();
      return ttEQ;
    case '-': {
      Advance();
      // "- 1" with a blank in between is always subtraction, because only a digit or '$' directly
      // after the '-' makes a negative literal.
      if (!StartsOperand(s_.prevToken)) return ttSub;
      const char32_t d = Current();
      if (IsDigit(d)) {
        negative = true;
        // Scanning continues from after the '-', so the token text includes the sign, which
        // from_chars accepts.
        return ScanNumber();
      }
      if (d == '$') {
        Advance();
        ScanHex();
        hex = negative = true;
        return ttInteger;
      }
      return ttSub;
    }
    case '/':
      Advance();
      return ttDiv;
    case ':':
      Advance();
      // A ':' must be followed at once by '='.
      if (Current() != '=') Fail(HRErrorText(HRError::AssignInvalid));
      Advance();
      return ttAssign;
    case '<':
      Advance();
      if (Current() == '=') {
        Advance();
        return ttLE;
      }
      if (Current() == '>') {
        Advance();
        return ttNE;
      }
      return ttLT;
    case '>':
      Advance();
      if (Current() == '=') {
        Advance();
        return ttGE;
      }
      return ttGT;
    case '[':
      Advance();
      for (;;) {
        const char32_t d = Current();
        // A field reference must close on its own line; its text keeps both brackets.
        if (EndsLine(d)) Fail(HRErrorText(HRError::FieldInvalid));
        Advance();
        if (d == ']') break;
      }
      return ttField;
    case ']':
      // Fail never returns, so these cases cannot fall through.
      Fail(HRErrorText(HRError::FieldMarkInvalid));
    case '}':
      Fail(HRErrorText(HRError::CommentInvalid));
    default:
      break;
  }
  if (IsDigit(c)) return ScanNumber();
  if (IsNameStart(c)) {
    while (IsNameChar(Current())) Advance();
    return ttID;
  }
  Fail(HRErrorText(HRError::OperatorInvalid));
}

// Digits, and for a decimal number ".", digits and an optional exponent.
THRTokenType THRParse::ScanNumber() {
  while (IsDigit(Current())) Advance();
  // "12." is a float with no fraction digits, and ".5" is never a number because '.' alone is an
  // unknown sign.
  if (Current() != '.') return ttInteger;
  Advance();
  while (IsDigit(Current())) Advance();
  const char32_t e = Current();
  if (e != 'E' && e != 'e') return ttFloat;
  Advance();
  // Exponent digits are optional here, so "1.5e+" is scanned as a float and then refused by
  // FinishFloat.
  if (Current() == '+' || Current() == '-') Advance();
  while (IsDigit(Current())) Advance();
  return ttFloat;
}

void THRParse::ScanHex() {
  // At least one hex digit is required, so "$" alone or "$G" fails.
  if (!IsHexDigit(Current())) Fail(HRErrorText(HRError::HexInvalid));
  while (IsHexDigit(Current())) Advance();
}

void THRParse::FinishInteger(bool hex, bool negative) {
  const std::string& text = s_.tokenText;
  if (hex) {
    // Values beyond the 32-bit range are refused rather than wrapped.
    const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t magnitude = 0;
    // Starting after '$' skips both '$' and any leading '-'.
    for (std::size_t i = text.find('$') + 1; i < text.size(); ++i) {
      magnitude = magnitude * 16 + HexValue(static_cast<unsigned char>(text[i]));
      // The check after every digit keeps magnitude below limit * 16 + 16, so it never overflows,
      // while leading zeros cost nothing.
      if (magnitude > limit) Fail(HRErrorMessage(HRError::IntegerInvalid, {text}));
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    s_.intValue = static_cast<std::int32_t>(value);
    // Later stages see the decimal form: "-$1F" becomes "-31".
    s_.tokenText = std::to_string(value);
    return;
  }
  // A decimal integer outside the int32 range fails the conversion and is refused.
  if (!ConvertWhole(text, s_.intValue)) Fail(HRErrorMessage(HRError::IntegerInvalid, {text}));
}

void THRParse::FinishFloat() {
  const std::string& text = s_.tokenText;
  if (!ConvertWhole(text, s_.floatValue)) Fail(HRErrorMessage(HRError::FloatInvalid, {text}));
}

void THRParse::FinishDate() {
  // Drops the two '#' marks; "##" leaves an empty text, which ParseDate refuses.
  const std::string inner = s_.tokenText.substr(1, s_.tokenText.size() - 2);
  DateParts date;
  // Only the NoSuchDay answer is refused here; every other answer goes on to WholeDateProblem.
  if (!ParseDate(inner, date) || db::dialect::CheckWholeDate(date.year, date.month, date.day) ==
                                     db::dialect::WholeDate::NoSuchDay)
    Fail(HRErrorMessage(HRError::DateValueInvalid, {s_.tokenText}));
  // The store's dates are those of the search dialogs: a constant outside them would pass the
  // check and stop every refresh in the server.
  if (const std::string problem = WholeDateProblem(date.year, date.month, date.day);
      !problem.empty())
    Fail("日期常量 " + s_.tokenText + " " + problem);
  s_.dateValue = DateSerial(date.year, date.month, date.day);
  // yyyymmdd: a server reads it alike under every login's date format, as it does not
  // yyyy-mm-dd.
  char compact[40];
  // Zero padding turns #1899-1-5# into 18990105; the buffer is far larger than three ints can
  // need.
  std::snprintf(compact, sizeof compact, "%04d%02d%02d", date.year, date.month, date.day);
  // The quotes make the token text an SQL string literal, which replaces the "#...#" form from
  // here on.
  s_.tokenText = "'" + std::string(compact) + "'";
}

}  // namespace tolvaren
