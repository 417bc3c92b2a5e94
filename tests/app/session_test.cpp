// The end of the desktop session takes the same clean way out as "Quitter": a real X session
// manager ends the session, the program ends with status 0 and keeps a message added just before.
#include <gtest/gtest.h>

#include "tests/app/app_session.h"

namespace {

using namespace apptest;

class SessionManager {
 public:
  SessionManager() {
    process_.start(QUILMARA_SESSION_MANAGER, {});
    if (!pollUntil([&] { return process_.canReadLine(); })) {
      throw std::runtime_error("the session manager did not start");
    }
    address_ = process_.readLine().trimmed().toStdString();
  }
  ~SessionManager() {
    process_.kill();
    process_.waitForFinished();
  }

  const std::string& address() const { return address_; }
  bool waitFor(const std::string& line) {
    return pollUntil([&] {
      seen_ += process_.readAll().toStdString();
      return seen_.find(line + "\n") != std::string::npos;
    });
  }
  // "save": save for a shutdown, then die; "die": die without saving first; "checkpoint": save
  // while the session goes on.
  void tell(const std::string& command) {
    process_.write((command + "\n").c_str());
    process_.waitForBytesWritten();
  }

 private:
  QProcess process_;
  std::string address_, seen_;
};

TEST(SessionEnd, EndsWithStatusZeroAndKeepsAMessageAddedJustBefore) {
  for (const std::string how : {"save", "die"}) {
    SCOPED_TRACE(how);
    SessionManager manager;
    const std::string text = "Kept at the session end (" + how + ")";
    App app(std::nullopt, {QString::fromStdString("SESSION_MANAGER=" + manager.address())});
    ASSERT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
    ASSERT_TRUE(manager.waitFor("registered"));
    ASSERT_TRUE(pollUntil([&] { return app.errors().find("control ready") != std::string::npos; }));
    ASSERT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
    x().addMessage(*x().findWindow("Quilmara"), text);
    manager.tell(how);
    EXPECT_EQ(app.waitForExit(), 0) << app.errors();
    EXPECT_TRUE(apptest::storedOnDisk(app.home(), text));
  }
}

// A message typed and not confirmed, and in the next run a delete confirmed just before the
// session ends (the row still fades for 150 ms): both are stored as the user left them.
TEST(SessionEnd, KeepsAnOpenEditAndAFadingDelete) {
  for (const std::string how : {"save", "die"}) {
    SCOPED_TRACE(how);
    const std::string text = "Tape avant la fin de session (" + how + ")";
    // Starts the program in a session that `manager` runs, and returns its control window.
    const auto start = [](App& app, SessionManager& manager) {
      EXPECT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
      EXPECT_TRUE(manager.waitFor("registered"));
      EXPECT_TRUE(
          pollUntil([&] { return app.errors().find("control ready") != std::string::npos; }));
      EXPECT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
      return x().findWindow("Quilmara").value_or("");
    };
    std::string home;
    {
      SessionManager manager;
      App app(std::nullopt, {QString::fromStdString("SESSION_MANAGER=" + manager.address())});
      home = app.home();
      x().addMessage(start(app, manager), text, /*confirm=*/false);
      manager.tell(how);
      EXPECT_EQ(app.waitForExit(), 0) << app.errors();
    }
    const nlohmann::json edited = apptest::lastStoredTexts(home);
    ASSERT_EQ(edited.size(), 8u) << edited.dump();
    EXPECT_EQ(edited.back(), text);

    SessionManager manager;
    App next(home, {QString::fromStdString("SESSION_MANAGER=" + manager.address())});
    const std::string control = start(next, manager);
    x().askToDeleteFirstMessage(control);
    x().tool({"sh", "-c", QString::fromStdString(x().confirmDeleteCommand(control))});
    manager.tell(how);
    EXPECT_EQ(next.waitForExit(), 0) << next.errors();
    nlohmann::json expected = edited;
    expected.erase(0);
    EXPECT_EQ(apptest::lastStoredTexts(home), expected);
  }
}

TEST(SessionEnd, ASaveWhileTheSessionGoesOnLeavesTheProgramRunning) {
  SessionManager manager;
  App app(std::nullopt, {QString::fromStdString("SESSION_MANAGER=" + manager.address())});
  ASSERT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
  ASSERT_TRUE(manager.waitFor("registered"));
  manager.tell("checkpoint");
  ASSERT_TRUE(manager.waitFor("saved"));
  // A request answered after the save shows the program handled it and went on.
  const QStringList sockets = apptest::instanceSockets(app);
  ASSERT_EQ(sockets.size(), 1);
  EXPECT_EQ(apptest::askInstance(sockets.first(), "reveal\n"), "ok\n");
  EXPECT_FALSE(app.waitForExit(0ms).has_value()) << "the program ended";
}

}  // namespace
