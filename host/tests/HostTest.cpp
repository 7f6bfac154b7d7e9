// The exports called as the suite calls them: through tolvaren-host in a separate process.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string output;
  // "name: value" lines; a later line of the same name wins.
  std::map<std::string, std::string> values;
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() /
            ("tolvaren-host-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }

  void CreateEmptyDatabase() {
    fs::create_directories(home_ / "data");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home_ / "data" / "DPK.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE marker (a INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  RunResult Run(const std::string& arguments, const std::string& prefix = "") {
    const std::string command = "TOLVAREN_HOME='" + home_.string() + "' " + prefix + "'" +
                                TOLVAREN_HOST_BIN + "' " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) result.output += buffer.data();
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    while (start < result.output.size()) {
      std::size_t end = result.output.find('\n', start);
      if (end == std::string::npos) end = result.output.size();
      const std::string line = result.output.substr(start, end - start);
      if (const auto colon = line.find(": "); colon != std::string::npos)
        result.values[line.substr(0, colon)] = line.substr(colon + 2);
      start = end + 1;
    }
    return result;
  }

  fs::path DataFile() const { return home_ / "Temp" / "WRDPKHMCEx.vts"; }

  fs::path home_;
};

const char* const kAllExports[] = {
    "ShowZPTolvarenForm",    "ShowPXTolvarenForm",      "OutZPDidaVarDataFile",
    "OutPXDidaVarDataFile",  "ShowTolvarenRefreshForm", "ShowTolvarenMainForm2",
    "ShowRefreshDataForm2",  "ShowRefreshDataForm",     "ShowAddTolvarenForm",
    "ShowTolvarenMainForm"};

TEST_F(HostTest, EveryExportReturnsWhenTheConnectionFails) {
  // No database file: the connection test fails and each call ends silently.
  for (const char* name : kAllExports) {
    fs::create_directories(DataFile().parent_path());
    std::ofstream(DataFile()) << "last time's workbook";
    const RunResult run = Run(std::string(name) + " --mcid 7 --person-source \"'0001'\"");
    EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.output;
    EXPECT_EQ(run.values.at("returned"), name);
    if (run.values.count("Result")) {
      EXPECT_EQ(run.values.at("Result"), "false") << name;
    }
    if (run.values.count("MCID")) {
      EXPECT_EQ(run.values.at("MCID"), "7") << name;
    }
    if (run.values.count("FileName")) {
      // The name is handed back before connecting; the numeric outs are untouched and the
      // stale file is gone.
      EXPECT_EQ(run.values.at("FileName"), DataFile().string()) << name;
      EXPECT_EQ(run.values.at("MaxRow"), "-1") << name;
      EXPECT_EQ(run.values.at("MaxCol"), "-1") << name;
      EXPECT_EQ(run.values.at("FileExists"), "false") << name;
      if (run.values.count("FixedRows")) EXPECT_EQ(run.values.at("FixedRows"), "-1");
    }
    if (run.values.count("PersonSource")) {
      EXPECT_EQ(run.values.at("PersonSource"), "'0001'") << name;
    }
  }
  EXPECT_FALSE(fs::exists(home_ / "data" / "DPK.db"));  // never created by a connection test
}

TEST_F(HostTest, DesignerExportsReportAWorkingConnection) {
  CreateEmptyDatabase();
  for (const char* name : {"ShowZPTolvarenForm", "ShowPXTolvarenForm"}) {
    const RunResult run = Run(std::string(name) + " --mcid 7");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.values.at("Result"), "true") << name;
  }
  const RunResult all = Run("ShowAddTolvarenForm ShowTolvarenMainForm ShowTolvarenMainForm2");
  EXPECT_EQ(all.exitCode, 0) << all.output;
  EXPECT_EQ(all.values.at("returned"), "ShowTolvarenMainForm2");
}

TEST_F(HostTest, ExplicitServerAndBadArguments) {
  CreateEmptyDatabase();
  const RunResult explicitFile =
      Run("ShowPXTolvarenForm --server 'sqlite:" + (home_ / "data" / "DPK.db").string() + "'");
  EXPECT_EQ(explicitFile.values.at("Result"), "true");
  EXPECT_EQ(Run("ShowPXTolvarenForm --server SOMESERVER").values.at("Result"), "false");
  EXPECT_EQ(Run("").exitCode, 2);
  EXPECT_EQ(Run("ShowPXTolvarenForm --mcid x").exitCode, 2);
  EXPECT_EQ(Run("NoSuchExport").exitCode, 3);
}

TEST_F(HostTest, HandedBackStringsDoNotLeak) {
  if (std::system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "no valgrind";
  const RunResult run = Run(
      "OutPXDidaVarDataFile ShowRefreshDataForm ShowTolvarenRefreshForm",
      "valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect "
      "--error-exitcode=9 ");
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace
