#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/suite/HistoryReadApart.h"
#include "platform/db/suite/HistoryRecords.h"
#include "roster/fill/PersonPlaces.h"

namespace tolvaren {

class TMCConditionItem;

// A history item's read: the set it reads, its translated expression, its condition as a WHERE
// text, and its pick as the cell item makes it (the mode with n and m, which a server's history
// procedure is given, and the pick they make; none when it picks nothing).
struct THistoryCall {
  std::string setID;
  std::string expr;
  std::string where;
  db::suite::HistoryMode mode = db::suite::HistoryMode::AscN;
  int n = 0;
  int m = 0;
  std::optional<db::suite::HistoryPick> pick;
  bool reverse = false;  // several picked values join from the last to the first
};

// The history items of one fill, read a set at a time. On the embedded store the items that
// read the same set under the same condition are read together by the history reader when the
// first of them is filled; each item's cell texts are kept until the fill takes them, so no work
// table is written or read back. While one group is placed, the next few are read apart (on
// connections of their own, where the suite layer finds that they read alike) and their texts
// made there; letting go of the groups stops those reads. A server of its own gets the procedure
// call of each item, as does an item whose group cannot be read together: the call then
// reports what fails, as it always did, and the log says why the group was not read.
class THistoryGroups {
 public:
  THistoryGroups(std::string personFilter, std::shared_ptr<const TPersonPlaces> places);
  THistoryGroups(const THistoryGroups&) = delete;
  THistoryGroups& operator=(const THistoryGroups&) = delete;

  // Plans the item's call into the group of its set and condition.
  void Add(const TMCConditionItem& item, THistoryCall call);
  // After the last Add: finds the persons the items read and starts reading the groups after
  // the first apart, while the fill lays out its sheet.
  void Start();
  // Whether both items are planned into one group.
  bool SameGroup(const TMCConditionItem& a, const TMCConditionItem& b) const;
  // The item's cell texts, its group read on first use; none when the item is to be filled by
  // its own call.
  std::optional<TPersonTexts> Take(const TMCConditionItem& item);

 private:
  // The cell texts of a group's items; none when the group is not read together.
  using GroupTexts = std::optional<std::vector<TPersonTexts>>;
  struct Group {
    std::string setID, where;
    std::vector<const TMCConditionItem*> items;
    std::vector<THistoryCall> calls;
    bool read = false;
    // Its read apart, when one was started, and the texts that read makes.
    std::unique_ptr<db::suite::HistoryReadApart> apart;
    std::shared_ptr<GroupTexts> apartTexts;
  };
  // Groups read apart at most at a time.
  static constexpr std::size_t kReadApart = 3;

  void Read(Group& group);
  std::vector<db::suite::HistoryItemRequest> RequestsOf(const Group& group) const;
  void FindPersons(db::Connection& connection);
  // Starts reading the next groups from `first` on apart, as far as they read alike there.
  void ReadAhead(db::Connection& connection, std::size_t first = 0);

  std::string personFilter_;
  std::shared_ptr<const TPersonPlaces> places_;
  // The persons the items read, found once for all groups (nothing but the items' own work
  // tables changes while a fill reads), and where they go.
  std::optional<db::suite::SelectedPersons> selected_;
  std::shared_ptr<const TPersonPlaces::ListSlots> selectedSlots_;
  std::vector<Group> groups_;
  std::map<const TMCConditionItem*, std::size_t> groupOf_;
  std::map<const TMCConditionItem*, TPersonTexts> texts_;
};

}  // namespace tolvaren
