// The message list on the disk: a change the window shows survives the program being killed a
// second later; a list at its cap is stored, flashed and exported; a change that cannot be stored
// is said, taken back and tried again at the next change.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <thread>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

TEST(MessageList, AMessageAddedOneSecondBeforeTheProgramIsKilledIsThereAfterARestart) {
  const std::string text = "Kept through a kill";
  std::string home;
  {
    App app;
    home = app.home();
    x().addMessage(startedControlWindow(app), text);
    // The fault under test: the program ends one second after the change, with no chance to
    // write anything more, as a crash, a power cut or the out-of-memory killer would end it.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(::kill(static_cast<pid_t>(app.pid()), SIGKILL), 0);
    app.waitForExit();
  }
  App next(home);
  startedControlWindow(next);
  next.terminate();  // a clean end writes the page's storage out
  EXPECT_EQ(next.waitForExit(), 128 + SIGTERM) << next.errors();
  EXPECT_TRUE(storedOnDisk(home, text)) << "the restart lost the message";
}

// A message list at the cap (10,000 messages, close to 3 MiB stored), as a native copy that the
// first start takes.
void writeListAtTheCap(const QString& home) {
  const QString folder = home + "/data/com.norvendale.quilmara";
  QDir().mkpath(folder);
  nlohmann::json list = nlohmann::json::array();
  const std::string filler(220, 'e');
  for (int i = 0; i < 10000; ++i) {
    list.push_back({{"id", "m" + std::to_string(i)},
                    {"text", "Message " + std::to_string(i) + " de la liste pleine " + filler},
                    {"active", true}});
  }
  QFile copy(folder + "/messages-copy.json");
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  const std::string text =
      nlohmann::json{{"list", list}, {"recent", nlohmann::json::array()}}.dump();
  ASSERT_GT(text.size(), 2'900'000u);
  copy.write(text.data(), static_cast<qint64>(text.size()));
}

std::string textOf(PageDebugger& page, const std::string& id) {
  return page.evaluate("document.getElementById('" + id + "').textContent").get<std::string>();
}

// Answers the file dialog titled `title` with `path`, typed into its name field.
void answerFileDialog(const std::string& title, const QString& path) {
  ASSERT_TRUE(pollUntil([&] { return x().findWindow(title).has_value(); }));
  const QString dialog = QString::fromStdString(*x().findWindow(title));
  x().tool({"xdotool", "windowactivate", "--sync", dialog});
  x().tool({"xdotool", "key", "ctrl+a", "type", path});
  x().tool({"xdotool", "key", "Return"});
}

TEST(MessageList, AListAtTheCapIsStoredFlashesAndExports) {
  QTemporaryDir home;
  writeListAtTheCap(home.path());
  DebuggedApp run(home.path().toStdString());
  ASSERT_TRUE(pollUntil([&] { return textOf(run.page, "count-total") == "10000"; }));

  x().addMessage(run.control, "Une de trop");
  EXPECT_TRUE(pollUntil(
      [&] { return textOf(run.page, "list-status").starts_with("La liste est pleine : "); }));
  EXPECT_EQ(textOf(run.page, "count-total"), "10000");

  x().flashOftenAndVisibly(run.control, run.page);
  chooseMenuEntry(openTrayMenu(run.app.pid()), kPowerEntry, kTrayEntries);
  EXPECT_TRUE(pollUntil(overlayFlashes)) << "no flash with the list at the cap";

  const QString exported = home.path() + "/exported.txt";
  // With this many rows the engine can take several seconds over the first click.
  x().click(run.control, 465, 33);
  ASSERT_TRUE(pollUntil(
      [&] {
        return run.page.evaluate(
                   "document.getElementById('view-settings').classList.contains('is-active')",
                   60s) == true;
      },
      60s));
  x().clickSetting(run.control, run.page, "#export-msgs");
  answerFileDialog("Exporter les messages", exported);
  ASSERT_TRUE(pollUntil([&] { return QFile::exists(exported); }));
  QFile file(exported);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray lines = file.readAll();
  EXPECT_EQ(lines.count('\n') + (lines.endsWith('\n') ? 0 : 1), 10000);
  EXPECT_TRUE(lines.contains("Message 9999 de la liste pleine"));

  run.app.terminate();
  EXPECT_EQ(run.app.waitForExit(), 128 + SIGTERM) << run.app.errors();
  const nlohmann::json stored = lastStoredTexts(home.path().toStdString());
  ASSERT_TRUE(stored.is_array()) << "nothing stored";
  EXPECT_EQ(stored.size(), 10000u);
}

