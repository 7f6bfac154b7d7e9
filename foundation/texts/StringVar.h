#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvaren {

// A marker text ("<~name=~value~>") with string and 64-bit integer parameters; reads and
// writes exactly as TQXParamVarList does.
class TvoStringVar {
 public:
  TvoStringVar() = default;
  explicit TvoStringVar(std::string_view text) : text_(text) {}

  const std::string& GetText() const { return text_; }
  void SetText(std::string_view text) { text_ = text; }

  std::string GetStr(std::string_view name, std::string_view defaultValue) const;
  // Throws ParamTextError for a value holding "~>" or "<~".
  void SetStr(std::string_view name, std::string_view value);
  std::int64_t GetInt64(std::string_view name, std::int64_t defaultValue) const;
  void SetInt64(std::string_view name, std::int64_t value);

 private:
  std::string text_;
};

}  // namespace tolvaren
