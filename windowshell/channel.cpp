/*
 * Numbers each outgoing message and hands its JSON text to the injected `post_`; also extracts the
 * callback id from a page's channel reference.
 */
#include "windowshell/channel.h"

#include <charconv>

#include "windowshell/commands.h"

namespace windowshell {

Channel::Channel(std::uint32_t callbackId, Post post)
    : callbackId_(callbackId),
      post_(std::move(post)),
      nextIndex_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

void Channel::send(const nlohmann::json& message) const {
  // The counter is behind a shared_ptr, so copies of a Channel continue one sequence. fetch_add
  // returns the old value, which makes the first index 0.
  const nlohmann::json numbered = {{"index", nextIndex_->fetch_add(1)}, {"message", message}};
  post_(callbackId_, numbered.dump());
}

std::uint32_t channelIdFromReference(const nlohmann::json& ref) {
  static constexpr std::string_view kPrefix = "__CHANNEL__:";
  if (ref.is_string()) {
    const auto& text = ref.get_ref<const std::string&>();
    if (text.starts_with(kPrefix)) {
      std::uint32_t id = 0;
      const char* first = text.data() + kPrefix.size();
      const char* last = text.data() + text.size();
      auto [end, error] = std::from_chars(first, last, id);
      // The number must fill the rest of the text: "__CHANNEL__:7" gives 7, while
      // "__CHANNEL__:7x", a missing number or one above 4294967295 ends in the throw below.
      if (error == std::errc() && end == last && first != last) return id;
    }
  }
  throw CommandError("invalid channel reference: " + ref.dump());
}

}  // namespace windowshell
