#include "integration/updater/installer_kind.h"

namespace updater {
namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

bool isZip(std::string_view b) {
  using namespace std::string_view_literals;
  return startsWith(b, "PK\x03\x04"sv) || startsWith(b, "PK\x05\x06"sv) ||
         startsWith(b, "PK\x07\x08"sv) || startsWith(b, "PK00PK\x03\x04"sv);
}

}  // namespace

PayloadKind identifyPayload(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (isZip(bytes)) return PayloadKind::zip;
  if (startsWith(bytes, "MZ"sv)) return PayloadKind::nsis;
  if (startsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return PayloadKind::msi;
  return PayloadKind::unknown;
}

}  // namespace updater
