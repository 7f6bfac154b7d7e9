#pragma once

#include <span>
#include <vector>

namespace tolvaren {

class RosterBuilder;

// The sample rosters of the demo database, over its catalogue (sets 基本情况, 学历, 职务, 工资).
struct SampleRoster {
  const char* name;
  void (*build)(RosterBuilder& builder);
};

// A plain person list; a roster of history items in several modes with a history condition;
// one with expressions, every kind of total, text parameters and serial numbers; a large one of
// 30 columns.
std::span<const SampleRoster> SampleRosters();

// The text parameters the samples use, stored for their owner as the parameter setup stores
// them.
struct SampleTextParam {
  const char* name;
  const char* value;
  const char* descript;
};
std::span<const SampleTextParam> SampleTextParams();

// Stores every sample as a new public roster through the call's data module, and the sample
// text parameters, both for the module's owner (the operator in the roster mode). Returns the
// new roster ids in sample order. Throws Error when something cannot be stored.
std::vector<int> StoreSampleRosters();

}  // namespace tolvaren
