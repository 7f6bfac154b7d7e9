#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/texts/IQXParamList.h"

namespace tolvaren {

// Named settings in a marker text: "<~name=~value~>" one after another. Names are written in
// ASCII lower case and looked up after lower-casing, so lookups ignore ASCII case. Text around
// the parameters is kept (except by Compact). Stored texts are read back through this class,
// so its forms must not change.
class TQXParamVarList : public IQXParamList {
 public:
  TQXParamVarList() = default;
  explicit TQXParamVarList(std::string_view text) : text_(text) {}

  // Offsets (0-based) of the key's "<~" and of the first "~>" after the key.
  bool FindParam(std::string_view name, std::size_t& startPos, std::size_t& endPos) const;

  std::vector<std::string> GetNames() const override;
  std::string GetText() const override { return text_; }
  void SetText(std::string_view text) override { text_ = text; }
  void Clear() { text_.clear(); }

  std::string GetString(std::string_view name, std::string_view defaultValue) const override;
  int GetInteger(std::string_view name, int defaultValue) const override;
  // True exactly when the stored value is "1".
  bool GetBoolean(std::string_view name, bool defaultValue) const override;
  // The date alone, in the short date form.
  DateTime GetDateTime(std::string_view name, DateTime defaultValue) const override;
  double GetFloat(std::string_view name, double defaultValue) const override;
  bool Exists(std::string_view name) const;

  // Throws ParamTextError for a value holding "~>" or "<~" (it would read back differently);
  // callers that take a user's text check it with CanStore first.
  void SetString(std::string_view name, std::string_view value);
  void SetInteger(std::string_view name, int value);
  void SetBoolean(std::string_view name, bool value);
  void SetDateTime(std::string_view name, DateTime value);
  void SetFloat(std::string_view name, double value);
  void Delete(std::string_view name);

  // Keeps the complete parameters alone, dropping every other text.
  void Compact();

  static bool CanStore(std::string_view value);

 private:
  std::string text_;
};

}  // namespace tolvaren
