/*
 * Turns one SQL Server statement into a syntax tree, refusing anything outside the subset the
 * embedded database handles with a DialectError that names the construct and quotes the text
 * around it. ParseStatement and ParseTokens build a Parser over a token vector and call ParseOne,
 * which descends from ParseStatementBody through the statement parsers into ParseSelect and the
 * expression ladder (OR, AND, NOT, predicate, additive, multiplicative, unary, primary). The
 * parser shares one cursor, index_, over the tokens, and a depth_ counter raised by Deeper and
 * lowered by each caller after its recursive step. The anyFunction_ flag, set for text meant for a
 * real server, lifts the schema and database checks and the limits on window functions and
 * DATENAME. ParameterNames is separate: it lists the distinct :Name parameters of a token vector.
 */
#include "platform/db/dialect/Parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_set>

#include "platform/text/Ascii.h"

namespace tolvaren::db::dialect {

namespace {

// Words that end an expression or a name list; never taken as aliases.
constexpr std::array kReserved = {
    "select",     "from",    "where",     "group",   "order",    "having", "into",     "union",
    "all",        "except",  "intersect", "on",      "join",     "left",   "right",    "inner",
    "outer",      "full",    "cross",     "and",     "or",       "not",    "as",       "when",
    "then",       "else",    "end",       "is",      "null",     "in",     "like",     "between",
    "case",       "set",     "values",    "exists",  "by",       "asc",    "desc",     "distinct",
    "top",        "insert",  "update",    "delete",  "create",   "drop",   "alter",    "exec",
    "execute",    "if",      "begin",     "commit",  "rollback", "table",  "index",    "view",
    "escape",     "over",    "partition", "with",    "declare",  "go",     "identity", "primary",
    "constraint", "default", "unique",    "collate", "key",      "use",    "while",    "return"};

// Lower-cases the word once and searches the list linearly, so "SELECT", "Select" and "select" are
// all reserved.
bool IsReserved(std::string_view word) {
  const std::string lower = ascii::Lower(word);
  return std::find(kReserved.begin(), kReserved.end(), lower) != kReserved.end();
}

// Holds the statement text only as a view, for error messages, so the text must outlive the
// Parser; both entry points below use it within a single call.
class Parser {
 public:
  // FunctionNames::Any marks text bound for a real server; every other value keeps the embedded
  // database's checks.
  Parser(std::string_view sql, std::vector<Token> tokens, FunctionNames functions)
      : sql_(sql), tokens_(std::move(tokens)), anyFunction_(functions == FunctionNames::Any) {}

  // Only trailing semicolons may follow the one statement; any further token, including a second
  // statement, is refused.
  Statement ParseOne() {
    if (Peek().kind == TokenKind::End) Fail("empty statement");
    Statement statement = ParseStatementBody();
    while (Peek().IsSymbol(";")) Next();
    if (Peek().kind != TokenKind::End) {
      Fail("one statement per call; unexpected text after the statement");
    }
    return statement;
  }

 private:
  // ---- token helpers
  const Token& Peek(std::size_t ahead = 0) const {
    // Looks past the end return the last token, so a vector ending in an End token keeps answering
    // End however far ahead one peeks.
    const std::size_t i = std::min(index_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }
  // Returns the current token and stays on the last token instead of running past it, so repeated
  // Next calls at the end keep returning the End token.
  const Token& Next() {
    const Token& t = tokens_[index_];
    if (index_ + 1 < tokens_.size()) ++index_;
    return t;
  }
  bool AcceptWord(std::string_view w) {
    if (!Peek().IsWord(w)) return false;
    Next();
    return true;
  }
  bool AcceptSymbol(std::string_view s) {
    if (!Peek().IsSymbol(s)) return false;
    Next();
    return true;
  }
  void ExpectWord(std::string_view w) {
    if (!AcceptWord(w)) Fail("expected " + ascii::Upper(w));
  }
  void ExpectSymbol(std::string_view s) {
    if (!AcceptSymbol(s)) Fail("expected \"" + std::string(s) + "\"");
  }
  // Errors point at the token the parser is standing on, which is usually the first token that did
  // not fit.
  [[noreturn]] void Fail(const std::string& what) const { FailAt(what, Peek().pos); }
  [[noreturn]] void FailAt(const std::string& what, std::size_t pos) const {
    throw DialectError(what + " " + Near(sql_, pos));
  }
  // DbTooDeep and DbTooLong are separate error types, so callers can tell a statement that is
  // merely too big from one outside the dialect.
  [[noreturn]] void FailTooDeep(const std::string& what) const {
    throw DbTooDeep(what + " nested more than " + std::to_string(kMaxDepth) + " deep " +
                    Near(sql_, Peek().pos));
  }
  [[noreturn]] void FailTooLong() const {
    throw DbTooLong("more than " + std::to_string(kMaxChainTerms) +
                    " terms joined by operators " + Near(sql_, Peek().pos));
  }
  // Brackets, calls, NOT and signs inside one another: the parse and the translation recurse
  // once per level.
  void Deeper(const char* what) {
    // The counter is raised before the check, so kMaxDepth levels pass and level kMaxDepth + 1
    // throws; callers undo it with --depth_ only on success, since a throw ends the parse anyway.
    if (++depth_ > kMaxDepth) FailTooDeep(what);
  }
  [[noreturn]] void Unsupported(const std::string& what) const {
    Fail("not supported by the embedded database: " + what);
  }

  // True for a quoted name or a bare word that is not reserved; used where a name is optional, as
  // for a bare alias.
  bool PeekName() const {
    const Token& t = Peek();
    return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !IsReserved(t.text));
  }
  // Quoted names may be reserved words ([order] is a name); a bare @name is a variable and is
  // refused rather than read as a name.
  std::string NamePart() {
    const Token& t = Peek();
    if (t.kind == TokenKind::QuotedName) return Next().text;
    if (t.kind == TokenKind::Word) {
      if (t.text[0] == '@') Unsupported("variable " + t.text);
      if (IsReserved(t.text)) Fail("expected a name, found the keyword " + ascii::Upper(t.text));
      return Next().text;
    }
    Fail("expected a name");
  }
  // The parts before an object's name: [server.][database.][schema.]. The embedded database has
  // one schema, dbo, and one database besides tempdb: a name of another schema or database
  // would reach (and change) the same table, so it is refused by name.
  void CheckQualifiers(const std::vector<std::string>& parts, std::size_t count, std::size_t pos) {
    if (anyFunction_) return;  // text for a real server, which knows its schemas
    const char* kinds[] = {"schema", "database", "server"};
    // parts are read from the right: count - 1 is the schema, the one before it the database, the
    // one before that the server. For ["srv", "db", "dbo", "t"] with count 3, "dbo" passes and
    // "db" fails as a database; for tempdb..x, parts ["tempdb", "", "x"], the empty schema is
    // skipped and tempdb passes.
    for (std::size_t i = 0; i < count && i < 3; ++i) {
      const std::string& part = parts[count - 1 - i];
      if (part.empty()) continue;
      if (i == 0 && ascii::EqualsNoCase(part, "dbo")) continue;
      if (i == 1 && ascii::EqualsNoCase(part, "tempdb")) continue;
      FailAt(std::string("not supported by the embedded database: ") + kinds[i] + " " + part, pos);
    }
  }

