// The ODBC backend's overhead: fetching 100,000 rows of five columns and 100,000 parameterised
// inserts in one transaction, through OdbcConnection and written directly on the ODBC API, both
// over Debian's SQLite ODBC driver (libsqliteodbc) on one database file.
//
//   bench_odbc [--rows=N]   (default 100000)
//
// The ratios Backend/Direct are the backend's cost (goal: below 1.3).
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/odbc/OdbcConnection.h"

namespace {

namespace fs = std::filesystem;
using tolvaren::db::DbValue;
using tolvaren::db::Params;
using tolvaren::db::odbc::OdbcConnection;

// Rows in R and inserts per run. main sets it from --rows= before any benchmark runs, and Shared()
// builds R on first use, so R holds the chosen count.
int g_rows = 100000;

// One temporary directory holds the driver registration and the database file: R is filled once
// for the fetches, and W takes the inserts.
struct Fixture {
  fs::path dir;
  std::string connectionString;
  std::unique_ptr<OdbcConnection> backend;

  Fixture() {
    // The process id keeps concurrent runs on separate databases; remove_all clears what a former
    // process with the same id left.
    dir = fs::temp_directory_path() / ("tolvaren-bench-odbc-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "odbcinst.ini")
        << "[BenchSQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
    ::setenv("ODBCSYSINI", dir.c_str(), 1);
    connectionString = "DRIVER=BenchSQLite3;Database=" + (dir / "bench.db").string();
    backend = std::make_unique<OdbcConnection>(connectionString, "bench", 8);
    backend->Execute(
        "CREATE TABLE R (id int, name varchar(40), amount float, born varchar(10), note "
        "varchar(60))");
    backend->Execute(
        "CREATE TABLE W (id int, name varchar(40), amount float, born varchar(10), note "
        "varchar(60))");
    // All of R's rows go in one transaction, so building the fixture costs one commit, not g_rows.
    backend->BeginTransaction();
    for (int i = 0; i < g_rows; ++i) backend->Execute(kInsertR, Row(i));
    backend->Commit();
  }
  ~Fixture() {
    // The connection is closed before its database file is deleted.
    backend.reset();
    fs::remove_all(dir);
  }

  static constexpr const char* kInsertR =
      "INSERT INTO R VALUES (:id, :name, :amount, :born, :note)";
  // Row(i) gives the same values wherever it is called, so both insert benchmarks write identical
  // data; the day cycles through 10 to 27, e.g. i = 20 gives "1970-01-12".
  static Params Row(int i) {
    return {DbValue(i), DbValue("张三" + std::to_string(i)), DbValue(i * 1.25),
            DbValue("1970-01-" + std::to_string(10 + i % 18)),
            DbValue("备注 " + std::to_string(i))};
  }
};

// A function-local static, built by whichever benchmark runs first and destroyed at exit, which
// removes the directory.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// A connection made on the ODBC API alone, as a program without the backend would.
struct DirectConnection {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  // Allocates an environment, declares ODBC 3 behaviour, allocates a connection and connects
  // without a dialog; the string is taken by value so data() yields the writable buffer the call's
  // SQLCHAR* wants.
  explicit DirectConnection(std::string connectionString) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connectionString.data()), SQL_NTS,
                     nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  }
  // Releases in the reverse order of allocation.
  ~DirectConnection() {
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

struct DirectRow {
  std::int64_t id = 0;
  std::string name;
  double amount = 0;
  std::string born, note;
};

// The indicator gives the value's byte length; NULL reports a negative indicator and, like an
// empty value, yields an empty string.
std::string ReadText(SQLHSTMT stmt, SQLUSMALLINT column) {
  char buffer[256];
  SQLLEN indicator = 0;
  SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
  return indicator > 0 ? std::string(buffer, static_cast<std::size_t>(indicator)) : std::string();
}

// QueryAll materialises every row; passing its size to DoNotOptimize keeps the fetch from being
// discarded.
void BM_FetchBackend(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    const auto result =
        tolvaren::db::QueryAll(*f.backend, "SELECT id, name, amount, born, note FROM R");
    benchmark::DoNotOptimize(result.rows.size());
  }
}

// Its own connection, opened before the timed loop so connecting is not measured; each iteration
// fetches every row column by column into DirectRow, holding all rows as the backend does.
void BM_FetchDirect(benchmark::State& state) {
  Fixture& f = Shared();
  DirectConnection direct(f.connectionString);
  SQLHDBC dbc = direct.dbc;
  for (auto _ : state) {
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLExecDirect(stmt, (SQLCHAR*)"SELECT id, name, amount, born, note FROM R", SQL_NTS);
    std::vector<DirectRow> rows;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
      DirectRow r;
      SQLLEN indicator = 0;
      // Fixed-size targets: the buffer length argument is ignored for these C types.
      SQLGetData(stmt, 1, SQL_C_SBIGINT, &r.id, 0, &indicator);
      r.name = ReadText(stmt, 2);
      SQLGetData(stmt, 3, SQL_C_DOUBLE, &r.amount, 0, &indicator);
      r.born = ReadText(stmt, 4);
      r.note = ReadText(stmt, 5);
      rows.push_back(std::move(r));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    benchmark::DoNotOptimize(rows.size());
  }
}

void BM_InsertBackend(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    // Emptying W is left untimed, so each iteration times g_rows inserts into an empty table.
    state.PauseTiming();
    f.backend->Execute("DELETE FROM W");
    state.ResumeTiming();
    f.backend->BeginTransaction();
    for (int i = 0; i < g_rows; ++i)
      f.backend->Execute("INSERT INTO W VALUES (:id, :name, :amount, :born, :note)",
                         Fixture::Row(i));
    f.backend->Commit();
  }
}

