// Parses, translates and runs arbitrary SQL Server statements on a fresh in-memory database
// with a few tables of every column type. Any statement either runs or fails with a
// tolvaren::Error; anything else escapes and is reported.
//
// A NUL byte separates statements, so one input can create what the next one uses.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/dialect/Parser.h"
#include "platform/db/dialect/Session.h"
#include "platform/db/dialect/Translator.h"

namespace {

// Run in this order on every fresh database, because the inserts fill the tables created before
// them. Row P2 leaves most columns NULL, and its name holds a doubled quote, so statements meet
// empty values and escaped text.
constexpr const char* kSchema[] = {
    "CREATE TABLE A01 (PersonID VARCHAR(10) PRIMARY KEY, A0101 NVARCHAR(40), A0105 FLOAT, "
    "A0107 CHAR(2), A0111 DATETIME, A0112 INT, A0113 BIT, A0114 MONEY, A0115 DECIMAL(10,2), "
    "A0116 IMAGE, A0117 TEXT)",
    "CREATE TABLE A04 (PersonID VARCHAR(10), DispOrder INT, A0405 VARCHAR(50), A0410 DATETIME)",
    "INSERT INTO A01 VALUES ('P1', N'张三', 1200.5, '1', '1970-01-02', 3, 1, 12.5, 1.25, NULL, "
    "'x'), ('P2', 'O''Brien', NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL)",
    "INSERT INTO A04 VALUES ('P1', 1, N'本科', '1992-07-01'), ('P2', 1, NULL, NULL)",
    "CREATE TABLE #Work (ID INT, Name VARCHAR(20), At DATETIME)",
    "INSERT INTO #Work VALUES (1, 'a', GETDATE())",
};

// Each of the three stages catches only tolvaren::Error, so any other exception leaves Run and
// reaches the fuzzer. The parse result is thrown away; translation is used only to count
// parameters.
void Run(tolvaren::db::SqliteConnection& db, std::string_view sql) {
  namespace dialect = tolvaren::db::dialect;
  try {
    (void)dialect::ParseStatement(sql);
  } catch (const tolvaren::Error&) {
  }
  // Stays zero when translation fails, so the query then runs with no parameters at all.
  std::size_t parameters = 0;
  try {
    parameters = dialect::Translate(db.Dialect(), sql).parameters.size();
  } catch (const tolvaren::Error&) {
  }
  // Parameter i takes values[i % 5]. For example, seven parameters get "1", 2, 2.5, null,
  // "2002-10-01", "1" and 2.
  const tolvaren::db::DbValue values[] = {"1", 2, 2.5, nullptr, "2002-10-01"};
  tolvaren::db::Params params;
  for (std::size_t i = 0; i < parameters; ++i) params.push_back(values[i % 5]);
  try {
    auto cursor = db.Query(sql, params);
    // Reads at most 1000 rows, so a statement that yields a huge result cannot stall one input.
    for (int rows = 0; rows < 1000 && cursor->Next(); ++rows)
      for (int i = 0; i < cursor->ColumnCount(); ++i) {
        (void)cursor->ColumnName(i);
        (void)cursor->Value(i).AsText();
      }
  } catch (const tolvaren::Error&) {
  }
}

}  // namespace

// Builds a new in-memory database for each input, so tables one input creates never reach the
// next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tolvaren::db::SqliteConnection db(":memory:",
                                    tolvaren::db::SqliteConnection::OpenMode::CreateIfMissing);
  db.SetCommandTimeout(2);
  // A fixed clock makes date functions such as GETDATE in the schema give the same value on every
  // run, so a failing input replays alike.
  db.Dialect().SetClock([] { return tolvaren::db::dialect::DateTime::FromParts(2002, 10, 1, 9); });
  for (const char* statement : kSchema) db.Execute(statement);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  // Runs at most eight pieces. Using <= lets an empty piece after a final NUL run: "a\0" runs "a"
  // (end 1, start 2), then "" (end 2, start 3), then stops. Empty input runs one empty statement.
  for (int count = 0; count < 8 && start <= input.size(); ++count) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    Run(db, input.substr(start, end - start));
    // Moving past end skips the NUL itself.
    start = end + 1;
  }
  return 0;
}