  // Reads up to four dot-separated parts; the last is the object's name and the rest are
  // qualifiers. An empty part stands for a doubled dot.
  ObjectName ParseObjectName() {
    const std::size_t pos = Peek().pos;
    ObjectName name;
    name.parts.push_back(NamePart());
    while (Peek().IsSymbol(".")) {
      Next();
      if (Peek().IsSymbol(".")) {
        name.parts.emplace_back();  // tempdb..x
        continue;
      }
      name.parts.push_back(NamePart());
    }
    if (name.parts.size() > 4) Fail("too many parts in a name");
    name.name = name.parts.back();
    if (name.name.empty()) Fail("expected a name");
    // SQLite's own tables; the server has no objects of these names, in any schema.
    if (ascii::StartsWithNoCase(name.name, "sqlite_")) {
      FailAt("Invalid object name '" + name.name + "'", Peek().pos);
    }
    // Only the qualifiers are checked, not the object name itself, and the error points at the
    // name's first token.
    CheckQualifiers(name.parts, name.parts.size() - 1, pos);
    return name;
  }
  // After AS the alias may also be a string literal ('Total'); without AS only a non-reserved word
  // or quoted name is taken, so FROM t WHERE does not read WHERE as an alias.
  std::string ParseAlias() {
    if (AcceptWord("as")) {
      if (Peek().kind == TokenKind::String) return Next().text;
      return NamePart();
    }
    if (PeekName()) return NamePart();
    return {};
  }

  // ---- statements
  Statement ParseStatementBody() {
    Statement st;
    // st.pos is taken before the first token is consumed, so errors against the statement point at
    // its opening keyword.
    st.pos = Peek().pos;
    const Token& t = Peek();
    if (t.IsWord("select")) {
      st.node = SelectStmt{ParseSelect()};
    } else if (t.IsSymbol("(")) {
      st.node = SelectStmt{ParseSelect()};
    } else if (t.IsWord("insert")) {
      st.node = ParseInsert();
    } else if (t.IsWord("update")) {
      st.node = ParseUpdate();
    } else if (t.IsWord("delete")) {
      st.node = ParseDelete();
    } else if (t.IsWord("create")) {
      Next();
      if (Peek().IsWord("table")) {
        st.node = ParseCreateTable();
      } else if (Peek().IsWord("view")) {
        Next();
        CreateViewStmt v;
        v.view = ParseObjectName();
        ExpectWord("as");
        v.select = ParseSelect();
        st.node = std::move(v);
      } else {
        // Any other CREATE goes to ParseCreateIndex, which handles UNIQUE INDEX and INDEX and
        // produces the error for every other object kind.
        st.node = ParseCreateIndex();
      }
    } else if (t.IsWord("drop")) {
      Next();
      DropStmt d;
      if (AcceptWord("view")) {
        d.view = true;
      } else if (!AcceptWord("table")) {
        // Only DROP VIEW and DROP TABLE are accepted, optionally with IF EXISTS and a
        // comma-separated list of names.
        Unsupported("DROP " + ascii::Upper(Peek().text));
      }
      if (AcceptWord("if")) {
        ExpectWord("exists");
        d.ifExists = true;
      }
      d.names.push_back(ParseObjectName());
      while (AcceptSymbol(",")) d.names.push_back(ParseObjectName());
      st.node = std::move(d);
    } else if (t.IsWord("alter")) {
      const std::size_t pos = st.pos;
      // ParseAlter returns a whole Statement whose pos is left at its default, so the position of
      // ALTER is restored afterwards.
      st = ParseAlter();
      st.pos = pos;
    } else if (t.IsWord("exec") || t.IsWord("execute")) {
      st.node = ParseExec();
    } else if (t.IsWord("if")) {
      Next();
      IfStmt s;
      s.condition = ParseExpr();
      // Only the one-statement form IF cond stmt is accepted; ELSE is checked both before and
      // after the body, and a BEGIN block in place of the body is refused.
      if (Peek().IsWord("else")) Unsupported("IF .. ELSE");
      if (Peek().IsWord("begin")) Unsupported("BEGIN .. END blocks");
      // The body is parsed by recursion into this same method, so IF may guard any statement the
      // parser accepts, including another IF.
      s.then = std::make_unique<Statement>(ParseStatementBody());
      if (Peek().IsWord("else")) Unsupported("IF .. ELSE");
      st.node = std::move(s);
    } else if (t.IsWord("begin")) {
      Next();
      // A bare BEGIN opens a block, which is refused; only BEGIN TRAN and BEGIN TRANSACTION start
      // a transaction.
      if (!AcceptWord("tran") && !AcceptWord("transaction")) Unsupported("BEGIN .. END blocks");
      st.node = TransactionStmt{TransactionStmt::Kind::Begin};
    } else if (t.IsWord("commit") || t.IsWord("rollback")) {
      const bool commit = t.IsWord("commit");
      Next();
      // COMMIT and ROLLBACK take an optional TRAN, TRANSACTION or WORK; a transaction name after
      // them is not read and fails in ParseOne as trailing text.
      if (!AcceptWord("tran") && !AcceptWord("transaction")) AcceptWord("work");
      st.node =
          TransactionStmt{commit ? TransactionStmt::Kind::Commit : TransactionStmt::Kind::Rollback};
    } else if (t.kind == TokenKind::Word) {
      // Any other leading word is treated as a statement keyword the layer does not translate.
      Unsupported("the statement " + ascii::Upper(t.text));
    } else {
      Fail("expected a statement");
    }
    return st;
  }

