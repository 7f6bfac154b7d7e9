#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/db/SqliteConnection.h"
#include "platform/db/suite/SuiteObjects.h"

namespace tolvaren::db::suite {

// A small suite database on a fresh temporary file, with the suite's objects installed.
//   A01  P1 张三 (unit U1), P2 李四 (U1), P3 王五 (U2), P4 赵六 (U2)
//   A04  P1: 1 高中, 3 硕士, 2 本科, 2 本科二 (stored in this order: a tie on DispOrder 2)
//        P2: 5 大专;  P4: 1 博士;  P3 none
//   B05  U1: 1 10, 2 12;  U2: 1 5
//   PT   the person table: P1, P2, P3
class SuiteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("tolvaren-suite-") + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    connection_ = std::make_unique<SqliteConnection>(dir_ / "suite.db",
                                                     SqliteConnection::OpenMode::CreateIfMissing);
    for (const char* sql : {
             "CREATE TABLE A01 (PersonID VARCHAR(10) PRIMARY KEY, PClassID VARCHAR(10), "
             "B0001 VARCHAR(20), B0002 VARCHAR(20), DispOrder INT, A0101 VARCHAR(40), "
             "A0107 VARCHAR(2))",
             "INSERT INTO A01 VALUES ('P1','01','U1','01',1,'张三','1'), "
             "('P2','01','U1','02',2,'李四','2'), ('P3','02','U2','01',3,'王五','1'), "
             "('P4','01','U2','01',4,'赵六','2')",
             "CREATE TABLE A04 (PersonID VARCHAR(10), DispOrder INT, A0405 VARCHAR(50), "
             "A0410 DATETIME)",
             "INSERT INTO A04 VALUES ('P1',1,'高中','1990-07-01'), ('P1',3,'硕士','1999-07-01'), "
             "('P2',5,'大专','1993-07-01'), ('P1',2,'本科','1994-07-01'), "
             "('P4',1,'博士','2001-07-01'), ('P1',2,'本科二','1995-07-01')",
             "CREATE TABLE B05 (UnitID VARCHAR(20), DispOrder INT, B0505 FLOAT)",
             "INSERT INTO B05 VALUES ('U1',1,10), ('U1',2,12), ('U2',1,5)",
             "CREATE TABLE PT (PersonID VARCHAR(10))",
             "INSERT INTO PT VALUES ('P1'), ('P2'), ('P3')",
             "CREATE TABLE SetItems (SetID VARCHAR(10), ItemID VARCHAR(10), ItemName VARCHAR(50), "
             "ItemType CHAR(1), CodeID VARCHAR(10), ItemLen INT, ItemDecimal INT)",
             "INSERT INTO SetItems VALUES ('A01','A0101','姓名','S',NULL,40,0), "
             "('A01','A0107','性别','C','AX',2,0), ('A04','A0405','学历','S',NULL,50,0), "
             "('B05','B0505','编制人数','N',NULL,8,2)",
             "CREATE TABLE CodeItem (CodeID VARCHAR(10), ItemID VARCHAR(20), ItemName "
             "VARCHAR(100))",
             "INSERT INTO CodeItem VALUES ('AX','1','男'), ('AX','2','女'), ('AX','9','男'), "
             "('ZZ','1','其他')",
         }) {
      connection_->Execute(sql);
    }
    InstallSuiteObjects(*connection_);
  }
  void TearDown() override {
    connection_.reset();
    std::filesystem::remove_all(dir_);
  }

  SqliteConnection& Db() { return *connection_; }

  void Call(const std::string& routine, const std::vector<DbValue>& args) {
    const Routine* r = Db().Routines().Find(routine);
    ASSERT_NE(r, nullptr) << routine;
    (*r)(Db(), args);
  }

  // PersonID -> value text of a two-column work table.
  std::map<std::string, std::string> Table(const std::string& table) {
    std::map<std::string, std::string> rows;
    for (const auto& row : QueryAll(Db(), "SELECT * FROM [" + table + "]").rows) {
      rows[row.at(0).AsText()] = row.at(1).IsNull() ? "<NULL>" : row.at(1).AsText();
    }
    return rows;
  }

  std::filesystem::path dir_;
  std::unique_ptr<SqliteConnection> connection_;
};

}  // namespace tolvaren::db::suite
