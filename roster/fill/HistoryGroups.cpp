#include "roster/fill/HistoryGroups.h"

#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "platform/db/suite/HistoryProcedures.h"

namespace tolvaren {

THistoryGroups::THistoryGroups(std::string personFilter) : personFilter_(std::move(personFilter)) {}

void THistoryGroups::Add(const TMCConditionItem& item, THistoryCall call) {
  std::size_t g = 0;
  while (g < groups_.size() && (groups_[g].setID != call.setID || groups_[g].where != call.where)) {
    ++g;
  }
  if (g == groups_.size()) groups_.push_back({call.setID, call.where, {}, {}});
  groups_[g].items.push_back(&item);
  groups_[g].calls.push_back(std::move(call));
  groupOf_[&item] = g;
}

bool THistoryGroups::SameGroup(const TMCConditionItem& a, const TMCConditionItem& b) const {
  const auto groupA = groupOf_.find(&a), groupB = groupOf_.find(&b);
  return groupA != groupOf_.end() && groupB != groupOf_.end() && groupA->second == groupB->second;
}

std::unique_ptr<db::suite::HistoryItemValues> THistoryGroups::Take(const TMCConditionItem& item) {
  const auto group = groupOf_.find(&item);
  if (group == groupOf_.end()) return nullptr;
  Group& g = groups_[group->second];
  if (!g.read) Read(g);
  const auto found = values_.find(&item);
  if (found == values_.end()) return nullptr;
  auto values = std::move(found->second);
  values_.erase(found);
  return values;
}

void THistoryGroups::Read(Group& group) {
  group.read = true;
  try {
    std::vector<db::suite::HistoryItemRequest> requests;
    for (const THistoryCall& call : group.calls) {
      requests.push_back({call.expr,
                          db::suite::PickOfMode("sp_GetItemHistoryEx2", call.mode, call.n, call.m),
                          call.reverse});
    }
    db::Connection& connection = DMConn().Connection();
    connection.SetCommandTimeout(TDMConn::kHistoryFillTimeout);
    if (!connection.EmbeddedStore()) return;
    if (!selected_) selected_ = db::suite::SelectPersons(connection, personFilter_);
    auto read = db::suite::ReadItemsInOnePass(connection, {group.setID, personFilter_, group.where},
                                              requests, *selected_);
    if (!read) return;
    for (std::size_t i = 0; i < group.items.size(); ++i) {
      values_[group.items[i]] =
          std::make_unique<db::suite::HistoryItemValues>(std::move((*read)[i]));
    }
  } catch (const std::exception& e) {
    LogMessage("reading the history of set " + group.setID +
               " for several items at once failed, each item is read alone: " + e.what());
  }
}

}  // namespace tolvaren
