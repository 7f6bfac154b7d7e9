/*
 * Decides whether a history read can run on a separate connection to the embedded store's file,
 * and runs it there on a std::async thread. Start returns null when the persons were not selected
 * beforehand, or when the texts might name the caller's temporary tables. The object and its
 * thread share a stop flag. Destruction sets the flag and waits, and Wait rethrows what the read
 * or the callback threw.
 */
#include "platform/db/suite/HistoryReadApart.h"

#include "platform/db/SqliteConnection.h"
#include "platform/db/suite/SqliteStatement.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::suite {

bool ReadsAlikeOnOwnConnection(Connection& connection, const std::vector<std::string_view>& texts) {
  SqliteConnection* store = connection.EmbeddedStore();
  // Inside a transaction, uncommitted changes would be invisible to a second connection.
  if (!store || connection.InTransaction()) return false;
  SqliteStatement own(store->Handle(),
                      "SELECT name FROM temp.sqlite_master WHERE type IN ('table', 'view')");
  while (own.Step()) {
    const std::string name = own.Text(0);
    for (std::string_view text : texts) {
      // This is a substring match without case, so a short temporary-table name can refuse a read
      // needlessly; that only keeps the read on the caller's connection.
      if (ascii::FindNoCase(text, name) != std::string_view::npos) return false;
    }
  }
  return true;
}

std::unique_ptr<HistoryReadApart> HistoryReadApart::Start(Connection& connection,
                                                          HistorySource source,
                                                          std::vector<HistoryItemRequest> items,
                                                          SelectedPersons selected,
                                                          int timeoutSeconds, Then then) {
  if (!selected) return nullptr;
  // With the persons selected, the statements leave the person filter out: it may name the
  // caller's own tables.
  std::vector<std::string_view> texts = {source.setId, source.condition, "A01"};
  for (const HistoryItemRequest& item : items) texts.push_back(item.expression);
  if (!ReadsAlikeOnOwnConnection(connection, texts)) return nullptr;
  std::unique_ptr<HistoryReadApart> read(new HistoryReadApart);
  read->done_ = std::async(
      std::launch::async, [file = connection.EmbeddedStore()->File(), source = std::move(source),
                           items = std::move(items), selected = std::move(selected), timeoutSeconds,
                           then = std::move(then), stop = read->stop_] {
        SqliteConnection own(file);
        own.SetCommandTimeout(timeoutSeconds);
        own.SetStop(stop);
        auto values = ReadHistoryItems(own, source, items, selected);
        // A stopped read raises instead of handing possibly partial values to then.
        if (stop->load()) throw DbError("the read of set " + source.setId + " was stopped");
        then(values);
      });
  return read;
}

HistoryReadApart::~HistoryReadApart() {
  stop_->store(true);
  // After Wait, get() has left the future invalid, so there is nothing left to wait for.
  if (done_.valid()) done_.wait();
}

void HistoryReadApart::Wait() {
  done_.get();
}

}  // namespace tolvaren::db::suite
