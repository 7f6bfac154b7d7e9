/*
 * Tests for the exported entry points. Each test gets its own temporary home through FixedSysInfo
 * and a CallScope over it, plus a record that points at an SQLite server with the database name
 * "absent". Together the tests check three things: which module mode each export leaves set, that
 * the data file's name comes back even when a string field cannot be read, and that null arguments
 * are survived. Tests that change the mode set it back to Roster before they end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/seams/SysInfo.h"
#include "foundation/session/WideString.h"
#include "include/Tolvaren.h"
#include "roster/session/ModuleMode.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    info_ = std::make_shared<FixedSysInfo>();
    // CTest runs each test in its own process at the same time: one folder per test.
    info_->home = std::filesystem::temp_directory_path() /
                  ("tolvaren-exports-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears anything left from an earlier run, so each test starts from an empty home.
    std::filesystem::remove_all(info_->home);
    call_ = std::make_unique<testsupport::CallScope>(info_, nullptr);
    record_.CommParam.ServerName = wide::Allocate("sqlite:");
    record_.CommParam.DatabaseName = wide::Allocate("absent");
  }
  void TearDown() override {
    wide::Free(record_.CommParam.ServerName);
    wide::Free(record_.CommParam.DatabaseName);
    call_.reset();
    std::filesystem::remove_all(info_->home);
  }

  // Calls a data-file export with zeroed outputs and frees the returned name. The results go
  // unchecked: callers use it only for what it does to the module mode.
  void CallDataFile(void (*fn)(const TTolvarenParam*, int32_t*, int32_t*, int32_t*, char16_t**)) {
    int32_t maxRow = 0, maxCol = 0, fixedRows = 0;
    char16_t* fileName = nullptr;
    fn(&record_, &maxRow, &maxCol, &fixedRows, &fileName);
    TolvarenFreeString(fileName);
  }

  std::shared_ptr<FixedSysInfo> info_;
  std::unique_ptr<testsupport::CallScope> call_;
  TTolvarenParam record_{};
};

// Once PX or ZP is set, later calls to ShowTolvarenMainForm and ShowRefreshDataForm2 leave it as
// it is.
TEST_F(ExportsTest, ModeByteIsSetByPxAndZpAndNeverReset) {
  SetModuleMode(ModuleMode::Roster);
  EXPECT_EQ(ModuleOwnerName(), "SA");
  CallDataFile(OutPXDidaVarDataFile);
  EXPECT_EQ(CurrentModuleMode(), ModuleMode::PX);
  ShowTolvarenMainForm(&record_);
  CallDataFile(ShowRefreshDataForm2);
  EXPECT_EQ(CurrentModuleMode(), ModuleMode::PX);
  EXPECT_EQ(ModuleOwnerName(), "PXDavirEzozuzoUser");
  int32_t mcid = -1;
  EXPECT_FALSE(ShowZPTolvarenForm(&record_.CommParam, &mcid));  // no database: not shown
  EXPECT_EQ(CurrentModuleMode(), ModuleMode::ZP);
  EXPECT_EQ(ModuleOwnerName(), "ZPDavirEzozuzoUser");
  // The calls above leave the mode set, so it is put back for whatever runs next.
  SetModuleMode(ModuleMode::Roster);
}

// A counted wide string holding a lone surrogate: UTF-16 that no UTF-8 text stands for.
char16_t* LoneSurrogate() {
  char16_t* text = wide::Allocate("ab");
  // 0xD800 is a high surrogate with no low surrogate after it, so the text is invalid UTF-16.
  text[1] = 0xD800;
  return text;
}

// A record that cannot be read still gets the data file's name back, whichever string field is
// broken, as the header promises: the name comes before anything else.
TEST_F(ExportsTest, TheDataFileNameComesBackBeforeTheRecordIsRead) {
  TTolvarenParam& r = record_;
  TolvarenWideString* const fields[] = {&r.CommParam.UserName,
                                        &r.Condition,
                                        &r.PersonSource,
                                        &r.MCIDList,
                                        &r.ModuleList,
                                        &r.CommParam.ServerName,
                                        &r.CommParam.DatabaseName};
  const std::string expected = (info_->home / "Temp" / "WRDPKHMCEx.vts").string();
  for (TolvarenWideString* field : fields) {
    // Each pass breaks one field only. The original is restored after the broken text is freed, so
    // the next pass starts from a sound record.
    char16_t* const kept = *field;
    *field = LoneSurrogate();
    for (const auto fn : {OutZPDidaVarDataFile, OutPXDidaVarDataFile, ShowRefreshDataForm2}) {
      char16_t* fileName = nullptr;
      // The counts are passed as null; only the file name is asked for.
      fn(&record_, nullptr, nullptr, nullptr, &fileName);
      // "(none)" makes a missing name fail the comparison with a readable value instead of reading
      // a null pointer.
      EXPECT_EQ(fileName ? wide::Read(fileName) : "(none)", expected);
      TolvarenFreeString(fileName);
    }
    char16_t* fileName = nullptr;
    ShowRefreshDataForm(&record_, nullptr, nullptr, &fileName);
    EXPECT_EQ(fileName ? wide::Read(fileName) : "(none)", expected);
    TolvarenFreeString(fileName);
    wide::Free(*field);
    *field = kept;
  }
  SetModuleMode(ModuleMode::Roster);
}

TEST_F(ExportsTest, NullArgumentsNeverCrash) {
  int32_t mcid = 0;
  EXPECT_FALSE(ShowPXTolvarenForm(nullptr, &mcid));
  EXPECT_FALSE(ShowTolvarenRefreshForm(nullptr, nullptr));
  ShowTolvarenMainForm(nullptr);
  ShowAddTolvarenForm(nullptr);
  OutZPDidaVarDataFile(nullptr, nullptr, nullptr, nullptr, nullptr);
  ShowRefreshDataForm(&record_, nullptr, nullptr, nullptr);
  SetModuleMode(ModuleMode::Roster);
}

}  // namespace
}  // namespace tolvaren
