#include "platform/files/Leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/WholeFile.h"

namespace tolvaren::files {

namespace fs = std::filesystem;

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool AllHex(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::uint64_t Number(std::string_view digits) {
  std::uint64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

struct Owner {
  long pid = 0;
  std::optional<std::uint64_t> start;  // none in the names of earlier versions
};

// "<pid>-<start>-<counter>-<random>", or the earlier "<pid>-<counter>-<random>".
std::optional<Owner> OwnerOfPart(std::string_view part) {
  const std::vector<std::string_view> fields = Split(part, '-');
  if (fields.size() != 3 && fields.size() != 4) return std::nullopt;
  for (std::size_t i = 0; i + 1 < fields.size(); ++i)
    if (!AllDigits(fields[i])) return std::nullopt;
  if (fields.back().size() != 8 || !AllHex(fields.back())) return std::nullopt;
  Owner owner;
  owner.pid = static_cast<long>(Number(fields[0]));
  if (owner.pid <= 0) return std::nullopt;
  if (fields.size() == 4 && Number(fields[1]) != 0) owner.start = Number(fields[1]);
  return owner;
}

bool Gone(const Owner& owner) {
  if (::kill(static_cast<pid_t>(owner.pid), 0) != 0) return errno == ESRCH;
  // A process of that id runs; it is the owner unless it started at another time.
  if (!owner.start) return false;
  const std::optional<std::uint64_t> start = ProcessStart(owner.pid);
  return start && *start != *owner.start;
}

bool RemoveEntry(const fs::path& path) {
  std::error_code error;
  return fs::remove_all(path, error) > 0 && !error;
}

}  // namespace

std::optional<std::uint64_t> ProcessStart(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  // The command name in brackets may hold blanks and brackets: the fields follow the last ')'.
  const std::size_t close = stat.rfind(')');
  if (!in || close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22 && AllDigits(field)) return Number(field);
  return std::nullopt;
}

bool IsLeftoverName(std::string_view name) {
  // The unique part always follows a stem or a hidden name: never the first part.
  const std::vector<std::string_view> parts = Split(name, '.');
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (const std::optional<Owner> owner = OwnerOfPart(parts[i])) return Gone(*owner);
  return false;
}

int RemoveLeftovers(const fs::path& folder) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (IsLeftoverName(it->path().filename().string()) && RemoveEntry(it->path())) ++removed;
  }
  return removed;
}

int RemoveLeftoversBeside(const fs::path& target) {
  const std::string prefix = TemporaryStemBeside(target).filename().string();
  const std::string suffix = ".tmp";
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string_view part =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::optional<Owner> owner = OwnerOfPart(part);
    if (owner && Gone(*owner) && RemoveEntry(it->path())) ++removed;
  }
  return removed;
}

}  // namespace tolvaren::files
