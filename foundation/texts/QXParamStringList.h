#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/texts/IQXParamList.h"

namespace tolvaren {

// Named settings as a Name=Value list text: entries "name=value" joined by ",", an entry in
// double quotes (inner quotes doubled) when it holds a blank, a control character, a double
// quote or a comma. Names compare without regard to ASCII case. Stored texts are read back
// through this class, so its forms must not change.
class TQXParamStringList : public IQXParamList {
 public:
  TQXParamStringList() = default;
  explicit TQXParamStringList(std::string_view text) { SetText(text); }

  // Replaces the whole list; entries without a name are dropped.
  void SetText(std::string_view text) override;
  std::string GetText() const override;
  // The non-empty names, sorted without regard to case when there are two or more.
  std::vector<std::string> GetNames() const override;

  std::string GetString(std::string_view name, std::string_view defaultValue) const override;
  int GetInteger(std::string_view name, int defaultValue) const override;
  // "0" false, any other integer true, "True"/"False" in any case.
  bool GetBoolean(std::string_view name, bool defaultValue) const override;
  // Read to the whole second.
  DateTime GetDateTime(std::string_view name, DateTime defaultValue) const override;
  double GetFloat(std::string_view name, double defaultValue) const override;
  bool Exists(std::string_view name) const;

  // An empty value deletes the entry. Throws ParamTextError for a name holding "=" (message:
  // name + " 中包含了 = 号") or an empty name, which would vanish on reading.
  void SetString(std::string_view name, std::string_view value);
  void SetInteger(std::string_view name, int value);
  void SetBoolean(std::string_view name, bool value);
  void SetDateTime(std::string_view name, DateTime value);
  void SetFloat(std::string_view name, double value);
  void Delete(std::string_view name);
  void Clear() { entries_.clear(); }
  // Deletes every empty entry.
  void Compact();

  // The entries as stored, "name=value".
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::ptrdiff_t IndexOfName(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;

  std::vector<std::string> entries_;
};

}  // namespace tolvaren
