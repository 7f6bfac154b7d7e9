#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/files/Leftovers.h"
#include "platform/files/WholeFile.h"

namespace tolvaren::files {
namespace {

namespace fs = std::filesystem;

class LeftoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / "leftovers";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }
  // Runs body in a child process; body calls hold where the child is to wait, mid-write, until
  // release is closed, then ends without cleaning up (as a killed process would).
  static pid_t Child(const std::function<void(const std::function<void()>& hold)>& body,
                     int& release) {
    int go[2], ready[2];
    if (::pipe(go) != 0 || ::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
      char c = 0;
      const auto hold = [&] {
        (void)!::write(ready[1], &c, 1);
        ::close(go[1]);
        (void)!::read(go[0], &c, 1);
        ::_exit(0);
      };
      body(hold);
      hold();
    }
    char c;
    ::close(ready[1]);
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(go[0]);
    release = go[1];
    return child;
  }
  static void End(pid_t child, int release) {
    ::close(release);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  fs::path dir_;
};

// Every kind of temporary name a process makes, held mid-write: a scratch file, a scratch folder
// with a file in it, a scratch file being written whole, and a file being written whole.
void MakeEveryKind(const fs::path& dir, const std::function<void()>& hold) {
  new ScratchFile(dir, "HMCEXOpen", ".vts");  // never freed: the process dies holding it
  const auto* folder = new ScratchFolder(dir / "FILE.vts");
  std::ofstream(folder->Path() / "FILE.html") << "half";
  const auto* scratch = new ScratchFile(dir, "MCEXSaveFileInfo", ".vts");
  WriteWhole(scratch->Path(), [&](const std::string& temporary) {
    std::ofstream(temporary) << "half";
    WriteWhole(dir / "roster.vts", [&](const std::string& inner) {
      std::ofstream(inner) << "half";
      hold();
    });
  });
}

TEST_F(LeftoversTest, TheFilesOfADeadProcessGoAndThoseOfLiveOnesStay) {
  std::ofstream(dir_ / "roster.vts") << "the user's";
  std::ofstream(dir_ / "VUVExData.mdb") << "kept";
  std::ofstream(dir_ / "report.2024-01-02.xlsx") << "not ours";
  std::ofstream(dir_ / "WRDPKHMCEx.vts.lock") << "";
  const std::set<std::string> kept = Names();

  int releaseLive = -1, releaseDead = -1;
  const auto make = [&](const std::function<void()>& hold) { MakeEveryKind(dir_, hold); };
  const pid_t live = Child(make, releaseLive);
  const pid_t dead = Child(make, releaseDead);
  ASSERT_GT(live, 0);
  ASSERT_GT(dead, 0);
  End(dead, releaseDead);
  const ScratchFile mine(dir_, "HMCEXOpen", ".vts");

  const std::set<std::string> before = Names();
  const auto owned = [&](pid_t pid) {
    std::set<std::string> names;
    for (const std::string& name : before)
      if (name.find("." + std::to_string(pid) + "-") != std::string::npos) names.insert(name);
    return names;
  };
  ASSERT_EQ(owned(dead).size(), 5u);
  ASSERT_EQ(owned(live).size(), 5u);

  EXPECT_EQ(RemoveLeftovers(dir_), 5);
  std::set<std::string> expected = kept;
  expected.merge(owned(live));
  expected.insert(fs::path(mine.Path()).filename().string());
  EXPECT_EQ(Names(), expected);

  End(live, releaseLive);
  EXPECT_EQ(RemoveLeftovers(dir_), 5);
  EXPECT_EQ(Names(), (std::set<std::string>{"roster.vts", "VUVExData.mdb", "report.2024-01-02.xlsx",
                                            "WRDPKHMCEx.vts.lock",
                                            fs::path(mine.Path()).filename().string()}));
}

TEST_F(LeftoversTest, NamesAreJudgedByTheirOwnerAndItsStart) {
  const std::string self = std::to_string(::getpid());
  const std::string start = std::to_string(ProcessStart(::getpid()).value_or(0));
  ASSERT_NE(start, "0");
  int release = -1;
  const pid_t gone = Child([](const auto&) {}, release);
  End(gone, release);
  const std::string dead = std::to_string(gone);
  struct Case {
    std::string name;
    bool leftover;
  };
  const Case cases[] = {
      {"HMCEXOpen." + self + "-" + start + "-1-0a1b2c3d.vts", false},
      // The same id, but a process that started at another time: the id was given again.
      {"HMCEXOpen." + self + "-1-1-0a1b2c3d.vts", true},
      {"HMCEXOpen." + dead + "-" + start + "-1-0a1b2c3d.vts", true},
      // The names of earlier versions, without the start.
      {".FILE.html." + dead + "-7-0a1b2c3d.tmp", true},
      {".FILE.html." + self + "-7-0a1b2c3d.tmp", false},
      // Not our names.
      {"HMCEXOpen." + dead + "-1-0a1b2c3.vts", false},
      {"HMCEXOpen." + dead + "-x-1-0a1b2c3d.vts", false},
      {"2024-01-12345678.txt", false},
      {"HMCEXOpen.vts", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLeftoverName(c.name), c.leftover) << c.name;
}

TEST_F(LeftoversTest, BesideATargetOnlyItsOwnTemporaryNamesGo) {
  int release = -1;
  const pid_t gone = Child([](const auto&) {}, release);
  End(gone, release);
  const std::string dead = std::to_string(gone) + "-1-1-0a1b2c3d";
  for (const std::string name :
       {".FILE.vts." + dead + ".tmp", ".FILE.html." + dead + ".tmp", ".OTHER.vts." + dead + ".tmp",
        "FILE.vts." + dead + ".tmp", ".FILE.vts." + dead + ".part"})
    std::ofstream(dir_ / name) << "x";
  fs::create_directories(dir_ / (".FILE.vts." + dead + ".tmp.d"));
  fs::create_directories(dir_ / (".FILE.xlsx." + dead + ".tmp"));
  std::ofstream(dir_ / (".FILE.xlsx." + dead + ".tmp") / "FILE.xlsx") << "x";

  EXPECT_EQ(RemoveLeftoversBeside(dir_ / "FILE.vts"), 1);
  EXPECT_EQ(RemoveLeftoversBeside(dir_ / "FILE.xlsx"), 1);  // a folder, with what it holds
  EXPECT_EQ(Names(),
            (std::set<std::string>{".FILE.html." + dead + ".tmp", ".OTHER.vts." + dead + ".tmp",
                                   "FILE.vts." + dead + ".tmp", ".FILE.vts." + dead + ".part",
                                   ".FILE.vts." + dead + ".tmp.d"}));
}

}  // namespace
}  // namespace tolvaren::files
