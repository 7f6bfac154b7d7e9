// tolvaren-host: the suite's host program in miniature. It loads the module with dlopen, builds
// the records from its command line, calls the named exports and prints their out arguments,
// one "name: value" line each. With --save-as it keeps each data file it is handed, also as
// Excel and HTML, as a host shows a filled roster.
#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "foundation/seams/SysInfo.h"
#include "foundation/session/Log.h"
#include "foundation/session/PublicVars.h"
#include "host/HostArgs.h"
#include "host/PrintPdf.h"
#include "include/Tolvaren.h"
#include "platform/files/FileLock.h"
#include "platform/files/Leftovers.h"
#include "platform/files/WholeFile.h"
#include "platform/sheet/CalculatedSheet.h"
#include "platform/sheet/RunOnThreads.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/text/Utf.h"

namespace {

// Counted wide strings the host owns: same layout as the library's, freed by the host.
class HostStrings {
 public:
  ~HostStrings() {
    for (char16_t* s : owned_) TolvarenFreeString(s);
  }
  char16_t* Make(const std::string& utf8) {
    const std::u16string text = tolvaren::utf::ToUtf16(utf8);
    const auto bytes = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
    auto* block = static_cast<char*>(std::malloc(sizeof bytes + bytes + sizeof(char16_t)));
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof bytes);
    std::memcpy(chars, text.data(), bytes);
    chars[text.size()] = 0;
    owned_.push_back(chars);
    return chars;
  }

 private:
  std::vector<char16_t*> owned_;
};

std::string Text(const char16_t* s) {
  if (!s) return {};
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const char*>(s) - sizeof bytes, sizeof bytes);
  return tolvaren::utf::FromUtf16(std::u16string_view(s, bytes / sizeof(char16_t)));
}

struct Library {
  void* handle = nullptr;
  ~Library() {
    if (handle) dlclose(handle);
  }
  template <class F>
  F Get(const std::string& name) const {
    return reinterpret_cast<F>(dlsym(handle, name.c_str()));
  }
};

const char* Bool(bool b) {
  return b ? "true" : "false";
}

// The data file has one name per home, and the module's own turn on it ends with the call:
// hosts of one home take turns from the call until they have kept or printed the file, so that
// another host's call cannot replace it in between.
// A home where no lock can be taken gets no turn: the call itself then fails and says why.
// A host that waits says for whom, and gives up after the bound of TOLVAREN_HOST_WAIT seconds
// (TurnWaitFromEnvironment): a host stopped while it holds the turn, or hung on a frozen home,
// must not hold the others for ever. The module bounds its own turn on the data file by the same
// variable.
class TurnNotTaken : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<who> (process <id> on <machine>)", or who alone when the holder cannot be told.
std::string Whom(const std::string& who, const std::string& holder) {
  return who + (holder.empty() ? "" : " (" + holder + ")");
}

// The turn of lockFile, waited for at most bound, saying for whom at once. Raises TurnNotTaken
// when the bound passes, and Error when no lock can be taken there.
std::unique_ptr<tolvaren::files::FileLock> TurnOn(const std::string& lockFile,
                                                  std::chrono::seconds bound) {
  const std::string who = "another call of this home";
  const auto waiting = [&](const std::string& holder) {
    std::cerr << "tolvaren-host: waiting for " << Whom(who, holder)
              << " to finish with the data file; giving up after " << bound.count() << " s\n";
  };
  try {
    return std::make_unique<tolvaren::files::FileLock>(lockFile, bound, waiting);
  } catch (const tolvaren::files::LockWaitExpired& e) {
    throw TurnNotTaken("gave up after " + std::to_string(bound.count()) + " s waiting for " +
                       Whom(who, e.Holder()) + "; nothing was written");
  }
}

// The host's turn on the data file, held until the file is kept or printed; null, after saying
// why, when none can be taken. The module's own turn, which every program calling the library
// takes, is waited for here too, where the wait can be said as it happens, and let go just
// before the call: should another caller take it in between, the module waits by the same bound
// and logs it.
std::unique_ptr<tolvaren::files::FileLock> DataFileTurn(std::chrono::seconds bound) {
  const std::string dataFile = tolvaren::PublicVar().GetDataFileName();
  std::unique_ptr<tolvaren::files::FileLock> turn;
  try {
    turn = TurnOn(dataFile + ".host.lock", bound);
  } catch (const TurnNotTaken&) {
    throw;
  } catch (const std::exception& e) {
    std::cerr << "tolvaren-host: no turn on the data file: " << e.what() << "\n";
    return nullptr;
  }
  try {
    TurnOn(dataFile + ".lock", bound);
  } catch (const TurnNotTaken&) {
    throw;
  } catch (const std::exception&) {
    // The call itself then fails and says why.
  }
  return turn;
}

