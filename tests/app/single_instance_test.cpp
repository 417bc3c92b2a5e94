// One program per data folder: a later start brings the running one's control window to the
// front and ends, whatever runtime folder each start has; a socket left by a killed program does
// not stand in the way, not even of two starts at once; the running program answers its requests
// one word a line; and another user can neither stop it nor keep it from starting.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "app/instance_name.h"
#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"
#include "tests/support/child_as_linux.h"

namespace {

using namespace apptest;

std::string dataFolderOf(const std::string& home) {
  return home + "/data/com.norvendale.quilmara";
}

std::string tagOf(const std::string& home) {
  return app::folderTag(QString::fromStdString(dataFolderOf(home))).toStdString();
}

// A socket at `path` with nobody listening: what a killed program leaves behind.
int bindSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  ::chmod(path.c_str(), 0777);  // the worst case: anyone may connect
  return fd;
}

bool leaveDeadSocket(const std::string& path) {
  const int fd = bindSocket(path);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// Another user's socket at `path`, made by a child process acting as `user`: one that answers
// "ok" to every line, as a program that wants to be taken for ours would, or a dead one.
class ForeignSocket {
 public:
  enum class Kind { Answering, Dead };

  ForeignSocket(uid_t user, const std::string& path, Kind kind)
      : child_(
            user,
            [&] {
              fd_ = bindSocket(path);
              return fd_ >= 0 && (kind == Kind::Dead || ::listen(fd_, 8) == 0);
            },
            [&] {
              if (kind == Kind::Dead) return;
              for (;;) {
                const int client = ::accept(fd_, nullptr, nullptr);
                char request[64];
                if (client >= 0 && ::read(client, request, sizeof request) > 0) {
                  (void)!::write(client, "ok\n", 3);
                }
                ::close(client);
              }
            }) {}
  bool ok() const { return child_.ok(); }

 private:
  int fd_ = -1;  // in the child only
  testsupport::ChildAs child_;
};

constexpr uid_t kRoot = 0, kNobody = 65534, kDaemon = 1;

// The machine as another user sees it: a shared temporary folder (sticky, open to all, as /tmp
// is) and a home of the program's user, where the program runs without a runtime folder, as
// under su, ssh or cron.
class SharedMachine {
 public:
  explicit SharedMachine(uid_t programUser) : user_(programUser) {
    QFile::setPermissions(root_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    QDir().mkpath(temporary());
    ::chmod(QFile::encodeName(temporary()).constData(), 01777);
    for (const char* folder : {"home/data", "home/config", "home/cache", "home/runtime"}) {
      QDir().mkpath(root_.filePath(folder));
      EXPECT_EQ(::chown(QFile::encodeName(root_.filePath(folder)).constData(), user_, user_), 0);
    }
    EXPECT_EQ(::chown(QFile::encodeName(root_.filePath("home")).constData(), user_, user_), 0);
  }

  std::string home() const { return root_.filePath("home").toStdString(); }
  QString temporary() const { return root_.filePath("tmp"); }
  // The name the program's socket had in the shared temporary folder, before it moved into a
  // folder of the user's own.
  std::string oldSocketName() const {
    return (temporary() + QStringLiteral("/quilmara-%1-").arg(user_)).toStdString() + tagOf(home());
  }
  std::string privateFolder() const {
    return (temporary() + QStringLiteral("/quilmara-%1").arg(user_)).toStdString();
  }

  std::unique_ptr<App> start() const {
    const QStringList environment = {"XDG_RUNTIME_DIR=", "TMPDIR=" + temporary(),
                                     "HOME=" + root_.filePath("home"),
                                     "XDG_CACHE_HOME=" + root_.filePath("home/cache")};
    QStringList runner;
    if (user_ != ::geteuid()) {
      runner = {"setpriv", QStringLiteral("--reuid=%1").arg(user_),
                QStringLiteral("--regid=%1").arg(user_), "--clear-groups", "--"};
    }
    return std::make_unique<App>(home(), environment, std::nullopt, QStringList{}, runner);
  }

 private:
  QTemporaryDir root_;
  uid_t user_;
};

struct UserCase {
  const char* name;
  uid_t programUser;
  uid_t otherUser;
  ForeignSocket::Kind socket;
  friend void PrintTo(const UserCase& c, std::ostream* out) { *out << c.name; }
};

class AnotherUser : public testing::TestWithParam<UserCase> {};

TEST_P(AnotherUser, ASocketOfTheirsAtTheOldSharedNameNeitherStopsNorBlocksTheStart) {
  const UserCase& c = GetParam();
  SharedMachine machine(c.programUser);
  const ForeignSocket foreign(c.otherUser, machine.oldSocketName(), c.socket);
  ASSERT_TRUE(foreign.ok());

  auto app = machine.start();
  EXPECT_TRUE(app->waitForOutput("[quilmara] app started OK\n")) << app->errors();
  EXPECT_TRUE(pollUntil([&] { return app->errors().find("control ready") != std::string::npos; }))
      << app->errors();
  EXPECT_FALSE(app->waitForExit(0ms).has_value()) << app->errors();

  // A second start of the same user still finds the first, and the first still answers.
  auto second = machine.start();
  EXPECT_EQ(second->waitForExit(), 0) << second->errors();
  EXPECT_EQ(second->output(), "");
  EXPECT_FALSE(app->waitForExit(0ms).has_value()) << app->errors();
  const QString socket =
      QString::fromStdString(machine.privateFolder() + "/quilmara-" + tagOf(machine.home()));
  struct stat status {};
  ASSERT_EQ(::lstat(QFile::encodeName(socket).constData(), &status), 0) << socket.toStdString();
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_uid, c.programUser);
  ASSERT_EQ(::lstat(machine.privateFolder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_EQ(status.st_uid, c.programUser);
}

INSTANTIATE_TEST_SUITE_P(
    RootAndAUser, AnotherUser,
    testing::Values(
        UserCase{"RootBesideAListeningSocket", kRoot, kNobody, ForeignSocket::Kind::Answering},
        UserCase{"RootBesideADeadSocket", kRoot, kNobody, ForeignSocket::Kind::Dead},
        UserCase{"UserBesideAListeningSocket", kNobody, kDaemon, ForeignSocket::Kind::Answering},
        UserCase{"UserBesideADeadSocket", kNobody, kDaemon, ForeignSocket::Kind::Dead}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The French text of the refusal that the program's start meets with `temporary` as its
// temporary folder and no runtime folder: the text its box shows.
std::string refusalText(const QString& temporary) {
  const auto saved = [](const char* name) {
    return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
  };
  const auto restore = [](const char* name, const std::optional<QByteArray>& value) {
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  };
  const auto runtime = saved("XDG_RUNTIME_DIR"), temporaryBefore = saved("TMPDIR");
  qunsetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", QFile::encodeName(temporary));
  std::string text;
  try {
    app::instanceServerName("/data");
  } catch (const app::SocketFolderError& error) {
    text = error.userText();
  }
  restore("XDG_RUNTIME_DIR", runtime);
  restore("TMPDIR", temporaryBefore);
  return text;
}

// Started from the desktop or at login, the user sees no standard error: a box says it too, in
// French, and the program ends when it is closed.
TEST(SingleInstance, ASocketFolderThatIsNotTheUsersOwnIsRefusedSayingWhy) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> make;
    const char* reason;
    const char* french;
  };
  const std::vector<Case> cases = {
      {"another user's folder",
       [](const std::string& folder) {
         ::mkdir(folder.c_str(), 0700);
         EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
       },
       "it belongs to user 65534, not to this user (0)",
       "il appartient à l'utilisateur 65534 et non à celui-ci (0)"},
      {"a link to a folder of this user",
       [](const std::string& folder) {
         const std::string target = folder + "-target";
         ::mkdir(target.c_str(), 0700);
         EXPECT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
       },
       "it is not a folder (a link or a file)",
       "ce n'est pas un dossier, mais un lien ou un fichier"},
      {"a file",
       [](const std::string& folder) {
         QFile(QString::fromStdString(folder)).open(QIODevice::WriteOnly);
       },
       "it is not a folder (a link or a file)",
       "ce n'est pas un dossier, mais un lien ou un fichier"},
      {"a folder open to everyone",
       [](const std::string& folder) {
         ::mkdir(folder.c_str(), 0700);
         ::chmod(folder.c_str(), 0777);
       },
       "other users have access to it", "d'autres utilisateurs y ont accès"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedMachine machine(kRoot);
    c.make(machine.privateFolder());
    auto app = machine.start();
    EXPECT_TRUE(pollUntil([&] {
      return app->errors().find("the folder " + machine.privateFolder() +
                                " for Quilmara's socket is refused: " + c.reason) !=
             std::string::npos;
    })) << app->errors();
    // No window of the program comes before the refusal, so the only window of this title is
    // the box.
    ASSERT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); })) << app->errors();
    EXPECT_FALSE(app->waitForExit(500ms).has_value()) << "ended before the user saw the box";
    EXPECT_EQ(refusalText(machine.temporary()),
              "Quilmara ne peut pas démarrer : le dossier " + machine.privateFolder() +
                  ", où il ouvre sa connexion locale, est refusé, car " + c.french +
                  ".\n\nSupprimez ce dossier, ou démarrez Quilmara avec XDG_RUNTIME_DIR désignant "
                  "un dossier qui n'appartient qu'à vous.");
    const QString box = QString::fromStdString(*x().findWindow("Quilmara"));
    x().tool({"xdotool", "windowactivate", "--sync", box, "key", "Return"});
    EXPECT_EQ(app->waitForExit(), 1) << app->errors();
    EXPECT_EQ(app->output(), "");
    EXPECT_FALSE(x().findWindow("Quilmara").has_value());
  }
}

