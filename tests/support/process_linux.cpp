/*
 * Runs a program with its output sent to files in a temporary folder, polls for its end, then
 * reads the files back. Because these are files and not pipes, a program that writes a lot cannot
 * block on a full pipe while nobody reads. The folder lives as long as the call to runToEnd, so
 * the texts are copied out before it goes.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/process.h"

// POSIX leaves it to the program to declare this variable. Passing it on gives the child this
// process's environment.
extern char** environ;

namespace testsupport {

namespace {

// A folder for the program's output, removed with it.
class OutputFolder {
 public:
  OutputFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quilmara-run-XXXXXX").string();
    // mkdtemp fills in the name in place; a constructed OutputFolder therefore has a real folder.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~OutputFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The exit status, or -1 when a signal ended the program or it overran `timeout` (then killed).
int waitForEnd(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  auto pause = std::chrono::microseconds(200);
  // With WNOHANG the call returns 0 while the program still runs; its end or an error leaves the
  // loop.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The killed program is still waited for, so it leaves no zombie and has ended before its
      // output is read.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
  // An exit with status 3 gives 3, while a program ended by a signal has no exit status and gives
  // -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Finished runToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  const OutputFolder folder;
  const std::string output = folder.file("stdout"), errors = folder.file("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  // The pointers refer to the strings in `argv`, which outlive the call. The cast is there because
  // posix_spawnp takes `char*`, though it does not change the text.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // `argv` must hold at least the program's name, which is also what PATH is searched for. Failure
  // comes back as the returned error number, not through errno.
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  const int status = waitForEnd(pid, timeout);
  return {status, readFile(output), readFile(errors)};
}

void run(const std::vector<std::string>& argv) {
  const Finished done = runToEnd(argv);
  // The -1 of a signal or an overrun counts as a failure too.
  if (done.status != 0) throw std::runtime_error(argv[0] + " failed: " + done.errors);
}

}  // namespace testsupport
