/*
 * Assembles the program's configuration from constants fixed at build time, and checks the
 * updater's part of it. build() fills one Configuration with identity, package data, two window
 * records, facility settings, icon and grants; window() and facilitySettings() then look entries
 * up in it. The updater's settings are kept as plain JSON there, and readUpdateSettings() turns
 * such JSON into typed values, throwing when they are unusable.
 */
#include "config/config.h"

#include <stdexcept>

#include "config/icon.h"
#include "config/version.h"
#include "text/ascii.h"
#include "text/semver.h"

namespace config {
namespace {

WindowRecord controlWindow() {
  WindowRecord w;
  w.label = "main";
  w.page = "index.html";
  w.title = "Quilmara";
  w.width = 500;
  w.height = 780;
  w.centred = true;
  w.resizable = false;
  w.maximizable = false;
  w.focused = true;
  return w;
}

// Unlike the control window, this one has no frame, shadow or taskbar button, doesn't take the
// focus and stays above other windows; it is placed at 0,0 instead of being centred.
WindowRecord overlayWindow() {
  WindowRecord w;
  w.label = "overlay";
  w.page = "overlay.html";
  w.title = "overlay";
  w.width = 1440;
  w.height = 900;
  w.position = Point{0, 0};
  w.resizable = false;
  w.maximizable = true;
  w.focused = false;
  w.decorated = false;
  w.transparent = true;
  w.shadow = false;
  w.alwaysOnTop = true;
  w.taskbarButton = false;
  return w;
}

}  // namespace

Configuration Configuration::build() {
  Configuration c;
  c.productName_ = "Quilmara";
  c.version_ = kVersion;
  c.identifier_ = "com.norvendale.quilmara";
  // The package data copies the name and version set just above, so those must be assigned first.
  c.package_.name = c.productName_;
  c.package_.version = c.version_;
  // The numeric parts come from the same string as the full version, so the two can't drift apart:
  // "1.4.2" would give 1, 4 and 2.
  const text::Version version = text::parseVersion(c.version_);
  c.package_.major = version.major;
  c.package_.minor = version.minor;
  c.package_.patch = version.patch;
  c.package_.authors = "Norvendale";
  c.package_.description = "Quilmara \u2014 messages quilmaraux";
  c.package_.packageName = "quilmara";
  c.windows_ = {controlWindow(), overlayWindow()};
  c.facilities_ = nlohmann::json::object();
  c.facilities_["updater"] = {{"endpoints", nlohmann::json::array({QUILMARA_UPDATER_ENDPOINT})},
                              {"pubkey", QUILMARA_UPDATER_PUBKEY}};
  c.icon_ = programIcon();
  c.grants_ = buildGrants();
  return c;
}

// Returns a pointer into this Configuration's own list, so it must not outlive the object; an
// unknown label gives nullptr. Labels are compared exactly, case included.
const WindowRecord* Configuration::window(std::string_view label) const {
  for (const auto& record : windows_) {
    if (record.label == label) return &record;
  }
  return nullptr;
}

const nlohmann::json* Configuration::facilitySettings(std::string_view facility) const {
  auto it = facilities_.find(facility);
  return it == facilities_.end() ? nullptr : &*it;
}

// The endpoints and key are required, while the other settings keep a default when absent. A
// missing required key or a value of the wrong type surfaces as std::runtime_error, so callers
// needn't handle the JSON library's exceptions.
UpdateSettings readUpdateSettings(const nlohmann::json& settings) {
  UpdateSettings s;
  try {
    s.endpoints = settings.at("endpoints").get<std::vector<std::string>>();
    s.pubkey = settings.at("pubkey").get<std::string>();
    s.dangerousInsecureTransportProtocol =
        settings.value("dangerousInsecureTransportProtocol", false);
    s.dangerousAcceptInvalidCerts = settings.value("dangerousAcceptInvalidCerts", false);
    s.dangerousAcceptInvalidHostnames = settings.value("dangerousAcceptInvalidHostnames", false);
    if (auto windows = settings.find("windows"); windows != settings.end()) {
      if (windows->contains("installMode")) s.installMode = windows->at("installMode");
      s.installerArgs = windows->value("installerArgs", std::vector<std::string>{});
    }
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("invalid updater settings: ") + e.what());
  }
  if (!s.dangerousInsecureTransportProtocol) {
    for (const auto& endpoint : s.endpoints) {
      // URL schemes are case-insensitive.
      if (!text::startsWithIgnoringCase(endpoint, "https://")) {
        throw std::runtime_error(
            "The configured updater endpoint must use a secure protocol like `https`.");
      }
    }
  }
  return s;
}

}  // namespace config
