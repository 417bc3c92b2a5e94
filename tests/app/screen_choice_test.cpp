// The overlay over the monitor the user chose in the settings view, on a desktop whose monitors
// come and go: it moves there (click-through, unfocused, the control window keeping the focus),
// covers the primary monitor while the chosen one is unplugged and returns when it is back; the
// drop-down lists the monitors and follows them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/page_debugger.h"
#include "tests/app/xorg_dummy.h"

namespace {

using namespace apptest;
using nlohmann::json;

[[maybe_unused]] const bool onXorgDummy =
    (apptest::XSession::use(apptest::XServer::XorgDummy), true);

const Output kPrimary{1920, 1080, 0, 0};
const Output kSecond{1280, 1024, 1920, 0};
const Geometry kPrimaryArea{0, 0, 1920, 1080};
const Geometry kSecondArea{1920, 0, 1280, 1024};

std::string overlay() {
  return x().findWindow("overlay").value_or("");
}

// The window the pointer is in at the middle of `area`: not the overlay when it lets it through.
std::string windowUnderPointer(const Geometry& area) {
  x().tool({"xdotool", "mousemove", QString::number(area.x + area.width / 2),
            QString::number(area.y + area.height / 2)});
  const QString location =
      QString::fromStdString(x().tool({"xdotool", "getmouselocation", "--shell"}));
  return location.section("WINDOW=", 1).section('\n', 0, 0).toStdString();
}

// The drop-down's entries as [value, text] pairs.
json entries(const std::vector<std::pair<std::string, std::string>>& pairs) {
  json list = json::array();
  for (const auto& [value, text] : pairs) list.push_back(json::array({value, text}));
  return list;
}

constexpr const char* kEntries =
    "[...document.getElementById('screen').options].map((o) => [o.value, o.textContent])";

class ScreenChoice : public testing::Test {
 protected:
  void SetUp() override { randr::setLayout(x(), {{0, kPrimary}, {1, kSecond}}, 0); }
  void TearDown() override { randr::setLayout(x(), {{0, kPrimary}}, 0); }

  void expectOverlayOver(const Geometry& area, const std::string& control) {
    EXPECT_TRUE(pollUntil([&] { return x().geometry(overlay()) == area; }, 30s))
        << "overlay at " << x().geometry(overlay()).x << "," << x().geometry(overlay()).y;
    const std::string info = x().tool({"xwininfo", "-id", QString::fromStdString(overlay())});
    EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
    EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
    EXPECT_TRUE(x().hasFocus(control));
    EXPECT_NE(windowUnderPointer(area), std::to_string(std::stoul(overlay(), nullptr, 0)));
  }

  static bool entriesAre(PageDebugger& page, const json& expected) {
    return pollUntil([&] { return page.evaluate(kEntries) == expected; }, 30s);
  }
};

TEST_F(ScreenChoice, TheOverlayGoesToTheChosenMonitorLeavesWithItAndComesBack) {
  const int port = PageDebugger::freePort();
  App app(std::nullopt, {PageDebugger::environment(port)});
  const std::string control = startedControlWindow(app);
  ASSERT_TRUE(pollUntil([&] { return x().hasFocus(control); }));
  PageDebugger page(port, "/index.html");
  expectOverlayOver(kPrimaryArea, control);

  const json both = entries({{"", "Écran principal"},
                             {"DUMMY0", "DUMMY0 — 1920 × 1080"},
                             {"DUMMY1", "DUMMY1 — 1280 × 1024"}});
  ASSERT_TRUE(entriesAre(page, both)) << page.evaluate(kEntries);

  page.evaluate(
      "(() => { const s = document.getElementById('screen'); s.value = 'DUMMY1';"
      " s.dispatchEvent(new Event('change')); })()");
  expectOverlayOver(kSecondArea, control);

  randr::setLayout(x(), {{0, kPrimary}}, 0);
  expectOverlayOver(kPrimaryArea, control);
  EXPECT_TRUE(entriesAre(page, entries({{"", "Écran principal"},
                                        {"DUMMY0", "DUMMY0 — 1920 × 1080"},
                                        {"DUMMY1", "DUMMY1 — déconnecté"}})))
      << page.evaluate(kEntries);
  EXPECT_EQ(page.evaluate("document.getElementById('screen').value"), "DUMMY1");

  randr::setLayout(x(), {{0, kPrimary}, {1, kSecond}}, 0);
  expectOverlayOver(kSecondArea, control);
  EXPECT_TRUE(entriesAre(page, both)) << page.evaluate(kEntries);

  page.evaluate(
      "(() => { const s = document.getElementById('screen'); s.value = '';"
      " s.dispatchEvent(new Event('change')); })()");
  expectOverlayOver(kPrimaryArea, control);
}

}  // namespace
