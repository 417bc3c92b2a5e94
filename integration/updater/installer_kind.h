// What a verified download is, from its first bytes.
#pragma once

#include <string_view>

namespace updater {

// Any "MZ" program counts as a Windows executable: it is started as an NSIS installer is.
enum class PayloadKind { zip, windows_executable, msi, unknown };

// ZIP ("PK" 03 04 / 05 06 / 07 08, or "PK00PK" 03 04), Windows executable ("MZ"), Windows Installer
// (D0 CF 11 E0 A1 B1 1A E1), checked in that order.
PayloadKind identifyPayload(std::string_view bytes);

}  // namespace updater
