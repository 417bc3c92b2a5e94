/*
 * Keeps the commands by identifier for later lookup; adding an identifier again replaces its
 * earlier entry.
 */
#include "windowshell/commands.h"

namespace windowshell {

void CommandRegistry::add(std::string identifier, RunOn runOn, CommandHandler handler) {
  entries_.insert_or_assign(std::move(identifier), Entry{runOn, std::move(handler)});
}

const CommandRegistry::Entry* CommandRegistry::find(std::string_view identifier) const {
  auto it = entries_.find(identifier);
  // Points into the map, whose nodes do not move when other commands are added.
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace windowshell