  InsertStmt ParseInsert() {
    ExpectWord("insert");
    AcceptWord("into");
    InsertStmt ins;
    ins.table = ParseObjectName();
    // A bracket after the table opens a column list unless SELECT follows it, as in INSERT INTO t
    // (SELECT ..).
    if (Peek().IsSymbol("(") && !(Peek(1).IsWord("select"))) {
      Next();
      ins.columns.push_back(NamePart());
      while (AcceptSymbol(",")) ins.columns.push_back(NamePart());
      ExpectSymbol(")");
    }
    if (AcceptWord("values")) {
      do {
        ExpectSymbol("(");
        std::vector<ExprPtr> row;
        row.push_back(ParseExpr());
        while (AcceptSymbol(",")) row.push_back(ParseExpr());
        ExpectSymbol(")");
        ins.rows.push_back(std::move(row));
        // The check follows the push, so 1000 rows pass and the 1001st is refused, with the
        // server's own message.
        if (ins.rows.size() > 1000) {
          Fail(
              "The number of row value expressions in the INSERT statement exceeds the maximum "
              "allowed number of 1000 row values");
        }
      } while (AcceptSymbol(","));
    } else if (Peek().IsWord("select") || Peek().IsSymbol("(")) {
      ins.select = ParseSelect();
      // The SELECT of INSERT .. SELECT may not carry its own INTO target; the error points at that
      // SELECT.
      if (ins.select->into) FailAt("INSERT .. SELECT cannot have INTO", ins.select->pos);
    } else if (Peek().IsWord("default")) {
      Unsupported("INSERT .. DEFAULT VALUES");
    } else if (Peek().IsWord("exec") || Peek().IsWord("execute")) {
      Unsupported("INSERT .. EXEC");
    } else {
      Fail("expected VALUES or SELECT");
    }
    return ins;
  }

  UpdateStmt ParseUpdate() {
    ExpectWord("update");
    UpdateStmt up;
    if (Peek().IsWord("top")) Unsupported("UPDATE TOP");
    up.table = ParseObjectName();
    ExpectWord("set");
    do {
      UpdateStmt::Set set;
      // The target may be qualified; only the last two parts are kept, so dbo.t.c is stored as t,
      // c and a plain c as c.
      set.target.push_back(NamePart());
      while (AcceptSymbol(".")) set.target.push_back(NamePart());
      if (set.target.size() > 2) set.target.erase(set.target.begin(), set.target.end() - 2);
      // The tokenizer gives += as two symbols, so an operator symbol followed by "=" is recognised
      // here as compound assignment and refused.
      if (Peek().kind == TokenKind::Symbol && Peek().text.size() == 1 &&
          std::string_view("+-*/%&|^").find(Peek().text[0]) != std::string_view::npos &&
          Peek(1).IsSymbol("=")) {
        Unsupported("compound assignment " + Peek().text + "=");
      }
      ExpectSymbol("=");
      set.value = ParseExpr();
      up.sets.push_back(std::move(set));
    } while (AcceptSymbol(","));
    // UPDATE .. SET .. FROM .. WHERE keeps the FROM list for joins; the table after UPDATE may
    // name one of its aliases.
    if (AcceptWord("from")) up.from = ParseFromList();
    if (AcceptWord("where")) up.where = ParseExpr();
    return up;
  }

  DeleteStmt ParseDelete() {
    ExpectWord("delete");
    if (Peek().IsWord("top")) Unsupported("DELETE TOP");
    // The first FROM of DELETE FROM t is optional; a second FROM, the join form, is refused.
    AcceptWord("from");
    DeleteStmt del;
    del.table = ParseObjectName();
    if (Peek().IsWord("from")) Unsupported("DELETE .. FROM .. FROM");
    if (AcceptWord("where")) del.where = ParseExpr();
    return del;
  }

  TypeName ParseType() {
    TypeName type;
    const Token& t = Peek();
    if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName) Fail("expected a data type");
    // Type names are lower-cased, and DOUBLE PRECISION is stored as float.
    type.name = ascii::Lower(Next().text);
    if (type.name == "double" && Peek().IsWord("precision")) {
      Next();
      type.name = "float";
    }
    if (AcceptSymbol("(")) {
      if (AcceptWord("max")) {
        // (max) is stored as length -2; otherwise length is a precision or size and scale, if
        // given, is the second number.
        type.length = -2;
      } else {
        type.length = ParseSmallInt();
        if (AcceptSymbol(",")) type.scale = ParseSmallInt();
      }
      ExpectSymbol(")");
    }
    return type;
  }
  int ParseSmallInt() {
    const Token& t = Peek();
    if (t.kind != TokenKind::Number) Fail("expected a whole number");
    int v = 0;
    // from_chars must consume the whole token and fit an int, so 1.5, 1e3 and numbers too large
    // for an int are all refused.
    auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
    if (ec != std::errc() || end != t.text.data() + t.text.size()) Fail("expected a whole number");
    Next();
    return v;
  }

  ColumnDef ParseColumnDef() {
    ColumnDef col;
    col.name = NamePart();
    col.type = ParseType();
    // Column options may come in any order and repeat; the loop ends at the first token that is
    // not one of them.
    for (;;) {
      if (AcceptWord("identity")) {
        col.identity = true;
        if (AcceptSymbol("(")) {
          const std::size_t pos = Peek().pos;
          const int seed = ParseSmallInt();
          ExpectSymbol(",");
          const int step = ParseSmallInt();
          ExpectSymbol(")");
          // Only IDENTITY(1, 1) is accepted, with or without the brackets; the error points at the
          // seed.
          if (seed != 1 || step != 1)
            FailAt("not supported by the embedded database: IDENTITY other than (1, 1)", pos);
        }
      } else if (AcceptWord("not")) {
        ExpectWord("null");
        col.notNull = true;
      } else if (AcceptWord("null")) {
      } else if (AcceptWord("primary")) {
        ExpectWord("key");
        if (Peek().IsWord("clustered") || Peek().IsWord("nonclustered")) Next();
        col.primaryKey = true;
      } else if (AcceptWord("unique")) {
        col.unique = true;
      } else if (AcceptWord("default")) {
        // DEFAULT takes a single primary: a literal, a name, a call or a bracketed expression, so
        // DEFAULT (-1) is read but a bare sign is not.
        col.defaultValue = ParsePrimary();
      } else if (Peek().IsWord("collate")) {
        Unsupported("COLLATE");
      } else if (Peek().IsWord("constraint") || Peek().IsWord("references") ||
                 Peek().IsWord("check") || Peek().IsWord("foreign")) {
        Unsupported("column constraint " + ascii::Upper(Peek().text));
      } else {
        break;
      }
    }
    return col;
  }

