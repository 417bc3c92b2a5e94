// Settings that last, while the user asks for it: the settings view's controls and the running
// state come back after every way out, and flashing resumes with no click. Without the switch,
// or with a stored record that cannot be used, a start is as it always was.
#include <gtest/gtest.h>

#include <memory>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;
using nlohmann::json;

// What the control page's controls show.
json shownSettings(PageDebugger& page) {
  return page.evaluate(
      "(() => { const e = (id) => document.getElementById(id);"
      " const on = (id) => e(id).getAttribute('aria-checked') === 'true';"
      " return {min: e('min-interval').value, max: e('max-interval').value,"
      " duration: e('duration').value, testMode: on('test-mode'),"
      " remember: on('remember-settings'), power: on('power')}; })()");
}

const json kInitialSettings = {{"min", "8"},        {"max", "12"},       {"duration", "12"},
                               {"testMode", false}, {"remember", false}, {"power", false}};

// Flashes every second, visibly, for 40 ms a flash, and switches flashing on.
void changeSettingsAndFlash(DebuggedApp& run) {
  x().typeSetting(run.control, run.page, "#duration", "40");
  x().flashOftenAndVisibly(run.control, run.page);
  chooseMenuEntry(openTrayMenu(run.app.pid()), kPowerEntry, kTrayEntries);
  ASSERT_TRUE(pollUntil(overlayFlashes));
}

// The time between the beginnings of two flashes, as the overlay page itself sees it, so that a
// loaded machine running the test cannot stretch it.
double msBetweenFlashes(int port) {
  PageDebugger overlay(port, "/overlay.html");
  return overlay
      .evaluate(
          "new Promise((resolve) => { const flash = document.getElementById('flash');"
          " const starts = []; let shown = flash.style.opacity === '1';"
          " new MutationObserver(() => { const now = flash.style.opacity === '1';"
          " if (now && !shown) starts.push(performance.now()); shown = now;"
          " if (starts.length === 2) resolve(starts[1] - starts[0]); })"
          ".observe(flash, {attributes: true, attributeFilter: ['style']}); })",
          60s)
      .get<double>();
}

void leave(App& app, const WayOut& way) {
  way.leave(app);
  EXPECT_EQ(app.waitForExit(), way.status) << app.errors();
}

TEST(RememberedSettings, ComeBackAfterEveryWayOutAndFlashingResumesWithNoClick) {
  auto run = std::make_unique<DebuggedApp>();
  const std::string home = run->app.home();
  x().clickSetting(run->control, run->page, "#remember-settings");
  changeSettingsAndFlash(*run);
  const json changed = shownSettings(run->page);
  ASSERT_EQ(changed, json({{"min", "1"},
                           {"max", "1"},
                           {"duration", "40"},
                           {"testMode", true},
                           {"remember", true},
                           {"power", true}}));

  for (const WayOut& way : waysOut()) {
    SCOPED_TRACE(way.name);
    leave(run->app, way);
    run = std::make_unique<DebuggedApp>(home);
    EXPECT_EQ(shownSettings(run->page), changed);
    EXPECT_TRUE(pollUntil([&] { return showsRunning(run->app.pid()); }));
    // The stored one-second interval, not the initial eight to twelve seconds.
    EXPECT_LT(msBetweenFlashes(run->port), 4000);
  }
}

TEST(RememberedSettings, WithTheSwitchOffAStartIsAsAlways) {
  struct Case {
    const char* name;
    bool rememberedBeforeTurningOff;
  };
  for (const Case& c : {Case{"never switched on", false}, Case{"switched off again", true}}) {
    SCOPED_TRACE(c.name);
    DebuggedApp first;
    if (c.rememberedBeforeTurningOff) {
      x().clickSetting(first.control, first.page, "#remember-settings");
    }
    changeSettingsAndFlash(first);
    if (c.rememberedBeforeTurningOff) {
      x().clickSetting(first.control, first.page, "#remember-settings");
    }
    quitFromTheMenu(first.app);
    ASSERT_EQ(first.app.waitForExit(), 0) << first.app.errors();

    DebuggedApp next(first.app.home());
    EXPECT_EQ(shownSettings(next.page), kInitialSettings);
    EXPECT_TRUE(pollUntil([&] { return showsPaused(next.app.pid()); }));
    next.app.terminate();
    next.app.waitForExit();
  }
}

TEST(RememberedSettings, ARecordThatCannotBeUsedGivesANormalStartAndLeavesTheList) {
  struct Case {
    const char* name;
    const char* record;
    const char* warning;
  };
  const Case cases[] = {
      {"not JSON", "{\"version\": 1, \"settings\": {", "not readable"},
      {"unknown version",
       R"({"version": 7, "settings": {"durationMs": 40, "testMode": true}, "running": true})",
       "unknown version 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kept = std::string("Garde malgre tout : ") + c.name;
    DebuggedApp first;
    x().addMessage(first.control, kept);
    x().clickSetting(first.control, first.page, "#remember-settings");
    // The record as a damaged disk or a later version of the program would leave it.
    first.page.evaluate("localStorage.setItem('quilmara.settings.v1', " + json(c.record).dump() +
                        ")");
    quitFromTheMenu(first.app);
    ASSERT_EQ(first.app.waitForExit(), 0) << first.app.errors();

    DebuggedApp next(first.app.home());
    EXPECT_EQ(shownSettings(next.page), kInitialSettings);
    const std::string warning = std::string("[quilmara] remembered settings ignored: ") + c.warning;
    EXPECT_TRUE(pollUntil([&] { return next.app.errors().find(warning) != std::string::npos; }))
        << next.app.errors();
    const std::string listed =
        next.page.evaluate("document.getElementById('msg-list').textContent").get<std::string>();
    EXPECT_NE(listed.find(kept), std::string::npos) << "the list was touched";
    next.app.terminate();
    next.app.waitForExit();
  }
}

}  // namespace
