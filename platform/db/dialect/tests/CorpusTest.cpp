// Runs the statement files of corpus/ through the dialect layer. The format:
//
//   # comment
//   statement ok                 the statement runs
//   statement error <words>      the statement fails; the message holds <words> (no case)
//   query                        the statement's rows, one line each, values tab-separated,
//   <statement>                  NULL for NULL; numbers compare by value (3.0 matches 3)
//   ----
//   <rows>
//   clock 2024-06-02 10:30:00    GETDATE() reads this from now on
//
// A statement runs to the next blank line (or "----"). Each file runs on a new database with
// the routines sp_Record (inserts its arguments into ExecLog through the same connection) and
// sp_RecordTwice (EXECs sp_Record twice), and the scalar function QX_Twice(x) = x + x.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/db/SqliteConnection.h"
#include "platform/db/dialect/DateTime.h"
#include "platform/db/dialect/Session.h"
#include "platform/db/dialect/Values.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::dialect {
namespace {

// The TOLVAREN_SOURCE_DIR environment variable wins when it is set; otherwise the compiled-in
// TOLVAREN_PROJECT_ROOT is used.
std::filesystem::path CorpusDir() {
  // Test discovery runs without TOLVAREN_SOURCE_DIR; the build then names the root.
  const char* root = std::getenv("TOLVAREN_SOURCE_DIR");
  return std::filesystem::path(root ? root : TOLVAREN_PROJECT_ROOT) /
         "platform/db/dialect/tests/corpus";
}

// Returns bare file names, not paths, of the ".sqltest" files, sorted so the test instances always
// come in the same order. A missing folder yields an empty list, which HoldsTheStatementFiles then
// reports.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  if (!std::filesystem::exists(CorpusDir())) return files;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir())) {
    if (entry.path().extension() == ".sqltest") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A number is marked with a leading "\x01" so that only numbers compare by value ("0012" as
// text must stay "0012").
std::string Cell(const DbValue& v) {
  if (v.IsNull()) return "NULL";
  if (v.IsInteger() || v.IsFloat()) return "\x01" + v.AsText();
  return v.AsText();
}

// Equal text always matches. Otherwise a cell matches by value only when it carries the number
// marker, within a relative tolerance of 1e-9 that becomes absolute below magnitude 1. For
// example, expected "3" against the cell "\x013.0" differs as text, but both parse to 3, so they
// match; expected "0012" against the text cell "12" does not match.
bool SameCell(const std::string& expected, const std::string& cell) {
  const bool number = !cell.empty() && cell[0] == '\x01';
  const std::string actual = number ? cell.substr(1) : cell;
  if (expected == actual) return true;
  const auto e = TextToFloat(expected);
  const auto a = TextToFloat(actual);
  // An empty expected cell is excluded because TextToFloat reads "" as 0, which would otherwise
  // let it match a numeric 0.
  if (number && e && a && !expected.empty()) {
    return std::fabs(*e - *a) <= 1e-9 * std::max(1.0, std::fabs(*e));
  }
  return false;
}

// NULL in gives NULL out. Any other argument is read by SQLite as a 64-bit integer before
// doubling, so text and float arguments are converted first.
void Twice(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) * 2);
}

// A missing corpus folder would otherwise pass as "no cases".
TEST(CorpusFolder, HoldsTheStatementFiles) {
  EXPECT_FALSE(CorpusFiles().empty()) << CorpusDir();
}

class Corpus : public ::testing::TestWithParam<std::string> {};

