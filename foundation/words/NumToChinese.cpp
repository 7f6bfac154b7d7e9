/*
 * Spells a double in Chinese numeral words in three passes. Each integer digit is first written
 * with its place unit, zeros included. Folder then rewrites the string to drop empty places and
 * merge zero runs. Last, the decimal digits are appended, with money units for amounts. Money text
 * is folded a second time so that zero decimals collapse as well, while plain numbers get a point
 * before their decimals and are not folded again.
 */
#include "foundation/words/NumToChinese.h"

#include <array>
#include <string_view>

#include "foundation/texts/NumberText.h"
#include "foundation/utils/MessageBox.h"

namespace tolvaren {

namespace {

constexpr std::array<const char*, 10> kUpperDigits = {"零", "壹", "贰", "叁", "肆",
                                                      "伍", "陆", "柒", "捌", "玖"};
constexpr std::array<const char*, 10> kLowerDigits = {"○",  "一", "二", "三", "四",
                                                      "五", "六", "七", "八", "九"};
// Integer places 2 to 16.
constexpr std::array<const char*, 15> kUpperPlaces = {
    "拾", "佰", "仟", "万", "拾", "佰", "仟", "亿", "拾", "佰", "仟", "兆", "拾", "佰", "仟"};
constexpr std::array<const char*, 15> kLowerPlaces = {
    "十", "百", "千", "万", "十", "百", "千", "亿", "十", "百", "千", "兆", "十", "百", "千"};
constexpr std::array<const char*, 4> kDecimalUnits = {"角", "分", "厘", "毫"};

constexpr int kMaxIntegerDigits = 14;
constexpr std::size_t kMaxDecimals = 4;
constexpr const char* kTooLong = "数据超长(整数部分最多14位)，不能进行转换！";

// Every occurrence, left to right; replaced text is not searched again. The words are whole
// UTF-8 characters, so a byte search never matches inside another character.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, start)) {
    out.append(s, start, pos - start);
    out += to;
    start = pos + from.size();
  }
  out.append(s, start);
  s = std::move(out);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

class Folder {
 public:
  Folder(bool isMoney, bool upper)
      : isMoney_(isMoney),
        z_(upper ? "零" : "○"),
        qian_(upper ? "仟" : "千"),
        bai_(upper ? "佰" : "百"),
        shi_(upper ? "拾" : "十") {}

  // Traced for 100 as money: 壹佰零拾零元整 becomes 壹佰零零元整, then 壹佰零元整, and finally 壹佰元整.
  void Fold(std::string& s, bool hasDecimals) const {
    DropZeroPlaces(s);
    if (isMoney_) {
      ReplaceAll(s, z_ + "元", "元");
      // A zero decimal keeps only its zero: for 100.05 the second fold turns 元零角伍分 into 元零伍分.
      for (const char* unit : kDecimalUnits) ReplaceAll(s, z_ + unit, z_);
    }
    CollapseZeros(s);
    DropZeroPlaces(s);
    ReplaceAll(s, "兆亿", "兆");
    // With both the 亿 and the 万 group empty, 兆 is followed by 万 here.
    ReplaceAll(s, "兆万", "兆");
    // For 100000000 as money the earlier steps leave 壹亿万零元整; this rule and the 零元 rule below then
    // give 壹亿元整.
    ReplaceAll(s, "亿万", "亿");
    ReplaceAll(s, "万千", "万");
    ReplaceAll(s, "万仟", "万");
    if (isMoney_) ReplaceAll(s, z_ + "元", hasDecimals ? "元" + z_ : std::string("元"));
    CollapseZeros(s);
    // With an integer part of 0 the money text starts with 元 here, so 0.5 ends with nothing before
    // 伍角.
    if (StartsWith(s, "元")) s.erase(0, std::string_view("元").size());
    // Leading zeros are removed for money only, so a plain 0.5 keeps its zero and reads ○.五.
    if (isMoney_) {
      while (StartsWith(s, z_)) s.erase(0, z_.size());
    }
    // A trailing zero goes: plain 10000 collapses to 一万○ and ends as 一万.
    while (s.size() >= z_.size() && s.compare(s.size() - z_.size(), z_.size(), z_) == 0) {
      s.resize(s.size() - z_.size());
    }
  }

