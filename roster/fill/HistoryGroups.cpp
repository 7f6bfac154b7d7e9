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

std::vector<db::suite::HistoryItemRequest> THistoryGroups::RequestsOf(const Group& group) const {
  std::vector<db::suite::HistoryItemRequest> requests;
  for (const THistoryCall& call : group.calls) {
    requests.push_back({call.expr,
                        db::suite::PickOfMode("sp_GetItemHistoryEx2", call.mode, call.n, call.m),
                        call.reverse});
  }
  return requests;
}

void THistoryGroups::Read(Group& group) {
  group.read = true;
  try {
    db::Connection& connection = DMConn().Connection();
    connection.SetCommandTimeout(TDMConn::kHistoryFillTimeout);
    if (!connection.EmbeddedStore()) return;
    if (!selected_) selected_ = db::suite::SelectPersons(connection, personFilter_);
    db::suite::ItemsInOnePass read;
    if (group.apart) {
      try {
        read = group.apart->get();
      } catch (const std::exception& e) {
        LogMessage("reading the history of set " + group.setID +
                   " on a connection of its own failed, it is read again: " + e.what());
      }
      group.apart.reset();
    }
    if (!read) {
      read = db::suite::ReadItemsInOnePass(connection, {group.setID, personFilter_, group.where},
                                           RequestsOf(group), *selected_);
    }
    // The next groups are read apart while this one is placed.
    ReadAhead(connection);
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

void THistoryGroups::ReadAhead(db::Connection& connection) {
  // Few persons are found through the fill's own table, which only its connection has.
  if (!*selected_) return;
  std::size_t running = 0;
  for (const Group& g : groups_) running += g.apart.has_value();
  for (Group& g : groups_) {
    if (running >= kReadApart) break;
    if (g.read || g.apart) continue;
    try {
      std::vector<std::string_view> texts = {g.setID, g.where, "A01"};
      for (const THistoryCall& call : g.calls) texts.push_back(call.expr);
      if (!db::suite::ReadsAlikeOnOwnConnection(connection, texts)) continue;
      g.apart = db::suite::ReadItemsInOnePassApart(connection, {g.setID, personFilter_, g.where},
                                                   RequestsOf(g), *selected_,
                                                   TDMConn::kHistoryFillTimeout);
      ++running;
    } catch (const std::exception&) {
      // Read in its turn.
    }
  }
}

}  // namespace tolvaren
