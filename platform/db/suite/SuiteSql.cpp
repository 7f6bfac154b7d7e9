/*
 * Turns names, as callers of the suite's routines write them, into bare names, and turns bare
 * names back into bracketed identifiers. It also reads a table's columns, checks argument counts
 * and keeps a temporary SQLite view that adds each record's _rowid_ as HisStoreOrder. Names are
 * trimmed, stripped of an owner and of one pair of brackets, then checked for emptiness; the
 * routines bracket them again before placing them into statements. StorageOrderView owns its view:
 * the constructor replaces any earlier view of that name, the destructor drops it, and a
 * moved-from object drops nothing.
 */
#include "platform/db/suite/SuiteSql.h"

#include "platform/db/SqliteConnection.h"
#include "platform/text/Ascii.h"
#include "platform/text/Enclose.h"

namespace tolvaren::db::suite {

std::string Bracket(std::string_view name) {
  return Enclosed(name, '[', ']');
}

namespace {

// The name inside one pair of brackets, "]]" read as "]"; the text itself when unbracketed.
std::string Unbracket(std::string_view part) {
  // Only a name that both starts with '[' and ends with ']' is unbracketed: '[a]]b]' gives 'a]b',
  // while '[ab' and 'ab]' come back unchanged.
  if (part.size() < 2 || part.front() != '[' || part.back() != ']') return std::string(part);
  std::string out;
  const std::string_view inner = part.substr(1, part.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == ']' && i + 1 < inner.size() && inner[i + 1] == ']') ++i;
  }
  return out;
}

}  // namespace

std::string NameArgument(std::string_view text, std::string_view routine, std::string_view what) {
  const std::string name = Unbracket(TrimBlanks(text, kSpacesTabsLineEnds));
  // The check trims again after unbracketing, so '[ ]' is refused as empty, yet an accepted
  // bracketed name keeps its inner blanks.
  if (TrimBlanks(name, kSpacesTabsLineEnds).empty()) {
    throw DbError(std::string(routine) + ": the " + std::string(what) + " is empty");
  }
  return name;
}

std::string TableNameArgument(std::string_view text, std::string_view routine) {
  std::string name(TrimBlanks(text, kSpacesTabsLineEnds));
  // At most one owner prefix is removed, matched without regard to case: 'DBO.[T]' gives 'T',
  // while 'dbo.dbo.T' keeps 'dbo.T'.
  for (std::string_view owner : {"dbo.", "[dbo]."}) {
    if (ascii::StartsWithNoCase(name, owner)) {
      name.erase(0, owner.size());
      break;
    }
  }
  return NameArgument(name, routine, "table name");
}

std::vector<std::string> ColumnNames(Connection& connection, std::string_view table) {
  // WHERE 1=0 yields no rows; only the cursor's column names are read.
  auto cursor = connection.Query("SELECT * FROM " + Bracket(table) + " WHERE 1=0");
  std::vector<std::string> columns;
  for (int i = 0; i < cursor->ColumnCount(); ++i) columns.push_back(cursor->ColumnName(i));
  return columns;
}

namespace {

// One fixed name serves every set, so building a second view on a connection replaces the first.
constexpr std::string_view kStorageOrderView = "#tv_StorageOrder";

}  // namespace

std::string SqliteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    // Doubling each double quote keeps any text one SQLite identifier: a"b becomes "a""b".
    if (c == '"') out += '"';
  }
  return out + "\"";
}

SqliteConnection& EmbeddedStore(Connection& connection, std::string_view what) {
  SqliteConnection* store = connection.EmbeddedStore();
  if (!store) throw DbError(std::string(what) + " runs only on the embedded database");
  return *store;
}

StorageOrderView::StorageOrderView(Connection& connection, std::string_view setId)
    : store_(&EmbeddedStore(connection, "the history of a set")) {
  SqliteConnection& store = *store_;
  const std::string view = "temp." + SqliteName(kStorageOrderView);
  store.ExecuteNativeSqlite("DROP VIEW IF EXISTS " + view);
  // The view lives in temp but reads main's table explicitly, so a temporary table named like the
  // set is not read in its place.
  store.ExecuteNativeSqlite("CREATE VIEW " + view + " AS SELECT *, _rowid_ AS \"HisStoreOrder\" " +
                            "FROM main." + SqliteName(setId));
}

StorageOrderView::StorageOrderView(StorageOrderView&& other) noexcept : store_(other.store_) {
  // The moved-from object is left with a null store, so only the new owner drops the view.
  other.store_ = nullptr;
}

StorageOrderView::~StorageOrderView() {
  if (!store_) return;
  try {
    store_->ExecuteNativeSqlite("DROP VIEW IF EXISTS temp." + SqliteName(kStorageOrderView));
  } catch (...) {
    // A view left behind is replaced by the next one.
  }
}

std::string StorageOrderView::Name() const {
  return Bracket(kStorageOrderView);
}

bool HasColumn(const std::vector<std::string>& columns, std::string_view name) {
  for (const auto& column : columns) {
    if (ascii::EqualsNoCase(column, name)) return true;
  }
  return false;
}

void CheckArgumentCount(std::string_view routine, const std::vector<DbValue>& args,
                        std::size_t expected) {
  if (args.size() != expected) {
    throw DbError(std::string(routine) + " takes " + std::to_string(expected) + " arguments, " +
                  std::to_string(args.size()) + " given");
  }
}

}  // namespace tolvaren::db::suite