  std::vector<std::string> ParseNameList() {
    ExpectSymbol("(");
    std::vector<std::string> names;
    names.push_back(NamePart());
    // ASC or DESC after each name is accepted and dropped; the list keeps names only.
    if (Peek().IsWord("asc") || Peek().IsWord("desc")) Next();
    while (AcceptSymbol(",")) {
      names.push_back(NamePart());
      if (Peek().IsWord("asc") || Peek().IsWord("desc")) Next();
    }
    ExpectSymbol(")");
    return names;
  }

  CreateTableStmt ParseCreateTable() {
    ExpectWord("table");
    CreateTableStmt ct;
    ct.table = ParseObjectName();
    ExpectSymbol("(");
    do {
      // A constraint name is read and dropped; the constraint that follows is stored without it.
      if (AcceptWord("constraint")) NamePart();
      if (AcceptWord("primary")) {
        ExpectWord("key");
        if (Peek().IsWord("clustered") || Peek().IsWord("nonclustered")) Next();
        // Only a second table-level PRIMARY KEY is caught here; a column's own PRIMARY KEY is kept
        // on its ColumnDef.
        if (!ct.primaryKey.empty()) Fail("a second PRIMARY KEY");
        ct.primaryKey = ParseNameList();
      } else if (AcceptWord("unique")) {
        if (Peek().IsWord("clustered") || Peek().IsWord("nonclustered")) Next();
        ct.uniques.push_back(ParseNameList());
      } else if (Peek().IsWord("foreign") || Peek().IsWord("check")) {
        Unsupported("table constraint " + ascii::Upper(Peek().text));
      } else {
        ct.columns.push_back(ParseColumnDef());
      }
    } while (AcceptSymbol(","));
    ExpectSymbol(")");
    if (Peek().IsWord("on")) Unsupported("CREATE TABLE .. ON filegroup");
    return ct;
  }

  CreateIndexStmt ParseCreateIndex() {
    CreateIndexStmt ci;
    if (AcceptWord("unique")) ci.unique = true;
    if (Peek().IsWord("clustered") || Peek().IsWord("nonclustered")) {
      Unsupported("CREATE " + ascii::Upper(Peek().text) + " INDEX");
    }
    if (!AcceptWord("index")) Unsupported("CREATE " + ascii::Upper(Peek().text));
    ci.name = NamePart();
    ExpectWord("on");
    ci.table = ParseObjectName();
    ExpectSymbol("(");
    do {
      OrderItem item;
      // Index columns are stored as one-part Column expressions so they share OrderItem with ORDER
      // BY; expressions are not allowed here, only names.
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Column;
      e->pos = Peek().pos;
      e->parts.push_back(NamePart());
      item.expr = std::move(e);
      if (AcceptWord("desc")) {
        item.descending = true;
      } else {
        AcceptWord("asc");
      }
      ci.columns.push_back(std::move(item));
    } while (AcceptSymbol(","));
    ExpectSymbol(")");
    if (Peek().IsWord("with") || Peek().IsWord("on")) Unsupported("index options");
    return ci;
  }

  Statement ParseAlter() {
    ExpectWord("alter");
    ExpectWord("table");
    ObjectName table = ParseObjectName();
    if (AcceptWord("add")) {
      AlterAddStmt add;
      add.table = std::move(table);
      // ADD accepts column definitions only, with an optional COLUMN keyword before the first.
      if (Peek().IsWord("constraint") || Peek().IsWord("primary") || Peek().IsWord("unique")) {
        Unsupported("ALTER TABLE .. ADD constraint");
      }
      AcceptWord("column");
      do {
        add.columns.push_back(ParseColumnDef());
      } while (AcceptSymbol(","));
      Statement st;
      st.node = std::move(add);
      return st;
    }
    if (AcceptWord("drop")) {
      // DROP requires COLUMN before the first name; later names may repeat it or leave it out.
      if (!AcceptWord("column")) Unsupported("ALTER TABLE .. DROP " + ascii::Upper(Peek().text));
      AlterDropStmt drop;
      drop.table = std::move(table);
      drop.columns.push_back(NamePart());
      while (AcceptSymbol(",")) {
        AcceptWord("column");
        drop.columns.push_back(NamePart());
      }
      Statement st;
      st.node = std::move(drop);
      return st;
    }
    Unsupported("ALTER TABLE .. " + ascii::Upper(Peek().text));
  }

  ExecStmt ParseExec() {
    Next();  // EXEC / EXECUTE
    ExecStmt ex;
    // EXEC (expr) is the dynamic form: its one expression is the only argument and no procedure
    // name is set.
    if (AcceptSymbol("(")) {
      ex.args.push_back(ParseExpr());
      ExpectSymbol(")");
      return ex;
    }
    if (Peek().kind == TokenKind::Word && Peek().text[0] == '@') Unsupported("EXEC @variable");
    ex.procedure = ParseObjectName();
    // A procedure call with no arguments ends at the statement's end or a semicolon.
    if (Peek().kind == TokenKind::End || Peek().IsSymbol(";")) return ex;
    do {
      const Token& t = Peek();
      if (t.kind == TokenKind::Word && t.text[0] == '@') Unsupported("named argument " + t.text);
      // NULL becomes a Null expression; DEFAULT is refused.
      if (t.kind == TokenKind::Word && (t.IsWord("null") || t.IsWord("default"))) {
        if (t.IsWord("default")) Unsupported("DEFAULT argument");
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Null;
        e->pos = Next().pos;
        ex.args.push_back(std::move(e));
      } else if (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName) {
        // A bare word argument is a text.
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::String;
        e->pos = t.pos;
        e->text = Next().text;
        ex.args.push_back(std::move(e));
      } else if (t.kind == TokenKind::String || t.kind == TokenKind::Number ||
                 t.kind == TokenKind::Param || t.IsSymbol("-") || t.IsSymbol("+")) {
        // Literals, parameters and signed numbers go through ParseUnary, so -1 and +:Count are
        // single arguments.
        auto e = ParseUnary();
        ex.args.push_back(std::move(e));
      } else {
        Fail("expected a procedure argument");
      }
      if (Peek().IsWord("output") || Peek().IsWord("out")) Unsupported("OUTPUT arguments");
    } while (AcceptSymbol(","));
    return ex;
  }

  // ---- SELECT
  SelectPtr ParseSelect() {
    // The first core carries the compound parts as a list of operator and SELECT pairs, and the
    // closing ORDER BY, which orders the whole compound result.
    SelectPtr first = ParseSelectCore();
    while (Peek().IsWord("union") || Peek().IsWord("except") || Peek().IsWord("intersect")) {
      std::string op = ascii::Upper(Next().text);
      // The operator is stored upper-cased, with UNION ALL as one string.
      if (op == "UNION" && AcceptWord("all")) op = "UNION ALL";
      SelectPtr next = ParseSelectCore();
      if (next->into) FailAt("INTO in a later part of a UNION", next->pos);
      first->compounds.emplace_back(std::move(op), std::move(next));
    }
    if (AcceptWord("order")) {
      ExpectWord("by");
      first->orderBy = ParseOrderList();
    }
    return first;
  }