// The temp folder is named by process id and file name, so parallel runs and leftovers of earlier
// runs cannot share a database.
TEST_P(Corpus, RunsWithServerMeaning) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tolvaren-corpus-" + std::to_string(::getpid()) + "-" + GetParam());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    // The inner scope closes the connection before the folder is removed at the end of the test.
    SqliteConnection connection(dir / "x.db", SqliteConnection::OpenMode::CreateIfMissing);
    // Always writes three columns: missing arguments take a default-constructed DbValue, and
    // arguments past the third are dropped.
    connection.Routines().Add("sp_Record", [](Connection& c, const std::vector<DbValue>& args) {
      Params p;
      for (std::size_t i = 0; i < 3; ++i) p.push_back(i < args.size() ? args[i] : DbValue());
      c.Execute("INSERT INTO ExecLog (A1, A2, A3) VALUES (:A1, :A2, :A3)", p);
    });
    connection.Routines().Add("sp_RecordTwice",
                              [](Connection& c, const std::vector<DbValue>& args) {
                                // The nested EXECs go through the connection handed to the
                                // routine, so the corpus exercises EXEC re-entered from inside a
                                // routine.
                                c.Execute("EXEC sp_Record :A, 1", {args.at(0)});
                                c.Execute("EXEC sp_Record :A, 2", {args.at(0)});
                              });
    // Registered on the raw SQLite handle, so QX_Twice is a plain one-argument SQLite scalar
    // function outside the dialect's routine table.
    sqlite3_create_function_v2(connection.Handle(), "QX_Twice", 1, SQLITE_UTF8, nullptr, Twice,
                               nullptr, nullptr, nullptr);

    std::ifstream in(CorpusDir() / GetParam());
    ASSERT_TRUE(in) << GetParam();
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // Strips the carriage return of CRLF files so that heads such as "query" compare exactly.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    std::size_t i = 0;
    auto blank = [](const std::string& s) {
      return s.find_first_not_of(" \t") == std::string::npos;
    };
    int cases = 0;
    while (i < lines.size()) {
      const std::string head = lines[i];
      // The one-based line of the head; every failure message names it as file:line.
      const std::size_t headLine = i + 1;
      ++i;
      if (blank(head) || head[0] == '#') continue;
      const std::string where = GetParam() + ":" + std::to_string(headLine);
      if (head.rfind("clock ", 0) == 0) {
        // Everything after "clock " is parsed as a date. The lambda holds its own copy, so a later
        // clock directive replaces the clock rather than changing this one.
        const auto d = ParseDate(head.substr(6));
        ASSERT_TRUE(d) << where;
        const DateTime now = *d;
        connection.Dialect().SetClock([now] { return now; });
        continue;
      }
      std::string sql;
      // The statement ends at the first whitespace-only line or at "----", so a query's "----" is
      // left for the branch below to consume.
      while (i < lines.size() && !blank(lines[i]) && lines[i] != "----") {
        sql += (sql.empty() ? "" : "\n") + lines[i];
        ++i;
      }
      ASSERT_FALSE(sql.empty()) << where << ": no statement";
      ++cases;
      if (head == "statement ok") {
        try {
          connection.Execute(sql);
        } catch (const std::exception& e) {
          ADD_FAILURE() << where << ": " << e.what() << "\n  in: " << sql;
        }
      } else if (head.rfind("statement error", 0) == 0) {
        // "statement error " is 16 characters long; the rest of the head is the words the message
        // must hold.
        const std::string words = head.size() > 16 ? head.substr(16) : "";
        try {
          connection.Execute(sql);
          ADD_FAILURE() << where << ": ran but should fail\n  in: " << sql;
        } catch (const DbError& e) {
          EXPECT_NE(ascii::FindNoCase(e.what(), words), std::string::npos)
              << where << ": message \"" << e.what() << "\" lacks \"" << words << "\"";
        }
      } else if (head == "query") {
        ASSERT_TRUE(i < lines.size() && lines[i] == "----") << where << ": query without ----";
        ++i;
        std::vector<std::string> expected;
        while (i < lines.size() && !lines[i].empty()) expected.push_back(lines[i++]);
        std::vector<std::string> actual;
        try {
          const QueryResult result = QueryAll(connection, sql);
          for (const auto& row : result.rows) {
            std::string line;
            for (std::size_t k = 0; k < row.size(); ++k) line += (k ? "\t" : "") + Cell(row[k]);
            actual.push_back(line);
          }
        } catch (const std::exception& e) {
          ADD_FAILURE() << where << ": " << e.what() << "\n  in: " << sql;
          // A failed query skips the row comparison, because its failure is already recorded.
          continue;
        }
        bool same = expected.size() == actual.size();
        for (std::size_t r = 0; same && r < expected.size(); ++r) {
          std::istringstream es(expected[r]), as(actual[r]);
          std::vector<std::string> ec, ac;
          for (std::string c; std::getline(es, c, '\t');) ec.push_back(c);
          for (std::string c; std::getline(as, c, '\t');) ac.push_back(c);
          // getline drops a final empty field, so a trailing tab adds the empty last cell back:
          // "a\t" splits into "a" and "".
          if (!expected[r].empty() && expected[r].back() == '\t') ec.emplace_back();
          if (!actual[r].empty() && actual[r].back() == '\t') ac.emplace_back();
          same = ec.size() == ac.size();
          for (std::size_t k = 0; same && k < ec.size(); ++k) same = SameCell(ec[k], ac[k]);
        }
        if (!same) {
          std::string e, a;
          for (const auto& l : expected) e += "    " + l + "\n";
          for (auto l : actual) {
            // The number markers are removed so the report shows the rows as they would be written
            // in the file.
            l.erase(std::remove(l.begin(), l.end(), '\x01'), l.end());
            a += "    " + l + "\n";
          }
          ADD_FAILURE() << where << ": rows differ\n  in: " << sql << "\n  expected:\n"
                        << e << "  actual:\n"
                        << a;
        }
      } else {
        // FAIL returns from the test, so the remaining cases of this file do not run.
        FAIL() << where << ": unknown directive " << head;
      }
    }
    // Guards against a file that holds only comments and blank lines.
    EXPECT_GT(cases, 0) << GetParam();
  }
  std::filesystem::remove_all(dir);
}

// The test name is the file name before its first dot, with every non-alphanumeric character
// turned into '_', so "date-add.sqltest" becomes "date_add"; parameter names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(CorpusFiles()), [](const auto& info) {
  std::string name = info.param.substr(0, info.param.find('.'));
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace tolvaren::db::dialect
