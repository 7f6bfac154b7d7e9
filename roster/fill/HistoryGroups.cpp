/*
 * Groups the history reads of one fill by set and condition, so that items sharing both are read
 * in one call and each item is handed its own cell texts. Add plans every item before Start, which
 * finds the persons once and begins reading groups after the first on connections of their own.
 * Take reads an item's group on first use, taking a finished apart read when one exists and
 * otherwise reading on the fill's connection, then starts further apart reads. Any failure is only
 * logged and leaves the item without texts, so its caller fills it by its own call.
 */
#include "roster/fill/HistoryGroups.h"

#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "platform/db/suite/HistoryReadApart.h"

namespace tolvaren {

THistoryGroups::THistoryGroups(std::string personFilter,
                               std::shared_ptr<const TPersonPlaces> places)
    : personFilter_(std::move(personFilter)), places_(std::move(places)) {}

void THistoryGroups::Add(const TMCConditionItem& item, THistoryCall call) {
  std::size_t g = 0;
  // A linear search: a group matches only when both its set and its WHERE text are equal.
  while (g < groups_.size() && (groups_[g].setID != call.setID || groups_[g].where != call.where)) {
    ++g;
  }
  // Groups are only appended, and groupOf_ keeps indices rather than pointers, so a reallocation
  // of groups_ leaves it valid.
  if (g == groups_.size()) groups_.push_back({call.setID, call.where, {}, {}, false, {}, {}});
  groups_[g].items.push_back(&item);
  groups_[g].calls.push_back(std::move(call));
  // Keyed by the item's address, so the item must outlive these groups; a second Add of the same
  // item points this at the later group while the earlier group still lists it.
  groupOf_[&item] = g;
}

bool THistoryGroups::SameGroup(const TMCConditionItem& a, const TMCConditionItem& b) const {
  const auto groupA = groupOf_.find(&a), groupB = groupOf_.find(&b);
  // An item never added is in no group, so the result is false even when both arguments are that
  // same item.
  return groupA != groupOf_.end() && groupB != groupOf_.end() && groupA->second == groupB->second;
}

std::optional<TPersonTexts> THistoryGroups::Take(const TMCConditionItem& item) {
  const auto group = groupOf_.find(&item);
  if (group == groupOf_.end()) return std::nullopt;
  Group& g = groups_[group->second];
  // Read marks the group as read before anything can fail, so a failing group is never read twice
  // and its items then get none.
  if (!g.read) Read(g);
  const auto found = texts_.find(&item);
  if (found == texts_.end()) return std::nullopt;
  TPersonTexts texts = std::move(found->second);
  // The texts are moved out and erased, so a second Take of the same item gets none.
  texts_.erase(found);
  return texts;
}

std::vector<db::suite::HistoryItemRequest> THistoryGroups::RequestsOf(const Group& group) const {
  std::vector<db::suite::HistoryItemRequest> requests;
  for (const THistoryCall& call : group.calls) {
    // Requests follow the order of calls, which is the order of items, so entry i of a read's
    // texts belongs to items[i].
    requests.push_back({call.expr, call.pick, call.reverse});
  }
  return requests;
}

void THistoryGroups::FindPersons(db::Connection& connection) {
  // The persons are found once; a throwing SelectPersons leaves selected_ empty, so a later call
  // tries again.
  if (selected_) return;
  selected_ = db::suite::SelectPersons(connection, personFilter_);
  // When the selection tests false, selectedSlots_ stays null and CellTexts finds each person's
  // slots itself.
  if (*selected_) {
    selectedSlots_ =
        std::make_shared<const TPersonPlaces::ListSlots>(places_->SlotsOfList(*selected_));
  }
}

void THistoryGroups::Start() {
  try {
    db::Connection& connection = DMConn().Connection();
    connection.SetCommandTimeout(TDMConn::kHistoryFillTimeout);
    // A server connection or an empty plan prepares nothing; Take then reads each group in turn.
    if (!connection.EmbeddedStore() || groups_.empty()) return;
    FindPersons(connection);
    // The first group is read on the fill's own connection when the fill reaches it.
    ReadAhead(connection, 1);
  } catch (const std::exception& e) {
    LogMessage("the persons of the history items could not be found beforehand: " +
               std::string(e.what()));
  }
}

void THistoryGroups::Read(Group& group) {
  // Set first, so that every return or throw below leaves the group marked as read.
  group.read = true;
  try {
    db::Connection& connection = DMConn().Connection();
    connection.SetCommandTimeout(TDMConn::kHistoryFillTimeout);
    // Nothing is stored off the embedded store, so each item of the group is filled by its own
    // call.
    if (!connection.EmbeddedStore()) return;
    FindPersons(connection);
    GroupTexts texts;
    if (group.apart) {
      try {
        // If the apart read fails, texts stays empty and the group is read again below on this
        // connection.
        group.apart->Wait();
        texts = std::move(*group.apartTexts);
      } catch (const std::exception& e) {
        LogMessage("reading the history of set " + group.setID +
                   " on a connection of its own failed, it is read again: " + e.what());
      }
      // Releasing the apart read frees its place, so ReadAhead no longer counts it among the
      // running reads.
      group.apart.reset();
      group.apartTexts.reset();
    }
    if (!texts) {
      auto read = db::suite::ReadHistoryItems(connection, {group.setID, personFilter_, group.where},
                                              RequestsOf(group), *selected_);
      texts = places_->CellTexts(read, selectedSlots_.get());
    }
    // The next groups are read apart while this one is placed.
    ReadAhead(connection);
    for (std::size_t i = 0; i < group.items.size(); ++i)
      texts_[group.items[i]] = std::move((*texts)[i]);
  } catch (const std::exception& e) {
    LogMessage("reading the history of set " + group.setID +
               " for several items at once failed, each item is read alone: " + e.what());
  }
}

void THistoryGroups::ReadAhead(db::Connection& connection, std::size_t first) {
  std::size_t running = 0;
  // Counts the reads already running, so that at most kReadApart (3) run at once: with two
  // running, one more is started.
  for (const Group& g : groups_) running += g.apart != nullptr;
  for (std::size_t i = first; i < groups_.size() && running < kReadApart; ++i) {
    Group& g = groups_[i];
    if (g.read || g.apart) continue;
    try {
      // The texts are shared with the callback, which may run on the apart read's own connection;
      // places and slots are captured by shared pointer so they live as long as that read.
      auto texts = std::make_shared<GroupTexts>();
      g.apart = db::suite::HistoryReadApart::Start(
          connection, {g.setID, personFilter_, g.where}, RequestsOf(g), *selected_,
          TDMConn::kHistoryFillTimeout,
          [texts, places = places_,
           listSlots = selectedSlots_](std::vector<db::suite::HistoryItemValues>& values) {
            *texts = places->CellTexts(values, listSlots.get());
          });
      // A null start leaves the group to be read in its turn and does not count as running.
      if (!g.apart) continue;
      g.apartTexts = std::move(texts);
      ++running;
    } catch (const std::exception& e) {
      LogMessage("the history of set " + g.setID +
                 " could not be read apart, it is read in its turn: " + e.what());
    }
  }
}

}  // namespace tolvaren
