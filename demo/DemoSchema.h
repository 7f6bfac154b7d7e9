#pragma once

#include <string>
#include <vector>

// The tables and the catalogue of the demo suite database.
namespace tolvaren::db::demo {

// CREATE statements (SQL Server text that SQLite reads as well), in order; the rights tables
// are made apart because their names depend on the operator and the workstation.
const std::vector<std::string>& SchemaStatements();
// Indexes, made after the rows are in.
const std::vector<std::string>& IndexStatements();

struct SetRow {
  const char* setId;
  const char* setName;
  const char* dbType;
  const char* selected;
};
struct ItemRow {
  const char* setId;
  const char* itemId;
  const char* itemName;
  const char* itemType;
  const char* codeId;  // null: none
  int itemLen;
  int itemDecimal;
  int dispWidth;
  const char* selected;
};
struct CodeRow {
  const char* codeId;
  const char* itemId;
  const char* itemName;
};

const std::vector<SetRow>& Sets();
const std::vector<ItemRow>& Items();
// Fixed code tables; the unit code table "UN" is made from the generated units.
const std::vector<CodeRow>& Codes();

}  // namespace tolvaren::db::demo