  SelectPtr ParseSelectCore() {
    // A bracketed core holds a full SELECT, but one that has its own UNION or ORDER BY is refused.
    if (AcceptSymbol("(")) {
      SelectPtr inner = ParseSelect();
      ExpectSymbol(")");
      if (!inner->compounds.empty() || !inner->orderBy.empty()) {
        Unsupported("a parenthesised UNION or ORDER BY part");
      }
      return inner;
    }
    auto sel = std::make_unique<Select>();
    sel->pos = Peek().pos;
    ExpectWord("select");
    if (AcceptWord("distinct")) {
      sel->distinct = true;
    } else {
      AcceptWord("all");
    }
    if (AcceptWord("top")) {
      if (AcceptSymbol("(")) {
        sel->top = ParseExpr();
        ExpectSymbol(")");
      } else {
        // TOP n without brackets takes a single primary; TOP (expr) takes any expression.
        sel->top = ParsePrimary();
      }
      if (Peek().IsWord("percent") || Peek().IsWord("with"))
        Unsupported("TOP .. PERCENT / WITH TIES");
    }
    do {
      SelectItem item;
      // A non-reserved word followed by "=" is the name = expr alias form; @name = expr is left to
      // ParsePrimary, which refuses the variable.
      if (Peek().kind == TokenKind::Word && Peek(1).IsSymbol("=") && !IsReserved(Peek().text) &&
          Peek().text[0] != '@') {
        Unsupported("alias = expression in a select list");
      }
      item.expr = ParseExpr();
      // SELECT * and t.* take no alias, so a word after them is left for the next clause.
      if (item.expr->kind != ExprKind::Star) item.alias = ParseAlias();
      sel->items.push_back(std::move(item));
    } while (AcceptSymbol(","));
    // Clauses are read in one fixed order, INTO, FROM, WHERE, GROUP BY, HAVING; one out of order
    // is left behind and fails later as unexpected text.
    if (AcceptWord("into")) sel->into = ParseObjectName();
    if (AcceptWord("from")) sel->from = ParseFromList();
    if (AcceptWord("where")) sel->where = ParseExpr();
    if (AcceptWord("group")) {
      ExpectWord("by");
      do {
        sel->groupBy.push_back(ParseExpr());
      } while (AcceptSymbol(","));
    }
    if (AcceptWord("having")) sel->having = ParseExpr();
    if (Peek().IsWord("for")) Unsupported("FOR XML / FOR BROWSE");
    if (Peek().IsWord("option")) Unsupported("query hints");
    return sel;
  }

  std::vector<OrderItem> ParseOrderList() {
    std::vector<OrderItem> list;
    do {
      OrderItem item;
      item.expr = ParseExpr();
      if (AcceptWord("desc")) {
        item.descending = true;
      } else {
        AcceptWord("asc");
      }
      list.push_back(std::move(item));
    } while (AcceptSymbol(","));
    return list;
  }

  std::vector<TableRefPtr> ParseFromList() {
    std::vector<TableRefPtr> list;
    do {
      list.push_back(ParseJoinedTable());
    } while (AcceptSymbol(","));
    return list;
  }

  // Joins build to the left: a JOIN b JOIN c becomes (a JOIN b) JOIN c.
  TableRefPtr ParseJoinedTable() {
    TableRefPtr left = ParseTablePrimary();
    for (;;) {
      std::string type;
      const std::size_t pos = Peek().pos;
      if (AcceptWord("join")) {
        // A bare JOIN is stored as INNER.
        type = "INNER";
      } else if (AcceptWord("inner")) {
        ExpectWord("join");
        type = "INNER";
      } else if (Peek().IsWord("left") || Peek().IsWord("right") || Peek().IsWord("full")) {
        type = ascii::Upper(Next().text);
        AcceptWord("outer");
        ExpectWord("join");
      } else if (AcceptWord("cross")) {
        if (Peek().IsWord("apply")) Unsupported("CROSS APPLY");
        ExpectWord("join");
        type = "CROSS";
      } else if (Peek().IsWord("outer") && Peek(1).IsWord("apply")) {
        Unsupported("OUTER APPLY");
      } else {
        return left;
      }
      // RIGHT and FULL are refused after their keywords are read, with the error at the join's
      // first keyword.
      if (type == "RIGHT" || type == "FULL")
        FailAt("not supported by the embedded database: " + type + " JOIN", pos);
      auto join = std::make_unique<TableRef>();
      join->kind = TableRef::Kind::Join;
      join->pos = pos;
      join->joinType = type;
      join->left = std::move(left);
      join->right = ParseTablePrimary();
      // CROSS JOIN takes no ON; every other join requires one.
      if (type != "CROSS") {
        ExpectWord("on");
        join->on = ParseExpr();
      }
      left = std::move(join);
    }
  }

  TableRefPtr ParseTablePrimary() {
    Deeper("FROM clause");
    TableRefPtr ref = ParseTablePrimaryInner();
    --depth_;
    return ref;
  }

  TableRefPtr ParseTablePrimaryInner() {
    auto ref = std::make_unique<TableRef>();
    ref->pos = Peek().pos;
    if (AcceptSymbol("(")) {
      // After an opening bracket, SELECT or further brackets leading to SELECT mean a derived
      // table; otherwise the brackets hold a join.
      if (Peek().IsWord("select") || (Peek().IsSymbol("(") && LooksLikeSelectAhead())) {
        ref->kind = TableRef::Kind::Derived;
        ref->select = ParseSelect();
        ExpectSymbol(")");
        ref->alias = ParseAlias();
        // A derived table without an alias is refused, pointing at its opening bracket.
        if (ref->alias.empty()) FailAt("a derived table needs an alias", ref->pos);
        return ref;
      }
      TableRefPtr inner = ParseJoinedTable();
      ExpectSymbol(")");
      // A bracketed join is returned as it is, without an alias of its own.
      return inner;
    }
    if (Peek().kind == TokenKind::Word && Peek().text[0] == '@') Unsupported("table variables");
    ref->kind = TableRef::Kind::Named;
    ref->name = ParseObjectName();
    // A bracket straight after a table name is a table-valued function call, which is refused.
    if (Peek().IsSymbol("(")) Unsupported("table-valued function " + ref->name.name);
    ref->alias = ParseAlias();
    // WITH is reserved, so ParseAlias never takes it and the hint check here still sees it.
    if (Peek().IsWord("with") && Peek(1).IsSymbol("(")) ParseLockHints();
    return ref;
  }

