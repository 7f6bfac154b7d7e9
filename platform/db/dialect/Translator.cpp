#include "platform/db/dialect/Translator.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/db/dialect/DateTime.h"
#include "platform/db/dialect/Parser.h"
#include "platform/db/dialect/Values.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::dialect {

namespace {

// Static types, known from literals, column declarations and function results.
enum class SqlType { Unknown, Null, Int, Float, Text, Date, Blob };

bool IsNumeric(SqlType t) {
  return t == SqlType::Int || t == SqlType::Float;
}

// Each double quote inside the name is doubled: a"b is written as "a""b".
std::string QuoteId(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// SQLite reads a statement only up to a NUL byte, so a text holding one is put together with
// char(0) instead of standing in the quotes.
std::string QuoteText(std::string_view value) {
  // A text without NUL only has its quotes doubled: it's becomes 'it''s'. A text with a NUL
  // becomes a bracketed concatenation, so a\0b becomes ('a'||char(0)||'b').
  const bool nul = value.find('\0') != std::string_view::npos;
  std::string out = nul ? "('" : "'";
  for (char c : value) {
    if (c == '\0') {
      out += "'||char(0)||'";
      continue;
    }
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + (nul ? "')" : "'");
}

// The tests run in order and the first match wins, so "DATETEXT" is a Date although it also holds
// "TEXT", "BIGINT" is an Int, "VARCHAR(10)" is a Text and "NUMERIC" is a Float. An empty
// declaration matches nothing and gives Unknown.
SqlType TypeOfDecl(std::string_view decl) {
  const std::string d = ascii::Upper(decl);
  auto has = [&](const char* s) { return d.find(s) != std::string::npos; };
  if (has("DATE") || has("TIME")) return SqlType::Date;
  if (has("INT") || has("BIT")) return SqlType::Int;
  if (has("CHAR") || has("TEXT") || has("CLOB") || has("MEMO")) return SqlType::Text;
  if (has("FLOA") || has("REAL") || has("DOUB") || has("DEC") || has("NUM") || has("MONEY")) {
    return SqlType::Float;
  }
  if (has("BLOB") || has("IMAGE") || has("BINARY")) return SqlType::Blob;
  return SqlType::Unknown;
}

// Declared type (with collation) for a column of a static type, as SELECT .. INTO makes it.
std::string DeclFor(SqlType t) {
  switch (t) {
    case SqlType::Int:
      return "INTEGER";
    case SqlType::Float:
      return "FLOAT";
    case SqlType::Text:
      return "VARCHAR COLLATE " + std::string(kTextCollation);
    case SqlType::Date:
      return "DATETEXT COLLATE " + std::string(kDateCollation);
    case SqlType::Blob:
      return "BLOB";
    default:
      // An Unknown or Null column gets only the collation and no type name, so SQLite gives the
      // column no affinity and stores values as they come.
      return "COLLATE " + std::string(kTextCollation);
  }
}

// identity is true only for an INTEGER PRIMARY KEY column of a table whose CREATE text says
// AUTOINCREMENT, as LookupTable decides.
struct Column {
  std::string name;
  std::string decl;  // declared type as SQLite holds it
  SqlType type = SqlType::Unknown;
  bool identity = false;
};

// One table of a FROM clause (or the target of UPDATE/DELETE).
struct Source {
  std::vector<std::string> names;  // qualifiers that reach it (alias, or table name)
  std::string emitName;            // the qualifier to write
  std::vector<Column> columns;
  bool known = false;

  const Column* Find(std::string_view column) const {
    for (const auto& c : columns) {
      if (ascii::EqualsNoCase(c.name, column)) return &c;
    }
    return nullptr;
  }
  bool Answers(std::string_view qualifier) const {
    for (const auto& n : names) {
      if (ascii::EqualsNoCase(n, qualifier)) return true;
    }
    return false;
  }
};

// outer links a subquery's scope to the query around it, so a correlated column is found by
// searching outward.
struct Scope {
  std::vector<Source> sources;
  const Scope* outer = nullptr;
  // Select-list aliases, for ORDER BY.
  std::vector<std::pair<std::string, SqlType>> aliases;
};

// An emitted expression.
struct Out {
  std::string sql;
  SqlType type = SqlType::Unknown;
  bool isColumn = false;
  bool isParam = false;
  // The literal's own text, kept so conversions can be done here instead of at run time.
  std::optional<std::string> textLiteral;
  std::string columnName;
  std::string decl;     // a plain column's declared type
  bool isStar = false;  // an unexpanded *
  // sql is one bracketed chain of operators of this level ('+' for + and -, '*' for *, '|' for
  // ||), so that the next operator of the level joins the chain instead of nesting it: SQLite's
  // parser takes a few dozen nested brackets only, a chain of any length.
  char chain = 0;
};

// items and names run in parallel; a name is empty for an expression without alias and for a *
// that was not expanded.
struct SelectInfo {
  std::string sql;
  std::vector<Out> items;
  std::vector<std::string> names;  // output names, empty when an expression has none
};

class Translator {
 public:
  Translator(Session& session, std::string_view sql, const std::vector<std::string>& parameters)
      : session_(session), sql_(sql) {
    // Parameters are numbered from 1 in the order given; ParameterNames gives them in lower case,
    // which is why ParamSql lowers the name it looks up.
    for (std::size_t i = 0; i < parameters.size(); ++i) parameterNumbers_[parameters[i]] = i + 1;
  }

  // std::visit picks the Handle overload for the statement's kind; the If statement calls Run
  // again for its THEN, sharing this Translator's caches and parameter numbers.
  Plan Run(Statement& st) {
    Plan plan;
    std::visit([&](auto& node) { Handle(node, plan); }, st.node);
    return plan;
  }

 private:
  [[noreturn]] void Fail(const std::string& what, std::size_t pos) const {
    throw DialectError(what + " " + Near(sql_, pos));
  }
  [[noreturn]] void Unsupported(const std::string& what, std::size_t pos) const {
    Fail("not supported by the embedded database: " + what, pos);
  }

  // ":Name" as "?N", N its place among the statement's parameters: bound by number, values
  // need no search by name (SQLite's is linear, and work tables bind a thousand at a time).
  std::string ParamSql(std::string_view name) const {
    // With parameters {"a", "b"}, ":B" is written as "?2".
    return "?" + std::to_string(parameterNumbers_.at(ascii::Lower(name)));
  }

  // ---- schema
  std::optional<std::vector<Column>> LookupTable(const std::string& name) {
    // The cache is keyed by the lower-case name and also stores nullopt, so a table that does not
    // exist is not queried again within this translation.
    const std::string key = ascii::Lower(name);
    const auto cached = tables_.find(key);
    if (cached != tables_.end()) return cached->second;
    sqlite3* db = session_.Db();
    std::optional<std::vector<Column>> result;
    if (db) {
      const bool temp = !name.empty() && name[0] == '#';
      sqlite3_stmt* stmt = nullptr;
      // Without a schema the pragma finds a name as the statement will: temp schema first.
      const std::string info = std::string("SELECT name, type, pk FROM pragma_table_info(?1") +
                               (temp ? ", 'temp'" : "") + ")";
      if (sqlite3_prepare_v2(db, info.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        std::vector<Column> columns;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
          Column c;
          c.name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
          const auto* type = sqlite3_column_text(stmt, 1);
          c.decl = type ? reinterpret_cast<const char*>(type) : "";
          c.type = TypeOfDecl(c.decl);
          // pk is 1 for the first column of a primary key. Only a column declared exactly INTEGER
          // qualifies, so the INT columns ColumnTypeSql writes never become identities;
          // ColumnDefSql writes an IDENTITY as INTEGER PRIMARY KEY AUTOINCREMENT.
          c.identity = sqlite3_column_int(stmt, 2) == 1 && ascii::EqualsNoCase(c.decl, "INTEGER");
          columns.push_back(std::move(c));
        }
        // A table that does not exist gives no rows and leaves result empty, which marks the table
        // unknown.
        if (!columns.empty()) result = std::move(columns);
      }
      sqlite3_finalize(stmt);
      // Only an INTEGER PRIMARY KEY may be an IDENTITY; the table's text says whether it is.
      const bool candidate = result && std::any_of(result->begin(), result->end(),
                                                   [](const Column& c) { return c.identity; });
      // The table text is read only when a candidate exists, and when AUTOINCREMENT is missing the
      // INTEGER PRIMARY KEY is an ordinary column.
      if (candidate && !HasAutoincrement(name, temp)) {
        for (auto& c : *result) c.identity = false;
      }
    }
    tables_[key] = result;
    return result;
  }

  // Looks for AUTOINCREMENT anywhere in the stored CREATE text of the first table found, without
  // regard to case. A "#" name searches only the temp schema.
  bool HasAutoincrement(const std::string& name, bool temp) {
    sqlite3_stmt* stmt = nullptr;
    std::string q =
        "SELECT sql FROM sqlite_temp_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
    if (!temp) {
      q += " UNION ALL SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE "
           "NOCASE";
    }
    bool found = false;
    if (sqlite3_prepare_v2(session_.Db(), q.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
        found = ascii::FindNoCase(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                  "AUTOINCREMENT") != std::string::npos;
      }
    }
    sqlite3_finalize(stmt);
    return found;
  }

  // "#" tables and the session's work tables live in the temp schema.
  bool InTempSchema(const ObjectName& name) const {
    // Work tables are recognized by their canonical name, so any qualifier or brackets around them
    // do not matter.
    return name.IsTemp() || session_.IsWorkTable(name.name);
  }

  static bool IsSysObjects(const ObjectName& name) {
    return ascii::EqualsNoCase(name.name, "sysobjects");
  }

  // Stands in for the server's sysobjects as a derived table: tables and views of the main schema
  // except SQLite's own sqlite_ tables, temp tables as 'U', and each registered routine as a
  // literal 'P' row. The id column comes from the runtime function tv_object_id_of, and xtype and
  // type carry the same value.
  std::string SysObjectsSql() const {
    std::string routines;
    for (const auto& name : session_.Routines().Names()) {
      routines += " UNION ALL SELECT " + QuoteText(name) + ", 'P'";
    }
    return "(SELECT tv_object_id_of(name) AS id, name AS name, xtype AS xtype, xtype AS type "
           "FROM (SELECT name, CASE type WHEN 'view' THEN 'V' ELSE 'U' END AS xtype FROM "
           "sqlite_master WHERE type IN ('table', 'view') AND substr(name, 1, 7) <> 'sqlite_' "
           "UNION ALL SELECT name, 'U' FROM sqlite_temp_master WHERE type = 'table'" +
           routines + "))";
  }

  // ---- names and columns
  const Source* FindQualifier(const Scope& scope, std::string_view q) const {
    // The innermost scope is searched first, so an inner alias hides an outer one of the same
    // name; within a scope the first source in FROM order wins.
    for (const Scope* s = &scope; s; s = s->outer) {
      for (const auto& src : s->sources) {
        if (src.Answers(q)) return &src;
      }
    }
    return nullptr;
  }

  // SQLite reads these names as its row number when no column has them; on the server they
  // are ordinary names, so a table without such a column has no such column.
  static bool IsRowNumberAlias(std::string_view column) {
    return ascii::EqualsNoCase(column, "rowid") || ascii::EqualsNoCase(column, "_rowid_") ||
           ascii::EqualsNoCase(column, "oid");
  }
  [[noreturn]] void InvalidColumn(const Expr& e) const {
    Fail("Invalid column name '" + e.parts.back() + "'", e.pos);
  }

  // A qualified name is written with the source's emitted name, so alias or table name, and takes
  // the type of the column when the source has it; an unknown qualifier is written as it stands
  // and left for SQLite to report. An unqualified name is looked for outward, sources before
  // select-list aliases in each scope; a name found nowhere keeps Unknown type.
  Out EmitColumn(const Expr& e, const Scope& scope) {
    Out out;
    out.isColumn = true;
    const std::string& column = e.parts.back();
    out.columnName = column;
    const bool rowNumber = IsRowNumberAlias(column);
    if (e.parts.size() >= 2) {
      const std::string& q = e.parts[e.parts.size() - 2];
      // A qualifier that is empty, as in ".x", cannot name anything.
      if (q.empty()) Fail("malformed column name", e.pos);
      const Source* src = FindQualifier(scope, q);
      if (src) {
        out.sql = QuoteId(src->emitName) + "." + QuoteId(column);
        if (const Column* c = src->Find(column)) {
          out.type = c->type;
          out.decl = c->decl;
        } else if (rowNumber) {
          InvalidColumn(e);
        }
      } else {
        if (rowNumber) InvalidColumn(e);
        out.sql = QuoteId(q) + "." + QuoteId(column);
      }
      return out;
    }
    out.sql = QuoteId(column);
    for (const Scope* s = &scope; s; s = s->outer) {
      for (const auto& src : s->sources) {
        if (const Column* c = src.Find(column)) {
          out.type = c->type;
          out.decl = c->decl;
          return out;
        }
      }
      for (const auto& [alias, type] : s->aliases) {
        if (ascii::EqualsNoCase(alias, column)) {
          out.type = type;
          out.isColumn = false;
          // A select-list alias is not a table column, so it is marked as no column and gets no
          // name of its own.
          return out;
        }
      }
    }
    if (rowNumber) InvalidColumn(e);
    return out;
  }

  // ---- coercions

  // Text literal or expression converted to a number of type t (Int or Float).
  std::string ToNumber(const Out& v, SqlType t) {
    // A literal that converts is folded here: '12' as Int becomes 12, '1.5' as Float becomes 1.5.
    // A literal that does not convert, and any other expression, goes to tv_toint or tv_tofloat at
    // run time.
    if (v.textLiteral) {
      if (t == SqlType::Int) {
        if (auto i = TextToInt(*v.textLiteral)) return std::to_string(*i);
      } else if (auto f = TextToFloat(*v.textLiteral)) {
        return FloatLiteral(*f);
      }
    }
    return (t == SqlType::Int ? "tv_toint(" : "tv_tofloat(") + v.sql + ")";
  }

  // %.17g keeps every digit of a double. ".0" is added when the text has no point, exponent or 'n'
  // (as in nan and inf), so SQLite reads it as real: 3.0 prints as "3" and is written "3.0", while
  // 1e20 stays "1e+20".
  static std::string FloatLiteral(double f) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", f);
    std::string s = buf;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
  }

  std::string ToDateSql(const Out& v) {
    if (v.type == SqlType::Date || v.type == SqlType::Null) return v.sql;
    if (v.textLiteral) {
      // A date literal that parses is written in the stored text form, so no run-time conversion
      // is needed.
      if (auto d = TextToDate(*v.textLiteral)) return QuoteText(FormatStored(*d));
    }
    return "tv_todate(" + v.sql + ")";
  }

  static bool IsBitColumn(const Column& c) {
    const std::string decl = ascii::Upper(c.decl);
    // Matches "BIT" and any declaration that starts with "BIT ", but not a longer word such as
    // "BITS".
    return decl == "BIT" || decl.rfind("BIT ", 0) == 0;
  }

  // A value converted to the type of the column it is stored in.
  std::string Assign(const Out& v, const Column* target) {
    // An unknown target column and a NULL value need no conversion.
    if (!target || v.type == SqlType::Null) return v.sql;
    // A bit holds 0 or 1: any other number is stored as 1, 'TRUE' and 'FALSE' as 1 and 0.
    if (IsBitColumn(*target)) return "tv_tobit(" + v.sql + ")";
    switch (target->type) {
      case SqlType::Date:
        return ToDateSql(v);
      case SqlType::Int:
        if (v.type == SqlType::Float) return "tv_toint(" + v.sql + ")";
        if (v.type == SqlType::Text) return ToNumber(v, SqlType::Int);
        if (v.type == SqlType::Date) return "tv_datetoint(" + v.sql + ")";
        return v.sql;
      case SqlType::Float:
        if (v.type == SqlType::Text) return ToNumber(v, SqlType::Float);
        if (v.type == SqlType::Date) return "tv_datetofloat(" + v.sql + ")";
        return v.sql;
      case SqlType::Text:
        if (v.type == SqlType::Float) return "tv_tovarchar(" + v.sql + ", -1)";
        if (v.type == SqlType::Date) return "tv_datetovarchar(" + v.sql + ", -1, 0)";
        // An Int needs no call here: the VARCHAR column has SQLite text affinity and stores it as
        // text.
        return v.sql;
      default:
        return v.sql;
    }
  }

  // Converts v to type t where the server would convert it implicitly.
  std::string Coerce(const Out& v, SqlType t) {
    // A value already of type t, or NULL, stays as it is; one of Unknown type also stays, except
    // that it goes through tv_todate when a date is wanted.
    if (v.type == t || v.type == SqlType::Null || v.type == SqlType::Unknown) {
      if (t == SqlType::Date && v.type == SqlType::Unknown) return "tv_todate(" + v.sql + ")";
      return v.sql;
    }
    if (IsNumeric(t) && v.type == SqlType::Text) return ToNumber(v, t);
    // SQLite's arithmetic and comparisons already treat an integer as a real where needed, so Int
    // to Float adds nothing.
    if (t == SqlType::Float && v.type == SqlType::Int) return v.sql;
    if (t == SqlType::Date && (v.type == SqlType::Text || IsNumeric(v.type))) return ToDateSql(v);
    if (IsNumeric(t) && v.type == SqlType::Date) {
      return (t == SqlType::Int ? "tv_datetoint(" : "tv_datetofloat(") + v.sql + ")";
    }
    if (t == SqlType::Text && v.type == SqlType::Float) return "tv_tovarchar(" + v.sql + ", -1)";
    if (t == SqlType::Text && v.type == SqlType::Date)
      return "tv_datetovarchar(" + v.sql + ", -1, 0)";
    // Anything else, Int to Text among them, is left for SQLite's own rules.
    return v.sql;
  }

  // The type that wins by the server's precedence (datetime > float > int > varchar).
  static SqlType Dominant(SqlType a, SqlType b) {
    auto rank = [](SqlType t) {
      switch (t) {
        case SqlType::Date:
          return 5;
        case SqlType::Float:
          return 4;
        case SqlType::Int:
          return 3;
        case SqlType::Text:
          return 2;
        case SqlType::Blob:
          return 1;
        default:
          return 0;
      }
    };
    // Ties go to a. Unknown and Null rank 0, so any known type wins: Dominant(Unknown, Text) is
    // Text, Dominant(Int, Float) is Float. Callers fold lists by starting from Unknown.
    return rank(a) >= rank(b) ? a : b;
  }

  // ---- comparisons
  Out Compare(const std::string& op, Out a, Out b) {
    Out out;
    out.type = SqlType::Int;
    // A parameter takes the other side's type, except beside a date, where it stays Unknown so the
    // date branch converts it with tv_todate.
    if (a.isParam && !b.isParam) a.type = b.type == SqlType::Date ? SqlType::Unknown : b.type;
    if (b.isParam && !a.isParam) b.type = a.type == SqlType::Date ? SqlType::Unknown : a.type;
    const SqlType ta = a.type, tb = b.type;
    // A comparison with NULL gives NULL in SQLite too, so no conversion is needed.
    if (ta == SqlType::Null || tb == SqlType::Null) {
      out.sql = "(" + a.sql + " " + op + " " + b.sql + ")";
      return out;
    }
    if (IsNumeric(ta) && IsNumeric(tb)) {
      out.sql = "(" + a.sql + " " + op + " " + b.sql + ")";
      return out;
    }
    if (ta == SqlType::Text && tb == SqlType::Text) {
      // A COLLATE on the left operand decides the collation SQLite uses for the comparison, so
      // texts compare without case and trailing blanks.
      out.sql =
          "(" + a.sql + " COLLATE " + std::string(kTextCollation) + " " + op + " " + b.sql + ")";
      return out;
    }
    if (ta == SqlType::Date || tb == SqlType::Date) {
      // Both sides become stored date text, and BINARY makes them compare byte by byte instead of
      // through the column's collation.
      out.sql = "(" + ToDateSql(a) + " COLLATE BINARY " + op + " " + ToDateSql(b) + ")";
      return out;
    }
    // A number against a text converts the text: an Int column compared with '5' is written as
    // (col = 5).
    if (IsNumeric(ta) && (tb == SqlType::Text || tb == SqlType::Unknown)) {
      out.sql =
          "(" + a.sql + " " + op + " " + (tb == SqlType::Text ? ToNumber(b, ta) : b.sql) + ")";
      return out;
    }
    if (IsNumeric(tb) && (ta == SqlType::Text || ta == SqlType::Unknown)) {
      out.sql =
          "(" + (ta == SqlType::Text ? ToNumber(a, tb) : a.sql) + " " + op + " " + b.sql + ")";
      return out;
    }
    // Types left undecided, such as Unknown against Text, are compared at run time by tv_cmp,
    // whose result is compared with 0.
    out.sql = "(tv_cmp(" + a.sql + ", " + b.sql + ") " + op + " 0)";
    return out;
  }

  // ---- expressions
  Out Emit(const Expr& e, const Scope& scope) {
    Out out;
    switch (e.kind) {
      case ExprKind::Integer: {
        out.sql = e.text;
        out.type = SqlType::Int;
        // Up to 18 digits always fit in a signed 64-bit integer; longer literals become floats, so
        // 12345678901234567890 is written 12345678901234567890.0.
        if (e.text.size() > 18) {
          out.type = SqlType::Float;
          out.sql = e.text + ".0";
        }
        return out;
      }
      case ExprKind::Decimal:
        // ".5" is written "0.5" and "5." is written "5.0".
        out.sql = e.text[0] == '.' ? "0" + e.text : e.text;
        if (out.sql.back() == '.') out.sql += "0";
        out.type = SqlType::Float;
        return out;
      case ExprKind::Float:
        out.sql = e.text;
        out.type = SqlType::Float;
        return out;
      case ExprKind::String:
        out.sql = QuoteText(e.text);
        out.type = SqlType::Text;
        out.textLiteral = e.text;
        return out;
      case ExprKind::Null:
        out.sql = "NULL";
        out.type = SqlType::Null;
        return out;
      case ExprKind::Param:
        out.sql = ParamSql(e.text);
        // A parameter has Unknown type until Compare or Combine give it the other operand's.
        out.isParam = true;
        return out;
      case ExprKind::Column:
        return EmitColumn(e, scope);
      case ExprKind::Star: {
        if (e.parts.empty()) {
          out.sql = "*";
        } else {
          const Source* src = FindQualifier(scope, e.parts.back());
          // A qualifier that answers no source is written as it stands.
          out.sql = QuoteId(src ? src->emitName : e.parts.back()) + ".*";
        }
        return out;
      }
      case ExprKind::Unary: {
        Out v = Emit(*e.args[0], scope);
        if (e.text == "~") {
          out.sql = "(~" + v.sql + ")";
          out.type = SqlType::Int;
        } else if (e.text == "+") {
          out = v;
          // A unary plus keeps value and type but is no longer a plain column, so SELECT +a gets
          // no name.
          out.isColumn = false;
        } else {
          const bool literal = e.args[0]->kind == ExprKind::Integer ||
                               e.args[0]->kind == ExprKind::Decimal ||
                               e.args[0]->kind == ExprKind::Float;
          if (v.type == SqlType::Text) {
            out.sql = "(-" + ToNumber(v, SqlType::Float) + ")";
            out.type = SqlType::Float;
          } else {
            // A literal keeps its sign without brackets so that "-5" stays one literal, which the
            // DEFAULT check in ColumnDefSql relies on; a text is negated as a float, so -'3'
            // becomes (-3.0).
            out.sql = literal ? "-" + v.sql : "(-" + v.sql + ")";
            out.type = v.type;
          }
        }
        return out;
      }
      case ExprKind::Binary:
        return EmitBinary(e, scope);
      case ExprKind::Compare:
        return Compare(e.text, Emit(*e.args[0], scope), Emit(*e.args[1], scope));
      case ExprKind::And:
      case ExprKind::Or: {
        out.type = SqlType::Int;
        // The operands stay one flat bracketed list, so a long AND or OR adds no nesting.
        out.sql = "(";
        for (std::size_t i = 0; i < e.args.size(); ++i) {
          if (i) out.sql += e.kind == ExprKind::And ? " AND " : " OR ";
          out.sql += Emit(*e.args[i], scope).sql;
        }
        out.sql += ")";
        return out;
      }
      case ExprKind::Not:
        out.type = SqlType::Int;
        out.sql = "(NOT " + Emit(*e.args[0], scope).sql + ")";
        return out;
      case ExprKind::IsNull:
        out.type = SqlType::Int;
        out.sql = "(" + Emit(*e.args[0], scope).sql + (e.negated ? " IS NOT NULL)" : " IS NULL)");
        return out;
      case ExprKind::Between: {
        const Out x = Emit(*e.args[0], scope);
        const Out lo = Emit(*e.args[1], scope);
        const Out hi = Emit(*e.args[2], scope);
        out.type = SqlType::Int;
        // Each bound goes through Compare and gets its own conversions; x's text is written twice,
        // so it is evaluated twice.
        out.sql = "(" + std::string(e.negated ? "NOT " : "") + "(" + Compare(">=", x, lo).sql +
                  " AND " + Compare("<=", x, hi).sql + "))";
        return out;
      }
      case ExprKind::InList:
        return EmitInList(e, scope);
      case ExprKind::InSelect: {
        const Out x = Emit(*e.args[0], scope);
        const SelectInfo sub = EmitSelect(*e.select, &scope, nullptr);
        if (sub.items.size() != 1) Fail("IN (SELECT ..) must select one column", e.pos);
        std::string left = x.sql;
        // The collation on the left side makes membership use the text rules; a date compares by
        // its stored text byte by byte.
        if (x.type == SqlType::Text) left += " COLLATE " + std::string(kTextCollation);
        if (x.type == SqlType::Date) left += " COLLATE BINARY";
        out.type = SqlType::Int;
        out.sql = "(" + left + (e.negated ? " NOT IN (" : " IN (") + sub.sql + "))";
        return out;
      }
      case ExprKind::Exists: {
        const SelectInfo sub = EmitSelect(*e.select, &scope, nullptr);
        out.type = SqlType::Int;
        out.sql = "EXISTS (" + sub.sql + ")";
        return out;
      }
      case ExprKind::Like: {
        Out x = Emit(*e.args[0], scope);
        const Out p = Emit(*e.args[1], scope);
        std::string text = x.sql;
        // A date is matched by its text form as tv_datetovarchar gives it with style 0.
        if (x.type == SqlType::Date) text = "tv_datetovarchar(" + x.sql + ", -1, 0)";
        out.type = SqlType::Int;
        out.sql = "(" + text + (e.negated ? " NOT LIKE " : " LIKE ") + p.sql;
        if (e.args.size() > 2) out.sql += " ESCAPE " + Emit(*e.args[2], scope).sql;
        out.sql += ")";
        return out;
      }
      case ExprKind::Case:
        return EmitCase(e, scope);
      case ExprKind::Call:
        return EmitCall(e, scope);
      case ExprKind::Cast:
        return EmitCast(e, scope);
      case ExprKind::DateCall:
        return EmitDateCall(e, scope);
      case ExprKind::Subquery: {
        const SelectInfo sub = EmitSelect(*e.select, &scope, nullptr);
        if (sub.items.size() != 1) Fail("a subquery used as a value must select one column", e.pos);
        out.sql = "(" + sub.sql + ")";
        // A scalar subquery takes the type of its single item.
        out.type = sub.items[0].type;
        return out;
      }
      case ExprKind::RowNumber: {
        out.type = SqlType::Int;
        out.sql = "ROW_NUMBER() " + Window(e, scope);
        return out;
      }
    }
    Fail("unknown expression", e.pos);
  }

  // "OVER (PARTITION BY .. ORDER BY ..)", texts partitioned and ordered by the text collation.
  std::string Window(const Expr& e, const Scope& scope) {
    std::string sql = "OVER (";
    if (!e.partition.empty()) {
      sql += "PARTITION BY ";
      for (std::size_t i = 0; i < e.partition.size(); ++i) {
        if (i) sql += ", ";
        // Each partition expression of type Text gets the text collation, as in GROUP BY.
        sql += Collated(Emit(*e.partition[i], scope));
      }
    }
    if (!e.order.empty()) {
      if (!e.partition.empty()) sql += " ";
      sql += "ORDER BY " + OrderList(e.order, scope);
    }
    return sql + ")";
  }

  // A text expression with the text collation, for grouping and ordering.
  static std::string Collated(const Out& v) {
    // Only expressions of type Text are given the collation; others are left as they are.
    if (v.type == SqlType::Text) return v.sql + " COLLATE " + std::string(kTextCollation);
    return v.sql;
  }

  std::string OrderList(const std::vector<OrderItem>& items, const Scope& scope) {
    std::string sql;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) sql += ", ";
      const Out v = Emit(*items[i].expr, scope);
      sql += Collated(v);
      if (items[i].descending) sql += " DESC";
    }
    return sql;
  }