TEST(SingleInstance, ASecondStartRevealsTheHiddenControlWindowAndEnds) {
  App first;
  const std::string control = startedControlWindow(first);
  const auto icon = trayIcon(first.pid());
  ASSERT_TRUE(icon.has_value());
  x().click(*icon, 12, 12);  // a left click hides the window
  ASSERT_TRUE(pollUntil([&] { return !x().isViewable(control); }));

  App second(first.home());
  const qint64 secondPid = second.pid();
  EXPECT_EQ(second.waitForExit(), 0) << second.errors();
  EXPECT_EQ(second.output(), "") << "the second start set itself up";
  EXPECT_TRUE(pollUntil([&] { return x().isViewable(control) && x().hasFocus(control); }));
  EXPECT_EQ(trayIcon(first.pid()), icon);
  EXPECT_FALSE(trayIcon(secondPid).has_value());
  EXPECT_FALSE(first.waitForExit(0ms).has_value()) << "the running program ended";
}

TEST(SingleInstance, AStartAfterTheProgramWasKilledStartsNormally) {
  std::string home;
  {
    App killed;
    home = killed.home();
    startedControlWindow(killed);
    ASSERT_EQ(::kill(static_cast<pid_t>(killed.pid()), SIGKILL), 0);
    EXPECT_EQ(killed.waitForExit(), 128 + SIGKILL);
    ASSERT_EQ(instanceSockets(killed).size(), 1)
        << "the killed program left no socket to step over";
  }
  App next(home);
  EXPECT_TRUE(next.waitForOutput("[quilmara] app started OK\n")) << next.errors();
  EXPECT_TRUE(trayIcon(next.pid()).has_value());
}

