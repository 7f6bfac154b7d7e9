#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace tolvaren {

// A list that owns its objects: an entry that leaves the list by Delete, Remove, Clear or a
// smaller Count frees its object; Extract hands the object over instead. An entry is taken out
// of the list before its object is freed, so a destructor never sees itself in the list.
template <class T>
class TQXObjectList {
 public:
  TQXObjectList() = default;
  TQXObjectList(const TQXObjectList&) = delete;
  TQXObjectList& operator=(const TQXObjectList&) = delete;
  TQXObjectList(TQXObjectList&&) noexcept = default;
  TQXObjectList& operator=(TQXObjectList&& other) noexcept {
    if (this != &other) {
      Clear();
      items_ = std::move(other.items_);
    }
    return *this;
  }
  virtual ~TQXObjectList() { Clear(); }

  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  T* operator[](std::size_t index) const { return items_.at(index).get(); }
  T* First() const { return items_.empty() ? nullptr : items_.front().get(); }
  T* Last() const { return items_.empty() ? nullptr : items_.back().get(); }

  // Index of the new entry.
  std::size_t Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return items_.size() - 1;
  }
  void Insert(std::size_t index, std::unique_ptr<T> item) {
    if (index > items_.size()) index = items_.size();
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  }
  // -1 when absent.
  std::ptrdiff_t IndexOf(const T* item) const {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [item](const std::unique_ptr<T>& p) { return p.get() == item; });
    return it == items_.end() ? -1 : it - items_.begin();
  }

  void Delete(std::size_t index) { Take(index); }
  // Frees the object; its former index, or -1 when it is not in the list.
  std::ptrdiff_t Remove(const T* item) {
    const std::ptrdiff_t index = IndexOf(item);
    if (index >= 0) Take(static_cast<std::size_t>(index));
    return index;
  }
  // Takes the object out without freeing it; null when it is not in the list.
  std::unique_ptr<T> Extract(const T* item) {
    const std::ptrdiff_t index = IndexOf(item);
    return index < 0 ? nullptr : Take(static_cast<std::size_t>(index));
  }
  // Frees from the last entry to the first.
  void Clear() { SetCount(0); }
  // Growing adds empty entries; shrinking frees from the end.
  void SetCount(std::size_t count) {
    while (items_.size() > count) Take(items_.size() - 1);
    items_.resize(count);
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::unique_ptr<T> Take(std::size_t index) {
    auto item = std::move(items_.at(index));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return item;
  }

  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace tolvaren
