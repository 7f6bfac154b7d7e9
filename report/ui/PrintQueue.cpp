/*
 * Sends a finished PDF to a CUPS queue by running lp through posix_spawnp. The argument list is
 * built from the queue, the device mode's copies and duplex, and the title. lp's stdout and stderr
 * are both captured through one pipe. The result is empty when lp exits with 0; otherwise it is
 * lp's trimmed output, or its exit code or signal when it printed nothing.
 */
#include "report/ui/PrintQueue.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace tolvaren {

namespace {

// Drops trailing newlines and spaces so lp's message reads as one line, e.g. "lp: error\n" becomes
// "lp: error".
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string SendPdfToQueue(const std::string& queue, const std::string& pdf,
                           const std::string& title, const TvoDevMode& devMode) {
  std::vector<std::string> args = {"lp", "-d", queue};
  if (devMode.fields & kDmCopies) {
    args.push_back("-n");
    // A copy count below 1 is sent as 1, so copies 0 gives "-n 1".
    args.push_back(std::to_string(std::max(1, devMode.copies)));
  }
  if (devMode.fields & kDmDuplex) {
    args.push_back("-o");
    // Duplex 2 means long edge and 3 means short edge; any other value prints one-sided.
    args.push_back(devMode.duplex == 2   ? "sides=two-sided-long-edge"
                   : devMode.duplex == 3 ? "sides=two-sided-short-edge"
                                         : "sides=one-sided");
  }
  if (!title.empty()) {
    args.push_back("-t");
    args.push_back(title);
  }
  // "--" ends the options, so a PDF path starting with "-" is still taken as the file.
  args.push_back("--");
  args.push_back(pdf);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // lp's answer (its request id, or why it refused) comes back through a pipe.
  int out[2];
  if (pipe(out) != 0) return std::string("pipe: ") + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout and stderr both go to the pipe's write end, and the child closes both
  // original pipe descriptors.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "lp", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read reports end of file once lp exits; without this,
  // the loop below would never end.
  close(out[1]);
  std::string said;
  if (spawned == 0) {
    char buffer[512];
    // Reads until end of file, retries after EINTR and stops on any other read error.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      said.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(out[0]);
  // posix_spawnp returns its error number directly rather than setting errno.
  if (spawned != 0) return "lp 不能运行：" + std::string(std::strerror(spawned));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit code 0 counts as accepted even though lp printed its request id.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  said = Trimmed(said);
  if (!said.empty()) return said;
  return WIFEXITED(status) ? "lp 退出码 " + std::to_string(WEXITSTATUS(status))
                           : "lp 被信号 " + std::to_string(WTERMSIG(status)) + " 终止";
}

}  // namespace tolvaren
