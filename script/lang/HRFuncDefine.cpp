/*
 * Registers the script language's built-in functions in a THRFunctionList, each with a
 * description, parameter types, a result type and a translator. A translator turns the argument
 * texts into a SQL expression. The helpers in the anonymous namespace build those expressions:
 * Call gives a plain call, Operand brackets compound arguments that sit beside an operator, and
 * the date helpers map unit words to server date parts. Rows given an empty translator, and the
 * ones registered through fromArgument, get their SQL text from the SQL generation. DateUnitText
 * is also exported, to read the unit argument of a date function.
 */
#include "script/lang/HRFuncDefine.h"

#include <chrono>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "foundation/seams/SysInfo.h"
#include "foundation/utils/DateFormat.h"
#include "foundation/utils/QXUtilsMgr.h"
#include "platform/text/Ascii.h"
#include "platform/text/Blanks.h"
#include "platform/text/Cp936.h"
#include "script/lang/HRFunctionList.h"

namespace tolvaren {

namespace {

using Args = std::vector<std::string>;

// " NAME(a,b) ": the common form of a call.
THRTranslator Call(std::string_view sqlName) {
  // The name is copied into the closure, so the translator does not depend on the caller's buffer.
  // Call("Len") with {"x"} gives " Len(x) ", and with no arguments it gives " Len() ".
  return [name = std::string(sqlName)](const Args& args) {
    std::string out = " " + name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i > 0) out += ",";
      out += args[i];
    }
    return out + ") ";
  };
}

bool IsNameByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as name bytes, so a multibyte character keeps an operand simple.
  // Brackets, dots, # and @ also count, so "[A01.A0101]" reads as one name.
  return u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '_' || c == '.' || c == '[' || c == ']' || c == '#' || c == '@';
}

