/*
 * Makes and parses the unique parts of temporary names, and checks whether their writer process
 * still runs on this machine. Fresh formats the pid, the process start read from /proc, a
 * per-process counter and a salted random word. It then parses its own text, so the result holds
 * pid_ and start_ just as a parsed one does. Parse accepts three or four dash-separated fields.
 * WriterRunsHere combines a kill probe with a comparison of the recorded and live start.
 */
#include "platform/files/UniquePart.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace tolvaren::files {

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
  // A 20-digit field can still exceed 64 bits. from_chars then leaves value untouched, so Number
  // returns 0.
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // Adjacent separators give empty parts: "a..b" splits into "a", "", "b".
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

// The process's start (clock ticks since boot) tells a live writer from a later process that
// was given the same id.
UniquePart UniquePart::Fresh() {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  const long pid = static_cast<long>(::getpid());
  char text[96];
  // A start of 0 is written when /proc cannot be read, and Parse then leaves start_ empty, as for
  // the three-field form.
  std::snprintf(text, sizeof text, "%ld-%llu-%u-%08x", pid,
                static_cast<unsigned long long>(ProcessStart(pid).value_or(0)), ++counter,
                salt ^ static_cast<unsigned>(std::random_device{}()));
  // getpid is positive and %08x writes eight lowercase hex digits, so this text always passes
  // Parse.
  return *Parse(text);
}

std::optional<UniquePart> UniquePart::Parse(std::string_view text) {
  const std::vector<std::string_view> fields = Split(text, '-');
  if (fields.size() != 3 && fields.size() != 4) return std::nullopt;
  for (std::size_t i = 0; i + 1 < fields.size(); ++i)
    if (!AllDigits(fields[i])) return std::nullopt;
  // The random word must be exactly eight lowercase hex digits, as %08x writes it.
  if (fields.back().size() != 8 || !AllHex(fields.back())) return std::nullopt;
  UniquePart part;
  part.text_ = std::string(text);
  part.pid_ = static_cast<long>(Number(fields[0]));
  if (part.pid_ <= 0) return std::nullopt;
  if (fields.size() == 4 && Number(fields[1]) != 0) part.start_ = Number(fields[1]);
  return part;
}

std::optional<UniquePart> UniquePart::FindIn(std::string_view fileName) {
  const std::vector<std::string_view> parts = Split(fileName, '.');
  // Starting at index 1 skips the stem. "x.1-2-abcdef01.tmp" yields "1-2-abcdef01", but a name
  // that begins with a part does not.
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (std::optional<UniquePart> part = Parse(parts[i])) return part;
  return std::nullopt;
}

bool UniquePart::WriterRunsHere() const {
  // ESRCH means no such process. Any other failure, such as EPERM for another user's process,
  // counts as running.
  if (::kill(static_cast<pid_t>(pid_), 0) != 0 && errno == ESRCH) return false;
  // A process of that id runs (or is not ours to signal); it is the writer unless it started at
  // another time.
  if (!start_) return true;
  const std::optional<std::uint64_t> start = ProcessStart(pid_);
  // An unreadable start counts as a match, so doubt keeps the temporary.
  return !start || *start == *start_;
}

std::optional<std::uint64_t> ProcessStart(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  // The command name in brackets may hold blanks and brackets: the fields follow the last ')'.
  const std::size_t close = stat.rfind(')');
  // A missing stat file leaves in in a failed state, so a vanished process returns nullopt here.
  if (!in || close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Counting starts at 3 because the first field after ')' is the third. The 22nd field is taken
  // as the start in clock ticks.
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22 && AllDigits(field)) return Number(field);
  return std::nullopt;
}

}  // namespace tolvaren::files