  // The server's name of an operand's type, as its messages give it.
  static std::string ServerTypeName(const Out& v) {
    // The declaration is tested first, so REAL columns name themselves real and DOUBLE columns
    // float; a column declared FLOAT, which ColumnTypeSql gives decimal and money, falls through
    // to Float and is named numeric.
    const std::string decl = ascii::Upper(v.decl);
    if (decl.find("REAL") != std::string::npos) return "real";
    if (decl.find("DOUB") != std::string::npos) return "float";
    switch (v.type) {
      case SqlType::Int:
        return "int";
      case SqlType::Float:
        return "numeric";
      case SqlType::Date:
        return "datetime";
      default:
        return "varchar";
    }
  }

  // float and real columns are approximate numbers, which the server refuses in a modulo.
  void RefuseApproximateModulo(const Out& a, const Out& b, std::size_t pos) const {
    const std::string ta = ServerTypeName(a), tb = ServerTypeName(b);
    // Only float and real refuse; a numeric operand, such as a decimal column or literal, passes.
    if (ta == "float" || ta == "real" || tb == "float" || tb == "real")
      Fail("The data types " + ta + " and " + tb + " are incompatible in the modulo operator.",
           pos);
  }

  // out.sql := a op right, a's run of this level extended in place when it is one: operators of
  // one level group from the left, so "(x + y) + z" and "(x + y + z)" are the same value.
  static void Join(Out& out, Out& a, char level, const std::string& op, const std::string& right) {
    // With a = "(x + y)" of level '+', op "-" and right "z", the bracket is reopened to give "(x +
    // y - z)". A run of another level, such as "(x * y)", is nested instead: "((x * y) + z)". The
    // right operand is never extended.
    if (a.chain == level) {
      out.sql = std::move(a.sql);
      out.sql.pop_back();  // the run's closing bracket
      out.sql += " " + op + " " + right + ")";
    } else {
      out.sql = "(" + a.sql + " " + op + " " + right + ")";
    }
    out.chain = level;
  }

