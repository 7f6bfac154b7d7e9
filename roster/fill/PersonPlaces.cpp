/*
 * Maps the PersonIDs of read values to the fill's person places and turns each history item's
 * values into cell texts in place order. The constructor sorts pairs of collation key and place,
 * so that SlotsOf finds the run of places sharing one ID by binary search and every such place
 * takes the value. CellTexts resolves each row's person to slots, reusing that work across items
 * of one pass and taking precomputed list ranges where the pass was read beside the same list,
 * keeps the first row per place, and then writes one text per place.
 */
#include "roster/fill/PersonPlaces.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "platform/db/dialect/Values.h"
#include "platform/db/suite/HistoryRecords.h"

namespace tolvaren {

std::string CellText(const db::DbValue& value) {
  // Non-float values keep their own text form.
  if (!value.IsFloat()) return value.AsText();
  // The digits of printf's "%.15g", without its cost on every value of a large roster.
  char buffer[40];
  // General format with 15 significant digits drops a product's representation error: 4123.45 * 12
  // gives "49481.4".
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value.AsFloat(), std::chars_format::general, 15)
          .ptr;
  return std::string(buffer, end);
}

TPersonPlaces::TPersonPlaces(const std::vector<std::optional<std::string>>& ids, int count)
    : count_(count) {
  keys_.reserve(ids.size());
  for (std::size_t index = 0; index < ids.size(); ++index) {
    // A NULL PersonID gets no key, so its place never takes a value; the stored int is the place.
    if (ids[index]) keys_.emplace_back(db::dialect::TextKey(*ids[index]), static_cast<int>(index));
  }
  // Sorted by key, then by place, so equal keys form one run in place order.
  std::sort(keys_.begin(), keys_.end());
}

TPersonPlaces::Slots TPersonPlaces::SlotsOf(std::string_view personId) const {
  const std::string key = db::dialect::TextKey(personId);
  // Pairing the key with -1 sorts it before every real entry of that key, so lower_bound lands on
  // the run's first slot; an absent key gives an empty range.
  auto slot = std::lower_bound(keys_.begin(), keys_.end(), std::pair(key, -1));
  const auto begin = static_cast<std::size_t>(slot - keys_.begin());
  while (slot != keys_.end() && slot->first == key) ++slot;
  return {begin, static_cast<std::size_t>(slot - keys_.begin())};
}

TPersonPlaces::ListSlots TPersonPlaces::SlotsOfList(
    std::shared_ptr<const std::vector<std::string>> list) const {
  ListSlots out{std::move(list), {}};
  out.ranges.reserve(out.list->size());
  // The ranges run parallel to the list, so a person's placeInList indexes them directly.
  for (const std::string& id : *out.list) out.ranges.push_back(SlotsOf(id));
  return out;
}

std::vector<TPersonTexts> TPersonPlaces::CellTexts(std::vector<db::suite::HistoryItemValues>& items,
                                                   const ListSlots* list) const {
  // The slots of a pass's persons, found once for the items that share them: of each person's
  // first record's text, and of the latest's where that differs.
  std::shared_ptr<const db::suite::HistoryPersons> passPersons;
  std::vector<Slots> first;
  std::vector<std::pair<std::uint32_t, Slots>> last;
  std::vector<TPersonTexts> texts;
  texts.reserve(items.size());
  std::vector<std::int64_t> valueOf;  // the row of each person's value, or -1
  for (db::suite::HistoryItemValues& values : items) {
    const db::suite::HistoryPersons& persons = *values.persons;
    // Items of one pass share one HistoryPersons object, so comparing pointers recomputes slots
    // only when the pass changes: three items of one pass find their persons once.
    if (passPersons != values.persons) {
      passPersons = values.persons;
      // Precomputed ranges apply only when the pass was read beside this very list object.
      const bool listed = list && persons.list && persons.list == list->list;
      first.clear();
      first.reserve(persons.ids.size());
      for (std::size_t p = 0; p < persons.ids.size(); ++p) {
        first.push_back(listed && persons.placeInList[p] != persons.kUnlisted
                            ? list->ranges[persons.placeInList[p]]
                            : SlotsOf(persons.ids[p]));
      }
      last.clear();
      // The binary search below needs lastIds in ascending person order.
      for (const auto& [person, id] : persons.lastIds) last.emplace_back(person, SlotsOf(id));
    }
    valueOf.assign(count_, -1);
    for (std::size_t i = 0; i < values.rows.size(); ++i) {
      const std::uint32_t person = values.rows[i].person;
      auto [begin, end] = first[person];
      // For items named by the latest ID, a person's latest ID replaces the first record's slots
      // where one is listed.
      if (values.namedByLast && !last.empty()) {
        const auto found =
            std::lower_bound(last.begin(), last.end(), person,
                             [](const auto& entry, std::uint32_t p) { return entry.first < p; });
        if (found != last.end() && found->first == person) std::tie(begin, end) = found->second;
      }
      for (std::size_t slot = begin; slot < end; ++slot) {
        const int index = keys_[slot].second;
        // Places at or beyond count_ are ignored, and the first row wins: rows 0 and 4 for place 2
        // leave place 2 with row 0.
        if (index < count_ && valueOf[index] < 0) valueOf[index] = static_cast<std::int64_t>(i);
      }
    }
    TPersonTexts& out = texts.emplace_back();
    out.Reserve(count_);
    for (int index = 0; index < count_; ++index) {
      if (valueOf[index] < 0) {
        out.Add({});
        continue;
      }
      const db::DbValue& value = values.rows[static_cast<std::size_t>(valueOf[index])].value;
      // Text values are viewed without a copy; a converted text lives until Add has copied it.
      out.Add(value.IsText() ? std::string_view(std::get<std::string>(value.Raw()))
                             : std::string_view(CellText(value)));
    }
    // Releases the rows as soon as the item's texts are made.
    values.rows = {};
  }
  return texts;
}

}  // namespace tolvaren
