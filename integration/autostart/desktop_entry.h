// Desktop entry files as an XDG autostart folder holds them. The reader is stricter than the
// Desktop Entry Specification in one place: an entry starts at login only with a Name and an Exec
// that are not empty (one activated over D-Bus may go without Exec). It is looser in others: it
// takes white space before any line, "\r\n" line ends, any byte but brackets in a group name,
// any text in a key's "[locale]", and a key given twice outside the "Desktop Entry" group; it
// checks neither that the file is UTF-8 nor the types of values.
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
