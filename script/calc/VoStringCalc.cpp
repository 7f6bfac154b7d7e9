#include "script/calc/VoStringCalc.h"

#include <algorithm>
#include <array>

#include "foundation/texts/NumberText.h"
#include "foundation/utils/DateFormat.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

// Deeper nesting is no formula anyone writes; the limit keeps the recursion off the stack's end.
constexpr int kMaxNesting = 200;
// PreStr pads to at most this many characters.
constexpr int kMaxRepeat = 1000;
// Calls that repeat their arguments (Age names its date three times) grow a nested formula
// exponentially; a few dozen characters would otherwise expand past the memory.
constexpr std::size_t kMaxExpansion = 1 << 20;

// The arguments of one call; reading one the call did not supply raises CalcError.
class Args {
 public:
  Args(std::string_view function, const CalcOperands& operands)
      : function_(function), operands_(operands) {}

  std::size_t Count() const { return operands_.size(); }
  const std::string& operator[](std::size_t index) const {
    if (index >= operands_.size()) {
      throw CalcError(std::string(function_) + ": argument " + std::to_string(index + 1) +
                      " missing");
    }
    return operands_[index];
  }

 private:
  std::string_view function_;
  const CalcOperands& operands_;
};

using Translator = std::string (*)(const Args&);

std::string DatePart(const char* part, const Args& a) {
  if (a.Count() == 0) return std::string(part) + "(GetDate())";
  return std::string(part) + "(" + a[0] + ")";
}

// Whole years from `from` to `to`.
std::string WholeYears(const std::string& to, const std::string& from) {
  return "CONVERT(INT,Year(" + to + ")+Month(" + to + ")*0.01+" + "Day(" + to + ")*0.0001-Year(" +
         from + ")-Month(" + from + ")*0.01-Day(" + from + ")*0.0001 " + ",102)";
}

// The date unit words; empty for any other unit.
std::string DateUnit(std::string_view unit) {
  if (unit == "年") return "Year";
  if (unit == "季") return "quarter";
  if (unit == "月") return "Month";
  if (unit == "日") return "Day";
  return {};
}

std::string Wrap(const char* function, const Args& a) {
  return std::string(function) + "(" + a[0] + ")";
}

std::string PreStr(const Args& a) {
  const std::string& n = a[1];
  const std::string& ch = a[2];
  const auto count = TryStrToInt(n);
  if (!count) throw CalcError("'" + n + "' is not a valid integer value");
  if (*count > kMaxRepeat) {
    throw CalcLimitError("PreStr 函数 长度不能超过 " + std::to_string(kMaxRepeat));
  }
  std::string pad;
  for (int i = 0; i < *count; ++i) pad += ch;
  return "(CASE WHEN Len(IsNull(" + a[0] + ",''))<=" + n + " then " + "Left('" + pad + "'," + n +
         "-Len(IsNull(" + a[0] + ",'') ))+isnull(" + a[0] + " ,'') " + "ELSE Right(" + a[0] + ", " +
         n + ") END)";
}

