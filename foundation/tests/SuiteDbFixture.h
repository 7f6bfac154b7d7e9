#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/SqliteConnection.h"
#include "testsupport/CallScope.h"
#include "testsupport/CatalogueSchema.h"

namespace tolvaren {

// A small suite database on a fresh temporary home, installed as the call's data module, with a
// headless UiHost and fixed machine data.
//   SetTable  A01 A04 (person), B01 B05 (unit), C01 (another kind); K01 has items but no row
//   SetItems  A01: A0101 A0107 A0111 A0105 built, A0199 not built; A04: A0405 A0410 A0499 (memo);
//             B01: B0110; B05: B0505; C01: C0101; K01: K0101
//   A01       P1 张三 (unit U1), P2 李四 (U1), P3 王五 (U2), P4 赵六 (no unit)
//   A04       P1: 1 高中, 3 本科, 3 硕士 (a tie on the largest DispOrder); P2: 5 大专;
//             P4: 2 博士 twice (an exact duplicate); P3 none
//   B01       U1 总部, U2 分部
//   B05       U1: 1 10, 2 12, 2 11 (a tie); U2: 1 5
class SuiteDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    info_ = std::make_shared<FixedSysInfo>();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    info_->home = std::filesystem::temp_directory_path() /
                  (std::string("tolvaren-") + test->test_suite_name() + "-" + test->name());
    std::filesystem::remove_all(info_->home);
    std::filesystem::create_directories(info_->home);
    host_ = std::make_shared<HeadlessUiHost>();
    call_ = std::make_unique<testsupport::CallScope>(info_, host_);

    const auto file = info_->home / "suite.db";
    BuildDatabase(file);
    auto connection = std::make_unique<db::SqliteConnection>(file);
    db_ = connection.get();
    call_->Open(std::move(connection));
  }

  // The small database described above; fixtures over another database replace it.
  virtual void BuildDatabase(const std::filesystem::path& file) {
    db::SqliteConnection connection(file, db::SqliteConnection::OpenMode::CreateIfMissing);
    testsupport::CreateCatalogue(connection);
    Exec(connection, kSchema);
  }

  void TearDown() override {
    call_.reset();
    std::filesystem::remove_all(info_->home);
  }

  void Exec(const std::string& statements) { Exec(*db_, statements); }
  // Runs statements separated by ";".
  static void Exec(db::Connection& connection, const std::string& statements) {
    std::size_t start = 0;
    while (start < statements.size()) {
      std::size_t end = statements.find(';', start);
      if (end == std::string::npos) end = statements.size();
      const std::string sql = statements.substr(start, end - start);
      if (sql.find_first_not_of(" \n") != std::string::npos) connection.Execute(sql);
      start = end + 1;
    }
  }

  // Every row of a query, its values as text joined by "|"; NULL reads "-".
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    for (const auto& row : db::QueryAll(*db_, sql).rows) {
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i)
        line += (i ? "|" : "") + (row[i].IsNull() ? std::string("-") : row[i].AsText());
      rows.push_back(line);
    }
    return rows;
  }

  // The catalogue's rows and the tables they describe (the catalogue's own tables come first).
  static constexpr const char* kSchema = R"(
INSERT INTO SetTable VALUES ('A01','人员基本情况','1','1'), ('A04','学历','1','1'),
  ('B01','单位基本情况','2','1'), ('B05','编制','2','1'), ('C01','职位','3','0');
INSERT INTO SetItems VALUES
  ('A01','A0105','工资','N',NULL,8,2,10,'1',4),
  ('A01','A0101','姓名','S',NULL,40,0,12,'1',1),
  ('A01','A0199','未建指标','S',NULL,20,0,8,'0',2),
  ('A01','A0107','性别','C','AX',2,0,4,'1',2),
  ('A01','A0111','出生日期','D',NULL,10,0,10,'1',3),
  ('A04','A0405','学历','S',NULL,50,0,12,'1',1),
  ('A04','A0410','毕业时间','D',NULL,10,0,10,'1',2),
  ('A04','A0499','备注','M',NULL,0,0,20,'1',3),
  ('B01','B0110','单位名称','S',NULL,100,0,20,'1',1),
  ('B05','B0505','编制人数','N',NULL,8,0,8,'1',1),
  ('C01','C0101','职位名称','S',NULL,50,0,12,NULL,1),
  ('K01','K0101','其他','S',NULL,20,0,8,'1',1);
CREATE TABLE A01 (PersonID VARCHAR(10) PRIMARY KEY, PClassID VARCHAR(10), B0001 VARCHAR(20),
  B0002 VARCHAR(20), DispOrder INTEGER, A0101 VARCHAR(40), A0107 VARCHAR(2), A0111 DATETIME,
  A0105 FLOAT, A0199 VARCHAR(20));
INSERT INTO A01 VALUES ('P1','01','U1','01',1,'张三','1','1970-01-02',1200.5,NULL),
  ('P2','01','U1','02',2,'李四','2','1975-03-04',900,NULL),
  ('P3','02','U2','01',3,'王五','1','1980-05-06',800,NULL),
  ('P4','03',NULL,'01',4,'赵六','2','1985-07-08',700,NULL);
CREATE TABLE A04 (PersonID VARCHAR(10), DispOrder INTEGER, A0405 VARCHAR(50), A0410 DATETIME,
  A0499 TEXT);
INSERT INTO A04 VALUES ('P1',1,'高中','1988-07-01','a'), ('P1',3,'本科','1992-07-01','b'),
  ('P1',3,'硕士','1995-07-01','c'), ('P2',5,'大专','1993-07-01',NULL),
  ('P4',2,'博士','2001-07-01','d'), ('P4',2,'博士','2001-07-01','d');
CREATE TABLE B01 (UnitID VARCHAR(20) PRIMARY KEY, DispOrder INTEGER, B0110 VARCHAR(100));
INSERT INTO B01 VALUES ('U1',1,'总部'), ('U2',2,'分部');
CREATE TABLE B05 (UnitID VARCHAR(20), DispOrder INTEGER, B0505 FLOAT);
INSERT INTO B05 VALUES ('U1',1,10), ('U1',2,12), ('U1',2,11), ('U2',1,5);
)";

  std::shared_ptr<FixedSysInfo> info_;
  std::shared_ptr<HeadlessUiHost> host_;
  db::SqliteConnection* db_ = nullptr;
  std::unique_ptr<testsupport::CallScope> call_;
};

}  // namespace tolvaren