// Writers of one --save-as target put their sets in place in turn, whatever their homes: under
// a lock beside the target (".<name>.lock", as the temporaries are protected by theirs), so that
// the set in place is one writer's. A writer that waits says for whom and gives up after bound.
std::unique_ptr<tolvaren::files::FileLock> PlacingTurn(const std::filesystem::path& target,
                                                       std::chrono::seconds bound) {
  const std::string who = "another writer of " + target.string();
  const auto waiting = [&](const std::string& holder) {
    std::cerr << "tolvaren-host: waiting for " << Whom(who, holder)
              << " to put its files in place; giving up after " << bound.count() << " s\n";
  };
  const std::filesystem::path lock =
      target.parent_path() / ("." + target.filename().string() + ".lock");
  try {
    return std::make_unique<tolvaren::files::FileLock>(lock, bound, waiting);
  } catch (const tolvaren::files::LockWaitExpired& e) {
    throw std::runtime_error("gave up after " + std::to_string(bound.count()) + " s waiting for " +
                             Whom(who, e.Holder()) + "; nothing was placed");
  }
}

// Keeps the data file the library wrote as target, and the sheet it holds as Excel and HTML
// beside it. False, after saying why, when there is nothing to keep or it cannot be converted.
// The three are written aside first and put in place only when all are complete, so a failure
// keeps the previous set whole; only a failure (or a kill) between the renames mixes the set,
// and that is said.
bool SaveDataFile(const std::string& dataFile, const std::string& target,
                  std::chrono::seconds bound) {
  namespace fs = std::filesystem;
  if (dataFile.empty() || !fs::exists(dataFile)) {
    std::cout << "SavedAs: (no data file)\n";
    return false;
  }
  const fs::path path(target);
  fs::path excel = path, html = path;
  excel.replace_extension(".xlsx");
  html.replace_extension(".html");
  const struct {
    const char* label;
    fs::path file;
    int type;
  } set[] = {{"SavedAs", path, tolvaren::kFileWorkbook},
             {"Excel", excel, tolvaren::kFileExcel},
             {"Html", html, tolvaren::kFileHtml}};
  std::vector<std::string> placed;
  try {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    for (const auto& file : set) tolvaren::files::RemoveLeftoversBeside(file.file);
    const tolvaren::files::ScratchFolder staging(path);
    // The data file is the workbook already: copied, not written again. The sheet is read from
    // the copy, so the three hold this call's roster even if another call replaces the data
    // file now.
    const fs::path workbook = staging.Path() / path.filename();
    tolvaren::files::CopyWhole(dataFile, workbook);
    tolvaren::TF1Book6 sheet;
    sheet.Read(workbook.string());
    // The other two are written side by side from the finished sheet, which no thread changes.
    const tolvaren::CalculatedSheet finished(sheet);
    std::atomic<std::size_t> next{1};
    tolvaren::RunOnThreads(std::size(set) - 1, [&] {
      for (std::size_t i; (i = next++) < std::size(set);)
        finished.Write((staging.Path() / set[i].file.filename()).string(), set[i].type);
    });
    const auto turn = PlacingTurn(path, bound);
    for (const auto& file : set) {
      staging.Place(file.file);
      placed.push_back(file.file.string());
      std::cout << file.label << ": " << file.file.string() << "\n";
    }
    return true;
  } catch (const std::exception& e) {
    std::cerr << "tolvaren-host: cannot keep " << dataFile << " as " << target << ": " << e.what()
              << "\n";
    if (!placed.empty()) {
      std::cerr << "tolvaren-host: the set is mixed: only";
      for (const std::string& file : placed) std::cerr << " " << file;
      std::cerr << " holds this call's roster\n";
      std::cout << "SavedAs: (mixed)\n";
    } else {
      std::cout << "SavedAs: (failed)\n";
    }
    return false;
  }
}

const char* const kExports[] = {"ShowZPTolvarenForm",      "ShowPXTolvarenForm",
                                "OutZPDidaVarDataFile",    "OutPXDidaVarDataFile",
                                "ShowTolvarenRefreshForm", "ShowTolvarenMainForm2",
                                "ShowRefreshDataForm2",    "ShowRefreshDataForm",
                                "ShowAddTolvarenForm",     "ShowTolvarenMainForm"};

