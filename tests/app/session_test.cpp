// The end of the desktop session takes the same clean way out as "Quitter": a real X session
// manager ends the session, the program ends with status 0 and keeps a message added just before.
#include <gtest/gtest.h>

#include "tests/app/app_session.h"

namespace {

using apptest::App;
using apptest::waitUntil;
using apptest::x;
using apptest::XSession;
using namespace std::chrono_literals;

class SessionManager {
 public:
  SessionManager() {
    process_.start(QUILMARA_SESSION_MANAGER, {});
    if (!waitUntil([&] { return process_.canReadLine(); })) {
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
    return waitUntil([&] {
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
    ASSERT_TRUE(waitUntil([&] { return app.errors().find("control ready") != std::string::npos; }));
    ASSERT_TRUE(waitUntil([] { return x().findWindow("Quilmara").has_value(); }));
    x().addMessage(*x().findWindow("Quilmara"), text);
    manager.tell(how);
    EXPECT_EQ(app.waitForExit(), 0) << app.errors();
    EXPECT_TRUE(apptest::storedOnDisk(app.home(), text));
  }
}

TEST(SessionEnd, ASaveWhileTheSessionGoesOnLeavesTheProgramRunning) {
  SessionManager manager;
  App app(std::nullopt, {QString::fromStdString("SESSION_MANAGER=" + manager.address())});
  ASSERT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
  ASSERT_TRUE(manager.waitFor("registered"));
  manager.tell("checkpoint");
  ASSERT_TRUE(manager.waitFor("saved"));
  EXPECT_FALSE(app.waitForExit(1s).has_value()) << "the program ended";
}

}  // namespace
