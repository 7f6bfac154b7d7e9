#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvaren {

// Lines of name=value. Names are lower-cased before every lookup and write; a lookup finds the
// first line whose name matches.
class TAttribStrings {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  void GetItem(int index, std::string& name, std::string& value) const;
  std::string GetValue(std::string_view name, std::string_view defaultValue) const;
  void SetValue(std::string_view name, std::string_view value);
  // The lines as "name=value".
  std::vector<std::string> Strings() const;
  void SetStrings(const std::vector<std::string>& lines);

 protected:
  std::vector<std::pair<std::string, std::string>> items_;
};

// The report's option attributes.
class TReportAttrib : public TAttribStrings {};

// Macro values: in a header or footer text "&" + name stands for the value.
class TReportMacro : public TAttribStrings {
 public:
  static constexpr std::string_view kDate = "[日期]";
  static constexpr std::string_view kTime = "[时间]";
  static constexpr std::string_view kPage = "[页码]";
  static constexpr std::string_view kPageCount = "[总页数]";

  TReportMacro();
  const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }
};

}  // namespace tolvaren
