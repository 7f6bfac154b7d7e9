#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/DMConn.h"
#include "platform/db/Connection.h"
#include "roster/tests/RosterTestDb.h"
#include "testsupport/CallScope.h"

namespace tolvaren::testing {

// Small demo suite databases with the sample rosters, built once per test program and copied
// for each test; a home folder of the test's own; DMConn over a FailingConnection to the
// database in use; a headless UiHost; the operator "demo".
class ExchangeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh copy of the demo database under name in the home folder.
  std::filesystem::path NewSuiteDatabase(const std::string& name);
  // Makes file the call's database (closing the one before).
  void Use(const std::filesystem::path& file);
  void Disconnect() { call_->Close(); }

  db::QueryResult Query(const std::string& sql);
  int RosterID(const std::string& name);
  // The whole roster tables, ordered, every column as stored.
  db::QueryResult RosterTables();
  std::vector<std::string> MessageTexts() const;
  // The module's log in the home folder, empty when nothing was logged.
  std::string LogText() const;

  // Packs files into an exchange file, each stored under the given name.
  static void Pack(const std::vector<std::pair<std::filesystem::path, std::string>>& files,
                   const std::filesystem::path& archive);

  std::filesystem::path home_;
  std::shared_ptr<FixedSysInfo> info_;
  std::shared_ptr<HeadlessUiHost> ui_;
  FailingConnection* connection_ = nullptr;
  std::unique_ptr<testsupport::CallScope> call_;
};

}  // namespace tolvaren::testing
