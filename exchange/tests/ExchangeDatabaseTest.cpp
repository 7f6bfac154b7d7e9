// The exchange database: a plain SQLite file that keeps every value's type, and the checks
// that refuse anything else before a roster is listed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "exchange/database/ExchangeDatabase.h"

namespace tolvaren::exchange {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder named after itself, emptied before the test and removed after it.
class ExchangeDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tolvaren-exdb-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds a roster row where every column is null except the four set here. Range is a blob that
  // includes a 255 byte.
  ExchangeRow Roster(int mcid, const std::string& name, db::DbValue descript) {
    ExchangeRow row(RosterColumns().size());
    row[RosterColumn("MCID")] = db::DbValue(mcid);
    row[RosterColumn("MCName")] = db::DbValue(name);
    row[RosterColumn("Descript")] = std::move(descript);
    row[RosterColumn("Range")] = db::DbValue(db::Blob{0, 1, 2, 255});
    return row;
  }

  // Runs SQL on the file with plain SQLite, as another reader would.
  void Raw(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it.
    std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
  }

  fs::path dir_;
};

TEST_F(ExchangeDatabaseTest, RowsComeBackWithTheirTypesAndAnySqliteReaderOpensIt) {
  const fs::path file = dir_ / "x.mdb";
  {
    ExchangeDatabase database = ExchangeDatabase::Create(file);
    // Descript values such as '0012' and '1e3' look numeric but must come back as the same text.
    database.AppendRoster(Roster(7, "名册甲", db::DbValue("0012")));
    database.AppendRoster(Roster(3, "名册乙", db::DbValue("1e3")));
    ExchangeRow cell(CellColumns().size());
    cell[CellColumn("MCID")] = db::DbValue(7);
    cell[CellColumn("Row")] = db::DbValue(4);
    cell[CellColumn("Condition")] = db::DbValue("007");
    database.AppendCell(cell);
    database.Close();
  }
  // No collation or function of ours: a plain reader sorts and compares every column.
  Raw(file,
      "SELECT * FROM Pub_MCEXInfo ORDER BY MCName, Descript, OwnerUser; "
      "SELECT * FROM Pub_MCEXCondition ORDER BY Condition, Reserve; "
      "SELECT * FROM SendVersion ORDER BY DataVersion");

  // OpenChecked runs the format checks, and ListRosters keeps the order in which rosters were
  // appended.
  ExchangeDatabase database = ExchangeDatabase::OpenChecked(file);
  EXPECT_EQ(database.ListRosters(),
            (std::vector<ExchangeRosterEntry>{{7, "名册甲"}, {3, "名册乙"}}));
  const std::vector<int> both{3, 7};
  // Roster 7's row comes first, although 3 is asked for first.
  const auto rows = database.RosterRows(both);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][RosterColumn("Descript")], db::DbValue("0012"));
  EXPECT_EQ(rows[1][RosterColumn("Descript")], db::DbValue("1e3"));
  EXPECT_EQ(rows[0][RosterColumn("Range")], db::DbValue(db::Blob{0, 1, 2, 255}));
  // A column that was never set reads back as null.
  EXPECT_TRUE(rows[0][RosterColumn("DataRange")].IsNull());
  const auto cells = database.CellRows(7);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0][CellColumn("Condition")], db::DbValue("007"));
  EXPECT_EQ(cells[0][CellColumn("Row")], db::DbValue(4));
  EXPECT_TRUE(database.CellRows(3).empty());
}

TEST_F(ExchangeDatabaseTest, CreateRefusesAnExistingFile) {
  const fs::path file = dir_ / "x.mdb";
  std::ofstream(file) << "old";
  // Create does not overwrite: an existing file makes it throw Error.
  EXPECT_THROW(ExchangeDatabase::Create(file), Error);
}

TEST_F(ExchangeDatabaseTest, AnythingButOurDatabaseIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  auto created = [&](const fs::path& file) {
    ExchangeDatabase database = ExchangeDatabase::Create(file);
    database.AppendRoster(Roster(1, "名册", db::DbValue()));
    database.Close();
  };
  // Each case makes one bad file and gives part of the expected message. The error may come from
  // OpenChecked or from ListRosters, and both sit inside the try.
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "unable to open"},
      {"Access file",
       [](const fs::path& file) {
         std::ofstream(file, std::ios::binary)
             << std::string("\0\1\0\0Standard Jet DB", 19) << std::string(4000, 'x');
       },
       "not a database"},
      {"empty file", [](const fs::path& file) { std::ofstream{file}; }, "SendVersion is missing"},
      {"truncated",
       [&](const fs::path& file) {
         created(file);
         // A database cut to half its size. The empty reason matches any message, so only the
         // error type is checked.
         fs::resize_file(file, fs::file_size(file) / 2);
       },
       ""},
      {"table missing",
       [&](const fs::path& file) {
         created(file);
         Raw(file, "DROP TABLE Pub_MCEXCondition");
       },
       "Pub_MCEXCondition is missing"},
      {"column missing",
       [&](const fs::path& file) {
         created(file);
         Raw(file, "ALTER TABLE Pub_MCEXInfo DROP COLUMN Range");
       },
       "column Range of table Pub_MCEXInfo is missing"},
      {"view in place of a table",
       [&](const fs::path& file) {
         created(file);
         Raw(file,
             "ALTER TABLE Pub_MCEXInfo RENAME TO t; CREATE VIEW Pub_MCEXInfo AS SELECT * FROM t");
       },
       "Pub_MCEXInfo is not a table"},
      {"id no integer",
       [&](const fs::path& file) {
         created(file);
         // MCID now holds text, which the checks refuse instead of converting.
         Raw(file, "UPDATE Pub_MCEXInfo SET MCID = 'x1'");
       },
       "not an integer: x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / (std::string(c.name) + ".mdb");
    c.make(file);
    try {
      ExchangeDatabase database = ExchangeDatabase::OpenChecked(file);
      database.ListRosters();
      ADD_FAILURE() << "accepted";
    } catch (const ExchangeFormatError& e) {
      // The reason only has to appear somewhere in the message.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tolvaren::exchange