// Calls f with each line of text that the module logged for this process: a line starts with
// its time stamp and the process tag of its writer; the lines that follow without a time stamp
// belong to it.
template <class F>
void ForEachOwnLine(const std::string& text, F f) {
  const std::string tag = tolvaren::LogProcessTag() + " ";
  // "yyyy-MM-dd hh:mm:ss "
  const auto startsEntry = [](std::string_view line) {
    constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd ";
    if (line.size() < shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
      if (shape[i] == 'd' ? line[i] < '0' || line[i] > '9' : line[i] != shape[i]) return false;
    return true;
  };
  bool own = false;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + start, end - start);
    if (startsEntry(line)) {
      own = line.substr(20).starts_with(tag);
      if (own) f(line, line.substr(20 + tag.size()));
    } else if (own) {
      f(line, std::string_view());
    }
    start = end;
  }
}

// What the module writes into its log during one call of this process, to be said on standard
// error: the lines other processes of the home write meanwhile are theirs.
class ModuleLog {
 public:
  ModuleLog() : path_(tolvaren::RealSysInfo().HomeDir() / "tolvaren.log") { start_ = Size(); }
  std::string Since() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(start_));
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::string own;
    ForEachOwnLine(text, [&](std::string_view line, std::string_view) { own += line; });
    if (!own.empty() && own.back() != '\n') own += '\n';
    return own;
  }

 private:
  std::uintmax_t Size() const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    return error ? 0 : size;
  }
  std::filesystem::path path_;
  std::uintmax_t start_ = 0;
};

// Whether the module logged a call of this process as failed ("<export> failed: <why>"). What
// else it logs during a call that worked (a window id that names no window, a refill or a
// received file it refused) is said, but the call did its work.
bool LoggedAsFailed(const std::string& said) {
  bool failed = false;
  ForEachOwnLine(said, [&](std::string_view, std::string_view text) {
    for (const char* name : kExports)
      failed = failed || text.starts_with(std::string(name) + " failed: ");
  });
  return failed;
}