  // WITH (UPDLOCK, HOLDLOCK), in either order, is the one table hint: the roster store reads new
  // ids with it inside its transaction. A write transaction here is BEGIN IMMEDIATE already, so
  // the hint changes nothing on this side and is dropped.
  void ParseLockHints() {
    // Consumes WITH and keeps its position for every error about the hints.
    const std::size_t pos = Next().pos;
    ExpectSymbol("(");
    bool updLock = false, holdLock = false;
    do {
      // seen binds to the flag of the hint at hand; for any other word it binds to holdLock, but
      // the first test below refuses the word before it is used.
      bool& seen = Peek().IsWord("updlock") ? updLock : holdLock;
      if ((!Peek().IsWord("updlock") && !Peek().IsWord("holdlock")) || seen)
        FailAt(
            "not supported by the embedded database: table hints other than "
            "WITH (UPDLOCK, HOLDLOCK)",
            pos);
      seen = true;
      Next();
    } while (AcceptSymbol(","));
    ExpectSymbol(")");
    // Both hints must appear, each exactly once; one alone is refused like any other hint.
    if (!updLock || !holdLock)
      FailAt(
          "not supported by the embedded database: table hints other than "
          "WITH (UPDLOCK, HOLDLOCK)",
          pos);
  }

  // Called with the cursor on a bracket after one already consumed; skips every further bracket
  // and checks for SELECT, so ((SELECT ..)) is found as a subquery.
  bool LooksLikeSelectAhead() const {
    std::size_t k = 0;
    while (Peek(k).IsSymbol("(")) ++k;
    return Peek(k).IsWord("select");
  }

  // ---- expressions
  ExprPtr Make(ExprKind kind, std::size_t pos) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->pos = pos;
    return e;
  }

  // Every bracketed expression and every argument comes through here, so nesting of brackets and
  // calls counts against depth_.
  ExprPtr ParseExpr() {
    Deeper("expression");
    ExprPtr e = ParseOr();
    --depth_;
    return e;
  }

  // OR terms are gathered into one flat node rather than a tree, so a long OR list costs no extra
  // stack; the node takes the first term's position.
  ExprPtr ParseOr() {
    ExprPtr left = ParseAnd();
    if (!Peek().IsWord("or")) return left;
    auto e = Make(ExprKind::Or, left->pos);
    e->args.push_back(std::move(left));
    while (AcceptWord("or")) e->args.push_back(ParseAnd());
    return e;
  }

  ExprPtr ParseAnd() {
    ExprPtr left = ParseNot();
    if (!Peek().IsWord("and")) return left;
    auto e = Make(ExprKind::And, left->pos);
    e->args.push_back(std::move(left));
    while (AcceptWord("and")) e->args.push_back(ParseNot());
    return e;
  }

  // Each NOT in a row such as NOT NOT x adds one level of depth.
  ExprPtr ParseNot() {
    if (Peek().IsWord("not")) {
      const std::size_t pos = Next().pos;
      Deeper("expression");
      auto e = Make(ExprKind::Not, pos);
      e->args.push_back(ParseNot());
      --depth_;
      return e;
    }
    return ParsePredicate();
  }

