/*
 * Tests the utility managers. It covers the string helpers of FunManger().Str and
 * UtilsMgr().StrUtils, including quoting, spreadsheet column names and a numeric sort whose
 * comparison must be a strict weak order. It checks that machine data and message boxes go through
 * the SysInfo and UiHost seams, and it tests the file helpers. It also checks that ini reads and
 * writes keep the rest of the file. TempDir gives file tests a private folder, and SeamsFixture
 * installs a FixedSysInfo and a HeadlessUiHost for a single test through a CallScope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/utils/Function.h"
#include "foundation/utils/QXUtilsMgr.h"
#include "foundation/utils/UtilsError.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using List = std::vector<std::string>;

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tolvaren-utils-XXXXXX").string();
    // mkdtemp creates the folder and writes its unique name over the XXXXXX inside the buffer,
    // which is why a mutable string is passed.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadAll(const std::string& file) {
  // Binary mode returns \r\n line endings unchanged, which the ini tests compare byte for byte.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& file, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next line reads it.
  std::ofstream(file, std::ios::binary) << text;
}

// Installs fixed machine answers and a headless desktop for one test.
class SeamsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    info_ = std::make_shared<FixedSysInfo>();
    host_ = std::make_shared<HeadlessUiHost>();
    call_ = std::make_unique<testsupport::CallScope>(info_, host_);
  }
  void TearDown() override { call_.reset(); }
  std::shared_ptr<FixedSysInfo> info_;
  std::shared_ptr<HeadlessUiHost> host_;

 private:
  std::unique_ptr<testsupport::CallScope> call_;
};

// ---- Strings ----

TEST(TvoFunctionStr, TextOperations) {
  const TvoFunctionStr& str = FunManger().Str;
  struct NumberCase {
    const char* s;
    bool allowMinus, expected;
  };
  // Only digits pass, plus minus signs anywhere when allowMinus is set, so "1-2" and "--" pass. An
  // empty text, a decimal point or a space fails.
  const NumberCase numbers[] = {{"", true, false},     {"123", false, true}, {"1-2", true, true},
                                {"1-2", false, false}, {"--", true, true},   {"1.5", true, false},
                                {" 1", false, false}};
  for (const auto& c : numbers) EXPECT_EQ(str.IsNumber(c.s, c.allowMinus), c.expected) << c.s;

  // The text is scanned once from left to right without rescanning what was inserted, so "aaa"
  // becomes "a" followed by the remaining "a".
  EXPECT_EQ(str.ReplaceAll("aaa", "aa", "a"), "aa");  // one pass
  EXPECT_EQ(str.ReplaceAll("a.b.c", ".", ".."), "a..b..c");
  EXPECT_EQ(str.ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(str.ReplaceAll("Abc", "a", "x"), "Abc");  // case-sensitive

  EXPECT_EQ(str.GetBefore("A01.A0101", "."), "A01");
  // When the separator is missing, GetBefore returns empty while GetAfter returns the whole text.
  EXPECT_EQ(str.GetBefore("A01", "."), "");
  EXPECT_EQ(str.GetAfter("A01.A0101", "."), "A0101");
  EXPECT_EQ(str.GetAfter("A01", "."), "A01");
  EXPECT_EQ(str.GetAfter("名称：张三", "："), "张三");
  EXPECT_EQ(str.GetAfter("a=>b", "=>"), ">b");  // the last Length(S) - Pos(Sep, S) characters

  EXPECT_FALSE(str.HasDoubleByte("abc 123"));
  // HasDoubleByte judges text by its code page 936 encoding, not by its UTF-8 bytes.
  EXPECT_TRUE(str.HasDoubleByte("a张"));
  EXPECT_TRUE(str.HasDoubleByte("€"));    // one byte 0x80 in code page 936
  EXPECT_FALSE(str.HasDoubleByte("한"));  // not in code page 936: written as "?"

  EXPECT_EQ(str.JoinStrings({"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(str.JoinStrings({}, ","), "");
  EXPECT_EQ(str.DupeString("ab", 3), "ababab");
  // A negative count gives an empty string.
  EXPECT_EQ(str.DupeString("ab", -1), "");
  EXPECT_EQ(str.RightStr("张三丰", 2), "三丰");
  EXPECT_EQ(str.RightStr("abc", 5), "abc");
  EXPECT_EQ(str.RightStr("abc", 0), "");
  // Positions are 1-based and 0 means not found. A start of 0 behaves like 1, a start past the end
  // of the 4-character text gives 0, and an empty pattern gives 0.
  EXPECT_EQ(str.PosEx("b", "abab", 0), 2u);
  EXPECT_EQ(str.PosEx("b", "abab", 3), 4u);
  EXPECT_EQ(str.PosEx("b", "abab", 5), 0u);
  EXPECT_EQ(str.PosEx("", "abab", 1), 0u);
  EXPECT_EQ(str.IncludeTrailingBackslash("/tmp"), "/tmp/");
  EXPECT_EQ(str.IncludeTrailingBackslash("/tmp/"), "/tmp/");
  EXPECT_EQ(str.IncludeTrailingBackslash(""), "/");

  // Each line is kept up to its first separator, and the lines are joined again with \r\n plus a
  // final \r\n; both \r\n and \n are accepted as breaks, and a line without the separator stays
  // whole.
  EXPECT_EQ(str.CutLinesAt("a=1\r\nb\nc=3=4\r\n", "="), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(str.CutLinesAt("", "="), "");
  // Each line break becomes a space, and a space is added at each end, so even empty text gives
  // one space.
  EXPECT_EQ(str.JoinLinesSpaced("a\r\nb"), " a b ");
  EXPECT_EQ(str.JoinLinesSpaced(""), " ");

  List items = {"b", "A", "a", "c", "B"};
  str.SortUnique(items);
  // Sorting ignores case, and of each equal run only the last survives: "A" then "a" leaves "a",
  // and "b" then "B" leaves "B".
  EXPECT_EQ(items, (List{"a", "B", "c"}));  // the last of each run stays
}

TEST(TQXStrUtils, TextOperations) {
  const TQXStrUtils& s = UtilsMgr().StrUtils;
  struct ColumnCase {
    int col;
    const char* name;
  };
  // Columns are numbered in base 26 with no zero digit: 27 is 26+1, giving "AA"; 702 is 26×27,
  // giving "ZZ"; 0 gives an empty name.
  const ColumnCase columns[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {52, "AZ"},
                                {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
  for (const auto& c : columns) EXPECT_EQ(s.GetColumnName(c.col), c.name) << c.col;

  struct QuoteCase {
    const char* text;
    char quote;
    const char* quoted;    // QuotedStr(text)
    const char* dequoted;  // DequotedStr(text)
  };
  const QuoteCase quotes[] = {
      {"ab", '\'', "'ab'", "ab"},
      {"it's", '\'', "'it''s'", "it's"},
      {"'ab''c'", '\'', "'''ab''''c'''", "ab'c"},
      {"'a'b'", '\'', "'''a''b'''", "a"},  // a lone quote ends the text
      {"''", '\'', "''''''", ""},
      {"'", '\'', "''''", "'"},
      {"\"x\"", '"', "\"\"\"x\"\"\"", "x"},
      {"", '\'', "''", ""},
  };
  for (const auto& c : quotes) {
    EXPECT_EQ(s.QuotedStr(c.text, c.quote), c.quoted) << c.text;
    EXPECT_EQ(s.DequotedStr(c.text, c.quote), c.dequoted) << c.text;
    EXPECT_EQ(s.DequotedStr(s.QuotedStr(c.text, c.quote), c.quote), c.text) << c.text;
  }

  std::string text = "A01.x a01.y";
  // The last argument true ignores case, so both spellings are replaced; with false, "cvr" does
  // not match "CVR".
  s.ReplaceAll(text, "a01", "CVR", true);
  EXPECT_EQ(text, "CVR.x CVR.y");
  s.ReplaceAll(text, "cvr", "Z", false);
  EXPECT_EQ(text, "CVR.x CVR.y");
  // The result is the 1-based position "ab" is found at when case is ignored, and 0 when case must
  // match.
  EXPECT_EQ(s.PosEx("AB", "xxab", 1, true), 3u);
  EXPECT_EQ(s.PosEx("AB", "xxab", 1, false), 0u);

  // Each character in the set is removed whole, including double-byte ones.
  EXPECT_EQ(s.RemoveChars("a张-b三", "-张"), "ab三");
  // The characters <>:?"*|\/ are dropped; with true, only the name after the last folder separator
  // is kept.
  EXPECT_EQ(s.ValidFileName("a<b>:c?\"d*e|f\\g/h", false), "abcdefgh");
  EXPECT_EQ(s.ValidFileName("/tmp/x/名册?.xlsx", true), "名册.xlsx");
  // IsDigits is true on empty text.
  EXPECT_TRUE(s.IsDigits(""));
  EXPECT_FALSE(s.IsDigits("1a"));
  EXPECT_TRUE(s.IsInteger("-12"));
  // Passing false rejects a leading minus sign.
  EXPECT_FALSE(s.IsInteger("-12", false));
  EXPECT_TRUE(s.IsFloat("1.5E-6"));
  EXPECT_FALSE(s.IsFloat("1,5"));
  EXPECT_TRUE(s.IsDate("2002-1-5"));
  EXPECT_FALSE(s.IsDate("2002/01/05"));
  EXPECT_TRUE(s.SameStr("Abc", "aBC", true));
  EXPECT_FALSE(s.SameStr("Abc", "aBC", false));
  EXPECT_TRUE(s.InArray("last", {"First", "Last"}, true));
  EXPECT_FALSE(s.InArray("last", {"First", "Last"}, false));
  EXPECT_EQ(s.IfThen(true, "a", "b"), "a");
  std::string withNul("ab\0cd", 5);
  s.CutAtNull(withNul);
  // CutAtNull truncates at the first NUL byte.
  EXPECT_EQ(withNul, "ab");
}

TEST(TQXStrUtils, RemoveDuplicatesGoesOnlyForNeighbours) {
  const TQXStrUtils& s = UtilsMgr().StrUtils;
  struct Case {
    List items;
    bool sort;
    List expected;
  };
  // Only neighbours that are equal ignoring case are merged, and the later one is kept, so "a","A"
  // leaves "A". With sort set, the list is sorted first so that separated duplicates meet.
  const Case cases[] = {
      {{"a", "b", "a"}, false, {"a", "b", "a"}},
      {{"a", "A", "b"}, false, {"A", "b"}},
      {{"a", "b", "A"}, true, {"A", "b"}},
      {{"x"}, true, {"x"}},
      {{}, true, {}},
  };
  for (auto c : cases) {
    s.RemoveDuplicates(c.items, c.sort);
    EXPECT_EQ(c.items, c.expected);
  }
}

TEST(TQXStrUtils, NumericSortIsAStrictWeakOrder) {
  const TQXStrUtils& s = UtilsMgr().StrUtils;
  List items = {"10", "9", "", "x", "-1", "abc", "2.5", "B", "1E1", "0"};
  s.SortNumeric(items);
  // Numbers ascending (empty as 0, "10" and "1E1" equal and kept in order); then the others.
  EXPECT_EQ(items, (List{"-1", "", "0", "2.5", "9", "10", "1E1", "abc", "B", "x"}));

  // Irreflexive, asymmetric and transitive over every triple of a mixed set.
  const List set = {"", "0", "1", "10", "9", "-3", "1.5", "a", "B", "b", "张", "1x", " "};
  // less turns CompareAsNumbers into the predicate std::sort needs; the loops check irreflexivity,
  // asymmetry, transitivity and transitive equivalence, without which std::sort's behaviour is
  // undefined.
  const auto less = [&](const std::string& a, const std::string& b) {
    return s.CompareAsNumbers(a, b) < 0;
  };
  for (const auto& a : set) {
    EXPECT_FALSE(less(a, a)) << a;
    for (const auto& b : set) {
      EXPECT_FALSE(less(a, b) && less(b, a)) << a << " " << b;
      for (const auto& c : set) {
        if (less(a, b) && less(b, c)) {
          EXPECT_TRUE(less(a, c)) << a << " " << b << " " << c;
        }
        const bool ab = !less(a, b) && !less(b, a), bc = !less(b, c) && !less(c, b);
        if (ab && bc) {
          EXPECT_TRUE(!less(a, c) && !less(c, a)) << a << " " << b << " " << c;
        }
      }
    }
  }

  // A large mixed list sorts without upsetting the sort.
  std::mt19937 random(5);
  List many;
  // Every third item is "t" plus a number and the rest are plain numbers, so the list mixes both
  // kinds; the fixed seed makes the list the same on every run.
  for (int i = 0; i < 5000; ++i)
    many.push_back(i % 3 == 0 ? "t" + std::to_string(random() % 50)
                              : std::to_string(random() % 500));
  s.SortNumeric(many);
  EXPECT_TRUE(std::is_sorted(many.begin(), many.end(), less));
}

TEST(TvoFunSQLScript, JetConnectionString) {
  const TvoFunSQLScript& sql = FunManger().SQLScript;
  // The path is always wrapped in double quotes. An empty password is written bare, while a
  // password holding a quote is quoted with that quote doubled.
  EXPECT_EQ(sql.GetJetConnectionString("/tmp/交换.db", ""),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/tmp/交换.db\";"
            "Persist Security Info=False;Jet OLEDB:Database Password=");
  EXPECT_EQ(sql.GetJetConnectionString("a.db", "p\"w"),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"a.db\";"
            "Persist Security Info=False;Jet OLEDB:Database Password=\"p\"\"w\"");
}

// ---- Machine, dialogs, files ----

using MachineAndDesktop = SeamsFixture;

TEST_F(MachineAndDesktop, SystemInformationComesFromSysInfo) {
  info_->computer = "WORKSTATION-0123456789";
  info_->serial = 0x1234ABCDu;
  // FunManger's GetComputerName cuts the name to 15 characters, while SysInfoUtils returns the
  // full name.
  EXPECT_EQ(FunManger().SysInfo.GetComputerName(), "WORKSTATION-012");
  EXPECT_EQ(UtilsMgr().SysInfoUtils.GetComputerName(), "WORKSTATION-0123456789");
  // The serial is written as eight upper-case hex digits, zero-padded and split 4-4. It is
  // returned only for drive C in either case; any other drive, or a missing serial, gives empty.
  EXPECT_EQ(FunManger().SysInfo.GetDiskSerial("C"), "1234-ABCD");
  EXPECT_EQ(FunManger().SysInfo.GetDiskSerial("c"), "1234-ABCD");
  EXPECT_EQ(FunManger().SysInfo.GetDiskSerial("D"), "");
  info_->serial = 0x00000A0Bu;
  EXPECT_EQ(FunManger().SysInfo.GetDiskSerial("C"), "0000-0A0B");
  info_->serial.reset();
  EXPECT_EQ(FunManger().SysInfo.GetDiskSerial("C"), "");

  info_->computer = "";
  // With an empty computer name, FunManger throws SysInfoError while SysInfoUtils returns empty.
  EXPECT_THROW(FunManger().SysInfo.GetComputerName(), SysInfoError);
  EXPECT_EQ(UtilsMgr().SysInfoUtils.GetComputerName(), "");

  info_->home = "/opt/tolvaren";
  EXPECT_EQ(UtilsMgr().StrUtils.GetExeDir(), "/opt/tolvaren/");
}

TEST_F(MachineAndDesktop, MessageBoxesGoThroughTheUiHost) {
  const TvoFunctionDialog& dialog = FunManger().Dialog;
  // An Ok box returns Ok without using the script.
  EXPECT_EQ(dialog.ShowAppMsg("保存失败", {MsgButtons::Ok, MessageIcon::Warning}), MsgResult::Ok);
  host_->ScriptAnswers({true, false});
  // AskYesNo takes the first scripted answer, true, giving Yes; ShowMsg with YesNo buttons takes
  // the next one, false, giving No.
  EXPECT_EQ(dialog.AskYesNo("删除吗？"), MsgResult::Yes);
  EXPECT_EQ(dialog.ShowMsg("继续？", {MsgButtons::YesNo, MessageIcon::Information}), MsgResult::No);
  host_->ScriptYesNoCancel({Answer::No});
  EXPECT_EQ(dialog.AskYesNoCancel("数据已经改变，要保存吗？"), MsgResult::No);
  // Once the single scripted answer is used up, AskYesNoCancel gives Cancel.
  EXPECT_EQ(dialog.AskYesNoCancel("数据已经改变，要保存吗？"), MsgResult::Cancel);
  EXPECT_EQ(UtilsMgr().DialogUtils.ShowError("出错", "错误", {MsgButtons::Ok, MessageIcon::Error}),
            MsgResult::Ok);

  const auto& events = host_->Events();
  // Each of the six dialog calls leaves one event. The five TvoFunctionDialog boxes all carry the
  // same caption, while the DialogUtils box carries the caption it was given.
  ASSERT_EQ(events.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(events[i].caption, "提示");
  EXPECT_EQ(events[0].icon, MessageIcon::Warning);
  EXPECT_EQ(events[0].text, "保存失败");
  EXPECT_EQ(events[5].caption, "错误");
  EXPECT_EQ(events[5].icon, MessageIcon::Error);
}

TEST_F(MachineAndDesktop, FileOperations) {
  const TvoFunctionCalc& calc = FunManger().Calc;
  TempDir dir;
  const std::string file = dir.File("报表.txt");
  // Deleting a missing file counts as success, but marking it read-only fails.
  EXPECT_TRUE(calc.DeleteFile(file));  // nothing to delete
  EXPECT_FALSE(calc.IsReadOnly(file));
  EXPECT_FALSE(calc.SetReadOnly(file, true));

  WriteAll(file, "x");
  EXPECT_FALSE(calc.IsReadOnly(file));
  EXPECT_TRUE(calc.SetReadOnly(file, true));
  EXPECT_TRUE(calc.IsReadOnly(file));
  // The read-only mark keeps the owner's read permission.
  EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_read, fs::perms::none);
  EXPECT_TRUE(calc.SetReadOnly(file, false));
  EXPECT_FALSE(calc.IsReadOnly(file));
  calc.SetReadOnly(file, true);
  EXPECT_TRUE(calc.DeleteFile(file));  // read-only mark cleared first
  EXPECT_FALSE(fs::exists(file));

  fs::create_directory(dir.File("sub"));
  // DeleteFile refuses a directory, returns false and leaves the directory in place.
  EXPECT_FALSE(calc.DeleteFile(dir.File("sub")));
  EXPECT_TRUE(fs::exists(dir.File("sub")));

  calc.ShellOpen("/opt/tolvaren/Editor", "\"/opt/tolvaren/View/ItemErr.txt\"");
  calc.ShellOpen("/tmp/a.xlsx", "");
  // Under the headless host, ShellOpen records an OpenInViewer event. Its text is the parameter
  // with its quotes removed, or the target itself when there is no parameter.
  ASSERT_EQ(host_->Events().size(), 2u);
  EXPECT_EQ(host_->Events()[0].kind, HeadlessUiHost::Event::Kind::OpenInViewer);
  EXPECT_EQ(host_->Events()[0].text, "/opt/tolvaren/View/ItemErr.txt");
  EXPECT_EQ(host_->Events()[1].text, "/tmp/a.xlsx");
}

// ---- Ini files ----

TEST(TQXIniUtils, ReadsAndWritesKeepingTheRestOfTheFile) {
  const TQXIniUtils& ini = UtilsMgr().IniUtils;
  TempDir dir;
  const std::string file = dir.File("QXHRcfg.ini");
  // A missing file gives the defaults.
  EXPECT_EQ(ini.ReadInteger(file, "HRScript", "StringFieldMaxLength", 200), 200);
  EXPECT_EQ(ini.ReadString(file, "HRScript", "StringFieldMaxLength", "200"), "200");

  // The file has a comment line, a differently cased section and key, spaces around a key and its
  // value, a quoted value, a hex number and a malformed number.
  WriteAll(file,
           "; 配置\r\n[Other]\r\nModifyWizard=5\r\n\r\n[hrscript]\r\n  stringfieldmaxlength = 300 "
           "\r\nName=\"人员 管理\"\r\nHex=0x1F\r\nBad=12a\r\n\r\n[Last]\r\nx=1\r\n");
  // Section and key names match ignoring case, and the spaces around the key and the value are
  // trimmed.
  EXPECT_EQ(ini.ReadInteger(file, "HRScript", "StringFieldMaxLength", 200), 300);
  EXPECT_EQ(ini.ReadString(file, "HRSCRIPT", "Name", ""), "人员 管理");
  // "0x1F" reads as hex 31, while "12a" is not an integer and gives the default.
  EXPECT_EQ(ini.ReadInteger(file, "HRScript", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger(file, "HRScript", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger(file, "HRScript", "ModifyWizard", 9), 9);  // other section's key

  // An existing key's line is rewritten as Key=Value in the caller's spelling. A new key is
  // appended to its section before the blank line that follows it, and a new section goes at the
  // end after a blank line, all keeping \r\n endings.
  ini.WriteInteger(file, "HRScript", "StringFieldMaxLength", 250);
  ini.WriteInteger(file, "HRScript", "ModifyWizard", 1);
  ini.WriteInteger(file, "New", "Key", -4);
  EXPECT_EQ(ReadAll(file),
            "; 配置\r\n[Other]\r\nModifyWizard=5\r\n\r\n[hrscript]\r\nStringFieldMaxLength=250\r\n"
            "Name=\"人员 管理\"\r\nHex=0x1F\r\nBad=12a\r\nModifyWizard=1\r\n\r\n[Last]\r\nx=1\r\n"
            "\r\n[New]\r\nKey=-4\r\n");
  EXPECT_EQ(ini.ReadInteger(file, "new", "key", 0), -4);

  const std::string fresh = dir.File("fresh.ini");
  ini.WriteInteger(fresh, "Wizard", "ModifyWizard", 1);
  // A file that did not exist is written with plain \n endings.
  EXPECT_EQ(ReadAll(fresh), "[Wizard]\nModifyWizard=1\n");
}

TEST(TQXIniUtils, BadFilesGiveClearErrors) {
  const TQXIniUtils& ini = UtilsMgr().IniUtils;
  TempDir dir;
  const std::string file = dir.File("old.ini");
  WriteAll(file, "[A]\nName=\xC8\xCB\xD4\xB1\n");  // code page 936 bytes from an old file
  // ReadString raises TextError on these bytes instead of returning text.
  EXPECT_THROW(ini.ReadString(file, "A", "Name", ""), TextError);
  // Writing into a missing folder raises IniFileError.
  EXPECT_THROW(ini.WriteInteger(dir.File("missing/x.ini"), "A", "B", 1), IniFileError);
  // The failed read left the file byte for byte as it was.
  EXPECT_EQ(ReadAll(file), "[A]\nName=\xC8\xCB\xD4\xB1\n");
}

}  // namespace
}  // namespace tolvaren
