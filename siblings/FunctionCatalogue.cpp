/*
 * Builds the function wizard's catalogue from two sources: the calculator's built-in names,
 * described through a fixed local table, and the script language's function list, whose argument
 * names come from their parameter types. BuildFunctionCall then turns a chosen function and its
 * typed arguments into call text, dropping blank optional arguments at the end.
 */
#include "siblings/FunctionCatalogue.h"

#include <algorithm>
#include <string_view>

#include "script/calc/VoStringCalc.h"
#include "script/lang/HRFunctionList.h"
#include "script/lang/HRTokens.h"

namespace tolvaren {

namespace {
// One entry of the description table; CalculatorFunctions matches it to a calculator name by name.
struct Described {
  const char* name;
  const char* description;
  std::vector<WizardParam> params;
};

WizardParam P(const char* name) {
  return {name, false, {}};
}
WizardParam Optional(const char* name) {
  return {name, true, {}};
}
// The calculator's units are offered as plain words, unlike the quoted literals DateUnits gives
// script functions.
WizardParam Unit() {
  return {"单位", false, {"年", "季", "月", "日"}};
}

// What each built-in function gives and what its arguments are.
const std::vector<Described>& Descriptions() {
  // Built on first call and shared by every later call.
  static const std::vector<Described> table = {
      {"Year", "日期的年份；不填日期时为今天的年份", {Optional("日期")}},
      {"Month", "日期的月份；不填日期时为今天的月份", {Optional("日期")}},
      {"Day", "日期是当月第几日；不填日期时为今天", {Optional("日期")}},
      {"ToDay", "今天的日期", {}},
      {"Years", "从日期2到日期1的整年数", {P("日期1"), P("日期2")}},
      {"Months", "从日期1到日期2相隔的月数", {P("日期1"), P("日期2")}},
      {"Days", "从日期1到日期2相隔的天数", {P("日期1"), P("日期2")}},
      {"Age", "从出生日期到今天的周岁", {P("出生日期")}},
      {"WorkAge", "工龄：今年的年份减去参加工作的年份再加一", {P("参加工作日期")}},
      {"DateAdd", "日期加上若干年、季、月或日", {Unit(), P("数量"), P("日期")}},
      {"DateDiff", "从日期1到日期2相隔的年、季、月或日数", {Unit(), P("日期1"), P("日期2")}},
      {"Len", "文本的长度", {P("文本")}},
      {"Str",
       "数字转为文本；给出总长度和小数位数时按其格式",
       {P("数字"), Optional("总长度"), Optional("小数位数")}},
      {"Lower", "文本转为小写", {P("文本")}},
      {"Upper", "文本转为大写", {P("文本")}},
      {"LTrim", "去掉文本左边的空格", {P("文本")}},
      {"RTrim", "去掉文本右边的空格", {P("文本")}},
      {"Trim", "去掉文本两边的空格", {P("文本")}},
      {"Left", "文本左边的若干字符", {P("文本"), P("字符数")}},
      {"Right", "文本右边的若干字符", {P("文本"), P("字符数")}},
      {"SubStr", "文本从起始位置起的若干字符", {P("文本"), P("起始位置"), P("字符数")}},
      {"Replace", "把文本中的查找内容替换为新内容", {P("文本"), P("查找内容"), P("替换为")}},
      {"PreStr", "在文本左边补足字符到指定长度", {P("文本"), P("长度"), P("补足字符")}},
      {"Int", "数字的整数部分", {P("数字")}},
      {"Round", "数字四舍五入到若干位小数", {P("数字"), P("小数位数")}},
      {"Mod", "被除数除以除数的余数", {P("被除数"), P("除数")}},
      {"IIF", "条件成立时取值1，否则取值2", {P("条件"), P("值1"), P("值2")}},
      {"Convert",
       "把值转为另一种类型",
       {P("值"), WizardParam{"类型", false, {"Int", "String", "Date", "Number"}}}},
      {"FenToYuan", "金额有零头时进为整元", {P("金额")}},
      {"JiaoToYuan", "金额零头满一角时进为整元", {P("金额")}},
      {"IF",
       "分情况取值：IF(条件) 值 ElseIf(条件) 值 … ELSE 值 END，其后部分直接写在公式中",
       {P("条件")}},
      {"ElseIf", "分情况取值中的下一种情况，写在 IF 之后", {P("条件")}},
      {"Distinct", "该指标的值与其他人都不相同的人员", {P("指标")}},
      {"CodeIDToName", "代码值对应的代码名称", {P("代码类"), P("代码值")}},
      {"OperationDate", "操作日期", {}},
      {"CodeToName", "代码值对应的代码名称", {P("代码类"), P("代码值")}},
  };
  return table;
}
// Both kinds of each token type (tt and ttt) get the same label; any type not listed gets the
// generic value label.
const char* TypeName(THRTokenType type) {
  switch (type) {
    case ttString:
    case tttString:
      return "文本";
    case ttInteger:
    case tttInteger:
      return "整数";
    case ttFloat:
    case tttFloat:
      return "数字";
    case ttDate:
    case tttDate:
      return "日期";
    case ttBoolean:
    case tttBoolean:
      return "条件";
    case ttField:
      return "指标";
    default:
      return "值";
  }
}

// The date units the script's date functions take, as the literals a script writes.
std::vector<std::string> DateUnits(std::string_view function) {
  // These are quoted because a script writes units as string literals; DateDiff gains two extra
  // units and DatePart one.
  std::vector<std::string> units = {"\"年\"", "\"月\"", "\"日\"", "\"季\"", "\"周\"", "\"天\""};
  if (function == "DateDiff") units.insert(units.end(), {"\"到月年\"", "\"到日年\""});
  if (function == "DatePart") units.push_back("\"星期\"");
  return units;
}
}  // namespace

WizardFunctionGroup ScriptFunctions() {
  WizardFunctionGroup group{"脚本函数", {}};
  const THRFunctionList& list = FunctionList();
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const THRFunctionItem& item = list.Items(i);
    WizardFunction f{item.Name, item.Description, {}};
    // The separator is added only after a non-empty description, so an empty one leaves just the
    // result clause.
    if (!f.description.empty()) f.description += "，";
    // ResultFromParam is zero-based: a value of 0 names the first parameter.
    f.description += item.HasResultParam()
                         ? "结果与第" + std::to_string(item.ResultFromParam + 1) + "个参数同类型"
                         : std::string("结果为") + TypeName(item.ResultType);
    // For these three functions the first parameter becomes a unit choice instead of a type label.
    const bool dated = item.Name == "DateAdd" || item.Name == "DateDiff" || item.Name == "DatePart";
    for (std::size_t k = 0; k < item.ParamTypes.size(); ++k) {
      if (k == 0 && dated) {
        f.params.push_back({"单位", false, DateUnits(item.Name)});
      } else {
        f.params.push_back({TypeName(item.ParamTypes[k]), false, {}});
      }
    }
    // Arguments of one type are told apart by number.
    std::vector<std::string> names;
    for (const auto& param : f.params) names.push_back(param.name);
    // names is a copy taken before renaming, so the counts see the plain labels. E.g. 文本, 整数, 整数
    // becomes 文本, 整数1, 整数2; a label that occurs once stays unnumbered.
    for (std::size_t k = 0; k < names.size(); ++k) {
      const auto same = std::count(names.begin(), names.end(), names[k]);
      const auto before = std::count(names.begin(), names.begin() + std::ptrdiff_t(k), names[k]);
      if (same > 1) f.params[k].name += std::to_string(before + 1);
    }
    group.functions.push_back(std::move(f));
  }
  return group;
}

