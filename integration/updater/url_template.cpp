/*
 * Fills an endpoint's placeholders by plain text substitution, in two passes over one table of
 * names and values. Only the version is percent-encoded on its way in; the other values are
 * inserted as given.
 */
#include "integration/updater/url_template.h"

#include <array>
#include <utility>

namespace updater {
namespace {

// The search resumes behind the inserted text, so a value containing the pattern is not expanded
// again and the loop ends.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

}  // namespace

std::string percentEncodeVersion(std::string_view version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : version) {
    // Without the cast a byte above 0x7F could be negative and index outside kHex. "+" is 0x2B, so
    // its halves 2 and 11 give "%2B".
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || c == '+') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string expandUrlTemplate(std::string_view url, const TemplateValues& values) {
  // A named local, because the table below only holds a view of it.
  const std::string version = percentEncodeVersion(values.currentVersion);
  const std::array<std::pair<std::string_view, std::string_view>, 4> fills = {{
      {"current_version", version},
      {"target", values.target},
      {"arch", values.arch},
      {"bundle_type", values.installerKind},
  }};
  std::string out(url);
  for (const auto& [name, value] : fills) {
    replaceAll(out, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  for (const auto& [name, value] : fills) {
    replaceAll(out, "{{" + std::string(name) + "}}", value);
  }
  return out;
}

}  // namespace updater
