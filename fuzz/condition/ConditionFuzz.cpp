// Turns arbitrary search-condition texts into SQL over a small catalogue, then runs the
// statement that selects the persons on a database of that catalogue. A text either becomes a
// statement that runs, or fails with a tolvaren::Error. A statement that the dialect layer reads
// but that fails on the database is SQL the condition should never have produced, and is
// reported.
//
// The first byte picks the form: odd takes the rest as the text itself; even builds a text of
// rows from the rest (items of the catalogue, the comparisons, values, date modes and an
// expression), so the fuzzer reaches the SQL builder past the text's syntax.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/catalogue/VoFields.h"
#include "foundation/join/CreateJoinSQL.h"
#include "foundation/texts/StringVar.h"
#include "platform/Error.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/dialect/Lexer.h"
#include "roster/sql/SearchCond.h"

namespace {

struct Item {
  const char* id;
  const char* type;
  const char* code;
  const char* set;
};

constexpr Item kItems[] = {
    {"A0101", "S", "", "A01"}, {"A0107", "C", "AX", "A01"},  {"A0111", "D", "", "A01"},
    {"A0105", "N", "", "A01"}, {"A0405", "S", "", "A04"},    {"A0410", "D", "", "A04"},
    {"B0110", "S", "", "B01"}, {"A0108", "C", "O'X", "A01"},
};

constexpr const char* kSchema[] = {
    "CREATE TABLE CodeItem (CodeID VARCHAR(10), ItemID VARCHAR(20), ItemName VARCHAR(100))",
    "INSERT INTO CodeItem VALUES ('AX','1',N'男'), ('AX','2',N'女'), ('O''X','1',N'是')",
    "CREATE TABLE A01 (PersonID VARCHAR(10) PRIMARY KEY, B0001 VARCHAR(20), DispOrder INT, "
    "A0101 VARCHAR(40), A0107 VARCHAR(2), A0108 VARCHAR(2), A0111 DATETIME, A0105 FLOAT)",
    "INSERT INTO A01 VALUES ('P1','U1',1,N'张三','1','1','1970-01-02',1200.5), "
    "('P2','U1',2,'O''Brien',NULL,NULL,NULL,NULL)",
    "CREATE TABLE A04 (PersonID VARCHAR(10), DispOrder INT, A0405 VARCHAR(50), A0410 DATETIME)",
    "INSERT INTO A04 VALUES ('P1',1,N'本科','1992-07-01')",
    "CREATE TABLE B01 (UnitID VARCHAR(20) PRIMARY KEY, DispOrder INT, B0110 VARCHAR(100))",
    "INSERT INTO B01 VALUES ('U1',1,N'总部')",
};

const tolvaren::TvoFields& Catalogue() {
  static const auto fields = [] {
    auto f = std::make_unique<tolvaren::TvoFields>();
    for (const auto& item : kItems) {
      auto* field = f->AddNew();
      field->ItemID = item.id;
      field->ItemType = item.type;
      field->CodeID = item.code;
      field->SetID = item.set;
    }
    return f;
  }();
  return *fields;
}

tolvaren::db::SqliteConnection& Database() {
  static const auto db = [] {
    auto d = std::make_unique<tolvaren::db::SqliteConnection>(
        ":memory:", tolvaren::db::SqliteConnection::OpenMode::CreateIfMissing);
    d->SetCommandTimeout(2);
    for (const char* statement : kSchema) d->Execute(statement);
    return d;
  }();
  return *db;
}

// A value the text cannot hold is left out, as the search dialogs refuse it.
void Put(tolvaren::TvoStringVar& text, const std::string& name, const std::string& value) {
  try {
    text.SetStr(name, value);
  } catch (const tolvaren::Error&) {
  }
}

std::string BuiltText(FuzzedDataProvider& in) {
  static const char* kCompares[] = {"=", ">", "<", ">=", "<=", "<>", "like", " like ", "LIKE"};
  static const char* kDates[] = {"当年",       "当月",      "数字开始日期", "数字截止日期",
                                 "2002",       "2002-10",   "????-10",      "????-??-05",
                                 "????-10-05", "2002-10-05"};
  tolvaren::TvoStringVar text;
  const int rows = in.ConsumeIntegralInRange(0, 6);
  text.SetInt64("SearchType", in.ConsumeIntegralInRange(-1, 2));
  text.SetInt64("CondRowCount", in.ConsumeBool() ? rows : in.ConsumeIntegral<std::int64_t>());
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    const auto& item = kItems[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kItems) - 1)];
    Put(text, "Field" + n, in.ConsumeBool() ? item.id : in.ConsumeRandomLengthString(8));
    Put(text, "Compare" + n,
        in.ConsumeBool()
            ? kCompares[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCompares) - 1)]
            : in.ConsumeRandomLengthString(6));
    std::string value =
        in.ConsumeBool() ? kDates[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kDates) - 1)]
                         : in.ConsumeRandomLengthString(24);
    Put(text, "Value" + n, value);
    text.SetInt64("Flag" + n, in.ConsumeBool() ? in.ConsumeIntegralInRange(7, 11)
                                               : in.ConsumeIntegral<std::int64_t>());
    if (in.ConsumeBool()) text.SetStr("Relative" + n, in.ConsumeBool() ? "or" : "and");
  }
  Put(text, "FilterExpr", in.ConsumeRandomLengthString(32));
  return text.GetText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FuzzedDataProvider in(data + 1, size - 1);
  const std::string text = data[0] % 2 == 1 ? in.ConsumeRemainingBytesAsString() : BuiltText(in);
  const tolvaren::TvoFields& fields = Catalogue();

  std::string where;
  try {
    where = tolvaren::ConditionTextToWhere(text, fields);
  } catch (const tolvaren::Error&) {
    return 0;
  }
  std::vector<std::string> codes;
  tolvaren::GetConditionFieldIDs(text, codes, true);
  tolvaren::TvoFields used;
  for (const auto& code : codes)
    if (const auto* field = fields.FindByID(code)) used.AddNew()->Assign(*field);
  const std::string sql = "select A01.PersonID " +
                          tolvaren::CreateJoinSQL(used, {"B01"}, true, fields) +
                          (where.empty() ? " where 1=1" : " where " + where);
  try {
    auto cursor = Database().Query(sql);
    while (cursor->Next()) {
    }
  } catch (const tolvaren::db::dialect::DialectError&) {
    // Malformed: rows whose item is not in the catalogue leave their connectives behind, and
    // the expression's words and missing rows are dropped around theirs. The server refuses
    // such a statement and the caller reports it.
  } catch (const tolvaren::db::DbTooDeep&) {
    // Nested past what the store parses: refused with its own words, as the server does.
  } catch (const tolvaren::db::DbTooLong&) {
    // A chain of operators longer than the store parses: refused likewise.
  } catch (const tolvaren::Error& e) {
    std::fprintf(stderr, "condition text: %s\nstatement: %s\nerror: %s\n", text.c_str(),
                 sql.c_str(), e.what());
    std::abort();
  }
  return 0;
}