// Calls a data-file export, prints its out arguments, and keeps and prints the file as the command
// line asks. Whether the call handed back a file and all that was asked of it was done. The
// call's own result tells: a call that wrote no file leaves the numeric outs as the host put them
// (or logs its failure); the file named may then be another call's, and is neither kept nor
// printed.
bool CallDataFileExport(const Library& library, const std::string& name,
                        const TTolvarenParam& param, const HostArgs& args,
                        std::chrono::seconds turnWait, const ModuleLog& log) {
  using DataFileFn = void (*)(const TTolvarenParam*, int32_t*, int32_t*, int32_t*, char16_t**);
  using DataFile1Fn = void (*)(const TTolvarenParam*, int32_t*, int32_t*, char16_t**);
  // -1 marks an out argument the call left as the host put it.
  constexpr int32_t kUnset = -1;
  int32_t maxRow = kUnset, maxCol = kUnset, fixedRows = kUnset;
  char16_t* fileName = nullptr;
  const bool withFixedRows = name != "ShowRefreshDataForm";
  const auto turn = DataFileTurn(turnWait);
  if (withFixedRows)
    library.Get<DataFileFn>(name)(&param, &maxRow, &maxCol, &fixedRows, &fileName);
  else
    library.Get<DataFile1Fn>(name)(&param, &maxRow, &maxCol, &fileName);
  const std::string dataFile = Text(fileName);
  TolvarenFreeString(fileName);
  const bool written = maxRow != kUnset && maxCol != kUnset &&
                       (!withFixedRows || fixedRows != kUnset) && !LoggedAsFailed(log.Since());
  const bool ours = written && !dataFile.empty() && std::filesystem::exists(dataFile);
  std::cout << "MaxRow: " << maxRow << "\nMaxCol: " << maxCol;
  if (withFixedRows) std::cout << "\nFixedRows: " << fixedRows;
  std::cout << "\nFileName: " << dataFile << "\nFileExists: " << Bool(ours) << "\n";
  bool handedBack = ours;
  if (!args.saveAs.empty()) {
    if (ours)
      handedBack = SaveDataFile(dataFile, args.saveAs, turnWait);
    else
      std::cout << "SavedAs: (no data file)\n";
  }
  if (!args.printPdf.empty()) {
    if (ours)
      handedBack = PrintDataFileToPdf(dataFile, args.printPdf) && handedBack;
    else
      std::cout << "Printed: (no data file)\n";
  }
  return handedBack;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit then fails with EFBIG, which every writer reports as a
  // failed file, instead of killing the host before it says what it did.
  ::signal(SIGXFSZ, SIG_IGN);
  HostArgs args;
  try {
    args = ParseHostArgs(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tolvaren-host: " << e.what() << "\n" << HostUsage();
    return 2;
  }
  if (args.help) {
    std::cout << HostUsage();
    return 0;
  }
  if (args.library.empty()) {
    const auto self = std::filesystem::canonical("/proc/self/exe");
    args.library = (self.parent_path() / "libTolvaren.so").string();
  }

  Library library;
#ifdef __SANITIZE_ADDRESS__
  // Qt's static initialisers allocate when the library loads; after dlclose LeakSanitizer could
  // no longer see them as reachable and would report them as the host's leaks.
  constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
  constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL;
#endif
  library.handle = dlopen(args.library.c_str(), kLoadFlags);
  if (!library.handle) {
    std::cerr << "tolvaren-host: cannot load " << args.library << ": " << dlerror() << "\n";
    return 3;
  }

  const std::optional<std::chrono::seconds> bound = tolvaren::files::TurnWaitFromEnvironment();
  if (!bound) {
    std::cerr << "tolvaren-host: TOLVAREN_HOST_WAIT is not a number of seconds: "
              << std::getenv("TOLVAREN_HOST_WAIT") << "\n";
    return 2;
  }
  const std::chrono::seconds turnWait = *bound;

  HostStrings strings;
  TCommParam comm{};
  comm.ServerName = strings.Make(args.server);
  comm.Password = strings.Make(args.password);
  comm.DatabaseName = strings.Make(args.database);
  comm.AppHandle = args.window;
  comm.UserName = strings.Make(args.user);
  comm.DBUserID = strings.Make(args.login);
  TTolvarenParam param{};
  param.CommParam = comm;
  param.Condition = strings.Make(args.condition);
  param.PersonSource = strings.Make(args.personSource);
  param.AutoRefresh = args.autoRefresh ? 1 : 0;
  param.MCID = args.mcid;
  param.MCIDList = strings.Make(args.mcidList);
  param.ModuleList = strings.Make(args.moduleList);

  bool allDone = true;
  for (const std::string& name : args.exports) {
    std::cout << "export: " << name << "\n";
    const ModuleLog log;
    // Data-file exports fail when they hand back no file; the others when the module logged the
    // call as failed.
    std::optional<bool> handedBack;
    using DesignerFn = bool (*)(const TCommParam*, int32_t*);
    if (!library.Get<void*>(name)) {
      std::cerr << "tolvaren-host: the library has no export " << name << "\n";
      return 3;
    }
    if (name == "OutZPDidaVarDataFile" || name == "OutPXDidaVarDataFile" ||
        name == "ShowRefreshDataForm2" || name == "ShowRefreshDataForm") {
      try {
        handedBack = CallDataFileExport(library, name, param, args, turnWait, log);
      } catch (const TurnNotTaken& e) {
        std::cerr << "tolvaren-host: " << e.what() << "\n";
        std::cerr << "tolvaren-host: " << name << " failed\n";
        allDone = false;
        continue;
      }
    } else if (name == "ShowZPTolvarenForm" || name == "ShowPXTolvarenForm") {
      int32_t mcid = args.mcid;
      const bool result = library.Get<DesignerFn>(name)(&comm, &mcid);
      std::cout << "Result: " << Bool(result) << "\nMCID: " << mcid << "\n";
    } else if (name == "ShowTolvarenRefreshForm") {
      char16_t* source = strings.Make(args.personSource);
      char16_t* passed = source;
      const bool result =
          library.Get<bool (*)(const TCommParam*, char16_t**)>(name)(&comm, &source);
      std::cout << "Result: " << Bool(result) << "\nPersonSource: " << Text(source) << "\n";
      if (source != passed) TolvarenFreeString(source);  // a new string from the library
    } else if (name == "ShowTolvarenMainForm2") {
      library.Get<void (*)(const TTolvarenParam*, bool)>(name)(&param, args.personSourceIsParam);
    } else if (name == "ShowTolvarenMainForm") {
      library.Get<void (*)(const TTolvarenParam*)>(name)(&param);
    } else if (name == "ShowAddTolvarenForm") {
      library.Get<void (*)(const TCommParam*)>(name)(&comm);
    } else {
      std::cerr << "tolvaren-host: unknown export " << name << "\n";
      return 2;
    }
    std::cout << "returned: " << name << "\n";
    std::cout.flush();
    const std::string said = log.Since();
    if (!said.empty()) std::cerr << said;
    const bool done = handedBack ? *handedBack : !LoggedAsFailed(said);
    if (!done) std::cerr << "tolvaren-host: " << name << " failed\n";
    allDone = allDone && done;
  }
  return allDone ? 0 : 4;
}
