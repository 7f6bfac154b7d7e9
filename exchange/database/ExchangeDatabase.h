#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/db/DbValue.h"

struct sqlite3;

// The exchange database: the rosters a send carries, as a plain SQLite file that any SQLite
// reader opens (no collation or function of ours in its schema).
namespace tolvaren::exchange {

// The one spelling of the database inside the exchange file, and of the exchange file.
inline constexpr std::string_view kExchangeDatabaseName = "VUVExData.mdb";
inline constexpr std::string_view kExchangeFileName = "VUVExData.GDT";

// The most a received exchange database may hold once unpacked.
inline constexpr std::uint64_t kMaxExchangeDatabaseBytes = 256ull << 20;

inline constexpr std::string_view kRosterTable = "Pub_MCEXInfo";
inline constexpr std::string_view kCellTable = "Pub_MCEXCondition";
inline constexpr std::string_view kVersionTable = "SendVersion";

struct ExchangeColumn {
  std::string_view name;
  std::string_view type;  // TEXT, INTEGER, REAL or BLOB
};

// The columns of each table in their stored order. Memo columns are TEXT so that texts such
// as "0012" keep their type.
std::span<const ExchangeColumn> RosterColumns();
std::span<const ExchangeColumn> CellColumns();
std::span<const ExchangeColumn> VersionColumns();

// One row, its values in the order of the table's columns.
using ExchangeRow = std::vector<db::DbValue>;

// The index of a column of RosterColumns() or CellColumns() by its name.
std::size_t RosterColumn(std::string_view name);
std::size_t CellColumn(std::string_view name);

struct ExchangeRosterEntry {
  int MCID = 0;
  std::string MCName;
  friend bool operator==(const ExchangeRosterEntry&, const ExchangeRosterEntry&) = default;
};

// A file that is no exchange database (not SQLite, damaged, a table or column missing).
class ExchangeFormatError : public FormatError {
 public:
  using FormatError::FormatError;
};

class ExchangeDatabase {
 public:
  // A new database at path, which must not exist yet: the three tables and the version row.
  // Throws Error when it cannot be written.
  static ExchangeDatabase Create(const std::filesystem::path& path);
  // Opens an existing database read-only and checks it: an SQLite file, undamaged, holding the
  // three tables with their columns. Throws ExchangeFormatError with the reason.
  static ExchangeDatabase OpenChecked(const std::filesystem::path& path);

  ExchangeDatabase(ExchangeDatabase&& other) noexcept;
  ExchangeDatabase& operator=(ExchangeDatabase&& other) noexcept;
  ~ExchangeDatabase();

  // Appends one row (values in column order). Throws Error.
  void AppendRoster(const ExchangeRow& row);
  void AppendCell(const ExchangeRow& row);
  // Finishes writing; a failure here is a failed database. Throws Error.
  void Close();

  // The rosters in stored order. A row whose MCID is no integer is refused (ExchangeFormatError):
  // it cannot be named in the list.
  std::vector<ExchangeRosterEntry> ListRosters() const;
  // Every roster row of these ids, in stored order.
  std::vector<ExchangeRow> RosterRows(std::span<const int> mcids) const;
  // The cell rows of one roster, in stored order.
  std::vector<ExchangeRow> CellRows(std::int64_t mcid) const;

 private:
  explicit ExchangeDatabase(sqlite3* handle, std::filesystem::path path);
  void Append(std::string_view table, std::span<const ExchangeColumn> columns,
              const ExchangeRow& row);
  std::vector<ExchangeRow> Select(std::string_view table, std::span<const ExchangeColumn> columns,
                                  const std::string& where) const;

  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
};

}  // namespace tolvaren::exchange
