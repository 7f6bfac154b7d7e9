// The main of every test program. Each test runs in a process of its own, side by side with
// the others (CTest -j) and with other checkouts' test runs on the same machine: a private
// temporary folder per process keeps their files apart, whatever names the tests use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// In sanitizer builds: fontconfig keeps its caches until the process ends; they are not the
// program's leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

int main(int argc, char** argv) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  const std::filesystem::path own = base / ("tolvaren-test-" + std::to_string(::getpid()));
  std::error_code error;
  std::filesystem::remove_all(own, error);
  std::filesystem::create_directories(own, error);
  if (!error) ::setenv("TMPDIR", own.c_str(), 1);

  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();

  std::filesystem::remove_all(own, error);
  return result;
}