  // A chain from the left, one operand at a time, each step the server's a op b: no step
  // recurses, so the chain's length costs no stack.
  Out EmitBinary(const Expr& e, const Scope& scope) {
    // args holds the operands and parts the operators between them: args[i] joins the result so
    // far with parts[i - 1].
    Out acc = Emit(*e.args[0], scope);
    for (std::size_t i = 1; i < e.args.size(); ++i)
      acc = Combine(std::move(acc), e.parts[i - 1], Emit(*e.args[i], scope), e.pos);
    return acc;
  }

  Out Combine(Out a, const std::string& op, Out b, std::size_t pos) {
    // A parameter takes the other operand's type; next to a date it is a number of days.
    if (a.isParam && !b.isParam) a.type = b.type == SqlType::Date ? SqlType::Float : b.type;
    if (b.isParam && !a.isParam) b.type = a.type == SqlType::Date ? SqlType::Float : a.type;
    Out out;
    // Bitwise operators always work on integers, so both sides are converted to Int.
    if (op == "&" || op == "|") {
      out.type = SqlType::Int;
      out.sql = "(" + Coerce(a, SqlType::Int) + " " + op + " " + Coerce(b, SqlType::Int) + ")";
      return out;
    }
    // Checked before the NULL case, so a float modulo NULL is still refused.
    if (op == "%") RefuseApproximateModulo(a, b, pos);
    const SqlType ta = a.type, tb = b.type;
    if (ta == SqlType::Null || tb == SqlType::Null) {
      // Any arithmetic with NULL gives NULL, typed as the other operand.
      out.type = ta == SqlType::Null ? tb : ta;
      out.sql = "NULL";
      return out;
    }
    if (op == "+" && ta == SqlType::Text && tb == SqlType::Text) {
      out.type = SqlType::Text;
      // Text + text is concatenation, written with || and joined into one run.
      Join(out, a, '|', "||", b.sql);
      return out;
    }
    if ((op == "+" || op == "-") && ta == SqlType::Date && (IsNumeric(tb) || tb == SqlType::Text)) {
      out.type = SqlType::Date;
      const std::string n = tb == SqlType::Text ? ToNumber(b, SqlType::Float) : b.sql;
      // A date plus or minus a number of days goes through tv_dateplus; the number is negated for
      // minus.
      out.sql = "tv_dateplus(" + a.sql + ", " + (op == "-" ? "-(" + n + ")" : n) + ")";
      return out;
    }
    if (op == "+" && tb == SqlType::Date && (IsNumeric(ta) || ta == SqlType::Text)) {
      out.type = SqlType::Date;
      const std::string n = ta == SqlType::Text ? ToNumber(a, SqlType::Float) : a.sql;
      out.sql = "tv_dateplus(" + b.sql + ", " + n + ")";
      return out;
    }
    if (op == "-" && ta == SqlType::Date && tb == SqlType::Date) {
      out.type = SqlType::Date;
      // A date minus a date becomes the difference in days turned back into a date from day 0.
      out.sql = "tv_dateplus(0, tv_datetofloat(" + a.sql + ") - tv_datetofloat(" + b.sql + "))";
      return out;
    }
    const bool numericA = IsNumeric(ta), numericB = IsNumeric(tb);
    if ((numericA && (numericB || tb == SqlType::Text)) || (numericB && ta == SqlType::Text)) {
      // A text operand converts to the numeric side's type: 1 + '2' gives t = Int, y = "2", and
      // the chain "(1 + 2)" of type Int. Two numbers take the dominant type, and any Float makes
      // the result Float.
      const SqlType t = numericA && numericB ? Dominant(ta, tb) : (numericA ? ta : tb);
      const std::string x = ta == SqlType::Text ? ToNumber(a, t) : a.sql;
      const std::string y = tb == SqlType::Text ? ToNumber(b, t) : b.sql;
      out.type = (ta == SqlType::Float || tb == SqlType::Float) ? SqlType::Float : t;
      if (op == "/") {
        // Division and modulo go through the runtime functions tv_div and tv_mod instead of
        // SQLite's operators.
        out.sql = "tv_div(" + x + ", " + y + ")";
      } else if (op == "%") {
        out.sql = "tv_mod(" + x + ", " + y + ")";
      } else if (ta != SqlType::Text) {
        Join(out, a, op == "*" ? '*' : '+', op, y);
      } else {
        // A converted text on the left is not the text a holds, so Join could not extend a's run;
        // it is bracketed on its own.
        out.sql = "(" + x + " " + op + " " + y + ")";
      }
      return out;
    }
    static const std::map<std::string, std::string> kRuntime = {
        {"+", "tv_add"}, {"-", "tv_sub"}, {"*", "tv_mul"}, {"/", "tv_div"}, {"%", "tv_mod"}};
    // Types decided only at run time go through the runtime functions.
    out.sql = kRuntime.at(op) + "(" + a.sql + ", " + b.sql + ")";
    // With + the result stays Unknown, since it may be a concatenation; other operators take the
    // numeric side's type.
    if (op != "+" && (numericA || numericB)) out.type = numericA ? ta : tb;
    return out;
  }

