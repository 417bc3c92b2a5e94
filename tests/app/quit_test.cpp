// Leaving the program: "Quitter" ends it with status 0 and takes the icon out of the tray, and
// neither "Quitter" nor SIGTERM loses a message added a moment before.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

TEST(Quit, QuitterEndsWithStatusZeroAndTheIconLeavesTheTray) {
  App app;
  startedControlWindow(app);
  ASSERT_TRUE(trayIcon(app.pid()).has_value());
  const qint64 pid = app.pid();
  quitFromTheMenu(app);
  EXPECT_EQ(app.waitForExit(), 0) << app.errors();
  EXPECT_FALSE(trayIcon(pid).has_value());
  EXPECT_EQ(app.output(), "[quilmara] app started OK\n");
}

TEST(Quit, AMessageAddedJustBeforeLeavingIsThereAtTheNextStart) {
  for (const WayOut& c : waysOut()) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("Kept after ") + c.name;
    std::string home;
    {
      App app;
      home = app.home();
      const std::string control = startedControlWindow(app);
      x().addMessage(control, text);
      QElapsedTimer sinceAdded;
      sinceAdded.start();
      c.leave(app);
      RecordProperty(std::string("ms_from_return_to_leave_") + c.name,
                     static_cast<int>(sinceAdded.elapsed()));
      EXPECT_EQ(app.waitForExit(), c.status) << app.errors();
    }
    EXPECT_TRUE(apptest::storedOnDisk(home, text));
    App next(home);
    startedControlWindow(next);
    quitFromTheMenu(next);
    EXPECT_EQ(next.waitForExit(), 0);
    EXPECT_TRUE(apptest::storedOnDisk(home, text)) << "the next start lost it";
  }
}

// A message typed and not confirmed, and in the next run a delete confirmed just before the
// way out (the row still fades for 150 ms): both are stored as the user left them.
TEST(Quit, AnOpenEditAndAFadingDeleteAreKeptOnEveryWayOut) {
  struct Case {
    const char* name;
    const char* signal;  // none: "Quitter" in the tray menu
    int status;
  };
  const std::vector<Case> cases = {{"Quitter", nullptr, 0},
                                   {"SIGTERM", "TERM", 128 + SIGTERM},
                                   {"SIGINT", "INT", 128 + SIGINT},
                                   {"SIGHUP", "HUP", 128 + SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("Tape avant ") + c.name;
    // Leaves right after `click`, a shell command run against the display.
    const auto leave = [&](App& app, const std::string& click) {
      if (c.signal) {
        x().tool({"sh", "-c",
                  QString::fromStdString(click + " && sleep 0.05 && kill -" + c.signal + " " +
                                         std::to_string(app.pid()))});
      } else {
        x().tool({"sh", "-c", QString::fromStdString(click)});
        quitFromTheMenu(app);
      }
      EXPECT_EQ(app.waitForExit(), c.status) << app.errors();
    };
    std::string home;
    {
      App app;
      home = app.home();
      const std::string control = startedControlWindow(app);
      x().addMessage(control, text, /*confirm=*/false);
      leave(app, "true");
    }
    const nlohmann::json edited = apptest::lastStoredTexts(home);
    ASSERT_EQ(edited.size(), 8u) << edited.dump();
    EXPECT_EQ(edited.back(), text);

    App next(home);
    const std::string control = startedControlWindow(next);
    x().askToDeleteFirstMessage(control);
    leave(next, x().confirmDeleteCommand(control));
    nlohmann::json expected = edited;
    expected.erase(0);
    EXPECT_EQ(apptest::lastStoredTexts(home), expected);
  }
}

TEST(Quit, EachInstanceHasItsOwnIconAndQuitsOnItsOwn) {
  App first;
  startedControlWindow(first);
  App second;
  ASSERT_TRUE(second.waitForOutput("[quilmara] app started OK\n")) << second.errors();
  ASSERT_TRUE(trayIcon(first.pid()).has_value());
  ASSERT_TRUE(trayIcon(second.pid()).has_value());
  EXPECT_NE(*trayIcon(first.pid()), *trayIcon(second.pid()));
  quitFromTheMenu(second);
  EXPECT_EQ(second.waitForExit(), 0);
  EXPECT_FALSE(first.waitForExit(0ms).has_value()) << "the first instance ended too";
  quitFromTheMenu(first);
  EXPECT_EQ(first.waitForExit(), 0);
}

}  // namespace
