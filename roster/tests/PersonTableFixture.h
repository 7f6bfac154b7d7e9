#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/DemoDatabase.h"
#include "foundation/rights/Privilege.h"
#include "foundation/tests/SuiteDbFixture.h"
#include "roster/sql/UnitSets.h"
#include "testsupport/CatalogueSchema.h"

#if __has_include("platform/db/dialect/Session.h")
#include "platform/db/dialect/Session.h"
#define TOLVAREN_HAS_DIALECT 1
#endif

namespace tolvaren {

// Six persons whose values cover every condition form, on a fresh temporary home:
//   P1 张三    class 01, unit U1 dept 01, sex 1, born 1970-01-02, A0105 1200.5
//   P2 李四    class 01, unit U1 dept 02, sex 2, born 1975-03-04, A0105 900
//   P3 王五    class 02, unit U2 dept 01, sex 1, born 1980-10-06, A0105 80
//   P4 赵六    class 03, unit U2 dept 02, sex 2, born 2002-10-15, A0105 NULL
//   P5 O'Brien class 01, unit U1 dept 01, no sex, no birth date, A0105 100
//   P6 孙七    class 02, unit U1 dept 03, sex 1, born 2002-09-30, A0105 150
//   A04 (education): P1 1 高中 1988-07-01, 2 本科 1992-07-01; P2 1 大专; P3 1 本科
//   B01: U1 总部, U2 分部; the code set AX: 1 男, 2 女; classes 01 在职 02 离退休 03 临时
// The operator is "SA" unless a test loads other rights; today is 2002-10-01.
class PersonDbFixture : public SuiteDbFixture {
 protected:
  void BuildDatabase(const std::filesystem::path& file) override {
    db::SqliteConnection connection(file, db::SqliteConnection::OpenMode::CreateIfMissing);
    testsupport::CreateCatalogue(connection);
    Exec(connection, kPersonSchema);
  }
  void SetUp() override {
    FreeUnitSetIDs();
    SuiteDbFixture::SetUp();
#ifdef TOLVAREN_HAS_DIALECT
    db_->Dialect().SetClock([] { return db::dialect::DateTime::FromParts(2002, 10, 1, 9); });
#endif
    LoadPrivilege(*db_, "SA");
  }
  void TearDown() override {
    FreePrivilege();
    FreeUnitSetIDs();
    SuiteDbFixture::TearDown();
  }

  // The first column of every row of a query.
  std::vector<std::string> Ids(const std::string& sql) {
    std::vector<std::string> ids;
    for (const auto& row : db::QueryAll(*db_, sql).rows) ids.push_back(row.at(0).AsText());
    return ids;
  }

  static constexpr const char* kPersonSchema = R"(
INSERT INTO SetTable VALUES ('A01','基本情况','1','1'), ('A04','学历','1','1'),
  ('B01','单位基本情况','2','1');
INSERT INTO SetItems VALUES
  ('A01','A0101','姓名','S',NULL,40,0,12,'1',1),
  ('A01','A0107','性别','C','AX',2,0,4,'1',2),
  ('A01','A0111','出生日期','D',NULL,10,0,10,'1',3),
  ('A01','A0105','工资','N',NULL,8,2,10,'1',4),
  ('A04','A0405','学历','S',NULL,50,0,12,'1',1),
  ('A04','A0410','毕业时间','D',NULL,10,0,10,'1',2),
  ('B01','B0110','单位名称','S',NULL,100,0,20,'1',1);
CREATE TABLE CodeItem (CodeID VARCHAR(10), ItemID VARCHAR(20), ItemName VARCHAR(100));
INSERT INTO CodeItem VALUES ('AX','1','男'), ('AX','2','女');
CREATE TABLE PersonClass (PClassID VARCHAR(10) PRIMARY KEY, PClassName VARCHAR(50), DispOrder INT);
INSERT INTO PersonClass VALUES ('01','在职',1), ('02','离退休',2), ('03','临时',3);
CREATE TABLE A01 (PersonID VARCHAR(10) PRIMARY KEY, PClassID VARCHAR(10), B0001 VARCHAR(20),
  B0002 VARCHAR(20), DispOrder INTEGER, A0101 VARCHAR(40), A0107 VARCHAR(2), A0111 DATETIME,
  A0105 FLOAT);
INSERT INTO A01 VALUES ('P1','01','U1','01',1,'张三','1','1970-01-02',1200.5),
  ('P2','01','U1','02',2,'李四','2','1975-03-04',900),
  ('P3','02','U2','01',3,'王五','1','1980-10-06',80),
  ('P4','03','U2','02',4,'赵六','2','2002-10-15',NULL),
  ('P5','01','U1','01',5,'O''Brien',NULL,NULL,100),
  ('P6','02','U1','03',6,'孙七','1','2002-09-30',150);
CREATE TABLE A04 (PersonID VARCHAR(10), DispOrder INTEGER, A0405 VARCHAR(50), A0410 DATETIME);
INSERT INTO A04 VALUES ('P1',1,'高中','1988-07-01'), ('P1',2,'本科','1992-07-01'),
  ('P2',1,'大专','1995-07-01'), ('P3',1,'本科','2002-07-01');
CREATE TABLE B01 (UnitID VARCHAR(20) PRIMARY KEY, DispOrder INTEGER, B0110 VARCHAR(100));
INSERT INTO B01 VALUES ('U1',1,'总部'), ('U2',2,'分部');
CREATE TABLE Pub_MCExInfo (MCID INTEGER PRIMARY KEY, MCName VARCHAR(100), PersonSource TEXT,
  SortFields TEXT);
)";
};

// The demo suite database with `persons` persons (200 a unit) and the rights of its operator
// "demo" on this workstation: classes 01 and 02, and the persons of the first half of the units
// (with 700 persons: the first 400).
class DemoPersonFixture : public PersonDbFixture {
 protected:
  explicit DemoPersonFixture(int persons = 700) : persons_(persons) {}
  void BuildDatabase(const std::filesystem::path& file) override {
    db::DemoOptions options;
    options.persons = persons_;
    options.computerName = info_->computer;
    options.sampleRosters = false;  // the tests count their own roster rows
    db::BuildDemoDatabase(file, options);
  }
  // The persons the demo operator may see.
  std::vector<std::string> VisiblePersons() {
    return Ids("SELECT PersonID FROM " + db::RightsTableName("demo", info_->computer, "_SM_PS") +
               " ORDER BY PersonID");
  }

  int persons_;
};

}  // namespace tolvaren
