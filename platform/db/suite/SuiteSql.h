#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/TransactionGuard.h"
#include "platform/text/Blanks.h"

// Small pieces shared by the suite's routines. The statements they build are SQL Server text
// and run through the connection's dialect layer, since they carry the callers' fragments.
namespace tolvaren::db {
class SqliteConnection;
}

namespace tolvaren::db::suite {

// "[name]" with every "]" doubled, so that any text becomes one identifier and nothing more.
std::string Bracket(std::string_view name);

// A column or table name as callers hand it over, plain or bracketed; the bare name. An empty
// name is refused with a DbError naming `routine` and `what` the name is.
std::string NameArgument(std::string_view text, std::string_view routine, std::string_view what);

// A table name as callers hand it over: plain, bracketed, "#temp", with or without "dbo.".
// Returns the bare name; an empty name is refused with a DbError naming `routine`.
std::string TableNameArgument(std::string_view text, std::string_view routine);

// The columns of a table or view, in their order; DbError when it does not exist.
std::vector<std::string> ColumnNames(Connection& connection, std::string_view table);

bool HasColumn(const std::vector<std::string>& columns, std::string_view name);

// Refuses a call whose argument count differs from `expected`.
void CheckArgumentCount(std::string_view routine, const std::vector<DbValue>& args,
                        std::size_t expected);

// The embedded store behind a connection, for the few statements that the routines run in
// SQLite's own text; a DbError naming `what` on any other connection.
SqliteConnection& EmbeddedStore(Connection& connection, std::string_view what);
// A name quoted for SQLite's own text.
std::string SqliteName(std::string_view name);

// A temporary view of a set's records with one more column, HisStoreOrder: the order in
// which the records were stored (a later record has a larger number). SQL Server text has no
// such column, so the view is made in SQLite's own text; statements then read it by Name()
// like any temporary table. Dropped when the object goes. Needs the embedded store.
class StorageOrderView {
 public:
  StorageOrderView(Connection& connection, std::string_view setId);
  ~StorageOrderView();
  StorageOrderView(StorageOrderView&& other) noexcept;
  StorageOrderView(const StorageOrderView&) = delete;
  StorageOrderView& operator=(const StorageOrderView&) = delete;
  StorageOrderView& operator=(StorageOrderView&&) = delete;

  // "[#...]": the view's name for SQL Server text.
  std::string Name() const;

 private:
  SqliteConnection* store_;
};

// Runs `work` inside a transaction of its own unless the caller already holds one; rolls back
// when it throws.
template <typename Work>
void InTransaction(Connection& connection, Work&& work) {
  TransactionGuard transaction(connection, TransactionGuard::Nesting::Join);
  work();
  transaction.Commit();
}

}  // namespace tolvaren::db::suite
