#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/utils/DateFormat.h"

namespace tolvaren {

// What the two parameter text forms have in common, for code that takes either. Holders share
// an object through std::shared_ptr.
class IQXParamList {
 public:
  virtual ~IQXParamList() = default;

  virtual std::vector<std::string> GetNames() const = 0;
  virtual std::string GetText() const = 0;
  virtual void SetText(std::string_view text) = 0;
  virtual std::string GetString(std::string_view name, std::string_view defaultValue) const = 0;
  virtual int GetInteger(std::string_view name, int defaultValue) const = 0;
  virtual bool GetBoolean(std::string_view name, bool defaultValue) const = 0;
  virtual DateTime GetDateTime(std::string_view name, DateTime defaultValue) const = 0;
  virtual double GetFloat(std::string_view name, double defaultValue) const = 0;
};

}  // namespace tolvaren