TEST(SingleInstance, TheRunningProgramAnswersEachRequestAndQuitsOnQuit) {
  App app;
  startedControlWindow(app);
  const QStringList found = instanceSockets(app);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(askInstance(found.first(), "reveal\nnonsense\n"), "ok\nunknown\n");
  EXPECT_FALSE(app.waitForExit(0ms).has_value());
  EXPECT_EQ(askInstance(found.first(), "quit\n"), "ok\n");
  EXPECT_EQ(app.waitForExit(), 0) << app.errors();
  EXPECT_TRUE(instanceSockets(app).isEmpty()) << "the socket outlived the program";
}

// The runtime folder comes from the session: su, ssh and cron give none. Both starts use one
// data folder, so the second must find the first whichever of them had one.
TEST(SingleInstance, AStartWithAndOneWithoutARuntimeFolderFindEachOther) {
  for (const bool firstHasRuntime : {true, false}) {
    SCOPED_TRACE(firstHasRuntime ? "first with a runtime folder" : "first without");
    QTemporaryDir temporary;
    const QStringList without = {"XDG_RUNTIME_DIR=", "TMPDIR=" + temporary.path()};
    App first(std::nullopt, firstHasRuntime ? QStringList{} : without);
    const std::string control = startedControlWindow(first);
    const auto icon = trayIcon(first.pid());
    ASSERT_TRUE(icon.has_value());
    x().click(*icon, 12, 12);  // a left click hides the window
    ASSERT_TRUE(pollUntil([&] { return !x().isViewable(control); }));

    App second(first.home(), firstHasRuntime ? without : QStringList{});
    EXPECT_EQ(second.waitForExit(), 0) << second.errors();
    EXPECT_EQ(second.output(), "") << "the second start set itself up";
    EXPECT_TRUE(pollUntil([&] { return x().isViewable(control); }));
    EXPECT_FALSE(first.waitForExit(0ms).has_value()) << "the running program ended";
  }
}

// After a crash, two starts at once (a double click, start at login and the user) both find
// the killed program's socket; one of them runs, the other reveals it and ends.
TEST(SingleInstance, PairsOfStartsAtOnceOnAStaleSocketLeaveOneProgramEachTime) {
  constexpr int kPairs = 20;
  std::string home;
  {
    App seed;  // makes the home and its folders
    home = seed.home();
    ASSERT_TRUE(seed.waitForOutput("[quilmara] app started OK\n")) << seed.errors();
  }
  const std::string socket = home + "/runtime/quilmara-" + tagOf(home);
  for (int pair = 0; pair < kPairs; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    if (!QFileInfo::exists(QString::fromStdString(socket))) {
      ASSERT_TRUE(leaveDeadSocket(socket));
    }
    App one(home), other(home);
    std::optional<int> oneEnded, otherEnded;
    ASSERT_TRUE(pollUntil(
        [&] {
          if (!oneEnded) oneEnded = one.waitForExit(0ms);
          if (!otherEnded) otherEnded = other.waitForExit(0ms);
          return oneEnded || otherEnded;
        },
        60s))
        << "neither ended\none: " << one.errors() << "\nother: " << other.errors();
    App& running = oneEnded ? other : one;
    App& ended = oneEnded ? one : other;
    EXPECT_EQ(oneEnded ? oneEnded : otherEnded, 0) << ended.errors();
    EXPECT_EQ(ended.output(), "");
    EXPECT_EQ(askInstance(QString::fromStdString(socket), "nonsense\n"), "unknown\n");
    EXPECT_FALSE(running.waitForExit(0ms).has_value()) << running.errors();
    // Killed, it leaves its socket for the next pair to find.
    ASSERT_EQ(::kill(static_cast<pid_t>(running.pid()), SIGKILL), 0);
    running.waitForExit();
  }
}

}  // namespace
