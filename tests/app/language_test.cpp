// The program in its user's language, driven as a user would: the drop-down of the settings view
// renames the tray's menu (read as it opens under a right click) and tool tip (read as it shows
// under the pointer) at once; the choice is kept across starts with "Mémoriser les réglages" off;
// a first start follows the system's language where there is a catalogue for it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

// The text of the newest line of standard error that begins with `prefix`, once a line newer
// than those there were before `act()` has come.
std::string newestLineAfter(App& app, const std::string& prefix, const std::function<void()>& act) {
  const auto count = [&] {
    const std::string errors = app.errors();
    std::size_t n = 0;
    for (std::size_t at = errors.find(prefix); at != std::string::npos;
         at = errors.find(prefix, at + 1)) {
      ++n;
    }
    return n;
  };
  // What the program wrote before may still be on its way: it is counted once it settled.
  pollUntil([&] { return false; }, 300ms);
  const std::size_t before = count();
  act();
  if (!pollUntil([&] { return count() > before; })) return "";
  const std::string errors = app.errors();
  const std::size_t start = errors.rfind(prefix) + prefix.size();
  return errors.substr(start, errors.find('\n', start) - start);
}

// The tray menu's entries as the menu showed them on opening, joined with " | ".
std::string trayMenuAsOpened(App& app) {
  std::string menu;
  const std::string line =
      newestLineAfter(app, "quilmara.tray: menu shown: ", [&] { menu = openTrayMenu(app.pid()); });
  EXPECT_FALSE(menu.empty());
  if (!menu.empty()) chooseMenuEntry(menu, kShowEntry, kTrayEntries);
  return line;
}

// The tool tip as it showed under the pointer resting on the icon.
std::string trayToolTip(App& app) {
  const auto icon = trayIcon(app.pid());
  EXPECT_TRUE(icon.has_value());
  if (!icon) return "";
  x().tool({"xdotool", "mousemove", "0", "0"});
  const std::string line = newestLineAfter(app, "quilmara.tray: tool tip shown: ", [&] {
    x().tool({"xdotool", "mousemove", "--window", QString::fromStdString(*icon), "10", "10",
              "mousemove_relative", "2", "2"});
  });
  x().tool({"xdotool", "mousemove", "0", "0"});
  return line;
}

// Chooses `code` in the settings view's drop-down, as a change of its value does.
void chooseLanguage(PageDebugger& page, const std::string& code) {
  page.evaluate(
      "(() => { document.getElementById('to-settings').click();"
      " const s = document.getElementById('language'); s.value = '" +
      code +
      "';"
      " s.dispatchEvent(new Event('change', { bubbles: true })); return true; })()");
  ASSERT_TRUE(
      pollUntil([&] { return page.evaluate("document.documentElement.dataset.texts") == code; }));
}

std::string shown(PageDebugger& page, const std::string& id) {
  return page.evaluate("document.getElementById('" + id + "').textContent.trim()")
      .get<std::string>();
}

TEST(Language, TheDropDownRenamesBothViewsTheTrayMenuAndItsToolTipWithoutARestart) {
  DebuggedApp run;
  EXPECT_EQ(trayMenuAsOpened(run.app), "Afficher Quilmara | Activer les messages | Quitter");
  EXPECT_EQ(trayToolTip(run.app), "Quilmara — en pause");
  EXPECT_EQ(shown(run.page, "add-msg"), "Ajouter");

  chooseLanguage(run.page, "en");
  EXPECT_EQ(shown(run.page, "add-msg"), "Add");
  EXPECT_EQ(shown(run.page, "power-label"), "Paused");
  EXPECT_EQ(run.page.evaluate("document.querySelector('#view-settings .view-title').textContent"),
            "Settings");
  EXPECT_EQ(trayMenuAsOpened(run.app), "Show Quilmara | Switch messages on | Quit");
  EXPECT_EQ(trayToolTip(run.app), "Quilmara — paused");

  // The entry that follows the switch follows the language too.
  chooseMenuEntry(openTrayMenu(run.app.pid()), kPowerEntry, kTrayEntries);
  ASSERT_TRUE(pollUntil([&] { return showsRunning(run.app.pid()); }));
  EXPECT_EQ(trayMenuAsOpened(run.app), "Show Quilmara | Pause | Quit");
  EXPECT_EQ(trayToolTip(run.app), "Quilmara — on");

  chooseLanguage(run.page, "fr");
  EXPECT_EQ(trayMenuAsOpened(run.app), "Afficher Quilmara | Mettre en pause | Quitter");
  EXPECT_EQ(trayToolTip(run.app), "Quilmara — actif");
  quitFromTheMenu(run.app);
  EXPECT_EQ(run.app.waitForExit(), 0) << run.app.errors();
}

