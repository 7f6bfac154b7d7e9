#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/lang/HRTokens.h"

namespace tolvaren {

// The lexer of the script language. It reads UTF-8 text a character at a time; every
// delimiter is ASCII, so no character of a Chinese name can end a token. Keywords are matched
// without ASCII case, in English or Chinese. The first fault raises THRException with the line
// where the lexer stands.
class THRParse {
 public:
  // Starts reading s at its first character: line 1, column 0, no token read yet.
  void SetSource(std::string_view s);

  // Reads the next token; tokenText becomes its text.
  void NextToken(std::string& tokenText);
  void NextToken();

  // Reads the next token and answers whether it is of kind. The lexer goes back to where it
  // was unless the token matched and peekOnly is false.
  bool PeekToken(THRTokenType kind, bool peekOnly);

  // When the current token is of kind, reads the next one and answers true; otherwise raises
  // "缺少语句 %s " with the English keyword for keyword kinds, else "缺少操作符或操作符无效",
  // in both cases with the current token's text.
  bool ExpectToken(THRTokenType kind);

  // The keyword kind of word (English or Chinese, ASCII case ignored).
  static bool KeywordKind(std::string_view word, THRTokenType& kind);

  THRTokenType Token() const { return s_.token; }
  THRTokenType PrevToken() const { return s_.prevToken; }
  // The text of the last identifier or keyword token.
  const std::string& Word() const { return s_.word; }
  // Where the lexer stands: line from 1, column from 0, counted in characters.
  int Line() const { return s_.line; }
  int Column() const { return s_.column; }
  // Where the current token starts.
  int TokenLine() const { return s_.tokenLine; }
  int TokenColumn() const { return s_.tokenColumn; }
  std::int32_t IntValue() const { return s_.intValue; }
  double FloatValue() const { return s_.floatValue; }
  const std::string& TokenText() const { return s_.tokenText; }
  // Days since 1899-12-30, the date serial of stored values.
  double DateValue() const { return s_.dateValue; }

 private:
  struct State {
    std::size_t pos = 0;
    THRTokenType token = ttEOF;
    THRTokenType prevToken = ttEOF;
    std::string word;
    int line = 1;
    int column = 0;
    int tokenLine = 1;
    int tokenColumn = 0;
    std::int32_t intValue = 0;
    double floatValue = 0;
    std::string tokenText;
    double dateValue = 0;
  };

  void ReadToken(bool mergeNotNull);
  void SkipBlanksAndComments();
  THRTokenType ScanToken(bool& hex, bool& negative);
  THRTokenType ScanNumber();
  void ScanHex();
  void FinishInteger(bool hex, bool negative);
  void FinishFloat();
  void FinishDate();

  // The character at the position (kEnd past the end) and its length in bytes.
  char32_t Current(std::size_t* length = nullptr) const;
  void Advance();
  [[noreturn]] void Fail(std::string_view message) const;

  std::string source_;
  State s_;
};

}  // namespace tolvaren
