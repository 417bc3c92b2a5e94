// A page-side callback that receives numbered messages in order. Safe to send from any thread;
// sends after the page went away are dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace windowshell {

class Channel {
 public:
  // `post` delivers one message text to the page's callback `callbackId`.
  using Post = std::function<void(std::uint32_t callbackId, std::string messageJson)>;

  Channel(std::uint32_t callbackId, Post post);
  void send(const nlohmann::json& message) const;

 private:
  std::uint32_t callbackId_;
  Post post_;
  std::shared_ptr<std::atomic<std::uint64_t>> nextIndex_;
};

// "__CHANNEL__:<id>" is how a page-side Channel travels in command arguments.
std::uint32_t channelIdFromReference(const nlohmann::json& ref);  // throws CommandError

}  // namespace windowshell
