// Leaving the program: "Quitter" ends it with status 0 and takes the icon out of the tray, and
// neither "Quitter" nor SIGTERM loses a message added a moment before.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "tests/app/app_session.h"

namespace {

using apptest::App;
using apptest::waitUntil;
using apptest::XSession;
using namespace std::chrono_literals;

XSession& x() {
  return XSession::instance();
}

// Where the "Ajouter" button sits in the control page, in window coordinates.
constexpr int kAddX = 434, kAddY = 94;

std::string startedControlWindow(App& app) {
  EXPECT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
  EXPECT_TRUE(waitUntil([&] { return app.errors().find("control ready") != std::string::npos; }));
  EXPECT_TRUE(waitUntil([] { return x().findWindow("Quilmara").has_value(); }));
  return x().findWindow("Quilmara").value_or("");
}

void quitFromTheMenu(App& app) {
  const std::string menu = x().openTrayMenu(app.pid());
  ASSERT_FALSE(menu.empty());
  x().chooseMenuEntry(menu, 1, 2);
}

// Whether the page origin's stored data on disk holds `text` (stored as Latin-1 when it can be).
bool storedOnDisk(const std::string& home, const std::string& text) {
  const QDir folder(QString::fromStdString(home) +
                    "/data/com.norvendale.quilmara/Local Storage/leveldb");
  for (const QString& name : folder.entryList(QDir::Files)) {
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.c_str())) return true;
  }
  return false;
}

TEST(Quit, QuitterEndsWithStatusZeroAndTheIconLeavesTheTray) {
  App app;
  startedControlWindow(app);
  ASSERT_TRUE(x().trayIcon(app.pid()).has_value());
  const qint64 pid = app.pid();
  quitFromTheMenu(app);
  EXPECT_EQ(app.waitForExit(), 0) << app.errors();
  EXPECT_FALSE(x().trayIcon(pid).has_value());
  EXPECT_EQ(app.output(), "[quilmara] app started OK\n");
}

TEST(Quit, AMessageAddedJustBeforeLeavingIsThereAtTheNextStart) {
  struct Case {
    const char* name;
    std::function<void(App&)> leave;
    int status;
  };
  const std::vector<Case> cases = {
      {"Quitter", quitFromTheMenu, 0},
      {"SIGTERM", [](App& app) { app.terminate(); }, 128 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("Kept after ") + c.name;
    std::string home;
    {
      App app;
      home = app.home();
      const std::string control = startedControlWindow(app);
      // "Ajouter" adds a row in edit mode with its text selected: typing replaces it.
      x().click(control, kAddX, kAddY);
      x().tool({"xdotool", "type", "--delay", "20", QString::fromStdString(text)});
      x().tool({"xdotool", "key", "Return"});
      QElapsedTimer sinceAdded;
      sinceAdded.start();
      c.leave(app);
      RecordProperty(std::string("ms_from_return_to_leave_") + c.name,
                     static_cast<int>(sinceAdded.elapsed()));
      EXPECT_EQ(app.waitForExit(), c.status) << app.errors();
    }
    EXPECT_TRUE(storedOnDisk(home, text));
    App next(home);
    startedControlWindow(next);
    quitFromTheMenu(next);
    EXPECT_EQ(next.waitForExit(), 0);
    EXPECT_TRUE(storedOnDisk(home, text)) << "the next start lost it";
  }
}

}  // namespace
