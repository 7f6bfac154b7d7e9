/*
 * Supplies the fixed schema and catalogue content of the demo database as function-local statics,
 * built on the first call and returned by reference, so every caller shares one copy for the life
 * of the program. SchemaStatements creates the tables in an order that puts the view after the two
 * tables it joins, while IndexStatements is kept apart so the indexes can be created after the
 * rows are in. The catalogue rows tie together by key: each item names its set through setId, and
 * each code-typed item ('C') names a code table through codeId that Codes fills. The one exception
 * is "UN", which comes from the generated units. The A09 set and its items are catalogued with
 * selected "0" and have no CREATE TABLE here, and the tests rely on exactly that pairing.
 */
#include "demo/DemoSchema.h"

namespace tolvaren::db::demo {

const std::vector<std::string>& SchemaStatements() {
  // A function-local static is initialised once, and thread-safely, on the first call. The vector
  // is never changed after that.
  static const std::vector<std::string> statements = {
      // The item catalogue.
      "CREATE TABLE SetTable (SetID VARCHAR(10) NOT NULL PRIMARY KEY, SetName VARCHAR(50), "
      "DBType VARCHAR(4), Selected CHAR(1))",
      "CREATE TABLE SetItems (SetID VARCHAR(10) NOT NULL, ItemID VARCHAR(10) NOT NULL, "
      "ItemName VARCHAR(50), ItemType CHAR(1), CodeID VARCHAR(10), ItemLen INT, ItemDecimal INT, "
      "DispWidth INT, Selected CHAR(1), ItemOrder INT, PRIMARY KEY (SetID, ItemID))",
      "CREATE VIEW View_SM_SetItems AS SELECT t.SetName, i.SetID, i.ItemName, i.ItemID, "
      "i.Selected FROM SetItems i LEFT JOIN SetTable t ON i.SetID = t.SetID",
      "CREATE TABLE CodeItem (CodeID VARCHAR(10) NOT NULL, ItemID VARCHAR(20) NOT NULL, "
      "ItemName VARCHAR(100), PRIMARY KEY (CodeID, ItemID))",
      "CREATE TABLE PersonClass (PClassID VARCHAR(10) NOT NULL PRIMARY KEY, PClassName "
      "VARCHAR(50), DispOrder INT)",
      "CREATE TABLE P_Sort (sID INT NOT NULL PRIMARY KEY, sName VARCHAR(50), sCondition TEXT)",
      // Persons, units and their history sets.
      "CREATE TABLE A01 (PersonID VARCHAR(10) NOT NULL PRIMARY KEY, PClassID VARCHAR(10), "
      "B0001 VARCHAR(20), B0002 VARCHAR(20), DispOrder INT, A0101 VARCHAR(40), A0107 "
      "VARCHAR(2), A0111 DATETIME, A0177 VARCHAR(18), A0105 FLOAT)",
      "CREATE TABLE A04 (PersonID VARCHAR(10) NOT NULL, DispOrder INT, A0405 VARCHAR(10), "
      "A0410 DATETIME, A0415 VARCHAR(60))",
      "CREATE TABLE A05 (PersonID VARCHAR(10) NOT NULL, DispOrder INT, A0505 VARCHAR(40), "
      "A0510 DATETIME, A0515 VARCHAR(4))",
      "CREATE TABLE A06 (PersonID VARCHAR(10) NOT NULL, DispOrder INT, A0605 FLOAT, "
      "A0610 DATETIME, A0615 VARCHAR(10))",
      "CREATE TABLE B01 (UnitID VARCHAR(20) NOT NULL PRIMARY KEY, DispOrder INT, B0110 "
      "VARCHAR(100))",
      "CREATE TABLE B05 (UnitID VARCHAR(20) NOT NULL, DispOrder INT, B0505 FLOAT, "
      "B0510 DATETIME)",
      // The roster tables, typed as the exchange tables are.
      "CREATE TABLE Pub_MCExInfo (OwnerUser VARCHAR(50), MCID INTEGER NOT NULL PRIMARY KEY, "
      "MCOrder INT, MCName VARCHAR(100), Descript TEXT, ClsID VARCHAR(50), IsPublic BIT, "
      "MaxRow INT, MaxCol INT, DataMaxRow INT, DataMaxCol INT, ShowGridLine BIT, "
      "ShowZeroValue BIT, UseModal VARCHAR(200), PersonSource TEXT, SortFields TEXT, "
      "BandSetup TEXT, PrintSetup TEXT, [Range] IMAGE, DataRange IMAGE, Reserve TEXT)",
      "CREATE TABLE Pub_MCEXCondition (MCID INT NOT NULL, [Row] INT, [Col] INT, ExprType INT, "
      "Condition TEXT, Reserve VARCHAR(50))",
      "CREATE INDEX IX_Pub_MCEXCondition_MCID ON Pub_MCEXCondition (MCID)",
      "CREATE TABLE Pub_MCExParam (OwnerUser VARCHAR(50), PName VARCHAR(50), PValue TEXT, "
      "PDescript TEXT, DispOrder INT)",
  };
  return statements;
}

// The index columns follow the lookups: history tables are keyed on (PersonID, DispOrder) so one
// person's records are found in order, and A01 is indexed on its unit column B0001.
const std::vector<std::string>& IndexStatements() {
  static const std::vector<std::string> statements = {
      "CREATE INDEX IX_A01_B0001 ON A01 (B0001)",
      "CREATE INDEX IX_A04_PersonID ON A04 (PersonID, DispOrder)",
      "CREATE INDEX IX_A05_PersonID ON A05 (PersonID, DispOrder)",
      "CREATE INDEX IX_A06_PersonID ON A06 (PersonID, DispOrder)",
      "CREATE INDEX IX_B05_UnitID ON B05 (UnitID, DispOrder)",
  };
  return statements;
}

// dbType is "1" for the person sets (A*) and "2" for the unit sets (B*). selected "1" marks
// exactly the sets that SchemaStatements builds, so a set marked "0" must have no table.
const std::vector<SetRow>& Sets() {
  static const std::vector<SetRow> sets =
      {
          {"A01", "基本情况", "1", "1"},     {"A04", "学历", "1", "1"},
          {"A05", "职务", "1", "1"},         {"A06", "工资", "1", "1"},
          {"A09", "奖励情况", "1", "0"},  // in the catalogue, never built: it has no table
          {"B01", "单位基本情况", "2", "1"}, {"B05", "单位编制", "2", "1"},
      };
  return sets;
}

// itemType pairs with the column types: S is text, C is coded text with a codeId, D is DATETIME
// and N is numeric. itemLen matches the declared width, for example A0101 has 40 and VARCHAR(40).
// Only A0605 has decimals (2).
const std::vector<ItemRow>& Items() {
  static const std::vector<ItemRow> items = {
      {"A01", "A0101", "姓名", "S", nullptr, 40, 0, 10, "1"},
      {"A01", "A0107", "性别", "C", "AX", 2, 0, 6, "1"},
      {"A01", "A0111", "出生日期", "D", nullptr, 10, 0, 12, "1"},
      {"A01", "A0177", "身份证号", "S", nullptr, 18, 0, 20, "1"},
      {"A01", "A0105", "工龄", "N", nullptr, 4, 0, 6, "1"},
      {"A01", "B0001", "单位", "C", "UN", 20, 0, 20, "1"},
      {"A01", "B0002", "部门", "C", "BM", 20, 0, 10, "1"},
      {"A04", "A0405", "学历", "C", "AM", 10, 0, 10, "1"},
      {"A04", "A0410", "毕业日期", "D", nullptr, 10, 0, 12, "1"},
      {"A04", "A0415", "毕业学校", "S", nullptr, 60, 0, 20, "1"},
      {"A05", "A0505", "职务名称", "S", nullptr, 40, 0, 12, "1"},
      {"A05", "A0510", "任职日期", "D", nullptr, 10, 0, 12, "1"},
      {"A05", "A0515", "职务级别", "C", "ZJ", 4, 0, 10, "1"},
      {"A06", "A0605", "工资额", "N", nullptr, 10, 2, 10, "1"},
      {"A06", "A0610", "执行日期", "D", nullptr, 10, 0, 12, "1"},
      {"A06", "A0615", "薪级", "S", nullptr, 10, 0, 8, "1"},
      {"A09", "A0905", "奖励名称", "S", nullptr, 60, 0, 20, "0"},
      {"A09", "A0910", "奖励日期", "D", nullptr, 10, 0, 12, "0"},
      {"B01", "B0110", "单位名称", "S", nullptr, 100, 0, 24, "1"},
      {"B05", "B0505", "编制人数", "N", nullptr, 6, 0, 8, "1"},
      {"B05", "B0510", "核定日期", "D", nullptr, 10, 0, 12, "1"},
  };
  return items;
}

// The codeIds here (AX, AM, BM, ZJ) are the ones the items name, apart from "UN". Item ids stay
// strings with leading zeros, such as "01", which is why CodeItem.ItemID is VARCHAR.
const std::vector<CodeRow>& Codes() {
  static const std::vector<CodeRow> codes = {
      {"AX", "1", "男"},        {"AX", "2", "女"},        {"AM", "11", "研究生"},
      {"AM", "21", "大学本科"}, {"AM", "31", "大学专科"}, {"AM", "41", "中等专科"},
      {"AM", "61", "高中"},     {"BM", "01", "办公室"},   {"BM", "02", "人事科"},
      {"BM", "03", "财务科"},   {"BM", "04", "业务一科"}, {"BM", "05", "业务二科"},
      {"BM", "06", "综合科"},   {"ZJ", "01", "办事员"},   {"ZJ", "02", "科员"},
      {"ZJ", "03", "副科级"},   {"ZJ", "04", "正科级"},   {"ZJ", "05", "副处级"},
      {"ZJ", "06", "正处级"},
  };
  return codes;
}

}  // namespace tolvaren::db::demo