  Out EmitInList(const Expr& e, const Scope& scope) {
    Out x = Emit(*e.args[0], scope);
    std::vector<Out> items;
    bool allNumeric = true;
    for (std::size_t i = 1; i < e.args.size(); ++i) {
      items.push_back(Emit(*e.args[i], scope));
      if (!IsNumeric(items.back().type)) allNumeric = false;
    }
    Out out;
    out.type = SqlType::Int;
    SqlType t = x.type;
    // A parameter on the left takes the dominant type of the list items.
    if (x.isParam) {
      t = SqlType::Unknown;
      for (const auto& item : items) t = Dominant(t, item.type);
    }
    // With an undecided type and some items not numbers, each item is compared on its own through
    // Compare, joined with OR.
    if (t == SqlType::Unknown && !allNumeric) {
      // Types known only at run time: compare one by one with the server's conversions.
      std::string sql = "(";
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) sql += " OR ";
        sql += Compare("=", x, items[i]).sql;
      }
      sql += ")";
      out.sql = e.negated ? "(NOT " + sql + ")" : sql;
      return out;
    }
    std::string left = x.sql;
    if (t == SqlType::Text) left += " COLLATE " + std::string(kTextCollation);
    // A date side is written as stored date text and compared byte by byte, and Coerce turns each
    // item into a date.
    if (t == SqlType::Date) left = ToDateSql(x) + " COLLATE BINARY";
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) list += ", ";
      // One numeric item in a text comparison turns the whole list into the OR chain: name IN
      // ('a', 1) compares 'a' with the text collation and 1 against tv_toint(name).
      if (t == SqlType::Text && IsNumeric(items[i].type)) {
        // varchar IN (1, 2): the text side converts to the number.
        out.sql.clear();
        std::string sql = "(";
        for (std::size_t k = 0; k < items.size(); ++k) {
          if (k) sql += " OR ";
          sql += Compare("=", x, items[k]).sql;
        }
        sql += ")";
        out.sql = e.negated ? "(NOT " + sql + ")" : sql;
        return out;
      }
      list += Coerce(items[i], t == SqlType::Text ? SqlType::Text : t);
    }
    out.sql = "(" + left + (e.negated ? " NOT IN (" : " IN (") + list + "))";
    return out;
  }

  Out EmitCase(const Expr& e, const Scope& scope) {
    std::size_t i = 0;
    std::optional<Out> operand;
    if (e.hasOperand) operand = Emit(*e.args[i++], scope);
    std::vector<std::string> conditions;
    std::vector<Out> values;
    // args holds the optional operand first, then WHEN and THEN pairs, then the optional ELSE:
    // CASE x WHEN 1 THEN 'a' ELSE 'b' END gives [x, 1, 'a', 'b'] and pairsEnd 3.
    const std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
    // The condition reduces to i < pairsEnd. An operand is compared with each WHEN value through
    // Compare, which writes the operand's text once for each WHEN.
    for (; i + 1 < pairsEnd + 1 && i < pairsEnd; i += 2) {
      if (operand) {
        conditions.push_back(Compare("=", *operand, Emit(*e.args[i], scope)).sql);
      } else {
        conditions.push_back(Emit(*e.args[i], scope).sql);
      }
      values.push_back(Emit(*e.args[i + 1], scope));
    }
    if (e.hasElse) values.push_back(Emit(*e.args.back(), scope));
    SqlType t = SqlType::Unknown;
    // The result takes the dominant type of all the THEN and ELSE values, and each value is
    // converted to it.
    for (const auto& v : values) t = Dominant(t, v.type);
    Out out;
    out.type = t;
    out.sql = "(CASE";
    for (std::size_t k = 0; k < conditions.size(); ++k) {
      out.sql += " WHEN " + conditions[k] + " THEN " + Coerce(values[k], t);
    }
    if (e.hasElse) out.sql += " ELSE " + Coerce(values.back(), t);
    out.sql += " END)";
    return out;
  }

  void CheckArgs(const Expr& e, std::size_t min, std::size_t max) {
    // Only count accepts a * argument.
    if (e.star && !(ascii::EqualsNoCase(e.text, "count"))) Fail(e.text + "(*) is not valid", e.pos);
    if (e.args.size() < min || e.args.size() > max) {
      Fail("wrong number of arguments for " + e.text, e.pos);
    }
  }

  Out EmitCall(const Expr& e, const Scope& scope) {
    const std::string name = ascii::Lower(e.text);
    std::vector<Out> args;
    // Every argument is emitted before the name is checked, so an error inside an argument is
    // reported before one about the function.
    for (const auto& a : e.args) args.push_back(Emit(*a, scope));
    auto call = [&](const std::string& fn, SqlType type) {
      Out out;
      out.type = type;
      out.sql = fn + "(";
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out.sql += ", ";
        out.sql += args[i].sql;
      }
      out.sql += ")";
      return out;
    };
    auto numericType = [&](const Out& v) {
      return v.type == SqlType::Int ? SqlType::Int : SqlType::Float;
    };
    if (e.distinct && name != "count" && name != "sum" && name != "avg" && name != "min" &&
        name != "max") {
      Fail("DISTINCT is only allowed in aggregates", e.pos);
    }
    struct Simple {
      const char* name;
      const char* fn;
      std::size_t min, max;
      SqlType type;
    };
    // Functions that map one to one onto a runtime or SQLite function: name, the function written,
    // the least and most argument counts, and the result type.
    static const Simple kSimple[] = {
        {"left", "tv_left", 2, 2, SqlType::Text},
        {"right", "tv_right", 2, 2, SqlType::Text},
        {"len", "tv_len", 1, 1, SqlType::Int},
        {"datalength", "tv_datalength", 1, 1, SqlType::Int},
        {"substring", "tv_substring", 3, 3, SqlType::Text},
        {"charindex", "tv_charindex", 2, 3, SqlType::Int},
        {"replicate", "tv_replicate", 2, 2, SqlType::Text},
        {"reverse", "tv_reverse", 1, 1, SqlType::Text},
        {"stuff", "tv_stuff", 4, 4, SqlType::Text},
        {"str", "tv_str", 1, 3, SqlType::Text},
        {"space", "tv_space", 1, 1, SqlType::Text},
        {"replace", "tv_replace", 3, 3, SqlType::Text},
        {"char", "tv_char", 1, 1, SqlType::Text},
        {"ltrim", "ltrim", 1, 1, SqlType::Text},
        {"rtrim", "rtrim", 1, 1, SqlType::Text},
        {"upper", "upper", 1, 1, SqlType::Text},
        {"lower", "lower", 1, 1, SqlType::Text},
        {"sqrt", "tv_sqrt", 1, 1, SqlType::Float},
        {"exp", "tv_exp", 1, 1, SqlType::Float},
        {"log", "tv_log", 1, 2, SqlType::Float},
        {"log10", "tv_log10", 1, 1, SqlType::Float},
        {"square", "tv_square", 1, 1, SqlType::Float},
        {"sin", "tv_sin", 1, 1, SqlType::Float},
        {"cos", "tv_cos", 1, 1, SqlType::Float},
        {"tan", "tv_tan", 1, 1, SqlType::Float},
        {"cot", "tv_cot", 1, 1, SqlType::Float},
        {"asin", "tv_asin", 1, 1, SqlType::Float},
        {"acos", "tv_acos", 1, 1, SqlType::Float},
        {"atan", "tv_atan", 1, 1, SqlType::Float},
        {"atn2", "tv_atn2", 2, 2, SqlType::Float},
        {"degrees", "tv_degrees", 1, 1, SqlType::Float},
        {"radians", "tv_radians", 1, 1, SqlType::Float},
        {"pi", "tv_pi", 0, 0, SqlType::Float},
        {"isnumeric", "tv_isnumeric", 1, 1, SqlType::Int},
        {"isdate", "tv_isdate", 1, 1, SqlType::Int},
        {"year", "tv_year", 1, 1, SqlType::Int},
        {"month", "tv_month", 1, 1, SqlType::Int},
        {"day", "tv_day", 1, 1, SqlType::Int},
        {"objectproperty", "tv_objectproperty", 2, 2, SqlType::Int},
    };
    for (const auto& s : kSimple) {
      if (name == s.name) {
        CheckArgs(e, s.min, s.max);
        return call(s.fn, s.type);
      }
    }
    if (name == "round" || name == "floor" || name == "ceiling" || name == "abs" ||
        name == "sign" || name == "power") {
      const std::size_t min = name == "round" || name == "power" ? 2 : 1;
      const std::size_t max = name == "round" ? 3 : min;
      CheckArgs(e, min, max);
      // CheckArgs made sure args[0] exists; the result is Int for an Int argument and Float for
      // any other, Unknown included.
      return call("tv_" + name, numericType(args[0]));
    }
    if (name == "isnull") {
      CheckArgs(e, 2, 2);
      Out out;
      // ISNULL takes the first argument's type unless that is NULL or Unknown, and then the
      // second's.
      const SqlType t = args[0].type == SqlType::Null || args[0].type == SqlType::Unknown
                            ? args[1].type
                            : args[0].type;
      out.type = t;
      const std::string second =
          args[0].type == SqlType::Unknown || args[0].isParam ? args[1].sql : Coerce(args[1], t);
      out.sql = "coalesce(" + args[0].sql + ", " + second + ")";
      return out;
    }
    if (name == "coalesce") {
      if (args.size() < 2) Fail("COALESCE needs at least two arguments", e.pos);
      SqlType t = SqlType::Unknown;
      // COALESCE takes the dominant type of all its arguments and converts each one to it.
      for (const auto& a : args) t = Dominant(t, a.type);
      Out out;
      out.type = t;
      out.sql = "coalesce(";
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out.sql += ", ";
        out.sql += Coerce(args[i], t);
      }
      out.sql += ")";
      return out;
    }
    if (name == "nullif") {
      CheckArgs(e, 2, 2);
      Out out;
      out.type = args[0].type;
      out.sql = "(CASE WHEN " + Compare("=", args[0], args[1]).sql + " THEN NULL ELSE " +
                args[0].sql + " END)";
      return out;
    }
    if (name == "getdate") {
      CheckArgs(e, 0, 0);
      Out out;
      out.type = SqlType::Date;
      out.sql = "tv_getdate(0)";
      return out;
    }
    if (name == "rand") {
      CheckArgs(e, 0, 1);
      Out out;
      out.type = SqlType::Float;
      out.sql = args.empty() ? "tv_rand(0)" : "tv_rand(0, " + args[0].sql + ")";
      return out;
    }
    if (name == "object_id") {
      CheckArgs(e, 1, 2);
      Out out;
      out.type = SqlType::Int;
      // Only the first argument is passed on; the second is counted by CheckArgs and then dropped.
      out.sql = "tv_object_id(" + args[0].sql + ")";
      return out;
    }
    if (name == "count") {
      Out out;
      out.type = SqlType::Int;
      if (e.star) {
        out.sql = "count(*)";
      } else {
        CheckArgs(e, 1, 1);
        // The argument gets the text collation, so COUNT(DISTINCT) of texts counts values that
        // differ only in case or trailing blanks once.
        out.sql = std::string("count(") + (e.distinct ? "DISTINCT " : "") + Collated(args[0]) + ")";
      }
      if (e.over) out.sql += " " + Window(e, scope);
      return out;
    }
    if (name == "sum" || name == "avg" || name == "min" || name == "max") {
      CheckArgs(e, 1, 1);
      Out out;
      out.type = args[0].type;
      std::string arg = args[0].sql;
      if (name == "sum" || name == "avg") {
        if (args[0].type == SqlType::Text || args[0].type == SqlType::Date) {
          Fail("Operand data type varchar/datetime is invalid for the " + ascii::Upper(name) +
                   " operator",
               e.pos);
        }
      } else {
        // MIN and MAX of texts order them by the text collation.
        arg = Collated(args[0]);
      }
      const std::string fn = name == "avg" ? "tv_avg" : name;
      out.sql = fn + "(" + (e.distinct ? "DISTINCT " : "") + arg + ")";
      if (e.over) out.sql += " " + Window(e, scope);
      return out;
    }
    static const char* kRefused[] = {
        "ascii",       "unicode",    "nchar",     "patindex",       "soundex",       "difference",
        "quotename",   "format",     "iif",       "choose",         "concat",        "concat_ws",
        "trim",        "string_agg", "translate", "datename",       "datefromparts", "eomonth",
        "sysdatetime", "getutcdate", "newid",     "scope_identity", "ident_current", "isjson",
        "json_value",  "stdev",      "var",       "checksum",       "db_name",       "user_name",
        "suser_sname", "host_name",  "len2"};
    for (const char* refused : kRefused) {
      if (name == refused) Unsupported("the function " + e.text, e.pos);
    }
    // Checked after all the server's functions above, so a call by a name the server does not have
    // cannot reach a SQLite built-in.
    if (session_.IsSqliteBuiltin(name)) Unsupported("the function " + e.text, e.pos);
    // A function of the suite (dbo.QX_..), registered on the connection by name.
    return call(QuoteId(e.text), SqlType::Unknown);
  }

  // Whether an expression is of the server's approximate types (float, real): their columns,
  // float literals and conversions, and what arithmetic and functions make of them.
  bool Approximate(const Expr& e, const Scope& scope) {
    auto any = [&](std::size_t from) {
      for (std::size_t i = from; i < e.args.size(); ++i)
        if (Approximate(*e.args[i], scope)) return true;
      return false;
    };
    switch (e.kind) {
      case ExprKind::Float:
        return true;
      case ExprKind::Column: {
        // A column is approximate when its declaration makes ServerTypeName say float or real.
        const std::string t = ServerTypeName(EmitColumn(e, scope));
        return t == "float" || t == "real";
      }
      case ExprKind::Unary:
      case ExprKind::Binary:
        return any(0);
      case ExprKind::Cast:
        return e.type.name == "float" || e.type.name == "real";
      case ExprKind::Case: {
        // The results: every THEN and the ELSE.
        const std::size_t first = e.hasOperand ? 1 : 0;
        // Results sit at every second position after the operand, if any, and the first WHEN; the
        // ELSE is checked on its own.
        for (std::size_t i = first + 1; i < e.args.size(); i += 2)
          if (Approximate(*e.args[i], scope)) return true;
        return e.hasElse && Approximate(*e.args.back(), scope);
      }
      case ExprKind::Call: {
        const std::string name = ascii::Lower(e.text);
        static const char* kFloat[] = {"sqrt", "exp",  "log",    "log10",   "sin",    "cos",
                                       "tan",  "asin", "acos",   "atan",    "atn2",   "cot",
                                       "rand", "pi",   "square", "radians", "degrees"};
        for (const char* f : kFloat)
          if (name == f) return true;
        static const char* kFirst[] = {"abs",   "round", "floor", "ceiling", "sign",
                                       "power", "sum",   "max",   "min",     "avg"};
        for (const char* f : kFirst)
          if (name == f) return !e.args.empty() && Approximate(*e.args[0], scope);
        if (name == "isnull" || name == "coalesce") return any(0);
        return false;
      }
      default:
        return false;
    }
  }

  // The server's styles for a float or real to text; any other it refuses (error 281).
  void CheckApproximateStyle(const Expr& e, const Scope& scope, int style) {
    static constexpr int kStyles[] = {0, 1, 2, 3, 126, 128, 129};
    // Style 0 and values that are not float or real need no check.
    if (style == 0 || !Approximate(*e.args[0], scope)) return;
    // The others write digits or an exponent form of their own, which nothing here gives.
    if (std::find(std::begin(kStyles), std::end(kStyles), style) != std::end(kStyles))
      Unsupported("CONVERT of a float to text with style " + std::to_string(style), e.pos);
    Fail(std::to_string(style) +
             " is not a valid style number when converting from float to a character string.",
         e.pos);
  }

  Out EmitCast(const Expr& e, const Scope& scope) {
    const Out v = Emit(*e.args[0], scope);
    std::optional<int> style;
    if (e.args.size() > 1) {
      const Expr& s = *e.args[1];
      if (s.kind != ExprKind::Integer) Fail("the CONVERT style must be a whole number", s.pos);
      int value = 0;
      const char* end = s.text.data() + s.text.size();
      // The style must be a whole number that fits in an int, so "99999999999" is refused as out
      // of range.
      const auto [stop, fault] = std::from_chars(s.text.data(), end, value);
      if (fault != std::errc() || stop != end)
        Fail("CONVERT style " + s.text + " is out of range", s.pos);
      style = value;
    }
    const std::string& t = e.type.name;
    Out out;
    // A NULL input gives NULL whatever the target type; each branch below sets the type and
    // returns early for it.
    if (v.type == SqlType::Null) {
      out.sql = "NULL";
    }
    if (t == "int" || t == "integer" || t == "smallint" || t == "tinyint" || t == "bigint") {
      out.type = SqlType::Int;
      if (v.type == SqlType::Null) return out;
      if (v.type == SqlType::Int) {
        out.sql = v.sql;
      } else if (v.type == SqlType::Date) {
        out.sql = "tv_datetoint(" + v.sql + ")";
      } else {
        out.sql = "tv_toint(" + v.sql + ")";
      }
      return out;
    }
    if (t == "bit") {
      out.type = SqlType::Int;
      if (v.type != SqlType::Null) out.sql = "tv_tobit(" + v.sql + ")";
      return out;
    }
    if (t == "float" || t == "real") {
      out.type = SqlType::Float;
      if (v.type == SqlType::Null) return out;
      out.sql = (v.type == SqlType::Date ? "tv_datetofloat(" : "tv_tofloat(") + v.sql + ")";
      return out;
    }
    if (t == "decimal" || t == "numeric" || t == "money" || t == "smallmoney") {
      out.type = SqlType::Float;
      if (v.type == SqlType::Null) return out;
      // money and smallmoney keep 4 decimals; other types keep their declared scale, with a
      // negative scale taken as 0.
      const int scale = t == "money" || t == "smallmoney" ? 4 : std::max(e.type.scale, 0);
      const std::string x = v.type == SqlType::Date ? "tv_datetofloat(" + v.sql + ")" : v.sql;
      out.sql = "tv_todecimal(" + x + ", " + std::to_string(scale) + ")";
      return out;
    }
    if (t == "varchar" || t == "nvarchar" || t == "char" || t == "nchar" || t == "text" ||
        t == "ntext") {
      out.type = SqlType::Text;
      if (v.type == SqlType::Null) return out;
      int length = e.type.length;
      // text, ntext and a length of -2 become -1, the length that Assign and Coerce also pass; a
      // length of -1 becomes 30, the server's default length for a varchar CAST or CONVERT written
      // without one.
      if (t == "text" || t == "ntext" || length == -2)
        length = -1;
      else if (length == -1)
        length = 30;
      if (v.type == SqlType::Date) {
        const int s = style.value_or(0);
        // FormatStyle is asked with an empty date only to learn whether the style is a date style.
        if (!FormatStyle(DateTime{}, s))
          Fail("CONVERT style " + std::to_string(s) + " is not a date style", e.pos);
        out.sql = "tv_datetovarchar(" + v.sql + ", " + std::to_string(length) + ", " +
                  std::to_string(s) + ")";
      } else {
        if (style) CheckApproximateStyle(e, scope, *style);
        out.sql = "tv_tovarchar(" + v.sql + ", " + std::to_string(length) + ")";
      }
      return out;
    }
    if (t == "datetime" || t == "smalldatetime" || t == "date" || t == "datetime2") {
      out.type = SqlType::Date;
      if (v.type == SqlType::Null) return out;
      // The test on the remainder covers both forms of a style: 103 gives 3 and is refused like 3.
      if (style && (*style % 100 == 3 || *style % 100 == 4 || *style % 100 == 5)) {
        Unsupported("CONVERT to datetime with the day-first style " + std::to_string(*style),
                    e.pos);
      }
      out.sql = ToDateSql(v);
      // Counting whole days from day 0 and adding them back to day 0 drops the time of day.
      if (t == "date") out.sql = "tv_dateadd('day', tv_datediff('day', 0, " + out.sql + "), 0)";
      return out;
    }
    Unsupported("conversion to " + t, e.pos);
  }

  Out EmitDateCall(const Expr& e, const Scope& scope) {
    const std::string unit = CanonicalUnit(e.unit);
    // A unit that CanonicalUnit does not recognize gives an empty string.
    if (unit.empty()) Fail("'" + e.unit + "' is not a recognized date part", e.pos);
    const std::string fn = ascii::Lower(e.text);
    std::vector<Out> args;
    for (const auto& a : e.args) args.push_back(Emit(*a, scope));
    auto date = [&](const Out& v) { return ToDateSql(v); };
    Out out;
    if (fn == "dateadd") {
      out.type = SqlType::Date;
      out.sql = "tv_dateadd('" + unit + "', " + args[0].sql + ", " + date(args[1]) + ")";
    } else if (fn == "datediff") {
      out.type = SqlType::Int;
      out.sql = "tv_datediff('" + unit + "', " + date(args[0]) + ", " + date(args[1]) + ")";
    } else {
      out.type = SqlType::Int;
      out.sql = "tv_datepart('" + unit + "', " + date(args[0]) + ")";
    }
    return out;
  }

  // ---- FROM and SELECT
  std::string EmitTableRef(const TableRef& ref, Scope& scope, const Scope* outer) {
    switch (ref.kind) {
      case TableRef::Kind::Named: {
        Source src;
        if (IsSysObjects(ref.name)) {
          // sysobjects becomes the derived table of SysObjectsSql, with fixed column types so its
          // columns resolve like a table's.
          src.emitName = ref.alias.empty() ? "sysobjects" : ref.alias;
          src.names.push_back(src.emitName);
          src.columns = {{"id", "INTEGER", SqlType::Int},
                         {"name", "VARCHAR", SqlType::Text},
                         {"xtype", "VARCHAR", SqlType::Text},
                         {"type", "VARCHAR", SqlType::Text}};
          src.known = true;
          scope.sources.push_back(std::move(src));
          return SysObjectsSql() + " AS " + QuoteId(scope.sources.back().emitName);
        }
        // A table that does not exist still becomes a source, marked unknown, and SQLite reports
        // it when the statement runs.
        const auto columns = LookupTable(ref.name.name);
        if (columns) {
          src.columns = *columns;
          src.known = true;
        }
        // Only the alias, if any, answers as qualifier, so an aliased table can no longer be named
        // by its table name.
        src.emitName = ref.alias.empty() ? ref.name.name : ref.alias;
        src.names.push_back(src.emitName);
        scope.sources.push_back(std::move(src));
        std::string sql = QuoteId(ref.name.name);
        if (!ref.alias.empty()) sql += " AS " + QuoteId(ref.alias);
        return sql;
      }
      case TableRef::Kind::Derived: {
        // The subquery sees the enclosing query through outer but not the other items of this
        // FROM.
        const SelectInfo sub = EmitSelect(*ref.select, outer, nullptr);
        Source src;
        src.emitName = ref.alias;
        src.names.push_back(ref.alias);
        for (std::size_t i = 0; i < sub.items.size(); ++i) {
          // Unnamed items cannot be referred to from outside and are not columns of the derived
          // table.
          if (sub.names[i].empty()) continue;
          src.columns.push_back({sub.names[i], sub.items[i].decl, sub.items[i].type});
        }
        src.known = true;
        scope.sources.push_back(std::move(src));
        return "(" + sub.sql + ") AS " + QuoteId(ref.alias);
      }
      case TableRef::Kind::Join: {
        std::string sql = "(" + EmitTableRef(*ref.left, scope, outer);
        sql += ref.joinType == "LEFT" ? " LEFT JOIN "
                                      : (ref.joinType == "CROSS" ? " CROSS JOIN " : " JOIN ");
        sql += EmitTableRef(*ref.right, scope, outer);
        // Both sides were added to the scope first, so the ON condition sees them and any earlier
        // FROM item.
        if (ref.on) sql += " ON " + Emit(*ref.on, scope).sql;
        return sql + ")";
      }
    }
    return {};
  }

  std::string EmitFrom(const std::vector<TableRefPtr>& from, Scope& scope, const Scope* outer) {
    std::string sql;
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (i) sql += ", ";
      sql += EmitTableRef(*from[i], scope, outer);
    }
    return sql;
  }

  // targets: column types of an INSERT target, to convert each item as it is stored.
  SelectInfo EmitCore(const Select& s, const Scope* outer,
                      const std::vector<const Column*>* targets, bool allowTop) {
    Scope scope;
    scope.outer = outer;
    std::string from;
    if (!s.from.empty()) from = EmitFrom(s.from, scope, outer);
    SelectInfo info;
    std::string items;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      const SelectItem& item = s.items[i];
      if (item.expr->kind == ExprKind::Star) {
        // Expand the star for the item list (its columns keep their types).
        const Expr& star = *item.expr;
        bool allKnown = true;
        // A qualified star looks only at the source it names; the star is expanded only when each
        // source it covers has known columns.
        for (const auto& src : scope.sources) {
          if (star.parts.empty() || src.Answers(star.parts.back()))
            allKnown = allKnown && src.known;
        }
        // A star that stays unexpanded is written as it stands, with no name and type.
        if (!allKnown || scope.sources.empty()) {
          // A table that does not exist: SQLite names it in its error.
          Out o = Emit(star, scope);
          o.isStar = true;
          info.items.push_back(o);
          info.names.emplace_back();
          continue;
        }
        for (const auto& src : scope.sources) {
          if (!star.parts.empty() && !src.Answers(star.parts.back())) continue;
          for (const auto& c : src.columns) {
            Out o;
            o.sql = QuoteId(src.emitName) + "." + QuoteId(c.name);
            o.type = c.type;
            o.isColumn = true;
            o.decl = c.decl;
            o.columnName = c.name;
            info.items.push_back(o);
            info.names.push_back(c.name);
          }
        }
        // A qualifier that answers no source left allKnown true and expanded to nothing, so it is
        // refused here.
        if (!star.parts.empty() && !FindQualifier(scope, star.parts.back())) {
          Fail("unknown table " + star.parts.back() + " in " + star.parts.back() + ".*", star.pos);
        }
        continue;
      }
      Out o = Emit(*item.expr, scope);
      info.items.push_back(o);
      info.names.push_back(!item.alias.empty() ? item.alias : (o.isColumn ? o.columnName : ""));
    }
    for (std::size_t i = 0; i < info.items.size(); ++i) {
      if (i) items += ", ";
      const Out& o = info.items[i];
      std::string sql = o.sql;
      // For INSERT .. SELECT each item is converted to the type of the target column in its
      // position.
      if (targets && i < targets->size()) sql = Assign(o, (*targets)[i]);
      // Plain columns carry their own collation; a computed text gets the text collation so
      // DISTINCT compares it by the text rules.
      if (s.distinct && o.type == SqlType::Text && !o.isColumn)
        sql += " COLLATE " + std::string(kTextCollation);
      items += sql;
      // An expression without alias has no name on the server, not the expression's text.
      if (info.names[i].empty() && !o.isStar) items += " AS \"\"";
      // An AS is added when the name differs from what SQLite would give the item: SELECT a gives
      // no AS, SELECT a AS A neither, SELECT a + 1 AS b gives AS "b", and an item changed by a
      // conversion or collation keeps its name through AS.
      if (!info.names[i].empty() &&
          (!o.isColumn || !ascii::EqualsNoCase(info.names[i], o.columnName) || sql != o.sql)) {
        items += " AS " + QuoteId(info.names[i]);
      }
    }
    std::string sql = "SELECT ";
    if (s.distinct) sql += "DISTINCT ";
    sql += items;
    if (!from.empty()) sql += " FROM " + from;
    if (s.where) sql += " WHERE " + Emit(*s.where, scope).sql;
    if (!s.groupBy.empty()) {
      sql += " GROUP BY ";
      for (std::size_t i = 0; i < s.groupBy.size(); ++i) {
        if (i) sql += ", ";
        sql += Collated(Emit(*s.groupBy[i], scope));
      }
    }
    if (s.having) sql += " HAVING " + Emit(*s.having, scope).sql;
    if (s.top && !allowTop) Unsupported("TOP in a part of a UNION", s.pos);
    // Set at the end, after every nested subquery has run its own EmitCore and overwritten
    // lastScope_, so it holds this core's sources and output names.
    lastScope_ = scope;
    for (std::size_t i = 0; i < info.items.size(); ++i) {
      if (!info.names[i].empty())
        lastScope_.aliases.emplace_back(info.names[i], info.items[i].type);
    }
    info.sql = std::move(sql);
    return info;
  }

  SelectInfo EmitSelect(const Select& s, const Scope* outer,
                        const std::vector<const Column*>* targets) {
    SelectInfo info = EmitCore(s, outer, targets, true);
    // Taken before the compound parts run, so ORDER BY of a UNION resolves against the first
    // part's names and sources.
    Scope orderScope = lastScope_;
    for (const auto& [op, part] : s.compounds) {
      // Each later part gets the same outer scope and target conversions, and refuses TOP.
      const SelectInfo next = EmitCore(*part, outer, targets, false);
      if (next.items.size() != info.items.size()) {
        Fail("the parts of " + op + " select different numbers of columns", part->pos);
      }
      info.sql += " " + op + " " + next.sql;
    }
    if (!s.orderBy.empty()) {
      orderScope.outer = outer;
      info.sql += " ORDER BY " + OrderList(s.orderBy, orderScope);
    }
    if (s.top) {
      // TOP is emitted with an empty scope, so it cannot refer to columns, and becomes a LIMIT
      // after the ORDER BY of the whole statement.
      const Out top = Emit(*s.top, Scope{});
      info.sql += " LIMIT " + top.sql;
    }
    return info;
  }

  // ---- statements
  void Handle(const SelectStmt& st, Plan& plan) {
    const Select& s = *st.select;
    if (!s.into) {
      plan.statements.push_back(EmitSelect(s, nullptr, nullptr).sql);
      return;
    }
    // SELECT .. INTO becomes a CREATE TABLE built from the select's items followed by an INSERT of
    // the same select, run as one atomic plan.
    const SelectInfo info = EmitSelect(s, nullptr, nullptr);
    const ObjectName& target = *s.into;
    std::string columns;
    for (std::size_t i = 0; i < info.items.size(); ++i) {
      const std::string& name = info.names[i];
      // Every column needs a name that differs from the earlier ones without regard to case, and
      // an unexpanded * has neither name nor type.
      if (info.items[i].isStar) Fail("the columns of * are not known here", s.pos);
      if (name.empty())
        Fail("SELECT .. INTO needs a name for column " + std::to_string(i + 1), s.pos);
      for (std::size_t k = 0; k < i; ++k) {
        if (ascii::EqualsNoCase(info.names[k], name))
          Fail("SELECT .. INTO names the column " + name + " twice", s.pos);
      }
      const Out& o = info.items[i];
      std::string decl;
      // A plain column keeps the declaration of its source column, with the collation of its type
      // added; any other item gets the declaration of its static type.
      if (!o.decl.empty() && o.isColumn) {
        decl = o.decl;
        if (o.type == SqlType::Text) decl += " COLLATE " + std::string(kTextCollation);
        if (o.type == SqlType::Date) decl += " COLLATE " + std::string(kDateCollation);
        if (o.type == SqlType::Unknown) decl += " COLLATE " + std::string(kTextCollation);
      } else {
        decl = DeclFor(o.type);
      }
      if (i) columns += ", ";
      columns += QuoteId(name) + " " + decl;
    }
    plan.statements.push_back(std::string("CREATE ") + (InTempSchema(target) ? "TEMP " : "") +
                              "TABLE " + QuoteId(target.name) + " (" + columns + ")");
    plan.statements.push_back("INSERT INTO " + QuoteId(target.name) + " " + info.sql);
    plan.atomic = true;
    plan.changesSchema = true;
  }

  Source TargetSource(const ObjectName& name, std::size_t pos) {
    if (IsSysObjects(name)) Fail("sysobjects cannot be changed", pos);
    Source src;
    src.emitName = name.name;
    src.names.push_back(name.name);
    if (auto columns = LookupTable(name.name)) {
      src.columns = *columns;
      src.known = true;
    }
    return src;
  }

  void Handle(const InsertStmt& st, Plan& plan) {
    // sysobjects is refused; a target table that does not exist is marked unknown.
    const Source target = TargetSource(st.table, 0);
    std::vector<std::string> names = st.columns;
    // Without a column list and with a known table, all columns except the IDENTITY are filled in
    // table order, which leaves the IDENTITY to SQLite's numbering.
    if (names.empty() && target.known) {
      for (const auto& c : target.columns) {
        if (!c.identity) names.push_back(c.name);
      }
    }
    std::vector<const Column*> types;
    for (const auto& n : names) {
      const Column* c = target.Find(n);
      if (c && c->identity)
        Fail("cannot insert an explicit value into the identity column " + c->name, 0);
      if (target.known && !c)
        Fail("invalid column name " + n + " in INSERT INTO " + st.table.name, 0);
      // types runs parallel to names; an unknown table with no column list leaves both empty, and
      // values are then stored unconverted.
      types.push_back(c);
    }
    std::string sql = "INSERT INTO " + QuoteId(st.table.name);
    if (!names.empty()) {
      sql += " (";
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) sql += ", ";
        sql += QuoteId(names[i]);
      }
      sql += ")";
    }
    if (st.select) {
      const SelectInfo info = EmitSelect(*st.select, nullptr, &types);
      if (!names.empty() && info.items.size() != names.size()) {
        Fail("INSERT names " + std::to_string(names.size()) + " columns but the SELECT gives " +
                 std::to_string(info.items.size()),
             0);
      }
      sql += " " + info.sql;
    } else {
      sql += " VALUES ";
      // VALUES have no FROM, so they are emitted in an empty scope.
      const Scope scope;
      for (std::size_t r = 0; r < st.rows.size(); ++r) {
        const auto& row = st.rows[r];
        // With an unknown table and no column list the row width is not checked here.
        if (!names.empty() && row.size() != names.size()) {
          Fail("INSERT names " + std::to_string(names.size()) + " columns but VALUES gives " +
                   std::to_string(row.size()),
               row.empty() ? 0 : row[0]->pos);
        }
        if (r) sql += ", ";
        sql += "(";
        for (std::size_t i = 0; i < row.size(); ++i) {
          if (i) sql += ", ";
          const Out v = Emit(*row[i], scope);
          sql += Assign(v, i < types.size() ? types[i] : nullptr);
        }
        sql += ")";
      }
    }
    plan.statements.push_back(std::move(sql));
  }

  // Removes the instance of the UPDATE target from a FROM item; returns true when found.
  // Conditions of inner joins that held it move to `moved`.
  bool RemoveTarget(TableRefPtr& ref, const std::string& target, std::string& alias,
                    std::vector<const Expr*>& moved, bool& outer) {
    // Walks down the left spine of a join tree. A plain table or a derived table holds no join to
    // take apart.
    if (ref->kind == TableRef::Kind::Named) return false;
    if (ref->kind != TableRef::Kind::Join) return false;
    TableRef& left = *ref->left;
    if (left.kind == TableRef::Kind::Named && IsTargetRef(left, target)) {
      // The target on the left of a LEFT JOIN cannot leave the join without changing which rows it
      // keeps, so it is reported as outer.
      if (ref->joinType == "LEFT") {
        outer = true;
        return true;
      }
      alias = left.alias;
      // The removed join's ON condition moves to the WHERE clause, and the join node is replaced
      // by its right side: FROM t JOIN u ON t.id = u.id, with t the target, leaves FROM u and adds
      // t.id = u.id to the WHERE.
      if (ref->on) moved.push_back(ref->on.get());
      // The removed node is kept in keep_, because moved still points at its ON expression.
      keep_.push_back(std::move(ref));
      ref = std::move(keep_.back()->right);
      return true;
    }
    if (ref->right->kind == TableRef::Kind::Named && IsTargetRef(*ref->right, target)) {
      outer = true;  // the target on the right of a join cannot be taken out
      return true;
    }
    return RemoveTarget(ref->left, target, alias, moved, outer);
  }

  static bool IsTargetRef(const TableRef& ref, const std::string& target) {
    return ascii::EqualsNoCase(ref.name.name, target) || ascii::EqualsNoCase(ref.alias, target);
  }

  // The FROM list is rewritten in place: the target's own instance leaves it.
  void Handle(UpdateStmt& st, Plan& plan) {
    // SQLite's UPDATE .. FROM joins its target table itself, so each instance of the target in
    // FROM is taken out and its alias made a qualifier of the target.
    std::string targetName = st.table.name;
    std::vector<std::string> aliases;
    std::vector<const Expr*> moved;
    // UPDATE t1 SET .. FROM V t1: the target is named by its alias in FROM.
    for (auto& item : st.from) {
      if (item->kind == TableRef::Kind::Named && !item->alias.empty() &&
          ascii::EqualsNoCase(item->alias, targetName)) {
        targetName = item->name.name;
        // Only the first FROM item with that alias renames the target.
        break;
      }
    }
    const std::string written = st.table.name;
    for (std::size_t i = 0; i < st.from.size();) {
      TableRef& item = *st.from[i];
      if (item.kind == TableRef::Kind::Named && (ascii::EqualsNoCase(item.name.name, targetName))) {
        if (!item.alias.empty()) aliases.push_back(item.alias);
        // Erasing shifts the next item into place i, so i is not advanced.
        st.from.erase(st.from.begin() + static_cast<long>(i));
        continue;
      }
      std::string alias;
      bool outer = false;
      if (RemoveTarget(st.from[i], targetName, alias, moved, outer)) {
        if (outer) Unsupported("UPDATE .. FROM with the updated table in an outer join", 0);
        if (!alias.empty()) aliases.push_back(alias);
      }
      ++i;
    }
    Source target = TargetSource(ObjectName{{targetName}, targetName}, 0);
    for (const auto& a : aliases) target.names.push_back(a);
    // The name written after UPDATE still answers as a qualifier when it was an alias.
    if (!ascii::EqualsNoCase(written, targetName)) target.names.push_back(written);
    Scope scope;
    scope.sources.push_back(target);
    std::string from;
    if (!st.from.empty()) from = EmitFrom(st.from, scope, nullptr);
    std::string sets;
    for (std::size_t i = 0; i < st.sets.size(); ++i) {
      const auto& set = st.sets[i];
      const std::string& column = set.target.back();
      // A qualified SET column must name the updated table by one of its qualifiers.
      if (set.target.size() == 2 && !scope.sources[0].Answers(set.target[0])) {
        Fail("UPDATE sets a column of " + set.target[0] + ", which is not the updated table",
             set.value->pos);
      }
      const Column* c = scope.sources[0].Find(column);
      if (c && c->identity) Fail("cannot update the identity column " + c->name, set.value->pos);
      if (scope.sources[0].known && !c) Fail("invalid column name " + column, set.value->pos);
      if (i) sets += ", ";
      sets += QuoteId(column) + " = " + Assign(Emit(*set.value, scope), c);
    }
    std::string sql = "UPDATE " + QuoteId(targetName) + " SET " + sets;
    if (!from.empty()) sql += " FROM " + from;
    std::string where;
    // Moved ON conditions come first, joined with AND to each other and to the statement's own
    // WHERE.
    for (const Expr* cond : moved) where += (where.empty() ? "" : " AND ") + Emit(*cond, scope).sql;
    if (st.where) where += (where.empty() ? "" : " AND ") + Emit(*st.where, scope).sql;
    if (!where.empty()) sql += " WHERE " + where;
    plan.statements.push_back(std::move(sql));
  }

  void Handle(const DeleteStmt& st, Plan& plan) {
    Scope scope;
    scope.sources.push_back(TargetSource(st.table, 0));
    std::string sql = "DELETE FROM " + QuoteId(st.table.name);
    if (st.where) sql += " WHERE " + Emit(*st.where, scope).sql;
    plan.statements.push_back(std::move(sql));
  }

  std::string ColumnDefSql(const ColumnDef& c, bool alter) {
    std::string sql = QuoteId(c.name) + " ";
    // An IDENTITY needs an integer type, becomes SQLite's INTEGER PRIMARY KEY AUTOINCREMENT, which
    // LookupTable later reads back as identity, and is refused in ALTER TABLE.
    if (c.identity) {
      const auto& t = c.type.name;
      if (!(t == "int" || t == "integer" || t == "bigint" || t == "smallint" || t == "tinyint")) {
        Fail("IDENTITY needs an integer column: " + c.name, 0);
      }
      if (alter) Unsupported("ALTER TABLE .. ADD with IDENTITY", 0);
      return sql + "INTEGER PRIMARY KEY AUTOINCREMENT" + (c.notNull ? " NOT NULL" : "");
    }
    sql += ColumnTypeSql(c.type.name, c.type.length, c.type.scale);
    if (c.notNull) sql += " NOT NULL";
    if (c.primaryKey) {
      // SQLite's ADD COLUMN does not take a PRIMARY KEY or UNIQUE column.
      if (alter) Unsupported("ALTER TABLE .. ADD with PRIMARY KEY", 0);
      sql += " PRIMARY KEY";
    }
    if (c.unique) {
      if (alter) Unsupported("ALTER TABLE .. ADD with UNIQUE", 0);
      sql += " UNIQUE";
    }
    if (c.defaultValue) {
      const Out v = Emit(*c.defaultValue, Scope{});
      // Literals, NULL, and a sign in front of anything but a column count as constants.
      const bool constant =
          c.defaultValue->kind == ExprKind::Integer || c.defaultValue->kind == ExprKind::Decimal ||
          c.defaultValue->kind == ExprKind::Float || c.defaultValue->kind == ExprKind::String ||
          c.defaultValue->kind == ExprKind::Null ||
          (c.defaultValue->kind == ExprKind::Unary &&
           c.defaultValue->args[0]->kind != ExprKind::Column);
      if (!constant) Unsupported("a DEFAULT that is not a constant", c.defaultValue->pos);
      // The target is typed from the declaration the column will get, so the default converts as a
      // stored value would.
      Column target{c.name, "",
                    TypeOfDecl(ColumnTypeSql(c.type.name, c.type.length, c.type.scale))};
      std::string value = Assign(v, &target);
      // A value that still needs a tv_ call did not fold to a constant of the column's type: an
      // INT column with DEFAULT 'abc' gives tv_toint('abc') and is refused.
      if (value.rfind("tv_", 0) == 0)
        Fail("the DEFAULT of " + c.name + " does not convert to its type", c.defaultValue->pos);
      // A value that starts with a minus sign is bracketed: DEFAULT (-5).
      sql += " DEFAULT " + (value[0] == '-' ? "(" + value + ")" : value);
    }
    return sql;
  }

  void Handle(const CreateTableStmt& st, Plan& plan) {
    if (IsSysObjects(st.table)) Fail("sysobjects cannot be created", 0);
    std::string sql = std::string("CREATE ") + (InTempSchema(st.table) ? "TEMP " : "") + "TABLE " +
                      QuoteId(st.table.name) + " (";
    int keys = 0;
    bool identity = false;
    for (const auto& c : st.columns) {
      // Column-level and table-level primary keys are counted together.
      if (c.primaryKey) ++keys;
      if (c.identity) {
        if (identity) Fail("a table can have only one IDENTITY column", 0);
        identity = true;
      }
    }
    if (!st.primaryKey.empty()) ++keys;
    // An IDENTITY becomes the table's primary key itself, so there cannot be another.
    if (identity && keys > 0) Unsupported("an IDENTITY column beside a PRIMARY KEY", 0);
    if (keys > 1) Fail("a table can have only one PRIMARY KEY", 0);
    for (std::size_t i = 0; i < st.columns.size(); ++i) {
      if (i) sql += ", ";
      sql += ColumnDefSql(st.columns[i], false);
    }
    auto list = [](const std::vector<std::string>& names) {
      std::string s = "(";
      for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + QuoteId(names[i]);
      return s + ")";
    };
    if (!st.primaryKey.empty()) sql += ", PRIMARY KEY " + list(st.primaryKey);
    for (const auto& u : st.uniques) sql += ", UNIQUE " + list(u);
    plan.statements.push_back(sql + ")");
    plan.changesSchema = true;
  }

  void Handle(const CreateIndexStmt& st, Plan& plan) {
    std::string sql = std::string("CREATE ") + (st.unique ? "UNIQUE " : "") + "INDEX " +
                      QuoteId(st.name) + " ON " + QuoteId(st.table.name) + " (";
    for (std::size_t i = 0; i < st.columns.size(); ++i) {
      if (i) sql += ", ";
      // Only the last name part of each indexed column is written.
      sql += QuoteId(st.columns[i].expr->parts.back());
      if (st.columns[i].descending) sql += " DESC";
    }
    plan.statements.push_back(sql + ")");
    plan.changesSchema = true;
  }

  void Handle(const CreateViewStmt& st, Plan& plan) {
    if (st.view.IsTemp()) Unsupported("temporary views", 0);
    if (st.select->into) Fail("a view cannot SELECT .. INTO", st.select->pos);
    plan.statements.push_back("CREATE VIEW " + QuoteId(st.view.name) + " AS " +
                              EmitSelect(*st.select, nullptr, nullptr).sql);
    plan.changesSchema = true;
  }

  void Handle(const DropStmt& st, Plan& plan) {
    for (const auto& name : st.names) {
      if (IsSysObjects(name)) Fail("sysobjects cannot be dropped", 0);
      plan.statements.push_back(std::string(st.view ? "DROP VIEW " : "DROP TABLE ") +
                                (st.ifExists ? "IF EXISTS " : "") + QuoteId(name.name));
    }
    // Several statements are marked atomic, so the plan is carried out as one unit.
    plan.atomic = plan.statements.size() > 1;
    plan.changesSchema = true;
  }

  void Handle(const AlterAddStmt& st, Plan& plan) {
    for (const auto& c : st.columns) {
      plan.statements.push_back("ALTER TABLE " + QuoteId(st.table.name) + " ADD COLUMN " +
                                ColumnDefSql(c, true));
    }
    plan.atomic = plan.statements.size() > 1;
    plan.changesSchema = true;
  }

  void Handle(const AlterDropStmt& st, Plan& plan) {
    for (const auto& c : st.columns) {
      plan.statements.push_back("ALTER TABLE " + QuoteId(st.table.name) + " DROP COLUMN " +
                                QuoteId(c));
    }
    plan.atomic = plan.statements.size() > 1;
    plan.changesSchema = true;
  }

  void Handle(const ExecStmt& st, Plan& plan) {
    if (st.procedure.name.empty()) {
      // An empty procedure name marks EXEC of a text instead of a named procedure.
      plan.kind = Plan::Kind::ExecText;
    } else {
      plan.kind = Plan::Kind::Exec;
      plan.procedure = st.procedure.name;
      // A named procedure must be registered when the statement is translated.
      if (!session_.Routines().Has(plan.procedure)) {
        throw DialectError("Could not find stored procedure '" + plan.procedure + "'.");
      }
    }
    if (st.args.empty()) return;
    plan.arguments = "SELECT ";
    for (std::size_t i = 0; i < st.args.size(); ++i) {
      if (i) plan.arguments += ", ";
      // The arguments are emitted in an empty scope and gathered into one SELECT.
      plan.arguments += Emit(*st.args[i], Scope{}).sql;
    }
  }

  void Handle(const IfStmt& st, Plan& plan) {
    plan.kind = Plan::Kind::If;
    // The condition becomes a query that gives 1 or 0.
    plan.condition = "SELECT CASE WHEN " + Emit(*st.condition, Scope{}).sql + " THEN 1 ELSE 0 END";
    // The THEN statement is translated by a nested Run into a plan of its own.
    plan.then = std::make_unique<Plan>(Run(*st.then));
  }

  void Handle(const TransactionStmt& st, Plan& plan) {
    switch (st.kind) {
      case TransactionStmt::Kind::Begin:
        plan.kind = Plan::Kind::Begin;
        break;
      case TransactionStmt::Kind::Commit:
        plan.kind = Plan::Kind::Commit;
        break;
      case TransactionStmt::Kind::Rollback:
        plan.kind = Plan::Kind::Rollback;
        break;
    }
  }

  Session& session_;
  // Used only for error positions; the text must outlive the Translator.
  std::string_view sql_;
  std::unordered_map<std::string, std::size_t> parameterNumbers_;
  // Column lists per lower-case table name, nullopt for tables not found, kept for the whole
  // translation.
  std::map<std::string, std::optional<std::vector<Column>>> tables_;
  Scope lastScope_;
  // Join nodes cut out of UPDATE .. FROM, kept so the ON expressions moved to WHERE stay alive.
  std::vector<TableRefPtr> keep_;
};

}  // namespace

