#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

// String utilities of the utilities manager. Case is ignored for ASCII letters only; positions
// are 1-based byte positions, counts are characters.
class TQXStrUtils {
 public:
  bool IsDigit(char ch) const { return ch >= '0' && ch <= '9'; }
  // True also for an empty s.
  bool IsDigits(std::string_view s) const;
  // An integer when useStrToInt (as all callers pass), else IsDigits.
  bool IsInteger(std::string_view s, bool useStrToInt = true) const;
  bool IsFloat(std::string_view s) const;
  // A date in the module's form "yyyy-MM-dd".
  bool IsDate(std::string_view s) const;
  bool SameStr(std::string_view s1, std::string_view s2, bool ignoreCase) const;
  // Nothing when s or old is empty.
  void ReplaceAll(std::string& s, std::string_view old, std::string_view replacement,
                  bool ignoreCase) const;
  std::size_t PosEx(std::string_view sub, std::string_view s, std::ptrdiff_t offset,
                    bool ignoreCase = false) const;
  std::string RightStr(std::string_view s, int count) const;
  std::string IfThen(bool condition, std::string_view whenTrue, std::string_view whenFalse) const;
  std::string IncludeTrailingBackslash(std::string_view path) const;
  // s without every character that occurs in chars.
  std::string RemoveChars(std::string_view s, std::string_view chars) const;

  // Ascending numeric order: texts read as numbers, an empty text as 0; texts that are no
  // numbers come after all numbers, in text order (without regard to case).
  int CompareAsNumbers(std::string_view a, std::string_view b) const;
  void SortNumeric(std::vector<std::string>& list) const;
  // Neighbours equal without regard to case reduced to the last of them; sorted first (without
  // regard to case) when sort is set.
  void RemoveDuplicates(std::vector<std::string>& list, bool sort) const;

  // s between quote characters, inner quotes doubled.
  std::string QuotedStr(std::string_view s, char quote) const;
  // When s is longer than one character and starts and ends with quote: the text inside with
  // doubled quotes made single, up to the first lone quote; otherwise s.
  std::string DequotedStr(std::string_view s, char quote) const;
  // The module's home folder with a trailing separator.
  std::string GetExeDir() const;
  void CutAtNull(std::string& s) const;
  bool InArray(std::string_view s, const std::vector<std::string>& items, bool ignoreCase) const;
  // Spreadsheet column letters of a 1-based column: 1 "A", 27 "AA", 703 "AAA"; empty below 1.
  std::string GetColumnName(int col) const;
  // Without the characters " * / : < > ? \ |; with nameOnly the file-name part first.
  std::string ValidFileName(std::string_view s, bool nameOnly) const;
};

}  // namespace tolvaren