TEST(Language, TheChoiceIsKeptAcrossStartsWithRememberingOff) {
  std::string home;
  {
    DebuggedApp first;
    home = first.app.home();
    ASSERT_EQ(first.page.evaluate(
                  "document.getElementById('remember-settings').getAttribute('aria-checked')"),
              "false");
    chooseLanguage(first.page, "en");
    quitFromTheMenu(first.app);
    ASSERT_EQ(first.app.waitForExit(), 0) << first.app.errors();
  }
  DebuggedApp next(home);
  EXPECT_TRUE(pollUntil(
      [&] { return next.page.evaluate("document.documentElement.dataset.texts") == "en"; }));
  EXPECT_EQ(shown(next.page, "add-msg"), "Add");
  EXPECT_EQ(next.page.evaluate("document.getElementById('language').value"), "en");
  EXPECT_EQ(trayMenuAsOpened(next.app), "Show Quilmara | Switch messages on | Quit");
  // Still not remembering the settings.
  EXPECT_EQ(next.page.evaluate(
                "document.getElementById('remember-settings').getAttribute('aria-checked')"),
            "false");
  next.app.terminate();
  next.app.waitForExit();
}

TEST(Language, AFirstStartFollowsTheSystemsLanguageWhereThereIsACatalogue) {
  struct Case {
    const char* lang;
    const char* texts;
    const char* add;
    const char* menu;
    const char* firstMessage;
  };
  for (const Case& c :
       {Case{"en_US.UTF-8", "en", "Add", "Show Quilmara | Switch messages on | Quit",
             "I am in excellent health"},
        Case{"de_DE.UTF-8", "fr", "Ajouter", "Afficher Quilmara | Activer les messages | Quitter",
             "Je suis en excellente santé"}}) {
    SCOPED_TRACE(c.lang);
    DebuggedApp run(std::nullopt, {QString("LANG=") + c.lang});
    EXPECT_TRUE(pollUntil(
        [&] { return run.page.evaluate("document.documentElement.dataset.texts") == c.texts; }));
    EXPECT_EQ(shown(run.page, "add-msg"), c.add);
    EXPECT_EQ(run.page.evaluate("document.querySelector('#msg-list .msg-text').textContent"),
              c.firstMessage);
    EXPECT_EQ(trayMenuAsOpened(run.app), c.menu);
    run.app.terminate();
    run.app.waitForExit();
  }
}

TEST(Language, TheHelpIsInTheLanguageOfTheStart) {
  for (const auto& [lang, first] : {std::pair{"en_US.UTF-8", "Usage: quilmara [option]"},
                                    std::pair{"de_DE.UTF-8", "Utilisation : quilmara [option]"}}) {
    SCOPED_TRACE(lang);
    App help(std::nullopt, {QString("LANG=") + lang}, std::nullopt, {"--help"});
    EXPECT_EQ(help.waitForExit(), 0);
    EXPECT_EQ(help.output().rfind(first, 0), 0u) << help.output();
    EXPECT_NE(help.output().find("--toggle"), std::string::npos);
  }
}

}  // namespace
