// One program per data folder: a later start brings the running one's control window to the
// front and ends, a socket left by a killed program does not stand in the way, and the running
// program answers its requests one word a line.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QLocalSocket>

#include "tests/app/app_session.h"

namespace {

using apptest::App;
using apptest::pollUntil;
using apptest::startedControlWindow;
using apptest::x;
using namespace std::chrono_literals;

// The socket the program listens on, found where it keeps it: the user's runtime folder.
QStringList sockets(const App& app) {
  const QDir runtime(QString::fromStdString(app.home()) + "/runtime");
  QStringList found;
  for (const QFileInfo& entry : runtime.entryInfoList({"quilmara-*"}, QDir::System)) {
    found << entry.filePath();
  }
  return found;
}

std::string request(const QString& socketPath, const QByteArray& words) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(30000))
    return "no connection: " + socket.errorString().toStdString();
  socket.write(words);
  std::string answers;
  while (std::count(answers.begin(), answers.end(), '\n') < words.count('\n') &&
         socket.waitForReadyRead(30000)) {
    answers += socket.readAll().toStdString();
  }
  return answers;
}

TEST(SingleInstance, ASecondStartRevealsTheHiddenControlWindowAndEnds) {
  App first;
  const std::string control = startedControlWindow(first);
  const auto icon = x().trayIcon(first.pid());
  ASSERT_TRUE(icon.has_value());
  x().click(*icon, 12, 12);  // a left click hides the window
  ASSERT_TRUE(pollUntil([&] { return !x().isViewable(control); }));

  App second(first.home());
  const qint64 secondPid = second.pid();
  EXPECT_EQ(second.waitForExit(), 0) << second.errors();
  EXPECT_EQ(second.output(), "") << "the second start set itself up";
  EXPECT_TRUE(pollUntil([&] { return x().isViewable(control) && x().hasFocus(control); }));
  EXPECT_EQ(x().trayIcon(first.pid()), icon);
  EXPECT_FALSE(x().trayIcon(secondPid).has_value());
  EXPECT_FALSE(first.waitForExit(0ms).has_value()) << "the running program ended";
}

TEST(SingleInstance, AStartAfterTheProgramWasKilledStartsNormally) {
  std::string home;
  {
    App killed;
    home = killed.home();
    startedControlWindow(killed);
    ASSERT_EQ(::kill(static_cast<pid_t>(killed.pid()), SIGKILL), 0);
    EXPECT_FALSE(killed.waitForExit().has_value());  // no normal exit: it was killed
    ASSERT_EQ(sockets(killed).size(), 1) << "the killed program left no socket to step over";
  }
  App next(home);
  EXPECT_TRUE(next.waitForOutput("[quilmara] app started OK\n")) << next.errors();
  EXPECT_TRUE(x().trayIcon(next.pid()).has_value());
}

TEST(SingleInstance, TheRunningProgramAnswersEachRequestAndQuitsOnQuit) {
  App app;
  startedControlWindow(app);
  const QStringList found = sockets(app);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(request(found.first(), "reveal\nnonsense\n"), "ok\nunknown\n");
  EXPECT_FALSE(app.waitForExit(0ms).has_value());
  EXPECT_EQ(request(found.first(), "quit\n"), "ok\n");
  EXPECT_EQ(app.waitForExit(), 0) << app.errors();
  EXPECT_TRUE(sockets(app).isEmpty()) << "the socket outlived the program";
}

}  // namespace
