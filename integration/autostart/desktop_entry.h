// Desktop entry files as an XDG autostart folder holds them.
#pragma once

#include <string>
#include <string_view>

#include "integration/autostart/login_record.h"

namespace autostart {

// An entry, switched on, whose Exec line starts exactly the record's executable with its
// arguments, whatever characters the path holds.
std::string autostartEntry(const LoginRecord& record);

// Whether `content` is a valid desktop entry of an application that is not switched off
// (Hidden=true or X-GNOME-Autostart-enabled=false).
bool startsAtLogin(std::string_view content);

}  // namespace autostart
