#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/Error.h"
#include "platform/files/WholeFile.h"

namespace tolvaren::files {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / "whole";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = dir_ / "roster.vts";
    Put(target_, "old");
  }
  static void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }
  fs::path dir_, target_;
};

TEST_F(WholeFileTest, TheNewFileReplacesTheOldOnlyWhenComplete) {
  WriteWhole(target_, [&](const std::string& temporary) {
    EXPECT_EQ(fs::path(temporary).parent_path(), dir_);
    EXPECT_EQ(Get(target_), "old");  // still the old one while the new one is written
    Put(temporary, "new");
  });
  EXPECT_EQ(Get(target_), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"roster.vts"});
}

// The form kept open across calls: nothing under the target's name until committed, nothing left
// when dropped; a name too long to take a suffix whole still gets a temporary file beside it.
TEST_F(WholeFileTest, APendingFileReplacesTheTargetOnlyWhenCommitted) {
  {
    PendingWholeFile dropped(target_);
    Put(dropped.TemporaryPath(), "half");
  }
  EXPECT_EQ(Get(target_), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"roster.vts"});

  const fs::path longTarget = dir_ / (std::string(240, 'x') + ".vts");
  for (const fs::path& target : {target_, longTarget}) {
    PendingWholeFile file(target);
    EXPECT_EQ(file.TemporaryPath().parent_path(), dir_);
    EXPECT_NE(PendingWholeFile(target).TemporaryPath(), file.TemporaryPath());
    Put(file.TemporaryPath(), "new");
    EXPECT_FALSE(fs::exists(target) && Get(target) == "new");
    file.Commit();
    EXPECT_EQ(Get(target), "new");
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"roster.vts", longTarget.filename().string()}));
}

TEST_F(WholeFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  EXPECT_THROW(WriteWhole(target_,
                          [&](const std::string& temporary) {
                            Put(temporary, "ne");
                            throw std::runtime_error("disk full");
                          }),
               std::runtime_error);
  EXPECT_EQ(Get(target_), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"roster.vts"});
  // A folder that is not there: nothing to write into.
  EXPECT_ANY_THROW(WriteWhole(dir_ / "missing" / "a.vts", [](const std::string&) {}));
}

// A rename that fails leaves the old file and no temporary: the target is a folder, or the
// folder was made read-only once the file was written.
TEST_F(WholeFileTest, AFailedRenameLeavesTheOldFileAndNoTemporary) {
  const fs::path folder = dir_ / "folder.vts";
  fs::create_directory(folder);
  Put(folder / "inside", "kept");
  EXPECT_THROW(WriteWhole(folder, [](const std::string& temporary) { Put(temporary, "new"); }),
               fs::filesystem_error);
  EXPECT_EQ(Get(folder / "inside"), "kept");
  EXPECT_EQ(Names(), (std::set<std::string>{"folder.vts", "roster.vts"}));
  fs::remove_all(folder);

  // Root writes into read-only folders: the writer runs as another user then, in a process of
  // its own that owns the folder.
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t other = nobody ? nobody->pw_uid : 65534;
  const gid_t otherGroup = nobody ? nobody->pw_gid : 65534;
  constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::chown(dir_.c_str(), other, otherGroup) != 0 ||
                             ::setgid(otherGroup) != 0 || ::setuid(other) != 0))
      ::_exit(2);
    try {
      WriteWhole(target_, [&](const std::string& temporary) {
        Put(temporary, "new");
        fs::permissions(dir_, kReadOnly);
      });
    } catch (const fs::filesystem_error&) {
      ::_exit(0);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const fs::perms after = fs::status(dir_).permissions();
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "0 refused, 1 accepted, 2 no other user, 3 another error";
  EXPECT_EQ(after, kReadOnly);  // the folder stays as it was made
  EXPECT_EQ(Get(target_), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"roster.vts"});
}

