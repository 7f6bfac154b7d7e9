/*
 * Drives THRParse over short sources and compares the token kinds and texts it produces. Lex feeds
 * a whole source through NextToken and keeps every token up to and including ttEOF, so each table
 * row states the full sequence. Other tests cover literal values, keywords in both languages,
 * double-byte characters, line and column tracking, PeekToken and ExpectToken, and each lexical
 * error with its line. Errors are caught through ErrorOf and compared with Raised, which combines
 * the message, the line and, where given, the token.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/lang/HRException.h"
#include "script/lang/HRParse.h"
#include "script/lang/HRTokens.h"
#include "script/tests/ScriptTestSupport.h"

namespace tolvaren {
namespace {

using testing::ErrorOf;
using testing::Raised;

// A kind and text pair. The defaulted equality lets whole token vectors be compared, and
// operator<< prints the kind name and text when a comparison fails.
struct Token {
  THRTokenType kind;
  std::string text;
  bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << TokenTypeName(t.kind) << " '" << t.text << "'";
}

std::vector<Token> Lex(std::string_view source) {
  THRParse lexer;
  lexer.SetSource(source);
  std::vector<Token> tokens;
  std::string text;
  // do-while, so that an empty source still records its single ttEOF token.
  do {
    lexer.NextToken(text);
    tokens.push_back({lexer.Token(), text});
  } while (lexer.Token() != ttEOF);
  return tokens;
}

TEST(HRLexer, EachTokenKind) {
  struct Case {
    const char* source;
    THRTokenType kind;
    const char* text;
  };
  // Token texts are normalized wherever the source allows several forms: hex becomes decimal, a
  // date becomes a quoted yyyymmdd string, and any spelling of Not Null becomes "Not Null". Other
  // texts stay as written, quotes included.
  const Case cases[] = {
      {"", ttEOF, ""},
      {"  \t\r\n ", ttEOF, ""},
      {"abc", ttID, "abc"},
      {"_a1", ttID, "_a1"},
      {"张三", ttID, "张三"},
      {"x张1_", ttID, "x张1_"},
      {"\"a b\"", ttString, "\"a b\""},
      {"\"say \"\"hi\"\"\"", ttString, "\"say \"\"hi\"\"\""},
      {"\"\"", ttString, "\"\""},
      {"123", ttInteger, "123"},
      {"007", ttInteger, "007"},
      {"2147483647", ttInteger, "2147483647"},
      {"$1F", ttInteger, "31"},
      {"$7fffffff", ttInteger, "2147483647"},
      {"1.5", ttFloat, "1.5"},
      {"1.", ttFloat, "1."},
      {"1.5e3", ttFloat, "1.5e3"},
      {"2.5E-2", ttFloat, "2.5E-2"},
      {"#2002-10-01#", ttDate, "'20021001'"},
      {"#2002-1-5#", ttDate, "'20020105'"},
      {"#1753-01-01#", ttDate, "'17530101'"},
      {"#9999-12-31#", ttDate, "'99991231'"},
      {",", ttComma, ","},
      {"(", ttOpenRound, "("},
      {")", ttCloseRound, ")"},
      {":=", ttAssign, ":="},
      {"=", ttEQ, "="},
      {"<>", ttNE, "<>"},
      {"<", ttLT, "<"},
      {">", ttGT, ">"},
      {"<=", ttLE, "<="},
      {">=", ttGE, ">="},
      {"+", ttAdd, "+"},
      {"-", ttSub, "-"},
      {"*", ttMul, "*"},
      {"/", ttDiv, "/"},
      {"%", ttMod, "%"},
      {"[A01.A0101]", ttField, "[A01.A0101]"},
      {"[人员信息.姓名]", ttField, "[人员信息.姓名]"},
      {"Not Null", ttNotNull, "Not Null"},
      {"not   null", ttNotNull, "Not Null"},
      {"非 空值", ttNotNull, "Not Null"},
      {"NOT\n{c}NULL", ttNotNull, "Not Null"},
      {"Exec", ttExec, "Exec"},
  };
  for (const auto& c : cases) {
    const std::vector<Token> tokens = Lex(c.source);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.front(), (Token{c.kind, c.text})) << c.source;
    // Each source must be exactly one token followed by ttEOF, so a literal that splits into two
    // tokens fails here.
    EXPECT_EQ(tokens.size(), c.kind == ttEOF ? 1u : 2u) << c.source;
  }
}

TEST(HRLexer, LiteralValues) {
  THRParse lexer;
  auto first = [&lexer](std::string_view source) {
    lexer.SetSource(source);
    lexer.NextToken();
  };
  first("$1F");
  EXPECT_EQ(lexer.IntValue(), 31);
  // After "(", the minus sign joins the hex literal, and the value turns negative: -$1f is -31,
  // with its text rewritten in decimal.
  lexer.SetSource("(-$1f");  // a negative literal needs an operand position before it
  lexer.NextToken();
  lexer.NextToken();
  EXPECT_EQ(lexer.IntValue(), -31);
  EXPECT_EQ(lexer.TokenText(), "-31");
  first("1.5e3");
  EXPECT_DOUBLE_EQ(lexer.FloatValue(), 1500.0);
  first("#2002-10-01#");
  // Dates count days from 1899-12-30, as the next check shows, so 2002-10-01 is day 37530.
  EXPECT_DOUBLE_EQ(lexer.DateValue(), 37530.0);
  first("#1899-12-30#");
  EXPECT_DOUBLE_EQ(lexer.DateValue(), 0.0);
  first("#2000-02-29#");
  EXPECT_DOUBLE_EQ(lexer.DateValue(), 36585.0);
}

// Keywords in either language and any ASCII case; other letters do not fold.
TEST(HRLexer, Keywords) {
  for (int i = 0; i < kKeywordCount; ++i) {
    const auto kind = static_cast<THRTokenType>(kFirstKeyword + i);
    // Each keyword index has one English and one Chinese spelling. Only ASCII letters are folded
    // when building the lower and upper forms, so a Chinese word is tried three times unchanged.
    for (std::string word : {std::string(kEnglishKeywords[i]), std::string(kChineseKeywords[i])}) {
      std::string lower, upper;
      for (char ch : word) {
        lower += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
        upper += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
      }
      for (const std::string& form : {word, lower, upper}) {
        // Null alone: "Not" is the only word that looks ahead.
        const auto tokens = Lex(form);
        // The token text keeps the form exactly as written.
        EXPECT_EQ(tokens.front(), (Token{kind, form})) << form;
        THRTokenType found = ttEOF;
        EXPECT_TRUE(THRParse::KeywordKind(form, found));
        EXPECT_EQ(found, kind) << form;
      }
    }
  }
  EXPECT_EQ(Lex("EndIf")[0].kind, ttEndIf);
  EXPECT_EQ(Lex("结束")[0].kind, ttEndIf);
  THRTokenType found = ttEOF;
  EXPECT_FALSE(THRParse::KeywordKind("Ｉｆ", found));  // full-width letters are not folded
  EXPECT_FALSE(THRParse::KeywordKind("Endifx", found));
  EXPECT_FALSE(THRParse::KeywordKind("", found));
  EXPECT_EQ(Lex("如果x")[0], (Token{ttID, "如果x"}));  // a keyword is a whole word
}

TEST(HRLexer, Sequences) {
  struct Case {
    const char* source;
    std::vector<Token> tokens;  // before ttEOF
  };
  // The minus joins the number that follows after (, :=, =, a comma, Not, IF and When. It stays a
  // separate ttSub after *, at the very start, when a space precedes the number, and before an
  // identifier.
  const Case cases[] = {
      {"x - 1", {{ttID, "x"}, {ttSub, "-"}, {ttInteger, "1"}}},
      {"x-1", {{ttID, "x"}, {ttSub, "-"}, {ttInteger, "1"}}},
      {"(-1", {{ttOpenRound, "("}, {ttInteger, "-1"}}},
      {"x := -2.5", {{ttID, "x"}, {ttAssign, ":="}, {ttFloat, "-2.5"}}},
      {"a = -$10", {{ttID, "a"}, {ttEQ, "="}, {ttInteger, "-16"}}},
      {"f(1,-1)",
       {{ttID, "f"},
        {ttOpenRound, "("},
        {ttInteger, "1"},
        {ttComma, ","},
        {ttInteger, "-1"},
        {ttCloseRound, ")"}}},
      {"Not -1", {{ttNot, "Not"}, {ttInteger, "-1"}}},
      {"IF -1", {{ttIF, "IF"}, {ttInteger, "-1"}}},
      {"When -1", {{ttWhen, "When"}, {ttInteger, "-1"}}},
      {"a * -1", {{ttID, "a"}, {ttMul, "*"}, {ttSub, "-"}, {ttInteger, "1"}}},
      {"( - 1", {{ttOpenRound, "("}, {ttSub, "-"}, {ttInteger, "1"}}},
      {"(-x", {{ttOpenRound, "("}, {ttSub, "-"}, {ttID, "x"}}},
      {"-1", {{ttSub, "-"}, {ttInteger, "1"}}},
      {"1e5", {{ttInteger, "1"}, {ttID, "e5"}}},
      {"$1FG", {{ttInteger, "31"}, {ttID, "G"}}},
      {"a/b", {{ttID, "a"}, {ttDiv, "/"}, {ttID, "b"}}},
      {"a // note\nb", {{ttID, "a"}, {ttID, "b"}}},
      {"a {x\ny} b", {{ttID, "a"}, {ttID, "b"}}},
      {"a { never closed", {{ttID, "a"}}},
      {"a//", {{ttID, "a"}}},
      {"Not x", {{ttNot, "Not"}, {ttID, "x"}}},
      {"Not Not Null", {{ttNot, "Not"}, {ttNotNull, "Not Null"}}},
      {"Not", {{ttNot, "Not"}}},
      {"x IS 非空值", {{ttID, "x"}, {ttIS, "IS"}, {ttID, "非空值"}}},
      {"x:=1 y:=2",
       {{ttID, "x"},
        {ttAssign, ":="},
        {ttInteger, "1"},
        {ttID, "y"},
        {ttAssign, ":="},
        {ttInteger, "2"}}},
      {"[A.B]+[C.D]", {{ttField, "[A.B]"}, {ttAdd, "+"}, {ttField, "[C.D]"}}},
  };
  // An exponent needs a decimal point, so 1e5 lexes as 1 followed by the name e5. Hex digits stop
  // at the first non-hex letter, so $1FG is 31 then G.
  for (const auto& c : cases) {
    std::vector<Token> expected = c.tokens;
    expected.push_back({ttEOF, ""});
    EXPECT_EQ(Lex(c.source), expected) << c.source;
  }
}

// Characters whose code page 936 trail byte is "[", "\", "]", "{", "}" or "~" are whole
// characters here and never end a name, a string, an item reference or a comment.
TEST(HRLexer, DoubleByteCharactersNeverEndATokenByTheirTrailByte) {
  const std::string trail = "乕乗乚亄亇亊倉";  // trail bytes 5B 5C 5D 7B 7D 7E 7D
  const std::string expectedTokens[] = {trail, "\"" + trail + "\"", "[人员." + trail + "]"};
  const THRTokenType kinds[] = {ttID, ttString, ttField};
  for (int i = 0; i < 3; ++i) {
    // Each token is followed by a comment holding the same characters, then x. The list is token,
    // x, EOF only if neither the token nor the comment ends early.
    const auto tokens = Lex(expectedTokens[i] + " {" + trail + "} x");
    ASSERT_EQ(tokens.size(), 3u) << expectedTokens[i];
    EXPECT_EQ(tokens[0], (Token{kinds[i], expectedTokens[i]}));
    EXPECT_EQ(tokens[1], (Token{ttID, "x"}));
  }
}

TEST(HRLexer, LinesAndColumns) {
  THRParse lexer;
  lexer.SetSource("a\n  {one\ntwo} bc\r\n// c\n\t张x");
  lexer.NextToken();
  EXPECT_EQ(lexer.TokenLine(), 1);
  EXPECT_EQ(lexer.TokenColumn(), 0);
  lexer.NextToken();
  EXPECT_EQ(lexer.TokenText(), "bc");
  EXPECT_EQ(lexer.TokenLine(), 3);
  EXPECT_EQ(lexer.TokenColumn(), 5);
  // Line and Column give where the lexer stands after the token, while TokenLine and TokenColumn
  // give where the token began.
  EXPECT_EQ(lexer.Line(), 3);
  EXPECT_EQ(lexer.Column(), 7);
  lexer.NextToken();
  EXPECT_EQ(lexer.TokenText(), "张x");
  EXPECT_EQ(lexer.TokenLine(), 5);
  EXPECT_EQ(lexer.TokenColumn(), 1);
  EXPECT_EQ(lexer.Column(), 3);  // characters, not bytes
  EXPECT_EQ(lexer.Word(), "张x");
  EXPECT_EQ(lexer.PrevToken(), ttID);
}

TEST(HRLexer, PeekAndExpect) {
  THRParse lexer;
  lexer.SetSource("a b , c");
  lexer.NextToken();
  EXPECT_TRUE(lexer.PeekToken(ttID, true));
  EXPECT_EQ(lexer.TokenText(), "a");
  // A failed PeekToken leaves the current token in place, while a matching one called with false
  // moves on, so the text becomes b.
  EXPECT_FALSE(lexer.PeekToken(ttComma, false));
  EXPECT_EQ(lexer.TokenText(), "a");
  EXPECT_TRUE(lexer.PeekToken(ttID, false));
  EXPECT_EQ(lexer.TokenText(), "b");
  EXPECT_EQ(lexer.PrevToken(), ttID);
  // ExpectToken consumes the matching b and leaves the lexer on the comma.
  EXPECT_TRUE(lexer.ExpectToken(ttID));
  EXPECT_EQ(lexer.Token(), ttComma);

  // A missing keyword is named in the message, together with the current token's text. Other kinds
  // give the general operator message.
  EXPECT_EQ(ErrorOf([&] { lexer.ExpectToken(ttThen); }), Raised("缺少语句 Then ", 1, ","));
  EXPECT_EQ(ErrorOf([&] { lexer.ExpectToken(ttCloseRound); }),
            Raised("缺少操作符或操作符无效", 1, ","));
  // 查询条件 and Exec are keywords, but not among those named in the message.
  EXPECT_EQ(ErrorOf([&] { lexer.ExpectToken(ttExec); }), Raised("缺少操作符或操作符无效", 1, ","));
  lexer.NextToken();
  lexer.NextToken();
  // At the end of input, the error carries no token text.
  EXPECT_EQ(ErrorOf([&] { lexer.ExpectToken(tttFloat); }), Raised("缺少语句 Float ", 1));
}

// Every lexical fault with the line where the lexer stands.
TEST(HRLexer, Errors) {
  struct Case {
    std::string source;
    std::string message;
    int line;
  };
  const std::string invalidChar = "缺少操作符或操作符无效";
  // A date needs a four-digit year and a real day, so 1900-02-29 fails because 1900 is not a leap
  // year. Integers must fit in signed 32 bits, so 2147483648 and $80000000 are rejected.
  const Case cases[] = {
      {"x := \"abc\nd\"", "字符串不能跨行", 1},
      {"\n\"abc", "字符串不能跨行", 2},
      {"\"a\rb\"", "字符串不能跨行", 1},
      {std::string("\"a\0b\"", 5), "字符串不能跨行", 1},
      {"#2002/10/01#", "日期常量无效, 正确的例子 #2002-10-01#", 1},
      {"\n\n#2002-10-01", "日期常量无效, 正确的例子 #2002-10-01#", 3},
      {"#2002-13-01#", "日期常量 #2002-13-01# 无效, 正确的例子 #2002-10-01#", 1},
      {"#2001-02-29#", "日期常量 #2001-02-29# 无效, 正确的例子 #2002-10-01#", 1},
      {"#1900-02-29#", "日期常量 #1900-02-29# 无效, 正确的例子 #2002-10-01#", 1},
      {"#02-10-01#", "日期常量 #02-10-01# 无效, 正确的例子 #2002-10-01#", 1},
      {"#10-01#", "日期常量 #10-01# 无效, 正确的例子 #2002-10-01#", 1},
      {"##", "日期常量 ## 无效, 正确的例子 #2002-10-01#", 1},
      {"#2002-10-01-1#", "日期常量 #2002-10-01-1# 无效, 正确的例子 #2002-10-01#", 1},
      // The store's dates, as the search dialogs take them: 1753-01-01 to 9999-12-31.
      {"#1752-12-31#", "日期常量 #1752-12-31# 超出日期范围 1753-01-01 至 9999-12-31", 1},
      {"\n#0001-01-01#", "日期常量 #0001-01-01# 超出日期范围 1753-01-01 至 9999-12-31", 2},
      {"a : = b", "赋值语句无效", 1},
      {"a\n}", "注释标识符无效", 2},
      {"[A01.A0101\n]", "指标无效, 正确的例子 [指标集.指标项], 指标不能跨行", 1},
      {"x\n[A01", "指标无效, 正确的例子 [指标集.指标项], 指标不能跨行", 2},
      {"]", "指标标识符号无效", 1},
      {"x := 1;", invalidChar, 1},
      {"a.b", invalidChar, 1},
      {"'a'", invalidChar, 1},
      {"a & b", invalidChar, 1},
      {"!", invalidChar, 1},
      {"|", invalidChar, 1},
      {"\x7f", invalidChar, 1},
      {"\n\xff", invalidChar, 2},        // not UTF-8
      {"abc\xe5\xbc", invalidChar, 1},   // cut inside a character
      {"\"\xc3\x28\"", invalidChar, 1},  // not UTF-8 inside a string
      {"99999999999", "99999999999 是无效的整数", 1},
      {"2147483648", "2147483648 是无效的整数", 1},
      {"$80000000", "$80000000 是无效的整数", 1},
      {"1.5e", "1.5e 是无效的浮点数", 1},
      {"1.0e999", "1.0e999 是无效的浮点数", 1},
      {"$", "$ 是无效的16进制数", 1},
      {"$G", "$ 是无效的16进制数", 1},
      {"(-$", "$ 是无效的16进制数", 1},
  };
  for (const auto& c : cases) {
    // The comparison includes the line, so a fault reported on the wrong line also fails.
    EXPECT_EQ(ErrorOf([&] { Lex(c.source); }), Raised(c.message, c.line)) << c.source;
  }
  // An embedded NUL is not the end of the text: what follows it is never dropped unread.
  EXPECT_EQ(ErrorOf([] { Lex(std::string("a\0b", 3)); }), Raised(invalidChar, 1));
  // The NUL inside a comment is skipped along with the comment, leaving a, b and EOF.
  EXPECT_EQ(Lex(std::string("a{\0}b", 5)).size(), 3u);
  // The most negative 32-bit value is a valid negative hexadecimal literal.
  EXPECT_EQ(Lex("(-$80000000")[1], (Token{ttInteger, "-2147483648"}));
}

}  // namespace
}  // namespace tolvaren
