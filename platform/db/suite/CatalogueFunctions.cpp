/*
 * Implements SQLite scalar functions that look up code names and item attributes in the CodeItem
 * and SetItems tables, so that T-SQL calls to them work on a SQLite store. Each call reads through
 * its own SqliteStatement on the calling handle. Key brings texts to the server's comparison form.
 * The loaded code set or item is kept as SQLite auxdata on argument 0, so later calls in the same
 * statement with the same constant argument skip the query. Templates pick the lookup direction or
 * the ItemInfo field, and exceptions become SQL function errors.
 */
#include "platform/db/suite/CatalogueFunctions.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/db/DbError.h"
#include "platform/db/DbValue.h"
#include "platform/db/suite/SqliteStatement.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::suite {

namespace {

// The functions read with their own statements on the handle that calls them: they run inside
// another statement's step, so they cannot go through the Connection.

// The comparison form of a text: ASCII lower case, trailing blanks cut.
std::string Key(std::string_view text) {
  // Example: "Ab  " has its last non-blank at 1, giving "ab"; an all-blank text finds npos and
  // gives "".
  const auto end = text.find_last_not_of(' ');
  return ascii::Lower(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string ArgText(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  // A NULL argument gives an empty string. Passing the byte count keeps any embedded NUL bytes.
  return text ? std::string(text, sqlite3_value_bytes(value)) : std::string();
}

void SetResult(sqlite3_context* ctx, const DbValue& value) {
  if (value.IsNull()) {
    sqlite3_result_null(ctx);
  } else if (value.IsInteger()) {
    sqlite3_result_int64(ctx, value.AsInteger());
  } else if (value.IsFloat()) {
    sqlite3_result_double(ctx, value.AsFloat());
  } else {
    const std::string text = value.AsText();
    // SQLITE_TRANSIENT makes SQLite copy the text before the local string is destroyed.
    sqlite3_result_text64(ctx, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
}

// Values that SQLite keeps for the rest of the statement when the argument they belong to is a
// constant (the usual call names its code set or item as a literal), else for this call only.
template <typename T>
T* CachedFor(sqlite3_context* ctx, int argument) {
  // Returns null when nothing is kept: on the first call, or when SQLite discarded the data
  // because the argument is not constant.
  return static_cast<T*>(sqlite3_get_auxdata(ctx, argument));
}
template <typename T>
void KeepFor(sqlite3_context* ctx, int argument, std::unique_ptr<T> data) {
  // release hands ownership to SQLite, and the captureless lambda rebuilds a unique_ptr so the
  // object is deleted whenever SQLite drops it.
  sqlite3_set_auxdata(ctx, argument, data.release(),
                      [](void* p) { std::unique_ptr<T>(static_cast<T*>(p)); });
}

struct CodeSet {
  std::unordered_map<std::string, std::string> nameByCode;
  std::unordered_map<std::string, std::string> codeByName;
};

// rtrim and NOCASE match the code set as the server would. Because rows come by ItemID and emplace
// never overwrites, a name shared by several codes keeps the smallest ItemID.
std::unique_ptr<CodeSet> LoadCodeSet(sqlite3* db, std::string_view codeSet) {
  SqliteStatement s(db,
                    "SELECT ItemID, ItemName FROM CodeItem WHERE rtrim(CodeID) = rtrim(?1) COLLATE "
                    "NOCASE ORDER BY ItemID");
  s.Bind(1, codeSet);
  auto set = std::make_unique<CodeSet>();
  while (s.Step()) {
    const std::string code = s.Text(0);
    const std::string name = s.Text(1);
    set->nameByCode.emplace(Key(code), name);
    set->codeByName.emplace(Key(name), code);
  }
  return set;
}

// QX_CodeItemIDToName and QX_CodeItemNameToID.
template <bool kCodeToName>
void CodeLookup(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Either argument NULL gives NULL without any query.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  try {
    std::unique_ptr<CodeSet> loaded;
    const CodeSet* set = CachedFor<CodeSet>(ctx, 0);
    if (!set) {
      loaded = LoadCodeSet(sqlite3_context_db_handle(ctx), ArgText(argv[0]));
      set = loaded.get();
    }
    const auto& map = kCodeToName ? set->nameByCode : set->codeByName;
    const auto it = map.find(Key(ArgText(argv[1])));
    if (it == map.end()) {
      sqlite3_result_null(ctx);
    } else {
      sqlite3_result_text64(ctx, it->second.data(), it->second.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
    // The data is kept only after the result has been copied, because SQLite may free it during
    // the KeepFor call itself, which would leave set dangling.
    if (loaded) KeepFor(ctx, 0, std::move(loaded));
  } catch (const std::exception& e) {
    // Exceptions must not unwind through SQLite's C frames, so they become the function's error;
    // -1 makes SQLite read the message up to its NUL.
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

struct ItemInfo {
  DbValue codeId, type, length, decimals;  // all NULL for an unknown item
};

// Trace: " [A04.A0405] " is trimmed, loses its brackets, and splits at the dot into set "A04" and
// item "A0405". Without a dot, the item is looked up alone and ORDER BY SetID takes the first set
// having it.
std::unique_ptr<ItemInfo> LoadItem(sqlite3* db, std::string_view reference) {
  std::string ref(reference);
  const auto first = ref.find_first_not_of(' ');
  const auto last = ref.find_last_not_of(' ');
  ref = first == std::string::npos ? std::string() : ref.substr(first, last - first + 1);
  if (ref.size() >= 2 && ref.front() == '[' && ref.back() == ']')
    ref = ref.substr(1, ref.size() - 2);
  const auto dot = ref.find('.');
  constexpr const char* kColumns =
      "SELECT CodeID, ItemType, CAST(ItemLen AS INTEGER), CAST(ItemDecimal AS INTEGER) FROM "
      "SetItems WHERE ";
  const std::string sql =
      std::string(kColumns) +
      (dot == std::string::npos
           ? "rtrim(ItemID) = rtrim(?1) COLLATE NOCASE ORDER BY SetID LIMIT 1"
           : "rtrim(SetID) = rtrim(?1) COLLATE NOCASE AND rtrim(ItemID) = rtrim(?2) COLLATE "
             "NOCASE LIMIT 1");
  SqliteStatement s(db, sql);
  if (dot == std::string::npos) {
    s.Bind(1, ref);
  } else {
    s.Bind(1, std::string_view(ref).substr(0, dot));
    s.Bind(2, std::string_view(ref).substr(dot + 1));
  }
  auto info = std::make_unique<ItemInfo>();
  // With no matching row the four fields stay default DbValues, so every getter returns NULL.
  if (s.Step()) *info = {s.Value(0), s.Value(1), s.Value(2), s.Value(3)};
  return info;
}

// The pointer to member chooses the field, so the four item functions share one body and one
// cache.
template <DbValue ItemInfo::*kField>
void ItemLookup(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  try {
    std::unique_ptr<ItemInfo> loaded;
    const ItemInfo* info = CachedFor<ItemInfo>(ctx, 0);
    if (!info) {
      loaded = LoadItem(sqlite3_context_db_handle(ctx), ArgText(argv[0]));
      info = loaded.get();
    }
    SetResult(ctx, info->*kField);
    if (loaded) KeepFor(ctx, 0, std::move(loaded));
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

}  // namespace

void RegisterCatalogueFunctions(sqlite3* db) {
  const struct {
    const char* name;
    int argc;
    ScalarFunction function;
  } functions[] = {
      {"QX_CodeItemIDToName", 2, &CodeLookup<true>},
      {"QX_CodeItemNameToID", 2, &CodeLookup<false>},
      {"QX_GetCodeID", 1, &ItemLookup<&ItemInfo::codeId>},
      {"QX_GetItemType", 1, &ItemLookup<&ItemInfo::type>},
      {"QX_GetItemLen", 1, &ItemLookup<&ItemInfo::length>},
      {"QX_GetItemDecimal", 1, &ItemLookup<&ItemInfo::decimals>},
  };
  for (const auto& f : functions) {
    // The fixed argc makes SQLite reject calls with another number of arguments. With no step or
    // final callback, each function is scalar.
    if (sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8, nullptr, f.function, nullptr,
                                   nullptr, nullptr) != SQLITE_OK) {
      // Registration stops at the first failure, and the functions already registered remain.
      throw DbError(std::string("cannot register ") + f.name + ": " + sqlite3_errmsg(db));
    }
  }
}

}  // namespace tolvaren::db::suite
