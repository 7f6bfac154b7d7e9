#include "platform/db/suite/HistoryReadApart.h"

#include "platform/db/SqliteConnection.h"
#include "platform/db/suite/SqliteStatement.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::suite {

bool ReadsAlikeOnOwnConnection(Connection& connection, const std::vector<std::string_view>& texts) {
  SqliteConnection* store = connection.EmbeddedStore();
  if (!store || connection.InTransaction()) return false;
  SqliteStatement own(store->Handle(),
                      "SELECT name FROM temp.sqlite_master WHERE type IN ('table', 'view')");
  while (own.Step()) {
    const std::string name = own.Text(0);
    for (std::string_view text : texts) {
      if (ascii::FindNoCase(text, name) != std::string_view::npos) return false;
    }
  }
  return true;
}

ItemsInOnePass ReadItemsInOnePassApart(const std::filesystem::path& file,
                                       const HistorySource& source,
                                       std::span<const HistoryItemRequest> items,
                                       const SelectedPersons& selected, int timeoutSeconds) {
  if (!selected) throw DbError("a set is read apart only for persons selected beforehand");
  SqliteConnection own(file);
  own.SetCommandTimeout(timeoutSeconds);
  return ReadItemsInOnePass(own, source, items, selected);
}

}  // namespace tolvaren::db::suite