// A process killed in the middle of a write leaves the old file under the name.
TEST_F(WholeFileTest, AKilledWriterLeavesTheOldFile) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WriteWhole(target_, [](const std::string& temporary) {
      Put(temporary, "half");
      ::kill(::getpid(), SIGKILL);
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Get(target_), "old");
  // The next writer of the target sweeps what the killed one left: a scratch folder beside it
  // and a whole-file write alike, with its lock file.
  ASSERT_EQ(Names().size(), 3u);
  { const ScratchFolder next(target_); }
  EXPECT_EQ(Names(), (std::set<std::string>{"roster.vts"}));
  Put(dir_ / (".roster.vts." + std::to_string(child) + "-1-2-0a1b2c3d.tmp"), "half");
  WriteWhole(target_, [](const std::string& temporary) { Put(temporary, "new"); });
  EXPECT_EQ(Get(target_), "new");
  EXPECT_EQ(Names(), (std::set<std::string>{"roster.vts"}));
}

TEST_F(WholeFileTest, ScratchNamesAreNeverSharedAndGoWithTheirScope) {
  std::set<std::string> paths;
  {
    ScratchFile a(dir_, "HMCEXOpen", ".vts"), b(dir_, "HMCEXOpen", ".vts");
    paths = {a.Path(), b.Path()};
    EXPECT_EQ(paths.size(), 2u);
    for (const auto& path : paths) {
      EXPECT_TRUE(fs::exists(path));
      EXPECT_EQ(fs::path(path).extension(), ".vts");
      EXPECT_EQ(fs::path(path).filename().string().rfind("HMCEXOpen.", 0), 0u);
    }
  }
  for (const auto& path : paths) EXPECT_FALSE(fs::exists(path));
}

// Pieces smaller and larger than the buffer arrive in order; a writer that fails half way
// leaves the old file and no temporary one.
TEST_F(WholeFileTest, AStreamedFileArrivesWholeOrNotAtAll) {
  const std::string large(200000, 'x');
  WriteWholeStreamed(target_, [&](StreamedFile& out) {
    EXPECT_EQ(Get(target_), "old");
    for (int i = 0; i < 30000; ++i) out << "ab" << ';';
    out << large << "end";
  });
  const std::string written = Get(target_);
  ASSERT_EQ(written.size(), 90000u + large.size() + 3);
  EXPECT_EQ(written.substr(0, 6), "ab;ab;");
  EXPECT_EQ(written.substr(89997, 4), "ab;x");
  EXPECT_EQ(written.substr(written.size() - 4), "xend");
  EXPECT_EQ(Names(), std::set<std::string>{"roster.vts"});

  EXPECT_THROW(WriteWholeStreamed(target_,
                                  [&](StreamedFile& out) {
                                    out << large << large;
                                    throw std::runtime_error("stopped");
                                  }),
               std::runtime_error);
  EXPECT_EQ(Get(target_), written);
  EXPECT_EQ(Names(), std::set<std::string>{"roster.vts"});
}

// A source that cannot be read to its end (a folder opens but cannot be read) fails the copy:
// never a cut file in place of the target.
TEST_F(WholeFileTest, ACopyWhoseSourceFailsToReadWritesNothing) {
  fs::create_directories(dir_ / "folder");
  for (const fs::path& source : {dir_ / "folder", dir_ / "missing.vts"}) {
    EXPECT_THROW(CopyWhole(source, target_), Error) << source;
    EXPECT_EQ(Get(target_), "old") << source;
    EXPECT_EQ(Names(), (std::set<std::string>{"roster.vts", "folder"})) << source;
  }
  Put(dir_ / "new.vts", std::string(200000, 'n'));
  CopyWhole(dir_ / "new.vts", target_);
  EXPECT_EQ(Get(target_), std::string(200000, 'n'));
}

// A write the disk refuses is an error, not a short file reported as written.
TEST_F(WholeFileTest, AStreamedWriteTheDiskRefusesIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  StreamedFile out("/dev/full");
  out << std::string(100, 'x');
  EXPECT_THROW(out.Close(), Error);
  StreamedFile large("/dev/full");
  EXPECT_THROW(large << std::string(1 << 16, 'x') << 'y', Error);
  EXPECT_THROW(StreamedFile((dir_ / "missing" / "a.html").string()), Error);
}

}  // namespace
}  // namespace tolvaren::files
