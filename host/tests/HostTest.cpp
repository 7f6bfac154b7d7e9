// The exports called as the suite calls them: through tolvaren-host in a separate process.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tests/CommandOutput.h"
#include "host/HostArgs.h"
#include "platform/files/FileLock.h"
#include "platform/files/UniquePart.h"
#include "platform/files/WholeFile.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TF1Book6.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string output;
  // "name: value" lines; a later line of the same name wins.
  std::map<std::string, std::string> values;
};

// A program started in the background, its output (both streams) going to a file; killed when
// the scope ends while it still runs.
class Background {
 public:
  Background(const std::string& command, fs::path output) : output_(std::move(output)) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string line = "exec " + command + " >'" + output_.string() + "' 2>&1";
      ::execl("/bin/sh", "sh", "-c", line.c_str(), nullptr);
      ::_exit(127);
    }
  }
  ~Background() {
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  std::string Output() const {
    std::ifstream in(output_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Waits until the output holds text: false when the program ended without it.
  bool WaitFor(const std::string& text) {
    while (Output().find(text) == std::string::npos) {
      if (ended_ || ::waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
        return Output().find(text) != std::string::npos;
      }
      ::usleep(20000);
    }
    return true;
  }
  // Waits for the program to end: its exit code, -1 when it did not exit.
  int Finish() {
    if (!ended_) ::waitpid(pid_, &status_, 0);
    ended_ = true;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  fs::path output_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// "process <id> on <machine>", as a lock file names its holder.
std::string HolderName(pid_t pid) {
  char machine[256] = {};
  ::gethostname(machine, sizeof machine - 1);
  return "process " + std::to_string(pid) + " on " + machine;
}

// A process that takes a lock as a caller does and stops itself while it holds it; killed when
// the scope ends, however the test ends.
class StoppedHolder {
 public:
  explicit StoppedHolder(const fs::path& lockFile) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const tolvaren::files::FileLock turn(lockFile);
      (void)!::write(ready[1], "+", 1);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    holds_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~StoppedHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  StoppedHolder(const StoppedHolder&) = delete;
  StoppedHolder& operator=(const StoppedHolder&) = delete;

  bool Holds() const { return holds_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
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

  // The command line of a host in this home, for a Background.
  std::string HostCommand(const std::string& arguments, const std::string& environment = "") {
    return "env TOLVAREN_HOME='" + home_.string() + "' " + environment + " '" + TOLVAREN_HOST_BIN +
           "' " + arguments;
  }

  fs::path home_;
};

const char* const kAllExports[] = {"ShowZPTolvarenForm",      "ShowPXTolvarenForm",
                                   "OutZPDidaVarDataFile",    "OutPXDidaVarDataFile",
                                   "ShowTolvarenRefreshForm", "ShowTolvarenMainForm2",
                                   "ShowRefreshDataForm2",    "ShowRefreshDataForm",
                                   "ShowAddTolvarenForm",     "ShowTolvarenMainForm"};

TEST_F(HostTest, EveryExportReturnsWhenTheConnectionFails) {
  // No database file: the connection test fails and each call ends silently.
  for (const char* name : kAllExports) {
    fs::create_directories(DataFile().parent_path());
    std::ofstream(DataFile()) << "last time's workbook";
    const RunResult run = Run(std::string(name) + " --mcid 7 --person-source \"'0001'\"");
    // The call failed, and the host says so with the module's reason.
    EXPECT_EQ(run.exitCode, 4) << name << "\n" << run.output;
    EXPECT_NE(run.output.find("connection test failed"), std::string::npos) << run.output;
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
  // Without --mcid the host names no roster: -1, as the suite does.
  EXPECT_EQ(Run("ShowPXTolvarenForm").values.at("MCID"), "-1");
}

TEST_F(HostTest, DesignerExportsReportAWorkingConnection) {
  CreateEmptyDatabase();
  // The connection works, but the database has no roster tables: the windows cannot read what
  // they show, and the host says why and fails.
  for (const char* name : {"ShowZPTolvarenForm", "ShowPXTolvarenForm"}) {
    const RunResult run = Run(std::string(name) + " --mcid 7");
    EXPECT_EQ(run.values.at("Result"), "true") << name;
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_NE(run.output.find(std::string(name) + " failed: "), std::string::npos) << run.output;
  }
  const RunResult all = Run("ShowAddTolvarenForm ShowTolvarenMainForm ShowTolvarenMainForm2");
  EXPECT_EQ(all.exitCode, 4) << all.output;
  EXPECT_EQ(all.values.at("returned"), "ShowTolvarenMainForm2");
  EXPECT_NE(all.output.find("ShowTolvarenMainForm failed"), std::string::npos) << all.output;
  // The module logs each failure under the export that was called.
  EXPECT_NE(all.output.find(" ShowTolvarenMainForm failed: "), std::string::npos) << all.output;
  EXPECT_NE(all.output.find(" ShowTolvarenMainForm2 failed: "), std::string::npos) << all.output;
}

TEST_F(HostTest, ExplicitServerAndBadArguments) {
  CreateEmptyDatabase();
  const RunResult explicitFile =
      Run("ShowPXTolvarenForm --server 'sqlite:" + (home_ / "data" / "DPK.db").string() + "'");
  EXPECT_EQ(explicitFile.values.at("Result"), "true");
  const RunResult server = Run("ShowPXTolvarenForm --server SOMESERVER");
  EXPECT_EQ(server.values.at("Result"), "false");
  EXPECT_EQ(server.exitCode, 4);
  // The reason is on standard error (and in the log), not only "false".
  EXPECT_NE(server.output.find("connection test failed: "), std::string::npos) << server.output;
  EXPECT_EQ(Run("").exitCode, 2);
  EXPECT_EQ(Run("ShowPXTolvarenForm --mcid x").exitCode, 2);
  const RunResult wide = Run("ShowRefreshDataForm2 --mcid 4294967297 --save-as x.vts");
  EXPECT_EQ(wide.exitCode, 2);
  EXPECT_NE(wide.output.find("bad number for --mcid: '4294967297'"), std::string::npos)
      << wide.output;
  EXPECT_EQ(wide.values.count("export"), 0u);
  // Bytes that are not UTF-8 in a text of the record are a wrong command line, never an abort.
  const RunResult bytes = Run("ShowRefreshDataForm2 --password \"$(printf '\\377')\"");
  EXPECT_EQ(bytes.exitCode, 2) << bytes.output;
  EXPECT_NE(bytes.output.find("the value of --password is not UTF-8 text"), std::string::npos)
      << bytes.output;
  EXPECT_EQ(bytes.values.count("export"), 0u);
  const RunResult twice = Run("ShowRefreshDataForm2 --mcid 1 --mcid 2");
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_NE(twice.output.find("--mcid is given twice"), std::string::npos) << twice.output;
  EXPECT_EQ(twice.values.count("export"), 0u);
  const RunResult help = Run("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.output.rfind("usage: tolvaren-host", 0), 0u) << help.output;
  EXPECT_EQ(Run("NoSuchExport").exitCode, 3);
}

// Numbers are decimal and within their type: a cut, octal or hexadecimal reading would name
// another roster or window.
TEST(HostArgsTest, NumericOptionsTakeDecimalDigitsWithinTheirType) {
  struct Case {
    const char* option;
    const char* text;
    bool good;
    long long mcid;
    std::uint64_t window;
  };
  const Case cases[] = {
      {"--mcid", "4294967297", false, 0, 0},
      {"--mcid", "2147483648", false, 0, 0},
      {"--mcid", "0x3", false, 0, 0},
      {"--mcid", "+3", false, 0, 0},
      {"--mcid", " 3", false, 0, 0},
      {"--mcid", "3 ", false, 0, 0},
      {"--mcid", "", false, 0, 0},
      {"--mcid", "1e2", false, 0, 0},
      {"--mcid", "010", true, 10, 0},
      {"--mcid", "-1", true, -1, 0},
      {"--mcid", "2147483647", true, 2147483647, 0},
      {"--window", "-1", false, 0, 0},
      {"--window", "0x10", false, 0, 0},
      {"--window", "18446744073709551616", false, 0, 0},
      {"--window", "18446744073709551615", true, -1, 18446744073709551615ull},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"tolvaren-host", "ShowRefreshDataForm2", c.option, c.text};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    if (!c.good) {
      try {
        ParseHostArgs(static_cast<int>(argv.size()), argv.data());
        ADD_FAILURE() << c.option << " '" << c.text << "' was taken";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("bad number for " + std::string(c.option)),
                  std::string::npos)
            << e.what();
      }
      continue;
    }
    const HostArgs args = ParseHostArgs(static_cast<int>(argv.size()), argv.data());
    if (std::string(c.option) == "--mcid")
      EXPECT_EQ(args.mcid, c.mcid) << c.text;
    else
      EXPECT_EQ(args.window, c.window) << c.text;
  }
}

// The texts of the records must be UTF-8 (an encoded surrogate is not); paths are taken as the
// bytes given.
TEST(HostArgsTest, TextOptionsTakeUtf8AndPathsAnyBytes) {
  const auto parse = [](const std::string& option, const std::string& value) {
    std::vector<std::string> words = {"tolvaren-host", "ShowRefreshDataForm2", option, value};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    return ParseHostArgs(static_cast<int>(argv.size()), argv.data());
  };
  for (const char* option : {"--server", "--database", "--user", "--login", "--password",
                             "--condition", "--person-source", "--mcid-list", "--module-list"}) {
    for (const std::string bad : {"\xff", "a\xc3", "\xed\xa0\x80"}) {
      try {
        parse(option, bad);
        ADD_FAILURE() << option << " took bytes that are not UTF-8";
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the value of " + std::string(option) + " is not UTF-8 text");
      }
    }
    EXPECT_NO_THROW(parse(option, "张三 ok")) << option;
  }
  EXPECT_EQ(parse("--save-as", "out/\xff.vts").saveAs, "out/\xff.vts");
  EXPECT_EQ(parse("--print-pdf", "out/\xff.pdf").printPdf, "out/\xff.pdf");
}

// The demo fills every roster with the same options: options for one roster are refused before
// anything is built or filled.
TEST_F(HostTest, TheDemoRefusesOptionsForOneRoster) {
  for (const char* option : {"--mcid 2", "--save-as /tmp/x.vts"}) {
    const std::string command = "TOLVAREN_HOME='" + home_.string() + "' '" + TOLVAREN_DEMO_SCRIPT +
                                "' '" + home_.string() + "' " + option + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 2) << output;
    EXPECT_NE(output.find("cannot be given here"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(home_ / "data")) << option;
  }
}

TEST_F(HostTest, AnUnwritableHomeIsSaidOnStandardError) {
  // A home below a plain file cannot be made, whoever runs the test.
  std::ofstream(home_ / "file") << "x";
  const RunResult run =
      Run("ShowRefreshDataForm2", "TOLVAREN_HOME='" + (home_ / "file" / "home").string() + "' ");
  EXPECT_EQ(run.exitCode, 4) << run.output;
  EXPECT_NE(run.output.find("cannot write the log"), std::string::npos) << run.output;
}

// The demo database with its sample rosters: their ids by name.
class HostFillTest : public HostTest {
 protected:
  static constexpr int kPersons = 20;
  virtual int Persons() const { return kPersons; }

  void SetUp() override {
    HostTest::SetUp();
    database_ = home_ / "data" / "DPK.db";
    fs::create_directories(database_.parent_path());
    const std::string command = std::string("'") + TOLVAREN_DEMO_DB_BIN + "' --out '" +
                                database_.string() + "' --persons " + std::to_string(Persons()) +
                                " --sample-rosters >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db, "SELECT MCID, MCName FROM Pub_MCExInfo", -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      rosters_[reinterpret_cast<const char*>(sqlite3_column_text(rows, 1))] =
          sqlite3_column_int(rows, 0);
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
  }

  void Sql(const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  RunResult Fill(const std::string& exportName, const std::string& roster,
                 const std::string& more = "", const std::string& prefix = "") {
    return Run(
        exportName + " --user demo --mcid " + std::to_string(rosters_.at(roster)) + " " + more,
        prefix);
  }

  std::string Log() {
    std::ifstream in(home_ / "tolvaren.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path database_;
  std::map<std::string, int> rosters_;
};

// One part of an Excel file, as text.
std::string XlsxPart(const fs::path& xlsx, const std::string& part) {
  const std::string command =
      "/usr/bin/python3 -c \"import sys, zipfile; "
      "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])"
      ".decode())\" '" +
      xlsx.string() + "' '" + part + "'";
  return tolvaren::testing::CommandOutput(command);
}

TEST_F(HostFillTest, DataFileExportsFillEverySampleRoster) {
  struct Case {
    const char* roster;
    int maxRow, maxCol;  // title, header, a row per person, footer
    bool landscape;      // as its stored page setup says
    bool oneWidth;       // its print puts every column on one page width
  };
  const Case cases[] = {
      {"人员名单", 2 + kPersons + 1, 6, false, true},
      {"学历与职务变动情况", 2 + kPersons + 1, 10, true, true},
      {"工资统计表", 2 + kPersons + 7, 5, true, true},
      {"人员信息总表（30列）", 2 + kPersons + 1, 30, true, false},
  };
  ASSERT_EQ(rosters_.size(), std::size(cases));
  for (const Case& c : cases) {
    const fs::path saved = home_ / "out" / (std::string(c.roster) + ".vts");
    const RunResult run =
        Fill("ShowRefreshDataForm2", c.roster, "--save-as '" + saved.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << c.roster << "\n" << run.output;
    EXPECT_EQ(run.values.at("MaxRow"), std::to_string(c.maxRow)) << c.roster;
    EXPECT_EQ(run.values.at("MaxCol"), std::to_string(c.maxCol)) << c.roster;
    EXPECT_EQ(run.values.at("FixedRows"), "2") << c.roster;
    EXPECT_EQ(run.values.at("FileExists"), "true") << c.roster;
    EXPECT_TRUE(fs::exists(saved)) << c.roster;
    fs::path excel = saved, html = saved;
    EXPECT_GT(fs::file_size(excel.replace_extension(".xlsx")), 0u) << c.roster;
    std::ifstream in(html.replace_extension(".html"));
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(page.find("<table"), std::string::npos) << c.roster;
    const std::string setup = XlsxPart(excel, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(setup.find("orientation=\"landscape\"") != std::string::npos, c.landscape)
        << c.roster << "\n"
        << setup.substr(
               setup.find("<pageSetup") == std::string::npos ? 0 : setup.find("<pageSetup"), 200);
    EXPECT_NE(XlsxPart(excel, "xl/workbook.xml").find("_xlnm.Print_Titles"), std::string::npos)
        << c.roster;
    // A spreadsheet program prints what fits one page width here on one page width too.
    EXPECT_EQ(setup.find("<pageSetUpPr fitToPage=\"1\"/>") != std::string::npos, c.oneWidth)
        << c.roster;
    // The page footer numbers the pages with Excel's own codes.
    EXPECT_NE(setup.find("<oddFooter>&amp;C第&amp;P页 共&amp;N页</oddFooter>"), std::string::npos)
        << c.roster << "\n"
        << setup;
  }
  // A person list; the PX export and the one without FixedRows.
  const RunResult two =
      Fill("OutPXDidaVarDataFile", "人员名单", "--person-source \"'00000001','00000002'\"");
  EXPECT_EQ(two.values.at("MaxRow"), "5");
  EXPECT_EQ(two.values.at("FileExists"), "true");
  const RunResult plain = Fill("ShowRefreshDataForm", "人员名单");
  EXPECT_EQ(plain.values.at("MaxRow"), std::to_string(2 + kPersons + 1));
  EXPECT_EQ(plain.values.count("FixedRows"), 0u);
  EXPECT_EQ(plain.values.at("FileExists"), "true");
}

// The salary roster's Excel file as a spreadsheet program reads it: a footer with the page
// number and count, a header with the date; LibreOffice prints them when it is installed.
TEST_F(HostFillTest, TheSalaryRostersExcelFileCarriesItsPageHeaderAndFooter) {
  const fs::path saved = home_ / "out" / "工资统计表.vts";
  ASSERT_EQ(
      Fill("ShowRefreshDataForm2", "工资统计表", "--save-as '" + saved.string() + "'").exitCode, 0);
  fs::path excel = saved;
  excel.replace_extension(".xlsx");
  const std::string read = tolvaren::testing::CommandOutput(
      "/usr/bin/python3 -c \"import sys, openpyxl; ws = "
      "openpyxl.load_workbook(sys.argv[1]).active; "
      "print(ws.oddHeader.right.text); print(ws.oddFooter.center.text)\" '" +
      excel.string() + "' 2>&1");
  EXPECT_EQ(read, "打印日期：&D\n第&P页 共&N页\n");
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice is not installed: the file was read with openpyxl only";
  const std::string convert = "cd '" + excel.parent_path().string() + "' && HOME='" +
                              home_.string() + "' soffice --headless --convert-to pdf '" +
                              excel.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  fs::path pdf = excel;
  const std::string text = tolvaren::testing::CommandOutput(
      "pdftotext -layout '" + pdf.replace_extension(".pdf").string() + "' -");
  EXPECT_NE(text.find("第1页 共"), std::string::npos) << text;
  EXPECT_NE(text.find("打印日期："), std::string::npos) << text;
}

// Each sample roster's Excel file, as LibreOffice prints it, takes the pages of the roster's own
// print within one: its widths are the print's, and a roster that fits one page width is written
// fit to one page wide, whatever LibreOffice's default font makes of the widths.
class HostPagesTest : public HostFillTest {
 protected:
  int Persons() const override { return 500; }
};

// With the columns left as designed (自动调整列宽 off, stored with the roster), the salary
// roster prints its total in words whole: the same words as the data file holds, ending inside
// the words cell's last column (the page is one point a 20 twips, from the caption of that column).
TEST_F(HostPagesTest, UnfittedTheSalaryRosterPrintsItsAmountInWordsWhole) {
  const int mcid = rosters_.at("工资统计表");
  Sql("UPDATE Pub_MCExInfo SET PersonSource = 'IsAutoAdjustWidth=0' WHERE MCID = " +
      std::to_string(mcid));
  const fs::path pdf = home_ / "out" / "salary.pdf";
  const RunResult run =
      Fill("ShowRefreshDataForm2", "工资统计表", "--print-pdf '" + pdf.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  tolvaren::TF1Book6 sheet;
  sheet.Read(run.values.at("FileName"));
  std::string words;
  for (int row = 1; row <= sheet.MaxRow(); ++row)
    if (sheet.Text(row, 2) == "工资总额（大写）") words = sheet.Text(row, 3);
  ASSERT_NE(words.find("元"), std::string::npos) << "no total in words in the data file";

  // The last page: "<word xMin=.. yMin=.. xMax=.. yMax=..>text</word>" lines.
  const std::string page = run.values.at("Pages");
  const std::string boxes = tolvaren::testing::CommandOutput("pdftotext -bbox -f " + page + " -l " +
                                                             page + " '" + pdf.string() + "' -");
  auto find = [&](const std::string& ending) -> std::pair<double, double> {
    const std::size_t end = boxes.find(ending + "</word>");
    if (end == std::string::npos) return {-1, -1};
    const std::size_t start = boxes.rfind("<word", end);
    auto number = [&](const char* name) {
      return std::stod(boxes.substr(boxes.find(name, start) + std::strlen(name)));
    };
    return {number("xMin=\""), number("xMax=\"")};
  };
  const auto [wordsLeft, wordsRight] = find(words);
  ASSERT_GE(wordsLeft, 0) << "the words are not printed whole:\n" << boxes;
  const auto [captionLeft, captionRight] = find(">工龄");
  ASSERT_GE(captionLeft, 0) << boxes;
  EXPECT_LE(wordsRight, captionLeft + sheet.ColWidth(5) / 20.0) << "the words run past their cell";
}

TEST_F(HostPagesTest, LibreOfficePrintsTheExcelFilesOnTheRostersPages) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice is not installed: no spreadsheet program to count the pages";
  ASSERT_EQ(rosters_.size(), 4u);
  const fs::path out = home_ / "out";
  std::map<std::string, int> ours;
  std::string excelFiles;
  for (const auto& [name, mcid] : rosters_) {
    const fs::path saved = out / (std::to_string(mcid) + ".vts");
    const RunResult run = Fill("ShowRefreshDataForm2", name,
                               "--save-as '" + saved.string() + "' --print-pdf '" +
                                   (out / (std::to_string(mcid) + "-ours.pdf")).string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ours[name] = std::stoi(run.values.at("Pages"));
    excelFiles += " '" + (out / (std::to_string(mcid) + ".xlsx")).string() + "'";
  }
  const std::string convert = "cd '" + out.string() + "' && HOME='" + home_.string() +
                              "' soffice --headless --convert-to pdf" + excelFiles +
                              " >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  for (const auto& [name, mcid] : rosters_) {
    SCOPED_TRACE(name);
    const std::string info = tolvaren::testing::CommandOutput(
        "pdfinfo '" + (out / (std::to_string(mcid) + ".pdf")).string() + "'");
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    const int theirs = std::stoi(info.substr(at + 6));
    EXPECT_GT(ours[name], 1);
    EXPECT_LE(std::abs(theirs - ours[name]), 1)
        << "ours " << ours[name] << ", LibreOffice's " << theirs;
  }
}

// The characters of the CJK Radicals Supplement, Kangxi Radicals and CJK Strokes blocks in a
// UTF-8 text.
std::string RadicalsIn(const std::string& text) {
  std::string found;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if ((byte(0) & 0xF0) != 0xE0) continue;
    const unsigned c = (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    if ((c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x31C0 && c <= 0x31EF)) found += text.substr(i, 3);
  }
  return found;
}

// --print-pdf prints each sample roster as its stored page setup says: the title, the header
// row on every page, the page number in the footer.
TEST_F(HostFillTest, PrintPdfPrintsEverySampleRoster) {
  struct Case {
    const char* roster;
    const char* title;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"人员名单", "人员名单", {"序号", "姓名", "性别", "出生日期", "单位", "身份证号"}},
      {"学历与职务变动情况", "学历与职务变动情况", {"序号", "姓名", "最高学历", "毕业大学"}},
      {"工资统计表", "江城市人事局工资统计表", {"序号", "姓名", "工资额", "年薪", "工龄"}},
      {"人员信息总表（30列）",
       "人员信息总表",
       {"序号",
        "姓名",
        "性别",
        "出生日期",
        "身份证号",
        "工龄",
        "单位",
        "部门",
        "最高学历",
        "毕业日期",
        "毕业学校",
        "第一学历",
        "第一学历毕业日期",
        "第一学历学校",
        "现任职务",
        "任职日期",
        "职务级别",
        "前一职务",
        "前一职务任职日期",
        "首任职务",
        "首任职务日期",
        "第二任职务",
        "历任职务",
        "工资额",
        "执行日期",
        "薪级",
        "上次工资",
        "起薪",
        "起薪日期",
        "近三次工资"}},
  };
  ASSERT_EQ(rosters_.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roster);
    const fs::path pdf = home_ / "out" / (std::string(c.roster) + ".pdf");
    const RunResult run =
        Fill("ShowRefreshDataForm2", c.roster, "--print-pdf '" + pdf.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.values.at("Printed"), pdf.string());
    const int pageCount = std::stoi(run.values.at("Pages"));
    const std::string text =
        tolvaren::testing::CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
    std::vector<std::string> pages;
    for (std::size_t start = 0, end; (end = text.find('\f', start)) != std::string::npos;
         start = end + 1)
      pages.push_back(text.substr(start, end - start));
    ASSERT_EQ(static_cast<int>(pages.size()), pageCount) << text;
    // The text reads as the characters drawn, bold ones too, whichever CJK faces are installed:
    // no radical or stroke stands for the ideograph it looks like.
    EXPECT_EQ(RadicalsIn(text), "") << text.substr(0, 2000);
    // The wide roster is cut into several pages, each with its share of the header row.
    if (c.captions.size() == 30) EXPECT_GT(pageCount, 1);
    EXPECT_NE(pages[0].find(c.title), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("第1页 共" + std::to_string(pageCount) + "页"), std::string::npos)
        << pages[0];
    for (std::size_t i = 0; i < pages.size(); ++i) {
      bool header = false;
      for (const std::string& caption : c.captions)
        header = header || pages[i].find(caption) != std::string::npos;
      EXPECT_TRUE(header) << "page " << i + 1 << "\n" << pages[i];
      EXPECT_NE(pages[i].find("第" + std::to_string(i + 1) + "页"), std::string::npos) << pages[i];
    }
  }
  // Only the PDF files are left: no temporary file.
  for (const auto& entry : fs::directory_iterator(home_ / "out"))
    EXPECT_EQ(entry.path().extension(), ".pdf") << entry.path();

  // A file that cannot be written fails the call.
  std::ofstream(home_ / "file") << "x";
  const RunResult failed = Fill("ShowRefreshDataForm2", "人员名单",
                                "--print-pdf '" + (home_ / "file" / "x.pdf").string() + "'");
  EXPECT_EQ(failed.exitCode, 4) << failed.output;
  EXPECT_EQ(failed.values.at("Printed"), "(failed)");
}

// "./run demo --gui" hands the host the first sample roster to open and fill (the host's own
// default is none), and leaves a roster the caller names alone.
TEST_F(HostFillTest, TheDemoWindowOpensTheFirstSampleRosterFilled) {
  const fs::path bin = home_ / "build" / "bin";
  fs::create_directories(bin);
  const fs::path real = fs::path(TOLVAREN_HOST_BIN).parent_path();
  for (const char* tool : {"tolvaren-sql", "tolvaren-demo-db"})
    fs::create_symlink(real / tool, bin / tool);
  std::ofstream(bin / "tolvaren-host") << "#!/bin/sh\necho \"host: $*\"\n";
  fs::permissions(bin / "tolvaren-host", fs::perms::owner_all);
  auto demo = [&](const std::string& options) {
    const std::string command = "TOLVAREN_HOME='" + home_.string() + "' '" + TOLVAREN_DEMO_SCRIPT +
                                "' '" + (home_ / "build").string() + "' --gui " + options + " 2>&1";
    return tolvaren::testing::CommandOutput(command);
  };
  const std::string first = std::to_string(rosters_.at("人员名单"));
  std::string output = demo("");
  EXPECT_NE(
      output.find("host: ShowTolvarenMainForm --user demo --auto-refresh --mcid " + first + "\n"),
      std::string::npos)
      << output;
  output = demo("--mcid 3");
  EXPECT_NE(output.find("host: ShowTolvarenMainForm --user demo --auto-refresh --mcid 3\n"),
            std::string::npos)
      << output;
}

TEST_F(HostFillTest, AFailedFillWritesNoFile) {
  // The salary set's table is gone while the catalogue still says it is built.
  Sql("DROP TABLE A06");
  const RunResult run = Fill("ShowRefreshDataForm2", "工资统计表",
                             "--save-as '" + (home_ / "out" / "x.vts").string() + "'");
  EXPECT_EQ(run.exitCode, 4) << run.output;
  EXPECT_EQ(run.values.at("FileExists"), "false");
  EXPECT_EQ(run.values.at("MaxRow"), "-1");
  EXPECT_EQ(run.values.at("SavedAs"), "(no data file)");
  EXPECT_FALSE(fs::exists(home_ / "out" / "x.xlsx"));
  const std::string log = Log();
  EXPECT_NE(log.find("刷新失败"), std::string::npos) << log;
  EXPECT_NE(log.find("no data file is written"), std::string::npos) << log;
  // Another roster of the same database still fills.
  EXPECT_EQ(Fill("ShowRefreshDataForm2", "人员名单").values.at("FileExists"), "true");
}

// Two hosts filling different rosters at once in one home: each keeps its own roster, and no
// scratch file of theirs is left in the Temp folder.
TEST_F(HostFillTest, TwoHostsAtOnceEachKeepTheirOwnRoster) {
  constexpr int kRounds = 6;
  const fs::path out = home_ / "out";
  fs::create_directories(out);
  const std::pair<const char*, const char*> hosts[] = {{"a", "人员名单"}, {"b", "工资统计表"}};
  std::string script;
  for (const auto& [tag, roster] : hosts) {
    script += "(for i in $(seq " + std::to_string(kRounds) + "); do TOLVAREN_HOME='" +
              home_.string() + "' '" + TOLVAREN_HOST_BIN +
              "' ShowRefreshDataForm2 --user demo --mcid " + std::to_string(rosters_.at(roster)) +
              " --save-as '" + (out / tag).string() + "'$i.vts >/dev/null 2>&1 || echo " + tag +
              "$i failed; done) &\n";
  }
  script += "wait\n";
  const fs::path file = home_ / "two.sh";
  std::ofstream(file) << script;
  FILE* pipe = popen(("bash '" + file.string() + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string failures;
  std::array<char, 512> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe)) failures += buffer.data();
  pclose(pipe);
  EXPECT_EQ(failures, "");
  for (int i = 1; i <= kRounds; ++i) {
    for (const auto& [tag, roster] : hosts) {
      std::ifstream in(out / (tag + std::to_string(i) + ".html"));
      const std::string page((std::istreambuf_iterator<char>(in)), {});
      const char* other = roster == hosts[0].second ? hosts[1].second : hosts[0].second;
      EXPECT_NE(page.find(roster), std::string::npos) << tag << i;
      EXPECT_EQ(page.find(other), std::string::npos) << tag << i;
    }
  }
  for (const auto& entry : fs::directory_iterator(home_ / "Temp")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "WRDPKHMCEx.vts" || name == "WRDPKHMCEx.vts.lock" ||
                name == "WRDPKHMCEx.vts.host.lock")
        << name;
  }
}

// A host stopped while it holds the turn on the data file (here a process that takes the turn as
// a host does and stops itself) keeps the next host waiting: that one says for whom, and gives
// up after its bound without calling the export or writing anything.
TEST_F(HostFillTest, AHostWaitingForAStoppedHostSaysSoAndGivesUp) {
  const fs::path temp = home_ / "Temp", saved = home_ / "out" / "x.vts";
  fs::create_directories(temp);
  std::optional<StoppedHolder> holder(std::in_place, temp / "WRDPKHMCEx.vts.host.lock");
  ASSERT_TRUE(holder->Holds());

  // Without a bound of its own a host waits ten minutes.
  {
    Background unbounded(HostCommand("ShowRefreshDataForm2 --user demo --mcid " +
                                     std::to_string(rosters_.at("人员名单"))),
                         home_ / "unbounded.txt");
    EXPECT_TRUE(unbounded.WaitFor("; giving up after 600 s\n")) << unbounded.Output();
  }
  // The outer bound only keeps a host that never gives up from hanging the test.
  const RunResult waited =
      Fill("ShowRefreshDataForm2", "人员名单", "--save-as '" + saved.string() + "'",
           "TOLVAREN_HOST_WAIT=1 timeout 300 ");
  const std::string holderName = HolderName(holder->Pid());
  holder.reset();
  EXPECT_EQ(waited.exitCode, 4) << waited.output;
  EXPECT_NE(waited.output.find("waiting for another call of this home (" + holderName +
                               ") to finish with the data file; giving up after 1 s"),
            std::string::npos)
      << waited.output;
  EXPECT_NE(waited.output.find("gave up after 1 s waiting for another call of this home (" +
                               holderName + "); nothing was written"),
            std::string::npos)
      << waited.output;
  EXPECT_NE(waited.output.find("ShowRefreshDataForm2 failed"), std::string::npos);
  EXPECT_EQ(waited.values.count("returned"), 0u) << waited.output;
  EXPECT_FALSE(fs::exists(DataFile()));
  EXPECT_FALSE(fs::exists(saved.parent_path()));

  // Once the holder is gone, the turn is there at once.
  const RunResult next = Fill("ShowRefreshDataForm2", "人员名单",
                              "--save-as '" + saved.string() + "'", "TOLVAREN_HOST_WAIT=1 ");
  EXPECT_EQ(next.exitCode, 0) << next.output;
  EXPECT_EQ(next.output.find("waiting"), std::string::npos) << next.output;
  EXPECT_TRUE(fs::exists(saved));
  // A bound that is not a number of seconds is a wrong command line.
  EXPECT_EQ(Fill("ShowRefreshDataForm2", "人员名单", "", "TOLVAREN_HOST_WAIT=1s ").exitCode, 2);
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A caller of the library (not a tolvaren-host, so it holds no host's turn) stopped inside the
// module's own turn on the data file: a host says at once for whom it waits, gives up after its
// bound without calling the export, and writes nothing.
TEST_F(HostFillTest, AHostWaitingForACallerStoppedInsideTheModuleSaysSoAndGivesUp) {
  const fs::path temp = home_ / "Temp", saved = home_ / "out" / "x.vts";
  fs::create_directories(temp);
  const StoppedHolder holder(temp / "WRDPKHMCEx.vts.lock");
  ASSERT_TRUE(holder.Holds());
  const std::string waiting = "tolvaren-host: waiting for another call of this home (" +
                              HolderName(holder.Pid()) + ") to finish with the data file; ";
  {
    Background unbounded(HostCommand("ShowRefreshDataForm2 --user demo --mcid " +
                                     std::to_string(rosters_.at("人员名单"))),
                         home_ / "unbounded.txt");
    EXPECT_TRUE(unbounded.WaitFor(waiting + "giving up after 600 s\n")) << unbounded.Output();
  }
  // The outer bound only keeps a call that never gives up from hanging the test.
  const RunResult waited =
      Fill("ShowRefreshDataForm2", "人员名单", "--save-as '" + saved.string() + "'",
           "TOLVAREN_HOST_WAIT=1 timeout 300 ");
  EXPECT_EQ(waited.exitCode, 4) << waited.output;
  EXPECT_NE(waited.output.find(waiting + "giving up after 1 s"), std::string::npos)
      << waited.output;
  EXPECT_NE(waited.output.find("gave up after 1 s waiting for another call of this home (" +
                               HolderName(holder.Pid()) + "); nothing was written"),
            std::string::npos)
      << waited.output;
  EXPECT_EQ(waited.values.count("returned"), 0u) << waited.output;
  EXPECT_FALSE(fs::exists(DataFile()));
  EXPECT_FALSE(fs::exists(saved.parent_path()));
}

// While a host's call runs, another process of the home fails and logs it: the host neither
// repeats those lines nor takes their failure for its own.
TEST_F(HostFillTest, AHostSaysAndIsJudgedByItsOwnLinesOnly) {
  fs::create_directories(home_ / "Temp");
  std::optional<tolvaren::files::FileLock> turn(std::in_place, DataFile().string() + ".host.lock");
  Background host(HostCommand("ShowRefreshDataForm2 --user demo --mcid " +
                              std::to_string(rosters_.at("人员名单"))),
                  home_ / "host.txt");
  ASSERT_TRUE(host.WaitFor("waiting for another call of this home")) << host.Output();
  const RunResult other = Run("ShowPXTolvarenForm --server SOMESERVER");
  ASSERT_EQ(other.exitCode, 4) << other.output;
  ASSERT_NE(Log().find("ShowPXTolvarenForm failed: "), std::string::npos) << Log();
  turn.reset();
  EXPECT_EQ(host.Finish(), 0) << host.Output();
  const std::string said = host.Output();
  EXPECT_EQ(said.find("SOMESERVER"), std::string::npos) << said;
  EXPECT_EQ(said.find("ShowPXTolvarenForm"), std::string::npos) << said;
  EXPECT_NE(said.find("FileExists: true"), std::string::npos) << said;
}

// A data-file call that fails before it writes (here its lock file cannot be opened) leaves the
// earlier call's file where it was: the host goes by the call's own result, keeps and prints
// nothing, and fails.
TEST_F(HostFillTest, ACallThatWritesNothingNeverHandsOnTheEarlierFile) {
  ASSERT_EQ(Fill("ShowRefreshDataForm2", "工资统计表").exitCode, 0);
  ASSERT_TRUE(fs::exists(DataFile()));
  fs::remove(DataFile().string() + ".lock");
  fs::create_directories(DataFile().string() + ".lock");
  const fs::path out = home_ / "out";
  const RunResult run = Fill("ShowRefreshDataForm2", "人员名单",
                             "--save-as '" + (out / "mine.vts").string() + "' --print-pdf '" +
                                 (out / "mine.pdf").string() + "'");
  EXPECT_EQ(run.exitCode, 4) << run.output;
  EXPECT_NE(run.output.find("cannot open the lock file"), std::string::npos) << run.output;
  EXPECT_EQ(run.values.at("MaxRow"), "-1");
  EXPECT_EQ(run.values.at("FileExists"), "false");
  EXPECT_EQ(run.values.at("SavedAs"), "(no data file)");
  EXPECT_EQ(run.values.at("Printed"), "(no data file)");
  EXPECT_FALSE(fs::exists(out));
}

// Writers of one --save-as target from different homes put their sets in place in turn, under a
// lock beside the target: one that waits says for whom, gives up after its bound with nothing
// placed, and places its set once the other is done.
TEST_F(HostFillTest, WritersOfOneTargetPutTheirSetsInPlaceInTurn) {
  const fs::path out = home_ / "out", target = out / "same.vts";
  fs::create_directories(out);
  std::optional<tolvaren::files::FileLock> other(std::in_place, out / ".same.vts.lock");
  const std::string whom =
      "another writer of " + target.string() + " (" + HolderName(::getpid()) + ")";
  const std::string keep = "--save-as '" + target.string() + "'";
  const RunResult gaveUp = Fill("ShowRefreshDataForm2", "人员名单", keep, "TOLVAREN_HOST_WAIT=1 ");
  EXPECT_EQ(gaveUp.exitCode, 4) << gaveUp.output;
  EXPECT_EQ(gaveUp.values.at("SavedAs"), "(failed)");
  EXPECT_NE(
      gaveUp.output.find("waiting for " + whom + " to put its files in place; giving up after 1 s"),
      std::string::npos)
      << gaveUp.output;
  EXPECT_NE(gaveUp.output.find("gave up after 1 s waiting for " + whom + "; nothing was placed"),
            std::string::npos)
      << gaveUp.output;
  EXPECT_EQ(Names(out), std::set<std::string>{".same.vts.lock"});

  Background waiting(HostCommand("ShowRefreshDataForm2 --user demo --mcid " +
                                 std::to_string(rosters_.at("工资统计表")) + " " + keep),
                     home_ / "waiting.txt");
  ASSERT_TRUE(waiting.WaitFor("to put its files in place")) << waiting.Output();
  EXPECT_FALSE(fs::exists(target));
  other.reset();
  EXPECT_EQ(waiting.Finish(), 0) << waiting.Output();
  for (const char* name : {"same.vts", "same.xlsx", "same.html"})
    EXPECT_TRUE(fs::exists(out / name)) << name;
}

// A path is taken as the bytes given, also where they are not UTF-8 (a legal Linux name).
TEST_F(HostFillTest, PathsOfAnyBytesAreWritten) {
  const fs::path out = home_ / "out";
  const std::string name = "\xff\xfe";
  const RunResult run = Fill("ShowRefreshDataForm2", "人员名单",
                             "--save-as '" + (out / (name + ".vts")).string() + "' --print-pdf '" +
                                 (out / (name + ".pdf")).string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Names(out), (std::set<std::string>{".\xff\xfe.vts.lock", name + ".vts", name + ".xlsx",
                                               name + ".html", name + ".pdf"}));
  std::ifstream pdf(out / (name + ".pdf"), std::ios::binary);
  std::string head(5, '\0');
  pdf.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
}

// What processes that died mid-fill, mid-receive, mid-send or mid-save left (made here by a child
// process under the names those writers use, ended without cleaning up) goes with the next call;
// a live process's file stays.
TEST_F(HostFillTest, TheNextCallRemovesWhatDeadProcessesLeft) {
  namespace files = tolvaren::files;
  const fs::path out = home_ / "out", temp = home_ / "Temp";
  for (const char* folder : {"out", "Temp", "Recive", "Send"})
    fs::create_directories(home_ / folder);
  const fs::path target = out / "x.vts";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    new files::ScratchFile(temp, "HMCEXOpen", ".vts");
    new files::ScratchFile(temp, "GZDidaVAREXMData", ".vts");
    new files::ScratchFile(home_ / "Send", "VUVExData", ".mdb");
    const auto* staging = new files::ScratchFolder(target);
    std::ofstream(staging->Path() / "x.html") << "half";
    const std::string unique = files::UniquePart::Fresh().Text();
    std::ofstream(temp / (".WRDPKHMCEx.vts." + unique + ".tmp")) << "half";
    std::ofstream(home_ / "Recive" / (".VUVExData.mdb." + unique + ".part")) << "half";
    std::ofstream(out / (".x.html." + unique + ".tmp")) << "half";
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const files::ScratchFile live(temp, "HMCEXOpen", ".vts");
  ASSERT_EQ(Names(out).size(), 3u);  // with the staging folder's lock
  std::set<std::string> liveNames;
  for (const std::string& name : Names(temp))
    if (name.find("." + std::to_string(::getpid()) + "-") != std::string::npos)
      liveNames.insert(name);
  ASSERT_EQ(liveNames.size(), 2u);  // the file and its lock

  const RunResult run =
      Fill("ShowRefreshDataForm2", "人员名单", "--save-as '" + target.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Names(out), (std::set<std::string>{"x.vts", "x.xlsx", "x.html", ".x.vts.lock"}));
  std::set<std::string> expected{"WRDPKHMCEx.vts", "WRDPKHMCEx.vts.lock",
                                 "WRDPKHMCEx.vts.host.lock"};
  expected.merge(liveNames);
  EXPECT_EQ(Names(temp), expected);
  EXPECT_EQ(Names(home_ / "Recive"), std::set<std::string>{});
  EXPECT_EQ(Names(home_ / "Send"), std::set<std::string>{});
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --save-as places the data file itself as the workbook, and writes the Excel and HTML files of
// its sheet side by side: the same files the sheet model writes one after another.
TEST_F(HostFillTest, SaveAsPlacesTheDataFileAndTheFilesItsSheetWrites) {
  for (const char* roster : {"工资统计表", "人员信息总表（30列）"}) {
    const fs::path saved = home_ / "out" / "roster.vts";
    const RunResult run =
        Fill("ShowRefreshDataForm2", roster, "--save-as '" + saved.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << roster << "\n" << run.output;
    const std::string dataFile = run.values.at("FileName");
    const std::string workbook = ReadAll(saved);
    EXPECT_FALSE(workbook.empty()) << roster;
    EXPECT_TRUE(workbook == ReadAll(dataFile)) << roster;

    tolvaren::TF1Book6 sheet;
    sheet.Read(dataFile);
    const fs::path alone = home_ / "alone" / "roster";
    fs::create_directories(alone.parent_path());
    sheet.Write(alone.string() + ".html", tolvaren::kFileHtml);
    sheet.Write(alone.string() + ".xlsx", tolvaren::kFileExcel);
    fs::path html = saved, excel = saved;
    EXPECT_TRUE(ReadAll(html.replace_extension(".html")) == ReadAll(alone.string() + ".html"))
        << roster;
    excel.replace_extension(".xlsx");
    // Every part but docProps/core.xml, which holds the time of writing.
    for (const char* part : {"[Content_Types].xml", "xl/workbook.xml", "xl/styles.xml",
                             "xl/worksheets/sheet1.xml", "docProps/app.xml"}) {
      const std::string written = XlsxPart(excel, part);
      EXPECT_GT(written.size(), 100u) << roster << " " << part << "\n" << written;
      EXPECT_EQ(written, XlsxPart(alone.string() + ".xlsx", part)) << roster << " " << part;
    }
    if (std::string(roster) != "人员信息总表（30列）") continue;
    // The last three salaries, one a line, show in the money format of the salary beside them,
    // in the sheet and in the files it writes.
    int column = 0, header = 0;
    for (int r = 1; r <= 10 && !column; ++r)
      for (int c = 1; c <= sheet.MaxCol(); ++c)
        if (sheet.Text(r, c) == "近三次工资") column = c, header = r;
    ASSERT_GT(column, 0);
    int ranges = 0;
    for (int r = header + 1; r <= sheet.MaxRow(); ++r) {
      const std::string shown = sheet.FormattedText(r, column);
      if (shown.find('\n') == std::string::npos) continue;
      ++ranges;
      std::istringstream lines(shown);
      for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.size() > 3 && line[line.size() - 3] == '.')
            << "row " << r << ": " << shown;
      std::string br = shown;
      for (std::size_t at; (at = br.find('\n')) != std::string::npos;) br.replace(at, 1, "<br>");
      EXPECT_NE(ReadAll(html).find(br), std::string::npos) << br;
    }
    EXPECT_EQ(ranges, kPersons);
  }
}

// The three files of --save-as are put in place together: a failure before that keeps the old
// three, and a failure between the renames is said to have mixed the set.
TEST_F(HostFillTest, SaveAsWritesTheSetWholeOrSaysItIsMixed) {
  const fs::path out = home_ / "out";
  const fs::path target = out / "x.vts";
  const RunResult first =
      Fill("ShowRefreshDataForm2", "人员名单", "--save-as '" + target.string() + "'");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(first.values.at("SavedAs"), target.string());
  EXPECT_EQ(first.values.at("Excel"), (out / "x.xlsx").string());
  EXPECT_EQ(first.values.at("Html"), (out / "x.html").string());

  // A folder where the HTML file goes: the workbook and Excel file are in place when its rename
  // fails.
  fs::remove(out / "x.html");
  fs::create_directories(out / "x.html" / "in the way");
  const auto before = fs::last_write_time(target);
  const RunResult mixed =
      Fill("ShowRefreshDataForm2", "工资统计表", "--save-as '" + target.string() + "'");
  EXPECT_EQ(mixed.exitCode, 4) << mixed.output;
  EXPECT_EQ(mixed.values.at("SavedAs"), "(mixed)") << mixed.output;
  EXPECT_NE(mixed.output.find("the set is mixed: only " + target.string() + " " +
                              (out / "x.xlsx").string() + " holds this call's roster"),
            std::string::npos)
      << mixed.output;
  EXPECT_NE(fs::last_write_time(target), before);
  EXPECT_EQ(Names(out), (std::set<std::string>{"x.vts", "x.xlsx", "x.html", ".x.vts.lock"}));
}

// Under a file size limit the host is not killed by SIGXFSZ: the writes past the limit fail, the
// host says so in its lines and exit code, and the files of the previous call stay as they were.
TEST_F(HostFillTest, AFileSizeLimitFailsTheWritesAndKeepsTheOldFiles) {
  const fs::path out = home_ / "out";
  const std::string keep =
      "--save-as '" + (out / "r.vts").string() + "' --print-pdf '" + (out / "r.pdf").string() + "'";
  ASSERT_EQ(Fill("ShowRefreshDataForm2", "人员信息总表（30列）", keep).exitCode, 0);
  std::map<std::string, std::string> before;
  for (const std::string& name : Names(out)) before[name] = ReadAll(out / name);
  ASSERT_EQ(before.size(), 5u);  // with the lock the three are placed under
  // Above the data file, below the HTML and PDF files, in the shell's blocks of 512 or 1024
  // bytes; the database is larger and is not grown.
  ASSERT_LT(fs::file_size(DataFile()), 8u * 1024);
  ASSERT_GT(std::min(fs::file_size(out / "r.html"), fs::file_size(out / "r.pdf")), 16u * 1024);
  RunResult limited = Run("ShowRefreshDataForm2 --user demo --mcid " +
                              std::to_string(rosters_.at("人员信息总表（30列）")) + " " + keep,
                          "ulimit -f 16; TOLVAREN_HOME='" + home_.string() + "' ");
  EXPECT_EQ(limited.exitCode, 4) << limited.output;
  EXPECT_EQ(limited.values["FileExists"], "true") << limited.output;
  EXPECT_EQ(limited.values["SavedAs"], "(failed)") << limited.output;
  EXPECT_EQ(limited.values["Printed"], "(failed)") << limited.output;
  EXPECT_NE(limited.output.find("File too large"), std::string::npos) << limited.output;
  std::map<std::string, std::string> after;
  for (const std::string& name : Names(out)) after[name] = ReadAll(out / name);
  EXPECT_TRUE(after == before) << "the previous files changed or temporaries were left";
}

// Runs command through the shell and kills it the moment a temporary whose name starts with
// prefix appears in folder (its lock file comes first and is not enough: the kill must find the
// temporary made). False when it ended before.
bool KillWhenWriting(const std::string& command, const fs::path& folder,
                     const std::string& prefix) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1").c_str(), nullptr);
    ::_exit(127);
  }
  bool killed = false;
  alignas(inotify_event) char events[4096];
  pollfd wait{watch, POLLIN, 0};
  while (!killed && ::poll(&wait, 1, 60000) > 0) {
    const ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      const std::string name = event->len > 0 ? std::string(event->name) : std::string();
      if (name.starts_with(prefix) && name.ends_with(".tmp")) killed = ::kill(child, SIGKILL) == 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  int status = 0;
  ::waitpid(child, &status, 0);
  return killed && WIFSIGNALED(status);
}

// A --print-pdf and a demo database build killed half way through their files leave their
// temporaries; the next run of each removes them.
TEST_F(HostFillTest, KilledPrintsAndBuildsLeaveNothingAfterTheNextRun) {
  const fs::path out = home_ / "out";
  fs::create_directories(out);
  const std::string print = "ShowRefreshDataForm2 --user demo --mcid " +
                            std::to_string(rosters_.at("人员信息总表（30列）")) + " --print-pdf '" +
                            (out / "x.pdf").string() + "'";
  const std::string build = "'" + std::string(TOLVAREN_DEMO_DB_BIN) + "' --out '" +
                            (out / "demo.db").string() + "' --persons 300";
  ASSERT_TRUE(KillWhenWriting(
      "env TOLVAREN_HOME='" + home_.string() + "' '" + TOLVAREN_HOST_BIN + "' " + print, out,
      ".x.pdf."));
  ASSERT_TRUE(KillWhenWriting(build, out, ".demo.db."));
  // The two temporaries, with such of their lock files and side folders (the database build's
  // "<temporary>.home") as were made when the kill came.
  int temporaries = 0;
  for (const std::string& name : Names(out)) {
    temporaries += name.ends_with(".tmp");
    EXPECT_TRUE(name.ends_with(".tmp") || name.ends_with(".lock") || name.ends_with(".tmp.home"))
        << name;
  }
  ASSERT_EQ(temporaries, 2);

  EXPECT_EQ(Run(print).exitCode, 0);
  EXPECT_EQ(std::system((build + " >/dev/null").c_str()), 0);
  EXPECT_EQ(Names(out), (std::set<std::string>{"x.pdf", "demo.db"}));
}

// Asks every top-level window of the X display whose title holds title to close, as a window
// manager's close button does. Whether one was found.
bool CloseWindowTitled(const std::string& title) {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    xcb_disconnect(x);
    return false;
  }
  const auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
  };
  const xcb_atom_t protocols = atom("WM_PROTOCOLS"), close = atom("WM_DELETE_WINDOW"),
                   netName = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  bool found = false;
  if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr)) {
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_get_property_reply_t* name = xcb_get_property_reply(
          x, xcb_get_property(x, 0, children[i], netName, utf8, 0, 256), nullptr);
      const std::string text =
          name ? std::string(static_cast<const char*>(xcb_get_property_value(name)),
                             xcb_get_property_value_length(name))
               : std::string();
      std::free(name);
      if (text.find(title) == std::string::npos) continue;
      xcb_client_message_event_t event{};
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 32;
      event.window = children[i];
      event.type = protocols;
      event.data.data32[0] = close;
      event.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(x, 0, children[i], XCB_EVENT_MASK_NO_EVENT,
                     reinterpret_cast<const char*>(&event));
      found = true;
    }
    std::free(tree);
  }
  xcb_flush(x);
  xcb_disconnect(x);
  return found;
}

// A window call that worked but logged something on the way (here the host's window id names no
// window, so the main window is shown without an owner) is a call that worked: exit 0. Run by
// HostWindowCallsOnX11 under xvfb-run.
TEST_F(HostFillTest, AMainWindowShownWithoutItsOwnerIsACallThatWorked) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string(platform) != "xcb" || !std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display: run by HostWindowCallsOnX11 under xvfb-run";
  const std::string output = (home_ / "output.txt").string();
  const pid_t host = ::fork();
  if (host == 0) {
    const std::string command = "TOLVAREN_HOME='" + home_.string() + "' exec '" +
                                TOLVAREN_HOST_BIN + "' ShowTolvarenMainForm --user demo --mcid " +
                                std::to_string(rosters_.at("人员名单")) +
                                " --window 2147483632 >'" + output + "' 2>&1";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    ::_exit(127);
  }
  // The window comes when the host has started and filled the roster, however slowly a machine
  // just set up does that; a host that ends without it ends the wait.
  bool closed = false;
  int status = 0;
  bool ended = false;
  while (!closed && !ended) {
    ::usleep(100000);
    closed = CloseWindowTitled("高级花名册");
    ended = !closed && ::waitpid(host, &status, WNOHANG) == host;
  }
  if (!ended) ::waitpid(host, &status, 0);
  std::ifstream in(output);
  const std::string said(std::istreambuf_iterator<char>(in), {});
  ASSERT_TRUE(closed) << said;
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  EXPECT_NE(said.find("the host's window 2147483632 is no window"), std::string::npos) << said;
  EXPECT_EQ(said.find("failed"), std::string::npos) << said;
}

// A roster id that is not there fills nothing, with or without --save-as.
TEST_F(HostFillTest, ARosterThatDoesNotExistIsAFailedCall) {
  for (const char* mcid : {"999", "-1"}) {
    const std::string saveAs[] = {"", " --save-as '" + (home_ / "out" / "x.vts").string() + "'"};
    for (const std::string& keep : saveAs) {
      const RunResult run =
          Run("ShowRefreshDataForm2 --user demo --mcid " + std::string(mcid) + keep);
      EXPECT_EQ(run.exitCode, 4) << run.output;
      EXPECT_EQ(run.values.at("FileExists"), "false") << run.output;
      EXPECT_EQ(run.values.at("MaxRow"), "-1");
      EXPECT_NE(run.output.find(std::string("roster ") + mcid + " does not exist"),
                std::string::npos)
          << run.output;
      EXPECT_FALSE(fs::exists(home_ / "out" / "x.vts"));
    }
  }
}

TEST_F(HostTest, HandedBackStringsDoNotLeak) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "valgrind cannot run a host built with AddressSanitizer (LeakSanitizer checks "
                  "the strings in this build)";
#endif
  if (std::system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "no valgrind";
  const RunResult run =
      Run("OutPXDidaVarDataFile ShowRefreshDataForm ShowTolvarenRefreshForm",
          "valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect "
          "--error-exitcode=9 ");
  EXPECT_EQ(run.exitCode, 4) << run.output;  // no database: failed calls, but no leak
}

}  // namespace
