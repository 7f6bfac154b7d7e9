#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// tolvaren-sql run as a developer runs it: statements from the arguments or from standard input,
// rows on standard output, errors on standard error and in the exit status.
namespace {

class TolvarenSqlTest : public ::testing::Test {
 protected:
  struct Result {
    int status = -1;
    std::string out, err;
  };

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tolvaren-sql-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string Quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::ofstream(dir_ / "in.txt", std::ios::binary) << input;
    std::string command = Quote(TOLVAREN_SQL_PROGRAM);
    for (const auto& arg : args) command += " " + Quote(arg);
    command += " < " + Quote((dir_ / "in.txt").string()) + " > " +
               Quote((dir_ / "out.txt").string()) + " 2> " + Quote((dir_ / "err.txt").string());
    const int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Read(dir_ / "out.txt");
    r.err = Read(dir_ / "err.txt");
    return r;
  }

  std::string Db() const { return (dir_ / "shell.db").string(); }
  std::filesystem::path dir_;
};

TEST_F(TolvarenSqlTest, RunsStatementsFromArguments) {
  const auto r =
      Run({"--create", Db(), "CREATE TABLE T (a int IDENTITY(1, 1), b varchar(10), d DateTime)",
           "INSERT INTO T (b, d) VALUES (N'张三', '2002-1-5'), ('x', NULL)",
           "SELECT a, b + '!', d, DateAdd(dd, 1, IsNull(d, '2000-02-28')) FROM T WHERE b = 'X  '",
           "SELECT b + Char(10) + 'y', d FROM T ORDER BY a"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2\tx!\tNULL\t2000-02-29\n张三\\ny\t2002-01-05\nx\\ny\tNULL\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(TolvarenSqlTest, ReadsStandardInputAndGoesOnAfterAnError) {
  ASSERT_EQ(Run({"--create", Db(), "CREATE TABLE T (a int, b varchar(10))"}).status, 0);
  // Lines joined until ";" or GO; the failing statement is reported and the rest still run.
  const auto r = Run({"--header", Db()},
                     "INSERT INTO T VALUES\n  (1, 'one');\n"
                     "SELECT rowid FROM T;\n"
                     "INSERT INTO T VALUES (2, 'two')\nGO\n"
                     "SELECT a AS [No], b FROM T ORDER BY a;\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "No\tb\n1\tone\n2\ttwo\n");
  EXPECT_NE(r.err.find("error: Invalid column name 'rowid'"), std::string::npos) << r.err;
  // Without ";" or GO every line is a statement.
  const auto lines = Run({Db()}, "DELETE FROM T WHERE a = 1\nSELECT COUNT(*) FROM T\n");
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.out, "1\n");
}

// An error quoting the end of a statement read from standard input ends on its own line: the
// line end after the statement is no part of it.
TEST_F(TolvarenSqlTest, ErrorsOfStatementsFromStandardInputAreOneLineEach) {
  ASSERT_EQ(Run({"--create", Db(), "CREATE TABLE T (a int)"}).status, 0);
  const auto r = Run({Db()}, "SELEC 2\nGO\nSELECT 1 +\n;\nSELECT * FROM Nope\n");
  EXPECT_EQ(r.status, 1);
  std::istringstream lines(r.err);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_EQ(line.rfind("error: ", 0), 0u) << r.err;
  EXPECT_EQ(count, 3) << r.err;
  EXPECT_NE(r.err.find("\"SELEC 2\"\n"), std::string::npos) << r.err;
}

// Inside a text, a quoted name or a comment, "GO" and ";" are text, not the statement's end.
TEST_F(TolvarenSqlTest, GoAndSemicolonsInsideTextsAndCommentsDoNotEndTheStatement) {
  ASSERT_EQ(Run({"--create", Db(), "CREATE TABLE T (a int, b varchar(40))",
                 "INSERT INTO T VALUES (1, 'one'), (2, 'two')"})
                .status,
            0);
  const auto r = Run({Db()},
                     "DELETE FROM T WHERE b = 'no\nGO\nsuch;\n'\n"
                     "  /* a comment\nGO\n  with ; */ OR a = 2\nGO\n"
                     "UPDATE T SET b = 'it''s;\n' -- trailing ;\n  WHERE a = 1;\n"
                     "SELECT a AS [x;\nGO\n] FROM T WHERE a = 0;\n"
                     "SELECT COUNT(*), MAX(b) FROM T;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\tit's;\\n\n");
}

TEST_F(TolvarenSqlTest, AMissingDatabaseIsNotCreated) {
  const auto r = Run({Db(), "SELECT 1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot open database"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Db()));
  EXPECT_EQ(Run({}).status, 2);
}

}  // namespace
