#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/DbValue.h"

namespace tolvaren {

namespace db::suite {
struct HistoryItemValues;
}

// One item's cell texts for the persons of a fill in their order, kept in one buffer: a large
// roster's texts are mostly short.
class TPersonTexts {
 public:
  void Reserve(std::size_t persons) { ends_.reserve(persons); }
  void Add(std::string_view text) {
    chars_ += text;
    ends_.push_back(chars_.size());
  }
  std::size_t Size() const { return ends_.size(); }
  std::string_view operator[](std::size_t person) const {
    const std::size_t begin = person == 0 ? 0 : ends_[person - 1];
    return std::string_view(chars_).substr(begin, ends_[person] - begin);
  }

 private:
  std::string chars_;
  std::vector<std::size_t> ends_;
};

// Where the persons of a fill go: each person's PersonID as values name it (the text
// collation's key: without case and trailing blanks, as the server compares keys) with the
// person's place, its index in the fill's order. Read once, then shared by whatever places values,
// in any thread.
class TPersonPlaces {
 public:
  using Slots = std::pair<std::size_t, std::size_t>;  // [begin, end) of the sorted keys
  // The slots of each person of a list that passes were read beside (HistoryPersons::list).
  struct ListSlots {
    std::shared_ptr<const std::vector<std::string>> list;
    std::vector<Slots> ranges;
  };

  // The persons' PersonIDs in the fill's order (none for a NULL one); places at or beyond
  // `count` take no value.
  TPersonPlaces(const std::vector<std::optional<std::string>>& ids, int count);

  int Count() const { return count_; }
  ListSlots SlotsOfList(std::shared_ptr<const std::vector<std::string>> list) const;

  // The cell texts of items' values for the persons in their order: a person with two values
  // keeps the first, a person with none gets "". Items read in one pass share the work of
  // finding their persons, as do passes read beside `list`. The values are used up.
  std::vector<TPersonTexts> CellTexts(std::vector<db::suite::HistoryItemValues>& items,
                                      const ListSlots* list) const;

 private:
  Slots SlotsOf(std::string_view personId) const;

  std::vector<std::pair<std::string, int>> keys_;  // sorted
  int count_;
};

// A value as its cell text. Floats take at most 15 significant digits, as data sets give them:
// a product such as 4123.45 * 12 must read back as a number, not as a 17-digit text.
std::string CellText(const db::DbValue& value);

}  // namespace tolvaren
