#include "platform/files/Leftovers.h"

#include <map>
#include <string>
#include <vector>

#include "platform/files/TemporaryName.h"
#include "platform/files/UniquePart.h"
#include "platform/files/UniquePartLock.h"

namespace tolvaren::files {

namespace fs = std::filesystem;

namespace {

// The entries of one folder that name one unique part.
struct Named {
  UniquePart part;
  std::vector<fs::path> entries;
};

// Removes the entries when nobody holds their unique part; the process id spares the lock for
// the temporaries of writers that visibly run here.
int RemoveAbandoned(const fs::path& folder, const Named& named) {
  if (named.part.WriterRunsHere()) return 0;
  const std::optional<UniquePartLock> lock = UniquePartLock::TakeAbandoned(folder, named.part);
  if (!lock) return 0;
  int removed = 0;
  for (const fs::path& entry : named.entries) {
    if (entry == lock->LockFile()) continue;  // goes last, with the lock
    std::error_code error;
    if (fs::remove_all(entry, error) > 0 && !error) ++removed;
  }
  return removed;
}

// The entries of folder grouped by the unique part that partOf finds in their names.
template <class PartOf>
int RemoveAbandonedIn(const fs::path& folder, PartOf partOf) {
  std::map<std::string, Named> byPart;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (std::optional<UniquePart> part = partOf(it->path().filename().string())) {
      Named& named = byPart.try_emplace(part->Text(), Named{*part, {}}).first->second;
      named.entries.push_back(it->path());
    }
  }
  int removed = 0;
  for (const auto& [text, named] : byPart) removed += RemoveAbandoned(folder, named);
  return removed;
}

}  // namespace

int RemoveLeftovers(const fs::path& folder) {
  return RemoveAbandonedIn(folder,
                           [](const std::string& name) { return UniquePart::FindIn(name); });
}

int RemoveLeftoversBeside(const fs::path& target) {
  const TemporaryName names(target);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // A lock file alone is what a writer left that died before it made its temporary.
  return RemoveAbandonedIn(folder, [&](const std::string& name) {
    std::optional<UniquePart> part = names.PartOf(name);
    return part ? part : TemporaryName::PartOfLock(name);
  });
}

}  // namespace tolvaren::files