 private:
  // Before a group unit (兆, 亿, 万) the zero goes and the unit stays; before 千, 百 or 十 the unit goes
  // and the zero stays, so 零佰 becomes 零.
  void DropZeroPlaces(std::string& s) const {
    ReplaceAll(s, z_ + "兆", "兆");
    ReplaceAll(s, z_ + "亿", "亿");
    ReplaceAll(s, z_ + "万", "万");
    ReplaceAll(s, z_ + qian_, z_);
    ReplaceAll(s, z_ + bai_, z_);
    ReplaceAll(s, z_ + shi_, z_);
  }

  // ReplaceAll does not search its own output again, so one pass turns three zeros into two; the
  // loop repeats until no pair is left.
  void CollapseZeros(std::string& s) const {
    const std::string twice = z_ + z_;
    while (s.find(twice) != std::string::npos) ReplaceAll(s, twice, z_);
  }

  bool isMoney_;
  std::string z_, qian_, bai_, shi_;
};

}  // namespace

std::string DigitToChinese(char digit, bool upper) {
  if (digit < '0' || digit > '9') return {};
  return (upper ? kUpperDigits : kLowerDigits)[static_cast<std::size_t>(digit - '0')];
}

std::string PositionUnit(int pos, bool isMoney, bool upper, bool isDecimal) {
  if (isDecimal) {
    if (!isMoney || pos < 1 || pos > static_cast<int>(kDecimalUnits.size())) return {};
    return kDecimalUnits[static_cast<std::size_t>(pos - 1)];
  }
  // Place 1 is the units place: 元 for money and nothing for plain numbers. Places 2 to 16 index
  // the tables from 0, so place 5 gives 万.
  if (pos == 1) return isMoney ? "元" : "";
  if (pos < 2 || pos > 16) return {};
  return (upper ? kUpperPlaces : kLowerPlaces)[static_cast<std::size_t>(pos - 2)];
}

void NumToChinese(bool isMoney, bool upper, std::string& result, double value) {
  result.clear();
  std::string text = FloatToStr(value);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.erase(0, 1);
  // A negative exponent is a residue far below the smallest unit: it reads as zero. Any other
  // exponent form (10^15 and more) and the infinities are too long.
  if (text.find("E-") != std::string::npos) text = "0";
  if (text.find_first_not_of("0123456789.") != std::string::npos) {
    ShowMessageBox(kTooLong, "提示", {MsgButtons::Ok, MessageIcon::Warning});
    return;
  }

  const std::size_t point = text.find('.');
  const std::string intPart = text.substr(0, point);
  // With no point, substr takes the whole text. Decimals are cut to four digits, so 1.23456 keeps
  // 2345.
  std::string decPart = point == std::string::npos ? "" : text.substr(point + 1, kMaxDecimals);
  // Decimals that cut to zero are no decimals: 5.00001 is 伍元整.
  if (decPart.find_first_not_of('0') == std::string::npos) decPart.clear();
  if (static_cast<int>(intPart.size()) > kMaxIntegerDigits) {
    ShowMessageBox(kTooLong, "提示", {MsgButtons::Ok, MessageIcon::Warning});
    return;
  }

  const int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    result += DigitToChinese(intPart[static_cast<std::size_t>(i)], upper);
    // n - i counts places from the right: 305 as money is written 叁佰零拾伍元 before folding.
    result += PositionUnit(n - i, isMoney, upper, false);
  }
  if (isMoney && decPart.empty()) result += "整";
  // Plain numbers are folded before their decimals are added, so the zero rules never touch the
  // decimal digits.
  if (!isMoney && !decPart.empty()) result += ".";

  const Folder folder(isMoney, upper);
  folder.Fold(result, !decPart.empty());
  for (std::size_t i = 0; i < decPart.size(); ++i) {
    result += DigitToChinese(decPart[i], upper);
    result += PositionUnit(static_cast<int>(i) + 1, isMoney, upper, true);
  }
  if (isMoney) folder.Fold(result, !decPart.empty());

  // A negative value that cuts to zero gets no 负.
  const bool zero = decPart.empty() && intPart.find_first_not_of('0') == std::string::npos;
  if (negative && !zero) result = "负" + result;
}

}  // namespace tolvaren