  ExprPtr ParsePredicate() {
    if (Peek().IsWord("exists")) {
      const std::size_t pos = Next().pos;
      ExpectSymbol("(");
      auto e = Make(ExprKind::Exists, pos);
      e->select = ParseSelect();
      ExpectSymbol(")");
      return e;
    }
    ExprPtr left = ParseAdditive();
    const Token& t = Peek();
    // Comparison is not chained: the right side is one additive expression, so a = b = c leaves
    // the second "=" and fails later. "!=" is stored as "<>".
    static constexpr std::string_view kCompare[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
    for (auto op : kCompare) {
      if (t.IsSymbol(op)) {
        auto e = Make(ExprKind::Compare, t.pos);
        e->text = op == "!=" ? "<>" : std::string(op);
        Next();
        if (Peek().IsWord("all") || Peek().IsWord("any") || Peek().IsWord("some")) {
          Unsupported("comparison with " + ascii::Upper(Peek().text));
        }
        e->args.push_back(std::move(left));
        e->args.push_back(ParseAdditive());
        return e;
      }
    }
    if (t.IsSymbol("!<") || t.IsSymbol("!>")) Unsupported("the operator " + t.text);
    bool negated = false;
    // NOT is taken as part of the predicate only when BETWEEN, IN or LIKE follows; otherwise it is
    // left for the caller.
    if (t.IsWord("not") &&
        (Peek(1).IsWord("between") || Peek(1).IsWord("in") || Peek(1).IsWord("like"))) {
      Next();
      negated = true;
    }
    if (AcceptWord("between")) {
      auto e = Make(ExprKind::Between, left->pos);
      e->negated = negated;
      e->args.push_back(std::move(left));
      // Both bounds are additive expressions, so the AND of BETWEEN is not taken as the logical
      // AND.
      e->args.push_back(ParseAdditive());
      ExpectWord("and");
      e->args.push_back(ParseAdditive());
      return e;
    }
    if (AcceptWord("in")) {
      ExpectSymbol("(");
      // IN (SELECT ..) becomes InSelect with the subquery apart; a list becomes InList with the
      // tested value first in args and then each item.
      if (Peek().IsWord("select")) {
        auto e = Make(ExprKind::InSelect, left->pos);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->select = ParseSelect();
        ExpectSymbol(")");
        return e;
      }
      auto e = Make(ExprKind::InList, left->pos);
      e->negated = negated;
      e->args.push_back(std::move(left));
      do {
        e->args.push_back(ParseExpr());
      } while (AcceptSymbol(","));
      ExpectSymbol(")");
      return e;
    }
    if (AcceptWord("like")) {
      auto e = Make(ExprKind::Like, left->pos);
      e->negated = negated;
      e->args.push_back(std::move(left));
      e->args.push_back(ParseAdditive());
      // The escape character, if given, becomes a third argument after the value and the pattern.
      if (AcceptWord("escape")) e->args.push_back(ParseAdditive());
      return e;
    }
    if (AcceptWord("is")) {
      auto e = Make(ExprKind::IsNull, left->pos);
      // IS NULL and IS NOT NULL keep only the tested value in args; negated tells them apart.
      e->negated = AcceptWord("not");
      ExpectWord("null");
      e->args.push_back(std::move(left));
      return e;
    }
    return left;
  }

  ExprPtr ParseAdditive() {
    return ParseChain(&Parser::ParseMultiplicative, [](const Token& t) {
      // "^" is recognised as an operator of this level so ParseChain can refuse it by name instead
      // of leaving it as unexpected text.
      if (t.IsSymbol("^")) return true;
      return t.IsSymbol("+") || t.IsSymbol("-") || t.IsSymbol("&") || t.IsSymbol("|");
    });
  }

  ExprPtr ParseMultiplicative() {
    return ParseChain(&Parser::ParseUnary, [](const Token& t) {
      return t.IsSymbol("*") || t.IsSymbol("/") || t.IsSymbol("%");
    });
  }

  // A chain of binary operators of one level ("a + b - c", "a * b / c") is one node: its
  // operands in order and the operators between them. It is read and translated in a loop, so
  // its length costs no stack; it is bounded by a length of its own, since the store builds it
  // into a tree as tall as it is long.
  ExprPtr ParseChain(ExprPtr (Parser::*operand)(), bool (*isOperator)(const Token&)) {
    ExprPtr first = (this->*operand)();
    if (!isOperator(Peek())) return first;
    auto e = Make(ExprKind::Binary, first->pos);
    e->args.push_back(std::move(first));
    // args holds the n operands and parts the n - 1 operators between them: a + b - c gives args
    // a, b, c and parts "+", "-".
    while (isOperator(Peek())) {
      if (Peek().IsSymbol("^")) Unsupported("the operator ^");
      // The size is checked before each new operand, so a chain holds at most kMaxChainTerms
      // operands.
      if (e->args.size() >= kMaxChainTerms) FailTooLong();
      e->parts.push_back(Next().text);
      e->args.push_back((this->*operand)());
    }
    return e;
  }

  ExprPtr ParseUnary() {
    const Token& t = Peek();
    // Signs and ~ may repeat, as in - -x, each adding one level of depth.
    if (t.IsSymbol("-") || t.IsSymbol("+") || t.IsSymbol("~")) {
      auto e = Make(ExprKind::Unary, t.pos);
      e->text = Next().text;
      Deeper("expression");
      e->args.push_back(ParseUnary());
      --depth_;
      return e;
    }
    return ParsePrimary();
  }

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    switch (t.kind) {
      case TokenKind::Number: {
        ExprKind kind = ExprKind::Integer;
        // The raw text is kept; its form picks the kind: an exponent makes 1e3 a Float, a point
        // makes 1.5 or .5 a Decimal, and 12 stays an Integer.
        if (t.text.find_first_of("eE") != std::string::npos) {
          kind = ExprKind::Float;
        } else if (t.text.find('.') != std::string::npos) {
          kind = ExprKind::Decimal;
        }
        auto e = Make(kind, t.pos);
        e->text = Next().text;
        return e;
      }
      case TokenKind::String: {
        auto e = Make(ExprKind::String, t.pos);
        e->text = Next().text;
        return e;
      }
      case TokenKind::Param: {
        auto e = Make(ExprKind::Param, t.pos);
        e->text = Next().text;
        return e;
      }
      case TokenKind::Symbol:
        if (t.IsSymbol("(")) {
          const std::size_t pos = Next().pos;
          if (Peek().IsWord("select") || (Peek().IsSymbol("(") && LooksLikeSelectAhead())) {
            auto e = Make(ExprKind::Subquery, pos);
            e->select = ParseSelect();
            ExpectSymbol(")");
            return e;
          }
          ExprPtr inner = ParseExpr();
          ExpectSymbol(")");
          // The flag keeps the brackets known after parsing, since the expression node itself is
          // returned rather than a wrapper.
          inner->parenthesized = true;
          return inner;
        }
        if (t.IsSymbol("*")) {
          auto e = Make(ExprKind::Star, t.pos);
          Next();
          return e;
        }
        Fail("expected an expression");
      case TokenKind::End:
        Fail("expected an expression");
      case TokenKind::Word:
      case TokenKind::QuotedName:
        break;
    }
    // The checks below handle words with a meaning of their own; a quoted name skips them and is
    // always read as a name.
    if (t.kind == TokenKind::Word) {
      if (t.text[0] == '@') Unsupported("variable " + t.text);
      if (t.IsWord("null")) {
        auto e = Make(ExprKind::Null, t.pos);
        Next();
        return e;
      }
      if (t.IsWord("case")) return ParseCase();
      if (t.IsWord("cast") && Peek(1).IsSymbol("(")) return ParseCast();
      if (t.IsWord("convert") && Peek(1).IsSymbol("(")) return ParseConvert();
      if ((t.IsWord("left") || t.IsWord("right")) && Peek(1).IsSymbol("(")) {
        // LEFT and RIGHT are reserved for joins, so they are read as functions here only when a
        // bracket follows.
        return ParseCall({}, Next());
      }
      // EXISTS is handled in ParsePredicate; reaching it here means it stands where a value is
      // expected.
      if (t.IsWord("exists")) Fail("EXISTS is not a value");
      if (IsReserved(t.text))
        Fail("expected an expression, found the keyword " + ascii::Upper(t.text));
    }
    // Name, qualified name, qualified star or function call.
    const std::size_t pos = t.pos;
    std::vector<std::string> parts;
    parts.push_back(NamePart());
    for (;;) {
      if (Peek().IsSymbol(".")) {
        Next();
        if (Peek().IsSymbol("*")) {
          Next();
          // For t.* the parts are the qualifiers and the table; only the qualifiers before the
          // table are checked, so dbo.t.* passes.
          CheckQualifiers(parts, parts.size() - 1, pos);
          auto e = Make(ExprKind::Star, pos);
          e->parts = std::move(parts);
          return e;
        }
        if (Peek().IsSymbol(".")) {
          parts.emplace_back();
          continue;
        }
        parts.push_back(NamePart());
        continue;
      }
      break;
    }
    if (Peek().IsSymbol("(")) {
      // The function name is the token just consumed by NamePart; it is copied so its text and
      // position stay with the call, and it is removed from parts, leaving only its qualifiers.
      Token nameToken = tokens_[index_ - 1];
      parts.pop_back();
      return ParseCall(std::move(parts), nameToken);
    }
    if (parts.size() > 4) FailAt("too many parts in a name", pos);
    // A column's last two parts are the table and the column; only parts before them are checked,
    // so dbo.t.c passes and x.t.c fails as schema x.
    if (parts.size() > 2) CheckQualifiers(parts, parts.size() - 2, pos);
    auto e = Make(ExprKind::Column, pos);
    e->parts = std::move(parts);
    return e;
  }

