#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exchange/database/ExchangeDatabase.h"
#include "platform/files/WholeFile.h"

namespace tolvaren::exchange {

// The receive wizard's work, headless: every message goes through the UiHost.
class TRosterReceive {
 public:
  // receiveDir: where the exchange file is copied and unpacked (the Recive folder). A file whose
  // database would unpack to more than limit bytes is refused.
  explicit TRosterReceive(std::filesystem::path receiveDir,
                          std::uint64_t limit = kMaxExchangeDatabaseBytes);

  // Next on the first page: copies sourceDir/VUVExData.GDT into the receive folder, unpacks its
  // database and lists its rosters. Every run works on copies of its own, so receives of other
  // processes in the same folder never mix with it; the database is left in the folder as
  // VUVExData.mdb once read. False after the failure's message ("文件格式错误" for anything
  // that is not our exchange file, "解密失败" with the archive's text under "警告" for a damaged
  // one); the technical reason goes to the log. The suite database is not touched.
  bool ReadExchangeFile(const std::filesystem::path& sourceDir);
  const std::vector<ExchangeRosterEntry>& Rosters() const { return rosters_; }

  // Finish: imports the checked rosters. True after "接收完毕"; false after
  // "请选择需要接收的登记表" or after a roster failed (the rosters before it stay).
  bool Import(std::span<const int> mcids);
  // Whether any roster went in since this object was made.
  bool Received() const { return received_ > 0; }

  // The database the last read left in the receive folder.
  std::filesystem::path DatabasePath() const;

  // Asked every 20 ms while another receive of the home holds the receive folder's database,
  // with that receive's holder ("process <id> on <machine>", which WaitedForText says to the user)
  // and how long this one has waited: true to wait on, false to give up the read, which then
  // says so. The default waits the bound of
  // TurnWaitFromEnvironment (FileLock.h), and says so in the log; a window shows the wait and
  // lets its user cancel it.
  using TurnWaiter =
      std::function<bool(const std::string& holder, std::chrono::steady_clock::duration waited)>;
  void SetTurnWaiter(TurnWaiter waiter) { waiter_ = std::move(waiter); }

 private:
  // Steps of ReadExchangeFile; each throws the message to show.
  void Unpack(const std::filesystem::path& sourceDir);

  std::filesystem::path receiveDir_;
  std::uint64_t limit_;
  // The run's own database, open while it lives.
  std::optional<files::ScratchFile> ownCopy_;
  std::optional<ExchangeDatabase> database_;
  std::vector<ExchangeRosterEntry> rosters_;
  int received_ = 0;
  TurnWaiter waiter_;
};

// "另一次接收（进程 <id>，计算机 <machine>）" for a lock's holder ("process <id> on <machine>",
// or empty when it cannot be told).
std::string WaitedForText(const std::string& holder);

}  // namespace tolvaren::exchange
