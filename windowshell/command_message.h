// Reading what a page sends on the command channel, bounded in size and depth. Only the few
// members the channel needs to route and refuse a call are read at first; the arguments are
// parsed once the call is allowed, and never deeper than kMaxArgumentDepth. No input makes
// these functions recurse, so no message can exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace windowshell {

inline constexpr std::size_t kMaxMessageBytes = 4 * 1024 * 1024;
inline constexpr int kMaxArgumentDepth = 64;

// A message of the form {"key": "...", "doc": n, "id": n, "cmd": "...", "args": {...}}, with its
// members in any order. Members that are absent or of the wrong type stay empty.
struct MessageHead {
  std::optional<std::string> key;
  std::optional<std::uint64_t> document;
  std::optional<std::uint64_t> id;
  std::optional<std::string> command;
  std::string_view args;  // the raw text of "args"; empty when absent
  int argsDepth = 0;      // levels of nesting in "args"; an object of scalars is 1
  // Why the message is not a readable command message; empty when it is. The members read
  // before the fault are kept, so a call whose id was read can still be answered.
  std::string fault;
};

MessageHead readMessageHead(std::string_view text);

class MessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the text of "args" (at most kMaxArgumentDepth levels deep, as readMessageHead
// measured). A lone UTF-16 surrogate escape becomes U+FFFD. Throws MessageError.
nlohmann::json parseArguments(std::string_view args);

// The fault text for a message that is too large or too deep, or nothing.
std::optional<std::string> boundsFault(std::size_t messageBytes, int argsDepth);

}  // namespace windowshell
