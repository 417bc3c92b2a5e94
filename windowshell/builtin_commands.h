// The window shell's own commands: events, resources, and read-only queries of the application
// and its windows. Nothing here changes a window.
#pragma once

#include <functional>
#include <string>

#include "windowshell/commands.h"

namespace windowshell {

class EventRouter;
class WindowShell;

using UrlOpener = std::function<bool(const std::string& url)>;

void registerBuiltinCommands(CommandRegistry& registry, WindowShell& shell, EventRouter& events,
                             const UrlOpener& openUrl);

}  // namespace windowshell
