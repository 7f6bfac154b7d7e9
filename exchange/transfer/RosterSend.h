#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "exchange/database/ExchangeDatabase.h"

namespace tolvaren::exchange {

// The send wizard's work, headless: every prompt and message goes through the UiHost.
class TRosterSend {
 public:
  // sendDir: where the exchange database and the packed file are made (the Send folder).
  explicit TRosterSend(std::filesystem::path sendDir);

  // The rosters the user may send: public ones and the owner's own, in list order.
  std::vector<ExchangeRosterEntry> LoadRosterList() const;

  // Next on the first page: false with "请选择你要发送的名册" when nothing is checked.
  bool CheckSelection(std::span<const int> mcids) const;

  // Finish: packs the chosen rosters into targetDir/VUVExData.GDT. True after "发送成功!";
  // false after the failure's message, or when the user keeps an existing target. No file of
  // the send is left in the send folder on any path.
  bool Send(std::span<const int> mcids, const std::filesystem::path& targetDir) const;

 private:
  // Writes the chosen rosters into a new exchange database at path.
  void WriteDatabase(std::span<const int> mcids, const std::filesystem::path& path) const;

  std::filesystem::path sendDir_;
};

}  // namespace tolvaren::exchange
