// tolvaren-demo-db --out FILE [--persons N] [--seed S] [--no-sample-rosters]
// Builds the demo suite database; the rights tables are named for this computer.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "demo/DemoDatabase.h"
#include "foundation/seams/SysInfo.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvaren-demo-db --out FILE [--persons N] [--seed S] [--no-sample-rosters]\n";

// Succeeds only when the whole text parses, so "12x" and "" fail. from_chars also fails when the
// value is out of range, and it rejects a leading '-' for the unsigned seed.
template <typename T>
bool ReadNumber(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  tolvaren::db::DemoOptions options;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but comes last does not match its branch and falls to the usage
    // message.
    const bool hasValue = i + 1 < argc;
    if (arg == "--out" && hasValue) {
      out = argv[++i];
    } else if (arg == "--persons" && hasValue) {
      // Usage errors exit with 2 and build failures with 1. A negative person count is stopped
      // here, before BuildDemoDatabase would refuse it.
      if (!ReadNumber(argv[++i], options.persons) || options.persons < 0) {
        std::fprintf(stderr, "--persons needs a whole number of 0 or more, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--sample-rosters") {
      // The default is already true, so this flag only restates it.
      options.sampleRosters = true;
    } else if (arg == "--no-sample-rosters") {
      options.sampleRosters = false;
    } else if (arg == "--seed" && hasValue) {
      if (!ReadNumber(argv[++i], options.seed)) {
        std::fprintf(stderr, "--seed needs a whole number of 0 or more, not '%s'\n", argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  try {
    // The real workstation name is used, so the rights tables are named for the computer that runs
    // the tool.
    options.computerName = tolvaren::RealSysInfo().ComputerName();
    const auto summary = tolvaren::db::BuildDemoDatabase(out, options);
    std::printf(
        "%s: %lld persons, %lld units, %lld history records, %lld sample rosters; rights of '%s' "
        "in %s\n",
        out.c_str(), static_cast<long long>(summary.persons), static_cast<long long>(summary.units),
        static_cast<long long>(summary.historyRecords),
        static_cast<long long>(summary.sampleRosters), options.demoOperator.c_str(),
        summary.rightsTable.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tolvaren-demo-db: %s\n", e.what());
    return 1;
  }
}
