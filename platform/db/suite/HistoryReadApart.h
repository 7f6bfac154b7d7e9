#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/suite/HistoryRecords.h"

// Reads of the history reader on connections of their own, so that several sets are read at
// once while their caller goes on. Whether such a read reads what the caller's connection reads
// is decided here, and a read its owner lets go of is stopped rather than waited for.
namespace tolvaren::db::suite {

// Whether statements over these texts (names of sets, expressions, conditions) read the same
// on a connection of its own to the embedded store's file as on `connection`: it is the
// embedded store, holds no transaction whose changes another connection would not see, and
// has no table of its own (its temporary ones) whose name the texts may mention.
bool ReadsAlikeOnOwnConnection(Connection& connection, const std::vector<std::string_view>& texts);

// ReadHistoryItems of one source on a connection and a thread of its own.
class HistoryReadApart {
 public:
  // Runs on the read's thread with the values read; the read is done when it returns.
  using Then = std::function<void(std::vector<HistoryItemValues>&)>;

  // Starts the read of a source whose persons were selected beforehand (SelectPersons gave a
  // list) on a connection of its own to the embedded store behind `connection`, its statements
  // stopping after `timeoutSeconds`. Null when such a read would not read what `connection`
  // reads (ReadsAlikeOnOwnConnection of the source's texts and A01) or the persons were not
  // selected beforehand (a filter's own search reads the caller's tables).
  static std::unique_ptr<HistoryReadApart> Start(Connection& connection, HistorySource source,
                                                 std::vector<HistoryItemRequest> items,
                                                 SelectedPersons selected, int timeoutSeconds,
                                                 Then then);

  HistoryReadApart(const HistoryReadApart&) = delete;
  HistoryReadApart& operator=(const HistoryReadApart&) = delete;
  // Interrupts a read still under way and waits only for its statement to stop.
  ~HistoryReadApart();

  // Waits for the read to end; raises what the read or `then` raised.
  void Wait();

 private:
  HistoryReadApart() = default;

  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::future<void> done_;
};

}  // namespace tolvaren::db::suite
