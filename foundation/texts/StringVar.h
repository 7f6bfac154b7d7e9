#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvaren {

// A marker text ("<~name=~value~>") with string, integer and Boolean parameters; reads and
// writes exactly as TQXParamVarList does. The report's settings text uses the 32-bit and
// Boolean accessors.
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
  int GetInt(std::string_view name, int defaultValue) const;
  void SetInt(std::string_view name, int value);
  // True exactly when the stored value is "1" ("true" is false).
  bool GetBool(std::string_view name, bool defaultValue) const;
  void SetBool(std::string_view name, bool value);

 private:
  std::string text_;
};

}  // namespace tolvaren