// The position after the ")" that closes the "(" at open, quotes skipped; npos when unclosed.
std::size_t AfterClosing(std::string_view s, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    const char c = s[i];
    // A quoted literal is jumped over whole, so a bracket inside it is not counted; an unclosed
    // quote gives npos.
    if (c == '\'') {
      const std::size_t close = s.find('\'', i + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close;  // a doubled quote reads as two literals in a row: same extent
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// One operand that needs no brackets: a name or number, a quoted literal, a call, or a text
// already in brackets.
// One string literal, doubled quotes inside, and nothing else.
bool IsOneLiteral(std::string_view s) {
  if (s.empty() || s[0] != '\'') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    // A quote followed by another quote is a doubled quote and is stepped over. The first single
    // quote ends the literal and must be the last byte: "'a''b'" passes, while "'a'+'b'" fails
    // because its closing quote at index 2 is followed by '+'.
    if (s[i] != '\'') continue;
    if (i + 1 < s.size() && s[i + 1] == '\'') {
      ++i;
    } else {
      return i + 1 == s.size();
    }
  }
  return false;
}

bool IsSimpleOperand(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  if (s.empty()) return true;
  if (s[0] == '\'') return IsOneLiteral(s);
  std::size_t i = 0;
  while (i < s.size() && IsNameByte(s[i])) ++i;
  if (i == s.size()) return true;
  if (s[i] != '(') return false;
  return AfterClosing(s, i) == s.size();
}

// An argument pasted next to an operator: in brackets unless it is a single operand, so that
// the operator binds to the whole argument.
std::string Operand(const std::string& arg) {
  // Example: "a+b" becomes "(a+b)", while "Len(x)" and "'it''s'" stay as they are.
  return IsSimpleOperand(arg) ? arg : "(" + arg + ")";
}

std::string Iif(const Args& a) {
  // The condition goes between When and Then without brackets, because those keywords already
  // delimit it; IIF, IIFDate and IIFStr share this text.
  return " Case When " + a.at(0) + " Then " + a.at(1) + " Else " + a.at(2) + " End ";
}

std::string GetMax(const Args& a) {
  // Only the comparison needs brackets; Then and Else take the arguments as written. When the two
  // are equal the second is returned, and GetMaxDate reuses this text.
  return " Case When " + Operand(a.at(0)) + ">" + Operand(a.at(1)) + " Then " + a.at(0) + " Else " +
         a.at(1) + " End ";
}

std::string GetMin(const Args& a) {
  // Uses the same comparison as GetMax with the branches swapped, so equal arguments give the
  // first one.
  return " Case When " + Operand(a.at(0)) + ">" + Operand(a.at(1)) + " Then " + a.at(1) + " Else " +
         a.at(0) + " End ";
}

// The item reference goes into a string literal.
std::string ItemFunction(std::string_view sqlName, const Args& a) {
  // The item reference reaches the server function as a single-quoted literal made by QuotedStr,
  // not as a column.
  return " " + std::string(sqlName) + "(" + UtilsMgr().StrUtils.QuotedStr(a.at(0), '\'') + ") ";
}

// Rounding works on the magnitude: the nudge that keeps binary fractions such as 2.675 from
// falling below the half is added with the argument's sign, so that negative numbers round
// like positive ones.
std::string Round(const Args& a, const std::string& digits) {
  // Example: RoundEx with "-2.675" and "2" gives Round((-2.675)+SIGN(-2.675)*0.00000000000005,2),
  // which pushes the value away from zero. Round passes 0 digits.
  return " Round((" + a.at(0) + ")+SIGN(" + a.at(0) + ")*0.00000000000005," + digits + ") ";
}

// The whole part towards zero.
std::string TruncText(const std::string& a) {
  return " Convert(Int," + a + ",102)";
}

std::string RoundSQ(const Args& a) {
  // t is the whole part and fraction is the distance from it. Below 0.3 the result is t, from 0.7
  // it moves one unit away from zero, and anything between lands on the half. Example: 2.4 gives
  // 2.5, 2.75 gives 3, and -2.4 gives -2 + -1*0.5 = -2.5.
  const std::string t = TruncText(a.at(0));
  const std::string fraction = "ABS(" + Operand(a.at(0)) + "-" + t + ")";
  const std::string sign = "SIGN(" + a.at(0) + ")";
  return "Case When " + fraction + "<0.3 Then " + t + " When " + fraction + " >=0.7 then " + t +
         "+" + sign + " " + " Else " + t + "+" + sign + "*0.5 End ";
}

std::string RoundYuan(const Args& a) {
  const std::string t = TruncText(a.at(0));
  // Any fractional part of at least 0.01 moves the result one unit away from zero: 3.01 gives 4
  // and -3.2 gives -4, while 3.005 stays 3.
  return "Case When ABS(" + Operand(a.at(0)) + "-" + t + ")>=0.01 Then " + t + "+SIGN(" + a.at(0) +
         ") " + " Else " + t + " End ";
}

std::string RoundJiao(const Args& a) {
  // Works on the magnitude and puts the sign back afterwards. The value in hundredths is
  // truncated, divided by ten and raised to the next whole tenth: 1.23 becomes 123, then 12.3,
  // then 13, giving 1.3. A value of -1.23 gives -1.3, and 1.20 stays 1.2.
  return " SIGN(" + a.at(0) + ")*CEILING(Convert(Int, ABS(" + a.at(0) + ")*100,102)/10.0)/10.0 ";
}

std::string BeginStr(const Args& a) {
  const std::string& s = a.at(0);
  const std::string& n = a.at(1);
  const std::string& pad = a.at(2);
  // Pads on the left with pad and keeps the rightmost n characters, and a text of n or more
  // characters is cut to its rightmost n. Example: 'ab', 4 and '0' give Right('0000'+'ab',4),
  // which is '00ab'.
  return " (CASE WHEN Len(" + s + ")<" + Operand(n) + " then " + "Right(REPLICATE(" + pad + "," +
         n + ")+" + Operand(s) + "," + n + ") " + "ELSE Right(" + s + ", " + n + ") END) ";
}

std::string EndStr(const Args& a) {
  const std::string& s = a.at(0);
  const std::string& n = a.at(1);
  const std::string& pad = a.at(2);
  // Mirrors BeginStr: the padding goes on the right and the leftmost n characters are kept, so
  // 'ab', 4 and '0' give 'ab00'.
  return " (CASE WHEN Len(" + s + ")<" + Operand(n) + " then " + "Left(" + Operand(s) +
         "+REPLICATE(" + pad + "," + n + ")" + "," + n + ") " + "ELSE Left(" + s + ", " + n +
         ") END) ";
}

std::string Age(const Args& a) {
  const std::string& d = a.at(0);
  // The year, month and day differences are weighted 10000, 100 and 1, so dividing by 10000 and
  // truncating counts a year only once its anniversary is reached. Example: one day short of a
  // 34th anniversary gives 340000 - 1 = 339999, so the age is 33. A null date gives 0.
  return " IsNull(Convert(Int,((Year(GetDate())-Year(" + d + "))*10000.0+" +
         "(Month(GetDate())-Month(" + d + "))*100.0+" + "Day(GetDate())-Day(" + d + ")" +
         ")/10000.0,102)" + ",0) ";
}

std::string AgeMonth(const Args& a) {
  const std::string& d = a.at(0);
  // Works the same way at month precision: 3 years and -1 month give 299/100, so the result is 2.
  return " IsNull(Convert(Int,((Year(GetDate())-Year(" + d + "))*100.0+" +
         "Month(GetDate())-Month(" + d + ")" + ")/100.0,102)" + ",0) ";
}

std::string AgeWork(const Args& a) {
  // Counts calendar years inclusively, so a date in the current year gives 1.
  return " IsNull(Year(GetDate())-Year(" + a.at(0) + ")+1" + ",0) ";
}

// The client's date today, as a SQL date literal.
std::string OperationDate(const Args&) {
  // The time comes from CurrentSysInfo and is turned into the local calendar. tm_year counts from
  // 1900 and tm_mon from 0, which the arguments below correct.
  const std::time_t now = std::chrono::system_clock::to_time_t(CurrentSysInfo().Now());
  std::tm local{};
  localtime_r(&now, &local);
  return "'" +
         DateToStr(MakeDateTime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                static_cast<unsigned>(local.tm_mday))) +
         "'";
}

// A literal's text is pasted as SQL; any other text, such as a concatenation of literals,
// stays whole rather than losing what follows its first literal.
std::string SysField(const Args& a) {
  const std::string& s = a.at(0);
  if (IsOneLiteral(s)) return " " + UtilsMgr().StrUtils.DequotedStr(s, '\'') + " ";
  return " " + s + " ";
}

// The date units; the empty SQL unit marks a unit that DateAdd does not take.
struct DateUnit {
  std::string_view word;
  std::string_view sqlUnit;
};
// Each word is what DateUnitText leaves of a unit argument. The SQL units are pasted unquoted as
// date parts.
constexpr DateUnit kSqlDateUnits[] = {{"年", "Year"},    {"月", "Month"}, {"日", "Day"},
                                      {"季", "quarter"}, {"周", "Week"},  {"天", "dayofyear"}};

std::string_view SqlDateUnit(std::string_view unit) {
  for (const DateUnit& u : kSqlDateUnits) {
    if (ascii::EqualsNoCase(unit, u.word)) return u.sqlUnit;
  }
  return {};
}

// An unknown unit gives the date itself: stored scripts may rely on it.
std::string DateAdd(const Args& a) {
  const std::string_view unit = SqlDateUnit(DateUnitText(a.at(0)));
  if (unit.empty()) return " " + a.at(2) + " ";
  return " DateAdd(" + std::string(unit) + "," + a.at(1) + "," + a.at(2) + ") ";
}

std::string DateDiffValue(std::string_view unit, const std::string& b, const std::string& c) {
  // b is the earlier date and c the later one, so a positive value means c comes after b. The two
  // extra units count whole years at month or day precision, as AgeMonth and Age do, with c in
  // place of today.
  if (const std::string_view sql = SqlDateUnit(unit); !sql.empty()) {
    return "DateDiff(" + std::string(sql) + "," + b + "," + c + ")";
  }
  if (ascii::EqualsNoCase(unit, "到月年")) {
    return "Convert(Int,((-Year(" + b + ")+Year(" + c + "))*100.0+" + "-Month(" + b + ")+Month(" +
           c + ")" + ")/100.0,102)";
  }
  if (ascii::EqualsNoCase(unit, "到日年")) {
    return "Convert(Int,((-Year(" + b + ")+Year(" + c + "))*10000.0+" + "(-Month(" + b +
           ")+Month(" + c + "))*100.0+" + "-day(" + b + ")+day(" + c + ")" + ")/10000.0,102)";
  }
  return {};
}

// An unknown unit gives 0: stored scripts may rely on it.
std::string DateDiff(const Args& a) {
  const std::string x = DateDiffValue(DateUnitText(a.at(0)), a.at(1), a.at(2));
  return x.empty() ? " 0 " : " IsNull(" + x + ",0) ";
}

std::string DatePartValue(std::string_view unit, const std::string& b) {
  if (const std::string_view sql = SqlDateUnit(unit); !sql.empty()) {
    return "DatePart(" + std::string(sql) + "," + b + ")";
  }
  if (ascii::EqualsNoCase(unit, "星期")) {
    // Monday 1 to Sunday 7 under the server's default first weekday.
    const std::string p = "DatePart(Weekday," + b + ")";
    // Example: with Sunday as weekday 1, Sunday gives 1-1 = 0 and so 7, and Monday gives 2-1 = 1.
    return "Case " + p + "-1 When 0 Then 7 Else " + p + "-1 End";
  }
  return {};
}

std::string DatePart(const Args& a) {
  const std::string x = DatePartValue(DateUnitText(a.at(0)), a.at(1));
  return x.empty() ? " 0 " : " IsNull(" + x + ",0) ";
}

std::size_t FirstCharLength(std::string_view s) {
  std::size_t n = 1;
  while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
  return n;
}

std::size_t LastCharStart(std::string_view s) {
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::string DateUnitText(std::string_view arg) {
  // A text of at most two code page 936 bytes, such as a bare one-character unit, is taken as it
  // is. A longer text loses its first and last characters, normally the quotes of a literal, and
  // is trimmed: "'年'" gives 年. Two unquoted multibyte characters give empty, because nothing lies
  // between them.
  if (cp936::ByteLength(arg) <= 2) return std::string(arg);
  const std::size_t start = FirstCharLength(arg);
  const std::size_t end = LastCharStart(arg);
  if (end <= start) return {};
  return std::string(TrimBlanks(arg.substr(start, end - start)));
}

void RegisterFunctions(THRFunctionList& list) {
  // Short names for the token types in the tables below; Any stands for ttIgnore and is used only
  // for SelectEx's second parameter.
  constexpr THRTokenType S = ttString, I = ttInteger, F = ttFloat, D = ttDate, B = ttBoolean,
                         It = ttField, Any = ttIgnore;
  auto row = [&list](std::string_view name, std::string_view description,
                     std::initializer_list<THRTokenType> params, THRTokenType result,
                     THRTranslator translator) -> THRFunctionItem& {
    // Adds the entry with its parameter count and result type, then fills in its description,
    // parameter types and translator.
    THRFunctionItem& item = list.Add(name, static_cast<int>(params.size()), result);
    item.Description = std::string(description);
    item.ParamTypes.assign(params);
    item.Translator = std::move(translator);
    return item;
  };
  // The record lookups and statistics take their result type from an argument.
  auto fromArgument = [&list](std::string_view name, std::string_view description,
                              std::initializer_list<THRTokenType> params, int resultFrom) {
    // Uses AddOrFind and sets no result type or translator. ResultFromParam names the parameter
    // whose type becomes the result, here the item parameter for Get, GetEx and Select.
    THRFunctionItem& item = list.AddOrFind(name, static_cast<int>(params.size()));
    item.Description = std::string(description);
    item.ParamTypes.assign(params);
    item.ResultFromParam = resultFrom;
  };
  auto text = [](std::string (*f)(const Args&)) { return THRTranslator(f); };

  row("Trim", "删左右空格", {S}, S,
      [](const Args& a) { return " " + std::string("LTrim(RTrim(") + a.at(0) + ")" + ") "; });
  row("LTrim", "删左空格", {S}, S, Call("LTrim"));
  row("RTrim", "去右空格", {S}, S, Call("RTrim"));
  row("SubStr", "取子串", {S, I, I}, S, Call("SubString"));
  row("LeftStr", "取左串", {S, I}, S, Call("Left"));
  row("RightStr", "取右串", {S, I}, S, Call("Right"));
  row("Char", "字符", {I}, S, Call("Char"));
  row("FindStr", "寻找字符串", {S, S}, I, Call("CHARINDEX"));
  row("FindStrEx", "高级查找字符串", {S, S, I}, I, Call("CHARINDEX"));
  row("LenStr", "取字符数", {S}, I, Call("Len"));
  row("DataLength", "取字节数", {S}, I, Call("DataLength"));
  row("LowerStr", "到小写", {S}, S, Call("Lower"));
  row("UpperStr", "到大写", {S}, S, Call("Upper"));
  row("ReplaceStr", "替换字符串", {S, S, S}, S, Call("Replace"));
  row("RepeatStr", "复制字符串", {S, I}, S, Call("Replicate"));
  row("ReverseStr", "颠倒字符串", {S}, S, Call("Reverse"));
  row("DeleteStr", "删除字符串", {S, I, I}, S, [](const Args& a) {
    return " Stuff(" + a.at(0) + "," + a.at(1) + "," + a.at(2) + "," + "'') ";
  });
  row("InsertStr", "插入字符串", {S, I, S}, S,
      [](const Args& a) { return " Stuff(" + a.at(0) + "," + a.at(1) + ",0," + a.at(2) + ")"; });
  row("StuffStr", "删除再插入字符串", {S, I, I, S}, S, Call("Stuff"));
  row("BeginStr", "前导字符串", {S, I, S}, S, text(BeginStr));
  row("EndStr", "后导字符串", {S, I, S}, S, text(EndStr));
  // Numbers to text without a style: a server refuses 102 for a float.
  row("Str", "数字转字符", {F}, S,
      [](const Args& a) { return " Convert(varchar(50)," + a.at(0) + ") "; });
  row("StrEx", "高级数字转字符", {F, I, I}, S, Call("Str"));
  row("IIF", "判断数字", {B, F, F}, F, text(Iif));
  row("IIFDate", "判断日期", {B, D, D}, D, text(Iif));
  row("IIFStr", "判断字符", {B, S, S}, S, text(Iif));
  row("StrToFloat", "字符转数字", {S}, F,
      [](const Args& a) { return " Convert(Float, " + a.at(0) + ",102) "; });
  row("StrToDate", "字符转日期", {S}, D,
      [](const Args& a) { return " Convert(DateTime, " + a.at(0) + ",102) "; });
  row("StrToInt", "字符转整数", {S}, I,
      [](const Args& a) { return " Convert(Integer, " + a.at(0) + ", 102) "; });
  row("DateToStr", "日期转字符", {D}, S,
      [](const Args& a) { return " Convert(varchar(50), " + a.at(0) + ", 102) "; });
  row("IntToStr", "整数转字符", {I}, S, [](const Args& a) {
    return " Convert(varchar(50), Convert(Int," + a.at(0) + ",102), 102) ";
  });
  row("FloatToStr", "数字转字符", {F}, S,
      [](const Args& a) { return " Convert(varchar(50), " + a.at(0) + ") "; });
  row("CodeToName", "代码转名称", {S, S}, S, Call("Dbo.QX_CodeItemIDToName"));
  row("NameToCode", "名称转代码", {S, S}, S, Call("Dbo.QX_CodeItemNameToID"));
  row("GetCodeID", "取代码类", {It}, S,
      [](const Args& a) { return ItemFunction("Dbo.QX_GetCodeID", a); });
  row("GetItemType", "取指标类型", {It}, S,
      [](const Args& a) { return ItemFunction("Dbo.QX_GetItemType", a); });
  row("GetItemLen", "取指标长度", {It}, I,
      [](const Args& a) { return ItemFunction("Dbo.QX_GetItemLen", a); });
  row("GetItemDecimal", "取指标小数位数", {It}, I,
      [](const Args& a) { return ItemFunction("Dbo.QX_GetItemDecimal", a); });
  row("Int", "取整", {F}, I, Call("FLOOR"));
  // With 0 digits the result is registered as Integer, while RoundEx stays Float.
  row("Round", "四舍五入", {F}, I, [](const Args& a) { return Round(a, "0"); });
  row("RoundEx", "高级四舍五入", {F, I}, F, [](const Args& a) { return Round(a, a.at(1)); });
  row("RoundSQ", "三舍七入", {F}, F, text(RoundSQ));
  row("RoundYuan", "逢分进元", {F}, I, text(RoundYuan));
  row("RoundJiao", "逢分进角", {F}, F, text(RoundJiao));
  row("GetMax", "取较大数字", {F, F}, F, text(GetMax));
  row("GetMaxDate", "取较大日期", {D, D}, D, text(GetMax));
  row("GetMin", "取较小数字", {F, F}, F, text(GetMin));
  row("GetMinDate", "取较小日期", {D, D}, D, text(GetMin));
  row("Random", "取随机数", {}, F, [](const Args&) { return std::string(" Rand() "); });
  row("ABS", "取绝对值", {F}, F, Call("ABS"));
  for (std::string_view name : {"ACOS", "ASIN", "ATAN", "COS", "COT", "DEGREES", "LOG", "LOG10",
                                "RADIANS", "SIGN", "SIN", "SQUARE", "SQRT", "TAN"}) {
    // Each of these takes one float and translates to a call with the same name.
    row(name, "", {F}, F, Call(name));
  }
  row("ATN2", "", {F, F}, F, Call("ATN2"));
  row("EXP", "取指数值", {F}, F, Call("EXP"));
  row("PI", "", {}, F, [](const Args&) { return std::string(" PI() "); });
  row("POWER", "", {F, F}, F, Call("POWER"));
  row("IsNumeric", "是否数字", {S}, I, Call("IsNumeric"));
  row("IsDate", "是否日期", {S}, I, Call("IsDate"));
  row("GetDate", "取今天", {}, D, [](const Args&) { return std::string(" GetDate() "); });
  row("Day", "取日", {D}, I, [](const Args& a) { return " IsNull(Day(" + a.at(0) + "),0) "; });
  row("Month", "取月", {D}, I, [](const Args& a) { return " IsNull(Month(" + a.at(0) + "),0) "; });
  row("Year", "取年", {D}, I, [](const Args& a) { return " IsNull(Year(" + a.at(0) + "),0) "; });
  row("DateAdd", "添加日期", {S, I, D}, D, text(DateAdd));
  row("DateDiff", "比较日期", {S, D, D}, I, text(DateDiff));
  row("DatePart", "取部分日期", {S, D}, I, text(DatePart));
  row("Age", "取年龄", {D}, I, text(Age));
  row("AgeMonth", "取到月年龄", {D}, I, text(AgeMonth));
  row("AgeWork", "取工龄", {D}, I, text(AgeWork));
  row("OperationDate", "取业务日期", {}, D, text(OperationDate));
  row("SysField", "", {S}, S, text(SysField));
  row("PersonClass", "取人员库指标", {}, S,
      [](const Args&) { return std::string(" A01.PClassID "); });

  // Written by the SQL generation.
  fromArgument("Get", "取记录", {It, I, I}, 0);
  fromArgument("GetEx", "高级取记录", {It, I, I, B}, 0);
  fromArgument("Select", "统计记录", {It, B, S}, 0);
  fromArgument("SelectEx", "高级统计记录", {It, Any, B, S}, 1);
  row("SelectCount", "统计记录数", {It, B}, I, {});
  row("Sum", "统计数据和", {F, B}, F, {});
  row("SumCurr", "统计当前数据和", {F, B}, F, {});
  row("Avg", "统计数据平均值", {F, B}, F, {});
  row("AvgCurr", "统计当前数据平均值", {F, B}, F, {});
  row("Min", "统计数据最小值", {F, B}, F, {});
  row("MinCurr", "统计当前数据最小值", {F, B}, F, {});
  row("Max", "统计数据最大值", {F, B}, F, {});
  row("MaxCurr", "统计当前数据最大值", {F, B}, F, {});
  row("Count", "统计数据总数", {It, B}, I, {});
  row("CountCurr", "统计当前数据总数", {It, B}, I, {});
  row("Where", "符合条件", {B}, B, {});
  row("BatAddRecord", "批量追加", {S}, S, {});
  row("BatCopyRecord", "批量复制", {S}, S, {});
  row("EnsureTableData", "确保表格有数据", {S}, S, {});
  row("CurrentPerson", "当前人员", {}, S, {});
  row("ChangePersonDB", "改变人员库", {S}, S, {});
  row("DataTableName", "数据表名称", {}, S, {});
}

}  // namespace tolvaren