const QString kCopy = "/data/com.norvendale.quilmara/messages-copy.json";

// Ways storing the list can fail while the program runs, and how they are mended.
struct StorageFault {
  const char* name;
  std::function<bool(DebuggedApp&)> fail, mend;
};

const std::vector<StorageFault>& storageFaults() {
  static const std::vector<StorageFault> faults = {
      {"local storage full",
       [](DebuggedApp& run) {
         return run.page.evaluate(
                    "(() => { let i = 0;"
                    " for (let size = 1 << 20; size > 0; size = Math.floor(size / 2)) {"
                    "  try { for (;;) localStorage.setItem('filler' + i++, 'x'.repeat(size)); }"
                    "  catch {} }"
                    " return true; })()") == true;
       },
       [](DebuggedApp& run) {
         return run.page.evaluate(
                    "(() => { for (const key of Object.keys(localStorage))"
                    " if (key.startsWith('filler')) localStorage.removeItem(key);"
                    " return true; })()") == true;
       }},
      {"the copy's place taken by a folder",
       [](DebuggedApp& run) {
         const QString copy = QString::fromStdString(run.app.home()) + kCopy;
         return QFile::remove(copy) && QDir().mkpath(copy + "/taken");
       },
       [](DebuggedApp& run) {
         return QDir(QString::fromStdString(run.app.home()) + kCopy).removeRecursively();
       }},
  };
  return faults;
}

TEST(MessageList, AChangeThatCannotBeStoredIsSaidInFrenchTakenBackAndTriedAgain) {
  for (const StorageFault& fault : storageFaults()) {
    SCOPED_TRACE(fault.name);
    QTemporaryDir home;
    {
      DebuggedApp run(home.path().toStdString());
      x().addMessage(run.control, "Avant la panne");
      ASSERT_TRUE(pollUntil([&] {
        return textOf(run.page, "msg-list").find("Avant la panne") != std::string::npos;
      })) << textOf(run.page, "msg-list");
      ASSERT_EQ(textOf(run.page, "count-total"), "8");
      // A fault that reached this change's copy still on its way would rightly take it back.
      ASSERT_TRUE(pollUntil([&] {
        QFile copy(QString::fromStdString(run.app.home()) + kCopy);
        return copy.open(QIODevice::ReadOnly) && copy.readAll().contains("Avant la panne");
      })) << "the copy of the first change was not written";

      ASSERT_TRUE(fault.fail(run));
      x().addMessage(run.control, "Pendant la panne");
      EXPECT_TRUE(pollUntil([&] {
        return textOf(run.page, "list-status").starts_with("Impossible d'enregistrer la liste : ");
      })) << textOf(run.page, "list-status");
      EXPECT_TRUE(pollUntil([&] { return textOf(run.page, "count-total") == "8"; }));
      EXPECT_EQ(textOf(run.page, "msg-list").find("Pendant la panne"), std::string::npos);

      ASSERT_TRUE(fault.mend(run));
      x().addMessage(run.control, "Apres la panne");
      EXPECT_TRUE(pollUntil([&] {
        return textOf(run.page, "msg-list").find("Apres la panne") != std::string::npos;
      }));
      EXPECT_EQ(textOf(run.page, "list-status"), "");
      run.app.terminate();
      EXPECT_EQ(run.app.waitForExit(), 128 + SIGTERM) << run.app.errors();
    }
    DebuggedApp next(home.path().toStdString());
    const std::string listed = textOf(next.page, "msg-list");
    EXPECT_NE(listed.find("Avant la panne"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Apres la panne"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("Pendant la panne"), std::string::npos) << listed;
    next.app.terminate();
    next.app.waitForExit();
  }
}

}  // namespace
