/*
 * Checks the built configuration against expected values, and the reading of updater settings
 * against JSON written in the test. One Configuration is built on first use and then shared
 * read-only, so the tests do not depend on their order. Raw updater settings go through
 * config::readUpdateSettings before they are checked, so its refusals are tested along with the
 * values. Lookups that may yield nothing are asserted before they are dereferenced, which ends a
 * failing test instead of crashing the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "config/config.h"
#include "integration/updater/minisign.h"
#include "tests/support/throws.h"

namespace {

// The function-local static lives until the program ends, so tests may keep references into it.
const config::Configuration& configuration() {
  static const config::Configuration c = config::Configuration::build();
  return c;
}

TEST(Configuration, Identity) {
  const auto& c = configuration();
  EXPECT_EQ(c.productName(), "Quilmara");
  EXPECT_EQ(c.version(), "1.0.0");
  EXPECT_EQ(c.identifier(), "com.norvendale.quilmara");
  EXPECT_EQ(c.packageInfo().description, "Quilmara \u2014 messages quilmaraux");
  EXPECT_EQ(c.packageInfo().packageName, "quilmara");
  EXPECT_EQ(std::tie(c.packageInfo().major, c.packageInfo().minor, c.packageInfo().patch),
            std::make_tuple(1, 0, 0));
}

TEST(Configuration, LooksWindowsUpByExactLabel) {
  const auto& c = configuration();
  ASSERT_NE(c.window("main"), nullptr);
  EXPECT_EQ(c.window("main")->title, "Quilmara");
  ASSERT_NE(c.window("overlay"), nullptr);
  EXPECT_EQ(c.window("overlay")->title, "overlay");
  // Near misses in case and in leading or trailing space, then an empty and an unknown label: the
  // lookup neither trims nor folds case.
  for (const char* label : {"Main", "MAIN", "main ", " main", "Overlay", "overlay ", "", "tray"}) {
    EXPECT_EQ(c.window(label), nullptr) << "'" << label << "'";
  }
}

TEST(Configuration, WindowTableInOrderWithItsAttributes) {
  const auto& windows = configuration().windows();
  // Asserted first, because the two indexes below need both entries.
  ASSERT_EQ(windows.size(), 2u);
  const auto& control = windows[0];
  const auto& overlay = windows[1];
  EXPECT_EQ(control.label, "main");
  EXPECT_EQ(control.page, "index.html");
  EXPECT_EQ(std::tie(control.width, control.height), std::make_tuple(500.0, 780.0));
  EXPECT_TRUE(control.centred && control.decorated && control.focused && control.visible &&
              control.taskbarButton && control.minimizable && control.closable);
  EXPECT_FALSE(control.resizable || control.maximizable || control.transparent ||
               control.alwaysOnTop || control.position.has_value());

  EXPECT_EQ(overlay.label, "overlay");
  EXPECT_EQ(overlay.page, "overlay.html");
  EXPECT_EQ(std::tie(overlay.width, overlay.height), std::make_tuple(1440.0, 900.0));
  // A position of (0, 0) is not the same as no position: the main window has none, the overlay has
  // one at the origin.
  ASSERT_TRUE(overlay.position.has_value());
  EXPECT_EQ(std::tie(overlay.position->x, overlay.position->y), std::make_tuple(0, 0));
  EXPECT_TRUE(overlay.transparent && overlay.alwaysOnTop && overlay.visible && overlay.maximizable);
  EXPECT_FALSE(overlay.decorated || overlay.focused || overlay.taskbarButton || overlay.shadow ||
               overlay.resizable || overlay.centred);
  for (const auto& w : windows) {
    EXPECT_TRUE(w.createdAtStart && w.focusable && w.fileDropsHandled);
    EXPECT_FALSE(w.zoomShortcuts || w.privateBrowsing || w.pagesOverHttps || w.fullscreen);
  }
}

// Holds for the defaults and for a deployment's own endpoint and key alike.
TEST(Configuration, UpdateSettingsHaveOneHttpsEndpointAndAMinisignKey) {
  const nlohmann::json* settings = configuration().facilitySettings("updater");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(configuration().facilitySettings("autostart"), nullptr);
  // Exactly two keys: the checks below need an endpoint and a key, so an extra setting fails here.
  EXPECT_EQ(settings->size(), 2u);
  const auto read = config::readUpdateSettings(*settings);  // refuses an endpoint without https
  ASSERT_EQ(read.endpoints.size(), 1u);
  EXPECT_TRUE(read.endpoints[0].ends_with("/latest.json")) << read.endpoints[0];
  EXPECT_NO_THROW(updater::decodePublicKey(read.pubkey)) << read.pubkey;
  EXPECT_FALSE(read.installMode.has_value());
  EXPECT_FALSE(read.dangerousInsecureTransportProtocol || read.dangerousAcceptInvalidCerts ||
               read.dangerousAcceptInvalidHostnames);
}

TEST(Configuration, ReadingUpdateSettingsRefusesPlainHttpUnlessAllowed) {
  const std::string text =
      "The configured updater endpoint must use a secure protocol like `https`.";
  // One plain http endpoint beside an https one is enough to refuse the whole list.
  nlohmann::json settings = {
      {"endpoints", {"https://a.example/latest.json", "http://b.example/latest.json"}},
      {"pubkey", "key"}};
  EXPECT_TRUE(testsupport::throwsWith<std::runtime_error>(
      [&] { config::readUpdateSettings(settings); }, text));
  settings["dangerousInsecureTransportProtocol"] = true;
  EXPECT_EQ(config::readUpdateSettings(settings).endpoints.size(), 2u);
  // Assigning a new object also drops the flag set above, so the upper-case scheme has to pass as
  // https by itself.
  settings = {{"endpoints", {"HTTPS://a.example/latest.json"}}, {"pubkey", "key"}};
  EXPECT_NO_THROW(config::readUpdateSettings(settings));
  // nlohmann::json reads a braced list of pairs led by strings as an object, and the inner list of
  // one string as an array.
  settings["windows"] = {{"installMode", "quiet"}, {"installerArgs", {"/D=x"}}};
  const auto read = config::readUpdateSettings(settings);
  EXPECT_EQ(read.installMode, "quiet");
  EXPECT_EQ(read.installerArgs, std::vector<std::string>{"/D=x"});
}

TEST(Configuration, DefaultIconIsA16By16RgbaMark) {
  const auto& icon = configuration().defaultIcon();
  ASSERT_TRUE(icon.has_value());
  // 16 x 16 pixels x 4 bytes = 1024.
  EXPECT_EQ(icon->rgba.size(), 1024u);
  int drawn = 0;
  // Index 3 is the first pixel's alpha byte and the step of 4 stays on alpha, so this counts fully
  // opaque pixels.
  for (std::size_t i = 3; i < icon->rgba.size(); i += 4) drawn += icon->rgba[i] == 0xff;
  // The bounds rule out an almost empty icon and a solid square, which would count all 256 pixels.
  EXPECT_GT(drawn, 20);
  EXPECT_LT(drawn, 256);
}

TEST(Grants, NoPageMayChangeAWindow) {
  std::set<std::string> commands;
  // The set merges commands granted more than once; the check is on names, whatever else a grant
  // holds.
  for (const auto& grant : configuration().grants().grants) commands.insert(grant.command);
  for (const char* changing :
       {"plugin:window|show", "plugin:window|hide", "plugin:window|set_position",
        "plugin:window|set_size", "plugin:window|set_focus", "plugin:window|set_always_on_top",
        "plugin:window|set_ignore_cursor_events", "plugin:window|close",
        "plugin:window|minimize"}) {
    EXPECT_FALSE(commands.contains(changing)) << changing;
  }
}

}  // namespace
