#pragma once

// The fill end to end over a small fixed demo database: each cell is compared with a value the
// test computes itself from the suite's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "demo/DemoDatabase.h"
#include "roster/fill/FillEngine.h"
#include "roster/model/MemoryItems.h"
#include "roster/session/RosterSession.h"
#include "roster/tests/RosterTestDb.h"

namespace tolvaren::testing {

// One history column: the set's table, its value column, the code table of a code item, and
// the pick (the cell definition's mode, positions and order).
struct HistoryColumn {
  const char* table;
  const char* column;
  const char* codeID;  // null: no code item
  std::uint8_t hisType;
  int pos;
  int pos2;
  bool desc = false;
  // Only records whose value of this column contains this text (the sample's condition).
  const char* conditionColumn = nullptr;
  const char* conditionText = nullptr;
};

// A small fixed demo database (12 persons, the sample rosters) reached through DMConn over a
// FailingConnection, a headless UiHost and the demo operator.
class FillDemoFixture : public ::testing::Test {
 protected:
  static constexpr int kPersons = 12;

  void SetUp() override {
    info_ = std::make_shared<FixedSysInfo>();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    info_->home =
        std::filesystem::temp_directory_path() / (std::string("tolvaren-fill-") + test->name());
    std::filesystem::remove_all(info_->home);
    std::filesystem::create_directories(info_->home / "data");
    if (!computer_.empty()) info_->computer = computer_;
    ui_ = std::make_shared<HeadlessUiHost>();
    call_ = std::make_unique<testsupport::CallScope>(info_, ui_);
    SetModuleMode(ModuleMode::Roster);

    db::DemoOptions options;
    options.persons = kPersons;
    options.seed = 7;
    options.computerName = info_->computer;
    options.sampleRosters = true;
    options.demoOperator = demoOperator_;
    const auto file = info_->home / "data" / "DPK.db";
    db::BuildDemoDatabase(file, options);
    Pub().UserName = options.demoOperator;
    ui_->Clear();  // what storing the samples said

    auto sqlite = std::make_unique<db::SqliteConnection>(file);
    sqlite_ = sqlite.get();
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

  db::QueryResult Query(const std::string& sql) { return db::QueryAll(*sqlite_, sql); }
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> values;
    for (const auto& row : Query(sql).rows) values.push_back(row.at(0).AsText());
    return values;
  }
  int RosterID(const std::string& name) {
    const auto rows = Query("SELECT MCID FROM Pub_MCExInfo WHERE MCName = N'" + name + "'");
    EXPECT_EQ(rows.rows.size(), 1u) << name;
    return rows.rows.empty() ? -1 : static_cast<int>(rows.rows[0][0].AsInteger());
  }
  std::string CodeName(const std::string& codeID, const std::string& item) {
    auto& codes = codes_[codeID];
    if (codes.empty())
      for (const auto& row :
           Query("SELECT ItemID, ItemName FROM CodeItem WHERE CodeID = '" + codeID + "'").rows)
        codes[row[0].AsText()] = row[1].AsText();
    const auto it = codes.find(item);
    return it == codes.end() ? item : it->second;
  }

  // The cell text of a history column for a person, computed from the set's records.
  std::string Expected(const HistoryColumn& c, const std::string& person) {
    std::string sql = std::string("SELECT ") + c.column + " FROM " + c.table +
                      " WHERE PersonID = '" + person + "'";
    if (c.conditionColumn)
      sql += std::string(" AND ") + c.conditionColumn + " LIKE N'%" + c.conditionText + "%'";
    sql += " ORDER BY DispOrder";
    std::vector<db::DbValue> records;
    for (auto& row : Query(sql).rows) records.push_back(row[0]);
    const bool fromLatest =
        c.hisType == kHisLastN || c.hisType == kHisLastPosN || c.hisType == kHisLastFromNToN;
    if (fromLatest) std::reverse(records.begin(), records.end());
    std::size_t first = 1, last = records.size();
    if (c.hisType == kHisFirstN || c.hisType == kHisLastN) {
      last = std::min<std::size_t>(c.pos, records.size());
    } else if (c.hisType == kHisFirstPosN || c.hisType == kHisLastPosN) {
      first = c.pos;
      last = std::min<std::size_t>(c.pos, records.size());
    } else {
      first = c.pos;
      last = std::min<std::size_t>(c.pos2, records.size());
    }
    std::vector<db::DbValue> picked;
    for (std::size_t i = first; i <= last; ++i) picked.push_back(records[i - 1]);
    if (c.desc) std::reverse(picked.begin(), picked.end());
    std::string text;
    for (std::size_t i = 0; i < picked.size(); ++i) {
      std::string value = picked[i].AsText();
      if (picked[i].IsFloat()) {
        // A single number is the cell's number.
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.15g", picked[i].AsFloat());
        if (picked.size() == 1) value = buffer;
      }
      if (c.codeID) value = CodeName(c.codeID, value);
      text += (i ? "\n" : "") + value;
    }
    return AsEntered(text, c.column == std::string("A0177"));
  }

  // What the sheet holds after the text is put into a cell (numbers become numbers).
  static std::string AsEntered(const std::string& text, bool textFormat = false) {
    TF1Book6 scratch;
    if (textFormat) {
      scratch.SetSelection(1, 1, 1, 1);
      scratch.SetNumberFormat("@");
    }
    scratch.SetText(1, 1, text);
    return scratch.Text(1, 1);
  }

  // Persons in the order a fill from the host's text gives them: by the roster's sort fields,
  // else by class, unit, department and their order.
  std::vector<std::string> Persons(const std::string& orderBy, const std::string& where = "1=1") {
    return Column("SELECT PersonID FROM A01 WHERE " + where + " ORDER BY " + orderBy);
  }

  std::unique_ptr<TRosterSession> Session() { return std::make_unique<TRosterSession>(); }
  std::string ReadLog() const {
    std::ifstream in(info_->home / "tolvaren.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Checks the data rows of history columns (roster column -> definition) for persons.
  void ExpectHistoryRows(TF1Book6& sheet, int firstRow, const std::vector<std::string>& persons,
                         const std::map<int, HistoryColumn>& columns) {
    for (std::size_t i = 0; i < persons.size(); ++i)
      for (const auto& [col, def] : columns)
        EXPECT_EQ(sheet.Text(firstRow + static_cast<int>(i), col), Expected(def, persons[i]))
            << "person " << persons[i] << ", column " << col;
  }

  // Who fills and where; a derived fixture sets them in its constructor.
  std::string demoOperator_ = "demo";
  std::string computer_;  // empty: FixedSysInfo's
  std::shared_ptr<FixedSysInfo> info_;
  std::shared_ptr<HeadlessUiHost> ui_;
  db::SqliteConnection* sqlite_ = nullptr;
  FailingConnection* connection_ = nullptr;
  std::unique_ptr<testsupport::CallScope> call_;
  std::map<std::string, std::map<std::string, std::string>> codes_;
};

inline const std::map<int, HistoryColumn> kPersonListColumns = {
    {2, {"A01", "A0101", nullptr, kHisFirstN, 1, 1}}, {3, {"A01", "A0107", "AX", kHisFirstN, 1, 1}},
    {4, {"A01", "A0111", nullptr, kHisFirstN, 1, 1}}, {5, {"A01", "B0001", "UN", kHisFirstN, 1, 1}},
    {6, {"A01", "A0177", nullptr, kHisFirstN, 1, 1}},
};

}  // namespace tolvaren::testing
