#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvaren::files {

// The part of every temporary name that no other call, thread or process uses:
// "<process id>-<process start>-<counter>-<random>". The writer's process id and start are only a
// quick first look for a sweep: a temporary is known to be in use by its lock (UniquePartLock).
class UniquePart {
 public:
  // A part no other call has had.
  static UniquePart Fresh();
  // The part as it stands in a name, or nullopt when text is not one. Earlier versions wrote it
  // without the start: "<process id>-<counter>-<random>".
  static std::optional<UniquePart> Parse(std::string_view text);
  // The first unique part among the dot-separated parts of a file name; never its first part,
  // which is a stem or empty (a hidden name).
  static std::optional<UniquePart> FindIn(std::string_view fileName);

  const std::string& Text() const { return text_; }
  // Whether the process that made it visibly still runs on this machine: the same id, started
  // at the same time. False says nothing: the process may run elsewhere.
  bool WriterRunsHere() const;

 private:
  std::string text_;
  long pid_ = 0;
  std::optional<std::uint64_t> start_;
};

// When the process started (clock ticks after boot); nullopt when there is no such process or
// it cannot be read.
std::optional<std::uint64_t> ProcessStart(long pid);

}  // namespace tolvaren::files
