// Feeds arbitrary bytes to the command channel's message reader, as a page could send them, and
// parses the arguments of every message whose head reads and whose bounds hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "windowshell/command_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const windowshell::MessageHead head = windowshell::readMessageHead(text);
  if (!head.args.empty() &&
      (head.args.data() < text.data() || head.args.data() + head.args.size() > text.end())) {
    std::abort();  // the arguments must be a part of the message
  }
  if (!head.fault.empty() || windowshell::boundsFault(size, head.argsDepth)) return 0;
  try {
    windowshell::parseArguments(head.args.empty() ? "{}" : head.args);
  } catch (const windowshell::MessageError&) {
  }
  return 0;
}
