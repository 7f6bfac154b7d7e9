#include "foundation/catalogue/SearchValue.h"

#include "foundation/catalogue/VoFields.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

std::string_view TrimmedBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

}  // namespace

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool DigitsBelow(std::string_view s, int limit) {
  return IsDigits(s) && s.size() <= 4 && std::stoi(std::string(s)) < limit;
}

bool IsNumberLiteral(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    return IsDigits(s.substr(i));
  }
  return i == s.size();
}

bool IsReadableDateValue(std::string_view v, int flag) {
  if (flag == 8 || flag == 9 || flag == 10) return IsDigits(v);
  if (v == "当年" || v == "当月" || v == "数字开始日期" || v == "数字截止日期") return true;
  if (v.size() == 4) return IsDigits(v);
  if (v.size() == 7 && v[4] == '-') {
    const std::string_view y = v.substr(0, 4), m = v.substr(5, 2);
    return (IsDigits(y) || y == "????") && DigitsBelow(m, 13);
  }
  if (v.size() == 10 && v[4] == '-' && v[7] == '-') {
    const std::string_view y = v.substr(0, 4), m = v.substr(5, 2), d = v.substr(8, 2);
    if (y == "????" && m == "??") return DigitsBelow(d, 32);
    return (IsDigits(y) || y == "????") && DigitsBelow(m, 13) && DigitsBelow(d, 32);
  }
  return false;
}

std::string SearchValueProblem(const TvoField& field, std::string_view value, int flag) {
  if (value.empty()) return {};
  const std::string name = field.ItemName.empty() ? field.ItemID : field.ItemName;
  const std::string type = ascii::Upper(field.ItemType);
  if (type == "N" && !IsNumberLiteral(TrimmedBlanks(value)))
    return "查询条件中指标 " + name + " 的值“" + std::string(value) + "”不是数字";
  if (type == "D" && !IsReadableDateValue(value, flag))
    return "查询条件中日期指标 " + name + " 的值“" + std::string(value) + "”无法识别";
  return {};
}

}  // namespace tolvaren
