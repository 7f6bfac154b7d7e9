// Receives under attack, in one home folder: two receives of different exchange files at once,
// round after round, and receives killed (SIGKILL) half way through a large file. Prints what
// each receive listed and what the kills left in the receive folder, before and after a later
// receive.
//   bench_receive_attack FOLDER [ROUNDS] [KILLS]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "exchange/archive/BackupFile.h"
#include "exchange/database/ExchangeDatabase.h"
#include "exchange/transfer/RosterReceive.h"

namespace fs = std::filesystem;
using namespace tolvaren;

namespace {

// An exchange file in folder holding rosters of these names; padding bytes of zeros in each
// layout make the database as large as asked.
void MakeExchangeFile(const fs::path& folder, const std::vector<std::string>& names,
                      std::size_t padding) {
  fs::create_directories(folder);
  const fs::path database = folder / "VUVExData.mdb";
  fs::remove(database);
  {
    exchange::ExchangeDatabase db = exchange::ExchangeDatabase::Create(database);
    int id = 1;
    for (const std::string& name : names) {
      exchange::ExchangeRow row(exchange::RosterColumns().size());
      row[exchange::RosterColumn("MCID")] = db::DbValue(id++);
      row[exchange::RosterColumn("MCName")] = db::DbValue(name);
      row[exchange::RosterColumn("Range")] = db::DbValue(db::Blob(padding));
      db.AppendRoster(row);
    }
    db.Close();
  }
  TQXBackupFile packer;
  packer.SetBackupTitle("Dravel By Merriwen");
  fs::remove(folder / "VUVExData.GDT");
  if (!packer.BackupFile(database.string(), folder / "VUVExData.GDT")) std::exit(3);
  fs::remove(database);
}

// 0 its own rosters, 1 another file's, 2 refused.
int Receive(const fs::path& receiveDir, const fs::path& carry, std::vector<std::string> own) {
  exchange::TRosterReceive receive(receiveDir);
  if (!receive.ReadExchangeFile(carry)) return 2;
  std::vector<std::string> listed;
  for (const auto& entry : receive.Rosters()) listed.push_back(entry.MCName);
  std::sort(listed.begin(), listed.end());
  std::sort(own.begin(), own.end());
  return listed == own ? 0 : 1;
}

std::uintmax_t FolderBytes(const fs::path& folder, int& files) {
  std::uintmax_t bytes = 0;
  files = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    ++files;
    bytes += entry.is_regular_file() ? entry.file_size() : 0;
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_receive_attack FOLDER [ROUNDS] [KILLS]\n");
    return 2;
  }
  const fs::path root = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  const int kills = argc > 3 ? std::atoi(argv[3]) : 12;
  fs::remove_all(root);
  const fs::path receiveDir = root / "Recive";
  const std::vector<std::string> a = {"甲一", "甲二"}, b = {"乙一", "乙二"};
  MakeExchangeFile(root / "a", a, 256 << 10);
  MakeExchangeFile(root / "b", b, 256 << 10);
  MakeExchangeFile(root / "large", {"丙"}, 200 << 20);

  int counts[3] = {};
  for (int round = 0; round < rounds; ++round) {
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = ::fork();
      if (children[i] == 0) ::_exit(Receive(receiveDir, root / (i ? "b" : "a"), i ? b : a));
    }
    for (pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      ++counts[WIFEXITED(status) && WEXITSTATUS(status) <= 2 ? WEXITSTATUS(status) : 2];
    }
  }
  std::printf(
      "receives at once: %d rounds, %d receives: %d own rosters, %d another file's, "
      "%d refused\n",
      rounds, 2 * rounds, counts[0], counts[1], counts[2]);

  // Killed once its unpacking has begun: a new partial file of over 1 MB is in the receive folder.
  int killed = 0;
  for (int k = 0; k < kills; ++k) {
    const auto partials = [&] {
      std::set<fs::path> names;
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(receiveDir, error))
        if (entry.path().extension() == ".part" && entry.file_size(error) > (1 << 20))
          names.insert(entry.path());
      return names;
    };
    const std::set<fs::path> before = partials();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(Receive(receiveDir, root / "large", {"丙"}));
    bool partial = false;
    while (!partial && ::waitpid(child, nullptr, WNOHANG) == 0) {
      for (const fs::path& name : partials()) partial = partial || !before.count(name);
    }
    if (partial) killed += ::kill(child, SIGKILL) == 0;
    ::waitpid(child, nullptr, 0);
  }
  int files = 0;
  const std::uintmax_t left = FolderBytes(receiveDir, files);
  std::printf("after %d kills: %d files, %ju bytes in the receive folder\n", killed, files, left);
  const int next = Receive(receiveDir, root / "a", a);
  const std::uintmax_t after = FolderBytes(receiveDir, files);
  std::printf("after the next receive (%s): %d files, %ju bytes in the receive folder\n",
              next == 0 ? "own rosters" : "failed", files, after);
  return 0;
}