// Maps a server type name, without regard to case, to the declared type written for a new column,
// with the layer's collations; any other type name throws.
std::string ColumnTypeSql(std::string_view typeName, int length, int scale) {
  const std::string t = ascii::Lower(typeName);
  const std::string text = " COLLATE " + std::string(kTextCollation);
  // INT, not INTEGER: an INTEGER PRIMARY KEY would be SQLite's row number, which numbers a
  // NULL instead of refusing it. Only IDENTITY columns are numbered.
  if (t == "int" || t == "integer" || t == "smallint" || t == "tinyint" || t == "bigint") {
    return "INT";
  }
  // A bit column keeps its name: values stored into it become 0 or 1 (numeric affinity, which
  // for the 0, 1 and NULL it holds is integer affinity).
  if (t == "bit") return "BIT";
  // The server's approximate numbers keep names of their own (a modulo refuses them); exact
  // decimals are doubles here under FLOAT, the name every number column of earlier databases
  // carries, so that those stay as lenient as before.
  if (t == "float" || t == "double") return "DOUBLE";
  if (t == "real") return "REAL";
  if (t == "decimal" || t == "numeric" || t == "money" || t == "smallmoney") return "FLOAT";
  if (t == "varchar" || t == "nvarchar" || t == "char" || t == "nchar") {
    // A negative length writes VARCHAR without a length.
    if (length >= 0) return "VARCHAR(" + std::to_string(length) + ")" + text;
    return "VARCHAR" + text;
  }
  // Long texts keep the TEXT name, which TypeOfDecl also reads as Text.
  if (t == "text" || t == "ntext" || t == "memo") return "TEXT" + text;
  if (t == "datetime" || t == "smalldatetime" || t == "date" || t == "datetime2") {
    // All four date types are stored alike as text under the date collation, which TypeOfDecl
    // reads as Date.
    return "DATETEXT COLLATE " + std::string(kDateCollation);
  }
  if (t == "image" || t == "varbinary" || t == "binary" || t == "blob") return "BLOB";
  (void)scale;
  throw DialectError("not supported by the embedded database: the data type " +
                     std::string(typeName));
}

Plan Translate(Session& session, std::string_view sql) {
  std::vector<Token> tokens = Tokenize(sql);
  // The names are read from the tokens before they move to the parser; the same list numbers ?N in
  // the Translator and goes into the plan, so values are bound by the same order.
  std::vector<std::string> parameters = ParameterNames(tokens);
  Statement st = ParseTokens(sql, std::move(tokens));
  Plan plan = Translator(session, sql, parameters).Run(st);
  plan.parameters = std::move(parameters);
  return plan;
}

}  // namespace tolvaren::db::dialect
