#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/DemoSchema.h"
#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/Connection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/suite/SuiteObjects.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/model/LayoutFile.h"
#include "roster/session/ModuleMode.h"
#include "testsupport/CallScope.h"

namespace tolvaren::testing {

// A connection whose k-th statement (Execute, Query or Commit, counted from FailAt) raises, as
// a server would that loses the connection or refuses a statement. It logs what runs.
class FailingConnection : public db::Connection {
 public:
  explicit FailingConnection(std::unique_ptr<db::Connection> inner) : inner_(std::move(inner)) {}

  // 0: nothing fails. Restarts the count. With timeout the failure is the command timeout's.
  void FailAt(int k, bool timeout = false) {
    failAt_ = k;
    timeout_ = timeout;
    count_ = 0;
    log_.clear();
    paramLog_.clear();
  }
  int Count() const { return count_; }
  const std::vector<std::string>& Log() const { return log_; }
  // The parameters of each statement that had any, in turn.
  const std::vector<db::Params>& ParamLog() const { return paramLog_; }

  void Open() override { inner_->Open(); }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  std::int64_t Execute(std::string_view sql, const db::Params& params) override {
    Step(sql);
    if (!params.empty()) paramLog_.push_back(params);
    return inner_->Execute(sql, params);
  }
  std::unique_ptr<db::RowCursor> Query(std::string_view sql, const db::Params& params) override {
    Step(sql);
    return inner_->Query(sql, params);
  }
  void SetCommandTimeout(int seconds) override { inner_->SetCommandTimeout(seconds); }
  int CommandTimeout() const override { return inner_->CommandTimeout(); }
  void BeginTransaction() override {
    log_.push_back("BEGIN");
    inner_->BeginTransaction();
  }
  void Commit() override {
    Step("COMMIT");
    inner_->Commit();
  }
  void Rollback() override {
    log_.push_back("ROLLBACK");
    inner_->Rollback();
  }
  bool InTransaction() const override { return inner_->InTransaction(); }
  std::string Describe() const override { return inner_->Describe(); }
  void SetWorkTables(std::vector<std::string> names) override {
    inner_->SetWorkTables(std::move(names));
  }
  db::SqliteConnection* EmbeddedStore() override {
    return hideStore_ ? nullptr : inner_->EmbeddedStore();
  }
  // As a server of its own: statements only, no store to read in process.
  void HideStore(bool hide) { hideStore_ = hide; }

 private:
  void Step(std::string_view sql) {
    log_.emplace_back(sql);
    if (++count_ != failAt_) return;
    const std::string what =
        "injected failure at statement " + std::to_string(count_) + ": " + std::string(sql);
    if (timeout_) throw db::DbTimeout(what);
    throw db::DbError(what);
  }

  std::unique_ptr<db::Connection> inner_;
  int failAt_ = 0;
  bool timeout_ = false;
  int count_ = 0;
  bool hideStore_ = false;
  std::vector<std::string> log_;
  std::vector<db::Params> paramLog_;
};

// A fresh home folder, the suite's tables in a new database reached through DMConn over a
// FailingConnection, a headless UiHost and the operator "tester".
class RosterDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    info_ = std::make_shared<FixedSysInfo>();
    info_->home = std::filesystem::temp_directory_path() /
                  ("tolvaren-roster-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(info_->home);
    std::filesystem::create_directories(info_->home);
    ui_ = std::make_shared<HeadlessUiHost>();
    call_ = std::make_unique<testsupport::CallScope>(info_, ui_);
    Pub().UserName = "tester";
    SetModuleMode(ModuleMode::Roster);

    file_ = info_->home / "suite.db";
    {
      db::SqliteConnection create(file_, db::SqliteConnection::OpenMode::CreateIfMissing);
      for (const auto& sql : db::demo::SchemaStatements()) create.Execute(sql);
    }
    auto sqlite = std::make_unique<db::SqliteConnection>(file_);
    db::InstallSuiteObjects(*sqlite);
    auto failing = std::make_unique<FailingConnection>(std::move(sqlite));
    connection_ = failing.get();
    call_->Open(std::move(failing));
  }

  void TearDown() override {
    call_->Close();
    SetModuleMode(ModuleMode::Roster);
    call_.reset();
    std::filesystem::remove_all(info_->home);
  }

  // Every row of a table in a fixed order, every column as stored.
  db::QueryResult Rows(const std::string& table, const std::string& order) {
    return db::QueryAll(DMConn().Connection(), "SELECT * FROM " + table + " ORDER BY " + order);
  }
  db::QueryResult StoredRosters() { return Rows("Pub_MCExInfo", "MCID"); }
  db::QueryResult StoredItems() { return Rows("Pub_MCEXCondition", "MCID, Row, Col, Condition"); }

  // A stored roster row as another installation might hold it.
  void InsertRoster(int mcid, const db::DbValue& range, const std::string& bandSetup) {
    DMConn().Connection().Execute(
        "INSERT INTO Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, Descript, ClsID, IsPublic, "
        "MaxRow, MaxCol, DataMaxRow, DataMaxCol, ShowGridLine, ShowZeroValue, UseModal, "
        "PersonSource, SortFields, BandSetup, PrintSetup, [Range]) VALUES ('tester', :MCID, 1, "
        "'名册', '说明', '01', 1, 12, 6, 40, 6, 0, 1, ',人员管理,', 'ps', 'sf', :BandSetup, "
        "'print', :Range)",
        {db::DbValue(mcid), db::DbValue(bandSetup), range});
  }
  void InsertItem(int mcid, const std::string& text) {
    DMConn().Connection().Execute(
        "INSERT INTO Pub_MCEXCondition (MCID, Row, Col, ExprType, Condition) VALUES (:MCID, 0, "
        "0, 0, :Condition)",
        {db::DbValue(mcid), db::DbValue(text)});
  }
  // The sheet as a workbook file's bytes.
  db::Blob WorkbookBytes(const TF1Book6& sheet) {
    const std::string path = (info_->home / "compare.vts").string();
    sheet.Write(path, kFileWorkbook);
    return ReadLayoutFile(path);
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui_->Messages()) texts.push_back(m.text);
    return texts;
  }

  std::shared_ptr<FixedSysInfo> info_;
  std::shared_ptr<HeadlessUiHost> ui_;
  std::filesystem::path file_;
  FailingConnection* connection_ = nullptr;
  std::unique_ptr<testsupport::CallScope> call_;
};

}  // namespace tolvaren::testing
