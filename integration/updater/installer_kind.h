// What a verified download is, from its first bytes.
#pragma once

#include <string_view>

namespace updater {

enum class PayloadKind { zip, nsis, msi, unknown };

// ZIP ("PK" 03 04 / 05 06 / 07 08, or "PK00PK" 03 04), NSIS ("MZ"), Windows Installer
// (D0 CF 11 E0 A1 B1 1A E1), checked in that order.
PayloadKind identifyPayload(std::string_view bytes);

}  // namespace updater
