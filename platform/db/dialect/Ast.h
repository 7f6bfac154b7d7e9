#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The parsed form of one SQL Server statement of the subset the layer translates.
namespace tolvaren::db::dialect {

struct Expr;
struct Select;
struct TableRef;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;
using TableRefPtr = std::unique_ptr<TableRef>;

// A data type as written: name in lower case, (length[, scale]) when given.
struct TypeName {
  std::string name;
  int length = -1;  // -1: none given; -2: max
  int scale = -1;
};

// A possibly qualified object name: server.db.schema.name with parts as written; `name` is
// the last part. Schema and database parts (dbo, tempdb) are dropped by the translation.
struct ObjectName {
  std::vector<std::string> parts;
  std::string name;
  bool IsTemp() const { return !name.empty() && name[0] == '#'; }
};

struct OrderItem {
  ExprPtr expr;
  bool descending = false;
};

enum class ExprKind {
  Integer,  // text: digits
  Decimal,  // text: 1.5
  Float,    // text: 1e3
  String,   // text: value
  Null,
  Param,      // text: name
  Column,     // parts: [qualifier...,] column
  Star,       // parts: qualifier parts (empty for *)
  Unary,      // text: - + ~; args[0]
  Binary,     // a chain of one level: args in order, parts: the operators (+ - * / % & |)
              // between them, one fewer than args
  Compare,    // text: = <> < > <= >=; args[0], args[1]
  And,        // args
  Or,         // args
  Not,        // args[0]
  IsNull,     // args[0]; negated: IS NOT NULL
  Between,    // args[0..2]; negated
  InList,     // args[0] IN (args[1..]); negated
  InSelect,   // args[0] IN (select); negated
  Exists,     // select
  Like,       // args[0] LIKE args[1] [ESCAPE args[2]]; negated
  Case,       // hasOperand: args[0] is the operand; then WHEN/THEN pairs; hasElse: last is ELSE
  Call,       // text: function name as written (dbo. dropped); args; distinct; star for COUNT(*);
              // over: an aggregate over a window of partition and order
  Cast,       // CAST(args[0] AS type) and CONVERT(type, args[0][, args[1]]); text: CAST or CONVERT
  DateCall,   // DATEADD/DATEDIFF/DATEPART: text: function, unit: unit word; args
  Subquery,   // scalar (select)
  RowNumber,  // ROW_NUMBER() OVER (PARTITION BY partition ORDER BY order)
};

struct Expr {
  ExprKind kind = ExprKind::Null;
  std::size_t pos = 0;
  std::string text;
  std::vector<std::string> parts;
  std::vector<ExprPtr> args;
  SelectPtr select;
  TypeName type;
  std::string unit;
  std::vector<ExprPtr> partition;
  std::vector<OrderItem> order;
  bool negated = false;
  bool distinct = false;
  bool over = false;
  bool star = false;
  bool hasOperand = false;
  bool hasElse = false;
  bool parenthesized = false;
};

struct TableRef {
  enum class Kind { Named, Derived, Join } kind = Kind::Named;
  ObjectName name;          // Named
  std::string alias;        // Named, Derived
  SelectPtr select;         // Derived
  TableRefPtr left, right;  // Join
  std::string joinType;     // INNER LEFT RIGHT FULL CROSS
  ExprPtr on;
  std::size_t pos = 0;
};

struct SelectItem {
  ExprPtr expr;
  std::string alias;
};

struct Select {
  bool distinct = false;
  ExprPtr top;
  std::vector<SelectItem> items;
  std::optional<ObjectName> into;
  std::vector<TableRefPtr> from;  // comma-separated
  ExprPtr where;
  std::vector<ExprPtr> groupBy;
  ExprPtr having;
  // UNION / UNION ALL / EXCEPT / INTERSECT chains; ORDER BY belongs to the whole.
  std::vector<std::pair<std::string, SelectPtr>> compounds;
  std::vector<OrderItem> orderBy;
  std::size_t pos = 0;
};

struct ColumnDef {
  std::string name;
  TypeName type;
  bool identity = false;
  bool notNull = false;
  bool primaryKey = false;
  bool unique = false;
  ExprPtr defaultValue;
};

struct SelectStmt {
  SelectPtr select;
};
struct InsertStmt {
  ObjectName table;
  std::vector<std::string> columns;
  std::vector<std::vector<ExprPtr>> rows;  // VALUES
  SelectPtr select;                        // or INSERT .. SELECT
};
struct UpdateStmt {
  ObjectName table;
  struct Set {
    std::vector<std::string> target;  // [qualifier,] column
    ExprPtr value;
  };
  std::vector<Set> sets;
  std::vector<TableRefPtr> from;
  ExprPtr where;
};
struct DeleteStmt {
  ObjectName table;
  ExprPtr where;
};
struct CreateTableStmt {
  ObjectName table;
  std::vector<ColumnDef> columns;
  std::vector<std::string> primaryKey;  // table constraint
  std::vector<std::vector<std::string>> uniques;
};
struct CreateIndexStmt {
  bool unique = false;
  std::string name;
  ObjectName table;
  std::vector<OrderItem> columns;
};
struct CreateViewStmt {
  ObjectName view;
  SelectPtr select;
};
struct DropStmt {
  bool view = false;
  bool ifExists = false;
  std::vector<ObjectName> names;
};
struct AlterAddStmt {
  ObjectName table;
  std::vector<ColumnDef> columns;
};
struct AlterDropStmt {
  ObjectName table;
  std::vector<std::string> columns;
};
struct ExecStmt {
  ObjectName procedure;  // empty name for EXEC ('text')
  std::vector<ExprPtr> args;
};
struct Statement;
struct IfStmt {
  ExprPtr condition;
  std::unique_ptr<Statement> then;
};
struct TransactionStmt {
  enum class Kind { Begin, Commit, Rollback } kind;
};

struct Statement {
  std::variant<SelectStmt, InsertStmt, UpdateStmt, DeleteStmt, CreateTableStmt, CreateIndexStmt,
               CreateViewStmt, DropStmt, AlterAddStmt, AlterDropStmt, ExecStmt, IfStmt,
               TransactionStmt>
      node;
  std::size_t pos = 0;
};

}  // namespace tolvaren::db::dialect
