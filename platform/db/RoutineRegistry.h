#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db {

// The suite's stored procedures, implemented in C++. `EXEC name arg, ...` dispatches here; the
// routine runs its own statements (SQL Server text) through the same connection. Arguments
// arrive as values: quoted texts as text, numbers as numbers, a bare word as text.
using Routine = std::function<void(Connection& connection, const std::vector<DbValue>& args)>;

class RoutineRegistry {
 public:
  // Names compare without ASCII case; a later Add replaces an earlier one.
  void Add(std::string name, Routine routine) {
    routines_[ascii::Lower(name)] = std::move(routine);
  }
  const Routine* Find(std::string_view name) const {
    const auto it = routines_.find(ascii::Lower(name));
    return it == routines_.end() ? nullptr : &it->second;
  }
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // A server without that routine (an older suite database).
  void Remove(std::string_view name) { routines_.erase(ascii::Lower(name)); }
  // The registered names, in lower case.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, routine] : routines_) names.push_back(name);
    return names;
  }

 private:
  std::map<std::string, Routine> routines_;
};

}  // namespace tolvaren::db
