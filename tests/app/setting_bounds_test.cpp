// Values outside the settings' bounds, typed into the real window: refused beside the field and
// never reaching the overlay, so that no typed number can leave a text on the screen or turn a
// long wait into a flash a second.
#include <gtest/gtest.h>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;
using nlohmann::json;

void typeSetting(DebuggedApp& run, const std::string& selector, const char* text) {
  x().typeSetting(run.control, run.page, selector, text);
}

// The note under the row of the field that `selector` names, or null.
json noteUnder(DebuggedApp& run, const std::string& selector) {
  return run.page.evaluate("(() => { const next = document.querySelector(" + json(selector).dump() +
                           ").closest('.row').nextElementSibling;"
                           " return next?.classList.contains('row-note') ? next.textContent : null;"
                           " })()");
}

// Counts the flashes the overlay page begins from now on.
void countFlashes(PageDebugger& overlay) {
  overlay.evaluate(
      "(() => { const flash = document.getElementById('flash'); window.__starts = 0;"
      " let shown = flash.style.opacity === '1';"
      " new MutationObserver(() => { const now = flash.style.opacity === '1';"
      " if (now && !shown) __starts++; shown = now; })"
      ".observe(flash, {attributes: true, attributeFilter: ['style']}); return true; })()");
}

void switchOn(DebuggedApp& run) {
  chooseMenuEntry(openTrayMenu(run.app.pid()), kPowerEntry, kTrayEntries);
  ASSERT_TRUE(pollUntil([&] { return showsRunning(run.app.pid()); }));
}

TEST(SettingBounds, ABillionMillisecondsIsRefusedAndFlashesStayShort) {
  DebuggedApp run;
  PageDebugger overlay(run.port, "/overlay.html");
  typeSetting(run, "#duration", "1000000000");
  EXPECT_EQ(noteUnder(run, "#duration"), "Valeur refusée : entre 1 et 2\u202f000 ms.");
  EXPECT_EQ(run.page.evaluate("document.getElementById('duration').value"), "1000000000");
  typeSetting(run, "#min-interval", "1");
  typeSetting(run, "#max-interval", "1");
  countFlashes(overlay);
  switchOn(run);
  // A flash that never ended would hold back every later one.
  EXPECT_TRUE(pollUntil([&] { return overlay.evaluate("__starts >= 3") == true; }, 30s));
}

TEST(SettingBounds, AMonthIsRefusedAndADayWaitsADay) {
  DebuggedApp run;
  PageDebugger overlay(run.port, "/overlay.html");
  typeSetting(run, "#max-interval", "86400");
  typeSetting(run, "#min-interval", "86400");
  EXPECT_EQ(noteUnder(run, "#min-interval"), nullptr);
  typeSetting(run, "#max-interval", "2200000");
  EXPECT_EQ(noteUnder(run, "#max-interval"), "Valeur refusée : entre 1 et 86\u202f400 s.");
  countFlashes(overlay);
  switchOn(run);
  const double begin = overlay.evaluate("performance.now()").get<double>();
  ASSERT_TRUE(pollUntil(
      [&] { return overlay.evaluate("performance.now()").get<double>() - begin > 15000; }, 60s));
  EXPECT_EQ(overlay.evaluate("__starts"), 0);
}

}  // namespace
