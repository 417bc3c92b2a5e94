// The constant application configuration: identity, window table, facility settings, security
// settings, the default icon and the command grants. Built once at start, read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/grants.h"

namespace config {

struct PackageInfo {
  std::string name;
  std::string version;
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string authors;
  std::string description;
  std::string packageName;
};

struct Point {
  int x = 0, y = 0;
};

struct WindowRecord {
  std::string label;
  bool createdAtStart = true;
  std::string page;
  std::string title;
  double width = 0, height = 0;  // logical pixels
  std::optional<Point> position;
  bool centred = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximised = false;
  bool visible = true;
  bool focused = true;
  bool focusable = true;
  bool decorated = true;
  bool transparent = false;
  bool shadow = true;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool onAllDesktops = false;
  bool contentProtected = false;
  bool taskbarButton = true;
  bool fileDropsHandled = true;
  bool zoomShortcuts = false;
  bool browserExtensions = false;
  bool pagesOverHttps = false;
  bool privateBrowsing = false;
  bool scriptsDisabled = false;
};

struct SecuritySettings {
  std::optional<std::string> contentSecurityPolicy;  // none
  std::vector<std::pair<std::string, std::string>> extraResponseHeaders;
  bool freezePrototype = false;
};

// 16 x 16 pixels, RGBA, rows top to bottom.
struct Icon {
  static constexpr int kSize = 16;
  std::array<std::uint8_t, kSize * kSize * 4> rgba{};
};

class Configuration {
 public:
  // Throws std::runtime_error when a value compiled in is malformed.
  static Configuration build();

  const std::string& productName() const { return productName_; }
  const std::string& version() const { return version_; }
  const std::string& identifier() const { return identifier_; }
  const PackageInfo& packageInfo() const { return package_; }
  const std::vector<WindowRecord>& windows() const { return windows_; }
  const WindowRecord* window(std::string_view label) const;
  const nlohmann::json* facilitySettings(std::string_view facility) const;
  const SecuritySettings& security() const { return security_; }
  const std::optional<Icon>& defaultIcon() const { return icon_; }
  const Grants& grants() const { return grants_; }

 private:
  std::string productName_, version_, identifier_;
  PackageInfo package_;
  std::vector<WindowRecord> windows_;
  nlohmann::json facilities_;
  SecuritySettings security_;
  std::optional<Icon> icon_;
  Grants grants_;
};

// The self-update section, checked: every endpoint must be https unless insecure transport is
// explicitly allowed.
struct UpdateSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::optional<std::string> installMode;  // "basicUi", "quiet" or "passive"
  std::vector<std::string> installerArgs;
  bool dangerousInsecureTransportProtocol = false;
  bool dangerousAcceptInvalidCerts = false;
  bool dangerousAcceptInvalidHostnames = false;
};

// Throws std::runtime_error with the user-facing text when the settings are not acceptable.
UpdateSettings readUpdateSettings(const nlohmann::json& settings);

}  // namespace config
