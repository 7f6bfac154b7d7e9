#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "demo/DemoDatabase.h"

namespace tolvaren::bench {

// A folder of this process alone, named after the benchmark, removed when the process ends, so
// that runs at the same time never share a database.
inline std::filesystem::path ProcessBenchDir(const std::string& name) {
  static const struct Folder {
    std::filesystem::path path;
    explicit Folder(const std::string& n)
        : path(std::filesystem::temp_directory_path() /
               ("tolvaren-bench-" + n + "-" + std::to_string(::getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder(name);
  return folder.path;
}

// The demo database every benchmark measures on: the same persons for the same size.
inline void BuildBenchDemoDatabase(const std::filesystem::path& file, std::int64_t persons) {
  db::DemoOptions options;
  options.persons = persons;
  options.seed = 1;
  options.computerName = "BENCH";
  db::BuildDemoDatabase(file, options);
}

// One demo database per size in folder, built once per process.
inline std::filesystem::path DemoDatabaseOf(const std::filesystem::path& folder,
                                            std::int64_t persons) {
  static std::map<std::int64_t, std::filesystem::path> built;
  auto& file = built[persons];
  if (file.empty()) {
    file = folder / ("demo-" + std::to_string(persons) + ".db");
    BuildBenchDemoDatabase(file, persons);
  }
  return file;
}

}  // namespace tolvaren::bench