void BM_InsertDirect(benchmark::State& state) {
  Fixture& f = Shared();
  DirectConnection direct(f.connectionString);
  SQLHDBC dbc = direct.dbc;
  for (auto _ : state) {
    state.PauseTiming();
    SQLHSTMT clear;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &clear);
    SQLExecDirect(clear, (SQLCHAR*)"DELETE FROM W", SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, clear);
    state.ResumeTiming();
    // With autocommit off the inserts form one transaction, ended by SQLEndTran; autocommit is
    // restored so the next iteration's untimed DELETE commits at once.
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      0);
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    // Prepared once per iteration; each row rebinds the five parameters to that row's locals,
    // executes, and SQL_CLOSE resets the statement while keeping it prepared.
    SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO W VALUES (?, ?, ?, ?, ?)", SQL_NTS);
    for (int i = 0; i < g_rows; ++i) {
      // The same values, made the same way, as the backend's caller makes them.
      const Params row = Fixture::Row(i);
      SQLBIGINT id = row[0].AsInteger();
      double amount = row[2].AsFloat();
      const std::string name = row[1].AsText(), born = row[3].AsText(), note = row[4].AsText();
      // Lengths for the integer and double are ignored; the text lengths count bytes, so "张三" adds
      // six bytes in UTF-8, and no terminating zero is needed.
      SQLLEN lengths[5] = {0, static_cast<SQLLEN>(name.size()), 0, static_cast<SQLLEN>(born.size()),
                           static_cast<SQLLEN>(note.size())};
      SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &id, 0,
                       &lengths[0]);
      SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, name.size(), 0,
                       const_cast<char*>(name.data()), lengths[1], &lengths[1]);
      SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &amount, 0,
                       &lengths[2]);
      SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, born.size(), 0,
                       const_cast<char*>(born.data()), lengths[3], &lengths[3]);
      SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, note.size(), 0,
                       const_cast<char*>(note.data()), lengths[4], &lengths[4]);
      SQLExecute(stmt);
      SQLFreeStmt(stmt, SQL_CLOSE);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  }
}

// Fixed iteration counts: five fetches and three insert runs of g_rows rows each.
BENCHMARK(BM_FetchBackend)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FetchDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertBackend)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // atoi yields 0 for a value that is not a number, so "--rows=x" leaves R and each insert run
  // empty.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--rows=", 0) == 0) g_rows = std::atoi(arg.c_str() + 7);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
