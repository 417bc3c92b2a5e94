// A child process that acts as another user, for tests of what one user may do to another's
// program. Only system calls run in the child: it is a copy of a threaded process.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class ChildAs {
 public:
  // The child takes `user`'s identity, runs `work` and says whether both went well, then runs
  // `after` (by default it waits to be killed, keeping its sockets open).
  template <typename Work, typename After>
  ChildAs(uid_t user, Work work, After after) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const bool ok =
          ::setresgid(user, user, user) == 0 && ::setresuid(user, user, user) == 0 && work();
      (void)!::write(ready[1], ok ? "y" : "n", 1);
      after();
      ::_exit(0);
    }
    char byte = 0;
    ok_ = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  template <typename Work>
  ChildAs(uid_t user, Work work) : ChildAs(user, work, [] { ::pause(); }) {}
  ~ChildAs() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ChildAs(const ChildAs&) = delete;
  ChildAs& operator=(const ChildAs&) = delete;

  bool ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace testsupport
