// Fills an update endpoint's placeholders with facts about this build.
#pragma once

#include <string>
#include <string_view>

namespace updater {

struct TemplateValues {
  std::string_view currentVersion;  // normal semantic-version form
  std::string_view target;          // "windows", "linux"
  std::string_view arch;            // "x86_64"
  std::string_view installerKind;   // URL name of the build's installer kind ("nsis", "unknown")
};

// Replaces, in this order, the percent-encoded then the plain forms of {{current_version}},
// {{target}}, {{arch}} and {{bundle_type}}. The version goes in percent-encoded (see below); the
// result still has to be parsed as a URL by the caller.
std::string expandUrlTemplate(std::string_view url, const TemplateValues& values);

// Control characters, DEL, "+" and every non-ASCII byte become %XX (so "+" is sent as "%2B").
std::string percentEncodeVersion(std::string_view version);

}  // namespace updater
