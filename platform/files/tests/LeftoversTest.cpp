#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/files/Leftovers.h"
#include "platform/files/UniquePart.h"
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
// with a file in it, a scratch file being written whole, and a file being written whole; each
// with its lock file.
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
  ASSERT_EQ(owned(dead).size(), 10u);
  ASSERT_EQ(owned(live).size(), 10u);

  EXPECT_EQ(RemoveLeftovers(dir_), 5);
  std::set<std::string> expected = kept;
  expected.merge(owned(live));
  const std::set<std::string> ofMine = owned(::getpid());
  ASSERT_EQ(ofMine.size(), 2u);  // the file and its lock
  expected.insert(ofMine.begin(), ofMine.end());
  EXPECT_EQ(Names(), expected);

  End(live, releaseLive);
  EXPECT_EQ(RemoveLeftovers(dir_), 5);
  expected = kept;
  expected.insert(ofMine.begin(), ofMine.end());
  EXPECT_EQ(Names(), expected);
}

// The process id is a first look that spares the lock for writers that visibly run here.
TEST_F(LeftoversTest, NamesAreReadAndTheirWriterLookedFor) {
  const std::string self = std::to_string(::getpid());
  const std::string start = std::to_string(ProcessStart(::getpid()).value_or(0));
  ASSERT_NE(start, "0");
  int release = -1;
  const pid_t gone = Child([](const auto&) {}, release);
  End(gone, release);
  const std::string dead = std::to_string(gone);
  struct Case {
    std::string name;
    std::optional<bool> writerRunsHere;  // none: not one of our names
  };
  const Case cases[] = {
      {"HMCEXOpen." + self + "-" + start + "-1-0a1b2c3d.vts", true},
      // The same id, but a process that started at another time: the id was given again.
      {"HMCEXOpen." + self + "-1-1-0a1b2c3d.vts", false},
      {"HMCEXOpen." + dead + "-" + start + "-1-0a1b2c3d.vts", false},
      // The names of earlier versions, without the start.
      {".FILE.html." + dead + "-7-0a1b2c3d.tmp", false},
      {".FILE.html." + self + "-7-0a1b2c3d.tmp", true},
      {"." + dead + "-" + start + "-1-0a1b2c3d.lock", false},
      // Not our names.
      {"HMCEXOpen." + dead + "-1-0a1b2c3.vts", std::nullopt},
      {"HMCEXOpen." + dead + "-x-1-0a1b2c3d.vts", std::nullopt},
      {"2024-01-12345678.txt", std::nullopt},
      {"HMCEXOpen.vts", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<UniquePart> part = UniquePart::FindIn(c.name);
    ASSERT_EQ(part.has_value(), c.writerRunsHere.has_value()) << c.name;
    if (part) {
      EXPECT_EQ(part->WriterRunsHere(), *c.writerRunsHere) << c.name;
    }
  }
  EXPECT_FALSE(UniquePart::FindIn(UniquePart::Fresh().Text() + ".x"));
  const UniquePart fresh = UniquePart::Fresh();
  EXPECT_EQ(UniquePart::FindIn("a." + fresh.Text() + ".b")->Text(), fresh.Text());
  EXPECT_TRUE(fresh.WriterRunsHere());
}

TEST_F(LeftoversTest, BesideATargetOnlyItsOwnTemporaryNamesGo) {
  int release = -1;
  const pid_t gone = Child([](const auto&) {}, release);
  End(gone, release);
  const std::string dead = std::to_string(gone) + "-1-1-0a1b2c3d";
  // What the writer named after its temporary (a journal, a folder) goes with it.
  for (const std::string& name :
       {".FILE.vts." + dead + ".tmp", ".FILE.vts." + dead + ".tmp-journal",
        ".FILE.html." + dead + ".tmp", ".OTHER.vts." + dead + ".tmp", "FILE.vts." + dead + ".tmp",
        ".FILE.vts." + dead + ".part", std::string(".FILE.vts.tmp")})
    std::ofstream(dir_ / name) << "x";
  fs::create_directories(dir_ / (".FILE.vts." + dead + ".tmp.home") / "Temp");
  fs::create_directories(dir_ / (".FILE.xlsx." + dead + ".tmp"));
  std::ofstream(dir_ / (".FILE.xlsx." + dead + ".tmp") / "FILE.xlsx") << "x";

  EXPECT_EQ(RemoveLeftoversBeside(dir_ / "FILE.vts"), 3);
  EXPECT_EQ(RemoveLeftoversBeside(dir_ / "FILE.xlsx"), 1);  // a folder, with what it holds
  EXPECT_EQ(Names(),
            (std::set<std::string>{".FILE.html." + dead + ".tmp", ".OTHER.vts." + dead + ".tmp",
                                   "FILE.vts." + dead + ".tmp", ".FILE.vts." + dead + ".part",
                                   ".FILE.vts.tmp"}));
}

// A writer that died between taking its lock and making its temporary leaves the lock file
// alone; both sweeps remove it.
TEST_F(LeftoversTest, ALoneLockFileOfADeadWriterIsSwept) {
  int release = -1;
  const pid_t gone = Child([](const auto&) {}, release);
  End(gone, release);
  const std::string lone = "." + std::to_string(gone) + "-1-1-0a1b2c3d.lock";
  const std::function<void()> sweeps[] = {
      [&] { RemoveLeftoversBeside(dir_ / "roster.vts"); },
      [&] { RemoveLeftovers(dir_); },
  };
  for (const auto& sweep : sweeps) {
    std::ofstream(dir_ / lone) << "";
    ASSERT_EQ(Names(), std::set<std::string>{lone});
    sweep();
    EXPECT_EQ(Names(), std::set<std::string>{});
  }
}

// Another user sharing the folder (a home of two Unix users) cannot open our lock files for
// writing: a sweep of theirs still removes what our dead writer left.
TEST_F(LeftoversTest, AnotherUsersSweepRemovesWhatNobodyHolds) {
  int release = -1;
  const pid_t writer = Child(
      [&](const std::function<void()>& hold) {
        WriteWhole(dir_ / "roster.vts", [&](const std::string& temporary) {
          std::ofstream(temporary) << "half";
          hold();
        });
      },
      release);
  ASSERT_GT(writer, 0);
  End(writer, release);
  ASSERT_EQ(Names().size(), 2u);  // the temporary and its lock
  for (const std::string& name : Names())
    if (name.ends_with(".lock"))
      fs::permissions(dir_ / name,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_, fs::perms::all);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // Root may write any file: the sweep runs as nobody then.
    if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    ::_exit(RemoveLeftoversBeside(dir_ / "roster.vts") == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Names(), std::set<std::string>{});
}

// A writer whose process this machine cannot see (on another machine sharing the folder, or in a
// PID namespace of its own, as here) holds its temporary: no sweep removes it while the writer
// writes, and the next sweep removes it once the writer died without cleaning up.
TEST_F(LeftoversTest, ATemporaryIsLeftAloneWhileItsWriterHoldsItWhereverTheWriterRuns) {
  const fs::path target = dir_ / "export.xlsx";
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    // The writer runs as the first process of a namespace with a /proc of its own, so that the
    // process id and start in its names are those of another world.
    const auto refuse = [&](const char* what) {
      const std::string said = std::string(what) + ": " + std::strerror(errno);
      (void)!::write(ready[1], said.data(), said.size());
      ::_exit(1);
    };
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) refuse("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) refuse("mount");
    const pid_t writer = ::fork();
    if (writer < 0) refuse("fork");
    if (writer == 0) {
      if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        refuse("mount /proc");
      WriteWhole(target, [&](const std::string& temporary) {
        std::ofstream(temporary) << "half";
        (void)!::write(ready[1], "+", 1);
        char c;
        (void)!::read(go[0], &c, 1);
        ::_exit(0);  // killed mid-write: the temporary stays
      });
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char said[256] = {};
  const ssize_t n = ::read(ready[0], said, sizeof said - 1);
  ::close(ready[0]);
  if (n != 1 || said[0] != '+') {
    ::close(go[1]);
    ::waitpid(child, nullptr, 0);
    GTEST_SKIP() << "no PID namespace of its own can be made here (it takes root): " << said;
  }
  std::set<std::string> held = Names();
  ASSERT_EQ(held.size(), 2u);  // the temporary and its lock
  ASSERT_EQ(held.begin()->rfind(".1-", 0), 0u) << "the writer is process 1 of its namespace";

  EXPECT_EQ(RemoveLeftovers(dir_), 0);
  EXPECT_EQ(RemoveLeftoversBeside(target), 0);
  EXPECT_EQ(Names(), held);

  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(Names(), held);
  EXPECT_EQ(RemoveLeftoversBeside(target), 1);
  EXPECT_EQ(Names(), std::set<std::string>{});
}

}  // namespace
}  // namespace tolvaren::files