// The calculator group comes first, then the script group.
WizardCatalogue DefaultWizardCatalogue() {
  return {CalculatorFunctions(), ScriptFunctions()};
}

WizardFunctionGroup CalculatorFunctions() {
  WizardFunctionGroup group{"公式函数", {}};
  // Order follows BuiltInNames. A name with no table entry keeps an empty description and no
  // parameters; the loop does not stop at a match, so a later entry of the same name would win.
  for (std::string_view name : TvoStringCalc::BuiltInNames()) {
    WizardFunction f{std::string(name), {}, {}};
    for (const Described& d : Descriptions())
      if (name == d.name) {
        f.description = d.description;
        f.params = d.params;
      }
    group.functions.push_back(std::move(f));
  }
  return group;
}

std::string BuildFunctionCall(const WizardFunction& function, std::vector<std::string> args) {
  // Missing arguments are padded with empty strings and extra ones dropped, so args and params
  // line up.
  args.resize(function.params.size());
  std::size_t count = args.size();
  // Only a trailing run of optional, blank-after-trim arguments is dropped; the run stops at the
  // first required or filled one. With Str's params and args {"x","",""} the text is "Str(x)";
  // with {"x","","2"} it is "Str(x,,2)".
  while (count > 0 && function.params[count - 1].optional &&
         TrimFormulaText(args[count - 1]).empty())
    --count;
  std::string text = function.name + "(";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ",";
    text += args[i];
  }
  return text + ")";
}

}  // namespace tolvaren