  ExprPtr ParseCall(std::vector<std::string> qualifier, const Token& nameToken) {
    CheckQualifiers(qualifier, qualifier.size(), nameToken.pos);
    const std::string name = nameToken.text;
    const std::string lower = ascii::Lower(name);
    ExpectSymbol("(");
    // The date functions take a bare date-part word first, stored in unit, then one more argument
    // for DATEPART and DATENAME or two for DATEADD and DATEDIFF; the name is kept as written.
    if (lower == "dateadd" || lower == "datediff" || lower == "datepart" || lower == "datename") {
      if (lower == "datename" && !anyFunction_)
        FailAt("not supported by the embedded database: DATENAME", nameToken.pos);
      auto e = Make(ExprKind::DateCall, nameToken.pos);
      e->text = name;
      if (Peek().kind != TokenKind::Word) Fail("expected a date part such as year, mm or dd");
      e->unit = Next().text;
      const int count = lower == "datepart" || lower == "datename" ? 1 : 2;
      for (int i = 0; i < count; ++i) {
        ExpectSymbol(",");
        e->args.push_back(ParseExpr());
      }
      ExpectSymbol(")");
      return e;
    }
    // ROW_NUMBER takes no arguments and must be followed by OVER with an ORDER BY.
    if (lower == "row_number") {
      ExpectSymbol(")");
      auto e = Make(ExprKind::RowNumber, nameToken.pos);
      ExpectWord("over");
      ParseWindow(*e, true);
      return e;
    }
    auto e = Make(ExprKind::Call, nameToken.pos);
    e->text = name;
    if (AcceptSymbol(")")) {
      if (Peek().IsWord("over") && !anyFunction_)
        FailAt("not supported by the embedded database: " + name + "() OVER", nameToken.pos);
      return e;
    }
    // Only * directly followed by ")" is the COUNT(*) form; otherwise "*" is parsed as an
    // expression.
    if (Peek().IsSymbol("*") && Peek(1).IsSymbol(")")) {
      Next();
      Next();
      e->star = true;
    } else {
      if (AcceptWord("distinct")) {
        e->distinct = true;
      } else {
        AcceptWord("all");
      }
      do {
        e->args.push_back(ParseExpr());
      } while (AcceptSymbol(","));
      ExpectSymbol(")");
    }
    if (AcceptWord("over")) {
      // Aggregates over a window mean the same on both sides (with ORDER BY the frame runs
      // from the partition's start to the current row and its peers on both).
      if (!anyFunction_ && !(lower == "count" || lower == "sum" || lower == "avg" ||
                             lower == "min" || lower == "max")) {
        FailAt("not supported by the embedded database: " + name + "() OVER", nameToken.pos);
      }
      if (e->distinct) FailAt("DISTINCT is not allowed with OVER", nameToken.pos);
      e->over = true;
      ParseWindow(*e, false);
    }
    return e;
  }

  // ( [PARTITION BY ..] [ORDER BY ..] ) after OVER.
  void ParseWindow(Expr& e, bool orderRequired) {
    ExpectSymbol("(");
    if (AcceptWord("partition")) {
      ExpectWord("by");
      do {
        // PARTITION BY takes a comma-separated list of expressions; each goes through ParseExpr
        // and counts against depth.
        e.partition.push_back(ParseExpr());
      } while (AcceptSymbol(","));
    }
    // ORDER BY is optional for aggregates, required for ROW_NUMBER.
    if (orderRequired || Peek().IsWord("order")) {
      ExpectWord("order");
      ExpectWord("by");
      e.order = ParseOrderList();
    }
    if (Peek().IsWord("rows") || Peek().IsWord("range")) Unsupported("window frames (ROWS/RANGE)");
    ExpectSymbol(")");
  }

  ExprPtr ParseCase() {
    auto e = Make(ExprKind::Case, Next().pos);
    // Without WHEN first, the CASE has an operand, stored as args[0]. Then come pairs of WHEN and
    // THEN values, and the ELSE value last: CASE x WHEN 1 THEN 'a' ELSE 'b' END gives args x, 1,
    // 'a', 'b'.
    if (!Peek().IsWord("when")) {
      e->hasOperand = true;
      e->args.push_back(ParseExpr());
    }
    // At least one WHEN is required, in both forms.
    if (!Peek().IsWord("when")) Fail("expected WHEN");
    while (AcceptWord("when")) {
      e->args.push_back(ParseExpr());
      ExpectWord("then");
      e->args.push_back(ParseExpr());
    }
    if (AcceptWord("else")) {
      e->hasElse = true;
      e->args.push_back(ParseExpr());
    }
    ExpectWord("end");
    return e;
  }

  ExprPtr ParseCast() {
    auto e = Make(ExprKind::Cast, Next().pos);
    // CAST and CONVERT share the Cast kind; text records which was written.
    e->text = "CAST";
    ExpectSymbol("(");
    e->args.push_back(ParseExpr());
    ExpectWord("as");
    e->type = ParseType();
    ExpectSymbol(")");
    return e;
  }

  ExprPtr ParseConvert() {
    auto e = Make(ExprKind::Cast, Next().pos);
    e->text = "CONVERT";
    ExpectSymbol("(");
    e->type = ParseType();
    ExpectSymbol(",");
    e->args.push_back(ParseExpr());
    // The optional third argument of CONVERT, the style, becomes a second entry in args after the
    // value.
    if (AcceptSymbol(",")) e->args.push_back(ParseExpr());
    ExpectSymbol(")");
    return e;
  }

  std::string_view sql_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  int depth_ = 0;
  bool anyFunction_ = false;
};

}  // namespace

Statement ParseStatement(std::string_view sql, FunctionNames functions) {
  // Tokenizes and parses in one step; the function checks follow the given FunctionNames.
  return Parser(sql, Tokenize(sql), functions).ParseOne();
}

Statement ParseTokens(std::string_view sql, std::vector<Token> tokens) {
  // Parses tokens the caller has already made, always under the embedded database's checks; sql is
  // used only for error messages.
  return Parser(sql, std::move(tokens), FunctionNames::Known).ParseOne();
}

std::vector<std::string> ParameterNames(const std::vector<Token>& tokens) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  // Parameter names are compared without case and returned lower-cased in order of first use: :Id,
  // :name, :ID give id, name.
  for (const Token& t : tokens) {
    if (t.kind != TokenKind::Param) continue;
    std::string lower = ascii::Lower(t.text);
    if (seen.insert(lower).second) names.push_back(std::move(lower));
  }
  return names;
}

}  // namespace tolvaren::db::dialect
