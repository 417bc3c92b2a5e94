// What only POSIX systems show of the data folder's lock and the peer check: the lock goes with
// a killed holder and stays out of the programs it starts; a socket's peer of another user is
// told apart from one of this user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "app/instance_lock.h"
#include "app/instance_peer.h"
#include "tests/support/child_as_linux.h"

namespace app {
namespace {

using Outcome = InstanceLock::Outcome;
using namespace std::chrono_literals;

constexpr uid_t kOtherUser = 65534;

// Waits up to a minute for `condition`, checking often.
template <typename Condition>
bool eventually(Condition condition) {
  for (auto waited = 0ms; waited < 60s; waited += 20ms) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

TEST(InstanceLockPosix, AKilledHolderLeavesTheLockFreeAndProgramsItStartedDoNotKeepIt) {
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath("instance.lock").toStdString();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    InstanceLock lock(file);
    if (lock.tryTake() != Outcome::Taken) ::_exit(1);
    // A program the holder starts, living on after it: it must not inherit the lock.
    if (::fork() == 0) {
      ::execlp("sleep", "sleep", "20", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  InstanceLock lock(file);
  EXPECT_EQ(lock.tryTake(), Outcome::HeldElsewhere);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(eventually([&] { return lock.tryTake() == Outcome::Taken; })) << lock.error();
  ::close(ready[0]);
  ::close(ready[1]);
}

// A listening socket in a folder everyone may enter, and its path.
struct Listener {
  QTemporaryDir folder;
  std::string path;
  int fd = -1;
  Listener() {
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ExeOther |
                                             QFileDevice::WriteOther | QFileDevice::ReadOther);
    path = folder.filePath("socket").toStdString();
  }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
};

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  return address;
}

int listenAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = addressOf(path);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0777) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int connectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = addressOf(path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

using testsupport::ChildAs;

TEST(InstancePeerPosix, EachEndTellsThisUserFromAnother) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  for (const uid_t peer : {::geteuid(), kOtherUser}) {
    const bool same = peer == ::geteuid();
    SCOPED_TRACE("peer user " + std::to_string(peer));
    {
      // We listen, the peer connects.
      Listener listener;
      listener.fd = listenAt(listener.path);
      ASSERT_GE(listener.fd, 0);
      ChildAs client(peer, [&] { return connectTo(listener.path) >= 0; });
      ASSERT_TRUE(client.ok());
      const int accepted = ::accept(listener.fd, nullptr, nullptr);
      ASSERT_GE(accepted, 0);
      EXPECT_EQ(clientIsThisUser(accepted), same);
      ::close(accepted);
    }
    {
      // The peer listens, we connect.
      Listener listener;
      ChildAs server(peer, [&] { return listenAt(listener.path) >= 0; });
      ASSERT_TRUE(server.ok());
      const int connected = connectTo(listener.path);
      ASSERT_GE(connected, 0);
      EXPECT_EQ(serverIsThisUser(connected), same);
      ::close(connected);
    }
  }
}

TEST(InstancePeerPosix, WhatIsNoSocketIsAStranger) {
  EXPECT_FALSE(clientIsThisUser(-1));
  EXPECT_FALSE(serverIsThisUser(-1));
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_FALSE(clientIsThisUser(pipeEnds[0]));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace app
