#pragma once

#include <string>
#include <vector>

#include "roster/session/RosterSession.h"

namespace tolvaren {

// The delete-roster dialog without its widgets: the rosters the main window's list shows for
// the same condition, and their deletion one at a time.
class TRosterDeletion {
 public:
  // Lists the rosters; query failures raise.
  explicit TRosterDeletion(const std::string& listCondition);

  const std::vector<TRosterListEntry>& Entries() const { return entries_; }
  // "删除" on entry index (-1: none chosen): asks, then removes the roster's cell definitions
  // and its row in one transaction. A failure is reported and the entry stays. True when the
  // roster was deleted.
  bool DeleteAt(int index);
  // Whether any roster was deleted so far.
  bool AnyDeleted() const { return anyDeleted_; }

 private:
  std::vector<TRosterListEntry> entries_;
  bool anyDeleted_ = false;
};

}  // namespace tolvaren
