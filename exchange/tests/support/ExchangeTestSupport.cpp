/*
 * Gives each test its own home folder and session. SetUp builds the shared demo database once,
 * makes a folder named after the running test, and opens a CallScope with a headless UI. TearDown
 * closes the call and then deletes the folder. Between these, a test copies the template with
 * NewSuiteDatabase, attaches it with Use, and checks results through Query, RosterTables, the log
 * and the shown messages.
 */
#include "exchange/tests/support/ExchangeTestSupport.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "demo/DemoDatabase.h"
#include "exchange/archive/BackupFile.h"
#include "exchange/archive/StoredName.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/SqliteConnection.h"
#include "roster/session/ModuleMode.h"

namespace tolvaren::testing {

namespace {

// The demo database every test starts from, built on first use.
const std::filesystem::path& DemoTemplate(const std::string& computer) {
  // Because the path and once_flag are static, only the first caller's computer name is used to
  // build the template; later arguments are ignored.
  static std::filesystem::path file;
  static std::once_flag once;
  std::call_once(once, [&] {
    const auto folder = std::filesystem::temp_directory_path() / "tolvaren-exchange-template";
    // Clears anything left from an earlier run so the build starts in an empty folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto info = std::make_shared<FixedSysInfo>();
    info->home = folder / "home";
    info->computer = computer;
    std::filesystem::create_directories(info->home);
    // This scope has no UI host and lasts only while the lambda runs, so the demo build sees this
    // folder as home and this computer name.
    const testsupport::CallScope call(info, nullptr);
    db::DemoOptions options;
    options.persons = 8;
    options.seed = 5;
    options.computerName = computer;
    file = folder / "demo.db";
    db::BuildDemoDatabase(file, options);
  });
  return file;
}

}  // namespace

void ExchangeFixture::SetUp() {
  info_ = std::make_shared<FixedSysInfo>();
  home_ = std::filesystem::temp_directory_path() /
          ("tolvaren-exchange-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::remove_all(home_);
  std::filesystem::create_directories(home_);
  // Building the template here means its one-time cost falls in SetUp, before any per-test state
  // is set up.
  DemoTemplate(info_->computer);
  info_->home = home_;
  ui_ = std::make_shared<HeadlessUiHost>();
  call_ = std::make_unique<testsupport::CallScope>(info_, ui_);
  Pub().UserName = "demo";
  SetModuleMode(ModuleMode::Roster);
}

void ExchangeFixture::TearDown() {
  // The database is closed before the scope is destroyed and before its folder is removed.
  call_->Close();
  SetModuleMode(ModuleMode::Roster);
  call_.reset();
  std::filesystem::remove_all(home_);
}

std::filesystem::path ExchangeFixture::NewSuiteDatabase(const std::string& name) {
  const auto file = home_ / (name + ".db");
  std::filesystem::copy_file(DemoTemplate(info_->computer), file,
                             std::filesystem::copy_options::overwrite_existing);
  return file;
}

void ExchangeFixture::Use(const std::filesystem::path& file) {
  call_->Close();
  // connection_ does not own the connection; the call owns it, so the pointer is only good until
  // the next Close or Use.
  auto failing = std::make_unique<FailingConnection>(std::make_unique<db::SqliteConnection>(file));
  connection_ = failing.get();
  call_->Open(std::move(failing));
}

db::QueryResult ExchangeFixture::Query(const std::string& sql) {
  return db::QueryAll(DMConn().Connection(), sql);
}

int ExchangeFixture::RosterID(const std::string& name) {
  const auto rows = Query("SELECT MCID FROM Pub_MCExInfo WHERE MCName = '" + name + "'");
  // EXPECT_EQ records a failure but lets the test continue, so zero matches return -1 and several
  // matches return the first row's id.
  EXPECT_EQ(rows.rows.size(), 1u) << name;
  return rows.rows.empty() ? -1 : static_cast<int>(rows.rows[0][0].AsInteger());
}

db::QueryResult ExchangeFixture::RosterTables() {
  db::QueryResult all = Query("SELECT * FROM Pub_MCExInfo ORDER BY MCID");
  // Condition rows are appended after the info rows, so one value covers both tables, and the full
  // ordering keeps comparisons stable.
  for (auto& row : Query("SELECT * FROM Pub_MCEXCondition ORDER BY MCID, Row, Col, Condition").rows)
    all.rows.push_back(row);
  return all;
}

std::string ExchangeFixture::LogText() const {
  std::ifstream in(home_ / "tolvaren.log", std::ios::binary);
  // A missing log file leaves the stream failed, so the result is an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ExchangeFixture::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& m : ui_->Messages()) texts.push_back(m.text);
  return texts;
}

void ExchangeFixture::Pack(const std::vector<std::pair<std::filesystem::path, std::string>>& files,
                           const std::filesystem::path& archive) {
  TQXBackupFile packer;
  std::map<std::filesystem::path, std::string> names;
  packer.SetStoredNameFunction(
      [&](const std::filesystem::path& file) { return names.at(std::filesystem::absolute(file)); });
  std::vector<std::string> specs;
  for (const auto& [file, name] : files) {
    names[std::filesystem::absolute(file)] = name;
    specs.push_back(file.string());
  }
  // In a void helper, ASSERT_TRUE returns only from Pack, not from the calling test.
  ASSERT_TRUE(packer.BackupFiles(specs, archive));
}

}  // namespace tolvaren::testing