// Whether a translated argument is a date: a date item is its bare column (every other item is
// wrapped in IsNull), or a call that gives a date.
bool ReadsAsDate(std::string_view arg) {
  const std::string_view a = TrimFormulaText(arg);
  if (a.empty()) return false;
  const bool bare = std::all_of(a.begin(), a.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (bare) return !(a[0] >= '0' && a[0] <= '9');
  for (std::string_view call : {"GetDate(", "DateAdd(", "CONVERT(DateTime,"}) {
    if (a.size() >= call.size() && ascii::EqualsNoCase(a.substr(0, call.size()), call)) return true;
  }
  return false;
}

std::string ConvertTo(const Args& a) {
  const std::string_view type = TrimFormulaText(a[1]);
  const char* target = ascii::EqualsNoCase(type, "Int")      ? "Int"
                       : ascii::EqualsNoCase(type, "String") ? "VarChar(150)"
                       : ascii::EqualsNoCase(type, "Date")   ? "DateTime"
                       : ascii::EqualsNoCase(type, "Number") ? "Float"
                                                             : nullptr;
  if (!target) throw CalcError("Convert 函数 格式错误");
  // A server refuses style 102 for a float to text; numbers go without it, as Str does.
  if (std::string_view(target) == "VarChar(150)" && !ReadsAsDate(a[0]))
    return std::string("CONVERT(") + target + "," + a[0] + ")";
  return std::string("CONVERT(") + target + "," + a[0] + ",102)";
}

// a is read as a column reference "set.item"; without a dot it is an item of the person set.
// The persons kept are those whose value is held by no other person; in a history set only
// each person's latest row counts.
std::string Distinct(const Args& args) {
  const std::string a(TrimFormulaText(args[0]));
  std::string t = "A01";
  std::string f = a;
  if (const auto dot = a.find('.'); dot != std::string::npos) {
    const std::size_t from = dot >= 3 ? dot - 3 : 0;
    t = a.substr(from, dot - from);
    f = a.substr(dot + 1, 5);
  }
  if (ascii::EqualsNoCase(t, "A01")) {
    return "(A01.PersonID in (select Personid from A01 where " + f + " in " + "(select " + f +
           " from A01 group by " + f + " having count(*)=1)))";
  }
  const std::string latest =
      t + ".DispOrder=(Select Max(DispOrder) from " + t + " U where " + t + ".PersonID=U.PersonID";
  return "(A01.PersonID in (Select " + t + ".PersonID from A01," + t + " where A01.PersonId=" + t +
         ".PersonID and " + latest + ") " + "and " + t + "." + f + " in (" + "Select " + f +
         " from A01," + t + " where A01.PersonId=" + t + ".PersonID and " + latest + " " +
         ") group by " + t + "." + f + " having Count(*)=1)) )";
}

std::string CodeIDToName(const Args& a) {
  return "dbo.QX_CodeItemIDToName(" + a[0] + "," + a[1] + ")";
}

struct BuiltIn {
  const char* name;
  Translator translate;
};

// The fixed order counts only for ties between names of equal length.
const std::array<BuiltIn, 36> kBuiltIns = {{
    {"Year", [](const Args& a) { return DatePart("Year", a); }},
    {"Month", [](const Args& a) { return DatePart("Month", a); }},
    {"Day", [](const Args& a) { return DatePart("Day", a); }},
    {"ToDay", [](const Args&) { return std::string("GetDate()"); }},
    {"Years", [](const Args& a) { return WholeYears(a[0], a[1]); }},
    {"Months", [](const Args& a) { return "DateDiff(mm," + a[0] + "," + a[1] + ")"; }},
    {"Days", [](const Args& a) { return "DateDiff(dd," + a[0] + "," + a[1] + ")"; }},
    {"Age", [](const Args& a) { return WholeYears("GetDate()", a[0]); }},
    {"WorkAge", [](const Args& a) { return "Year(GetDate())-Year(" + a[0] + ")+1"; }},
    {"DateAdd",
     [](const Args& a) {
       const std::string unit = DateUnit(TrimFormulaText(a[0]));
       if (unit.empty()) throw CalcError("DateAdd 函数 参数错误");
       return "DateAdd(" + unit + "," + a[1] + "," + a[2] + ")";
     }},
    {"DateDiff",
     [](const Args& a) {
       std::string unit = DateUnit(TrimFormulaText(a[0]));
       if (unit.empty()) unit = TrimFormulaText(a[0]);
       return "DateDIFF(" + unit + "," + a[1] + "," + a[2] + ")";
     }},
    {"Len", [](const Args& a) { return Wrap("Len", a); }},
    {"Str",
     [](const Args& a) {
       if (a.Count() == 3) return "LTrim(RTrim(Str(" + a[0] + "," + a[1] + "," + a[2] + ")))";
       // Without a style: a server refuses 102 for a float, and style 0 is the text a number
       // has always given here.
       return "Convert(varchar(50)," + a[0] + ")";
     }},
    {"Lower", [](const Args& a) { return Wrap("Lower", a); }},
    {"Upper", [](const Args& a) { return Wrap("Upper", a); }},
    {"LTrim", [](const Args& a) { return Wrap("LTrim", a); }},
    {"RTrim", [](const Args& a) { return Wrap("RTrim", a); }},
    {"Trim", [](const Args& a) { return "LTRim(RTrim(" + a[0] + "))"; }},
    {"Left", [](const Args& a) { return "Left(" + a[0] + "," + a[1] + ")"; }},
    {"Right", [](const Args& a) { return "Right(" + a[0] + "," + a[1] + ")"; }},
    {"SubStr", [](const Args& a) { return "SubString(" + a[0] + "," + a[1] + "," + a[2] + ")"; }},
    {"Replace", [](const Args& a) { return "Replace(" + a[0] + "," + a[1] + "," + a[2] + ")"; }},
    {"PreStr", &PreStr},
    {"Int", [](const Args& a) { return "CONVERT(INT," + a[0] + ",102)"; }},
    {"Round", [](const Args& a) { return "Round(" + a[0] + "," + a[1] + ")"; }},
    // Each operand in brackets, so that Mod(x+1,3) keeps its meaning.
    {"Mod",
     [](const Args& a) {
       return "(" + a[0] + ")-(" + a[1] + ")*FLOOR((" + a[0] + ")/(" + a[1] + "))";
     }},
    {"IIF",
     [](const Args& a) {
       return "(CASE WHEN " + a[0] + " THEN " + a[1] + " ELSE " + a[2] + " END)";
     }},
    {"Convert", &ConvertTo},
    {"FenToYuan",
     [](const Args& a) {
       const std::string whole = "CONVERT(INT," + a[0] + ",102)";
       return "(CASE WHEN (" + a[0] + ")>" + whole + " THEN " + whole + "+1 ELSE" + " " + whole +
              " END)";
     }},
    {"JiaoToYuan",
     [](const Args& a) {
       const std::string whole = "CONVERT(INT," + a[0] + ",102)";
       return "(CASE WHEN (" + a[0] + ")>=CONVERT(int," + a[0] + ",102)+0.1 " + "THEN " + whole +
              "+1 " + "ELSE " + whole + " " + "END)";
     }},
    {"IF", [](const Args& a) { return " CASE WHEN " + a[0] + " THEN "; }},
    {"ElseIf", [](const Args& a) { return " WHEN " + a[0] + " THEN "; }},
    {"Distinct", &Distinct},
    {"CodeIDToName", &CodeIDToName},
    // The client's date as a literal, the business date of the call.
    {"OperationDate", [](const Args&) { return "'" + DateToStr(ClientNow()) + "'"; }},
    {"CodeToName", &CodeIDToName},
}};

const BuiltIn* FindBuiltIn(std::string_view name) {
  for (const BuiltIn& f : kBuiltIns) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

}  // namespace

std::string_view TrimFormulaText(std::string_view text) {
  const auto trimmed = [](char c) { return static_cast<unsigned char>(c) < 33; };
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  return text;
}

void TFunction::SetName(std::string name) {
  if (TFunction* other = owner_.Find(name); other && other != this) throw CalcError("");
  name_ = std::move(name);
}

std::string TFunction::Calculate(TvoStringCalc& sender, const CalcOperands& operands) const {
  std::string returnValue = "0";
  if (OnCalculate) OnCalculate(sender, operands, returnValue);
  return returnValue;
}

TFunction& TFunctions::Add() {
  items_.push_back(std::unique_ptr<TFunction>(new TFunction(*this)));
  return *items_.back();
}

TFunction* TFunctions::Find(std::string_view name) const {
  for (const auto& item : items_) {
    if (ascii::EqualsNoCase(item->Name(), name)) return item.get();
  }
  return nullptr;
}

std::string TvoStringCalc::Calculate(std::string_view expression) {
  names_ = RecognisableNames();
  return Expand(expression, 0);
}

std::string TvoStringCalc::CallFunction(const std::string& name, const CalcOperands& operands) {
  if (Functions.DefaultCalculate) {
    if (const BuiltIn* builtIn = FindBuiltIn(name)) {
      if (TFunction* item = Functions.Find(name)) return item->Calculate(*this, operands);
      return builtIn->translate(Args(builtIn->name, operands));
    }
  }
  if (TFunction* item = Functions.Find(name)) return item->Calculate(*this, operands);
  throw CalcError("");
}

std::vector<std::string_view> TvoStringCalc::BuiltInNames() {
  std::vector<std::string_view> names;
  for (const BuiltIn& f : kBuiltIns) names.emplace_back(f.name);
  return names;
}

std::vector<std::string> TvoStringCalc::RecognisableNames() const {
  std::vector<std::string> names;
  if (Functions.DefaultCalculate) {
    for (const BuiltIn& f : kBuiltIns) names.emplace_back(f.name);
  }
  for (int i = 0; i < Functions.Count(); ++i) names.push_back(Functions.Items(i).Name());
  // Longest first; among names of one length the earlier one.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return names;
}

std::string TvoStringCalc::MatchName(std::string_view rest) const {
  for (const std::string& name : names_) {
    if (!name.empty() && rest.size() > name.size() && rest[name.size()] == '(' &&
        ascii::StartsWithNoCase(rest, name)) {
      return name;
    }
  }
  return {};
}

std::string TvoStringCalc::Expand(std::string_view rest, int depth) {
  if (depth > kMaxNesting)
    throw CalcLimitError("函数嵌套层数不能超过 " + std::to_string(kMaxNesting) + " 层");
  std::string result;
  while (!rest.empty()) {
    const std::string name = MatchName(rest);
    if (name.empty()) {
      result += rest.front();
      rest.remove_prefix(1);
      continue;
    }
    rest.remove_prefix(name.size());

    // The argument text runs to the bracket that closes the call, or to the end.
    std::size_t close = std::string_view::npos;
    int level = 0;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] == '(') {
        ++level;
      } else if (rest[i] == ')') {
        if (level == 0) {
          close = i;
          break;
        }
        --level;
      }
    }
    std::string_view text =
        rest.substr(1, close == std::string_view::npos ? rest.size() : close - 1);
    rest.remove_prefix(close == std::string_view::npos ? rest.size() : close + 1);

    // Arguments end at a comma outside brackets; a comma as the last character stays in
    // the last argument.
    CalcOperands operands;
    while (!text.empty()) {
      text = TrimFormulaText(text);
      if (text.empty()) break;
      std::size_t end = text.size();
      level = 0;
      for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '(') {
          ++level;
        } else if (text[i] == ')') {
          if (level > 0) --level;
        } else if (text[i] == ',' && level == 0) {
          end = i;
          break;
        }
      }
      operands.push_back(Expand(text.substr(0, end), depth + 1));
      text.remove_prefix(std::min(end + 1, text.size()));
    }
    result += CallFunction(name, operands);
    if (result.size() > kMaxExpansion) {
      throw CalcLimitError("公式展开后超过 " + std::to_string(kMaxExpansion) + " 个字符");
    }
  }
  return result;
}

}  // namespace tolvaren
