// Downloading the installer of a found update into memory and verifying its signature.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "integration/updater/check.h"

namespace updater {

// The whole installer is held in memory until it is verified; beyond this it is refused.
inline constexpr std::uint64_t kMaxDownloadBytes = 512ull << 20;

struct DownloadOptions {
  std::optional<Headers> headers;  // replace the check's headers when given
  std::optional<std::chrono::milliseconds> timeout;
  std::uint64_t maxBytes = kMaxDownloadBytes;
  std::stop_token stop;
};

// Receives the Started / Progress / Finished events, in order.
using EventSink = std::function<void(const nlohmann::json& event)>;

// The verified bytes. Throws std::runtime_error with the client's, the status or the
// verification's text; nothing is written anywhere.
std::string downloadUpdate(const FoundUpdate& update, const std::string& pubkey,
                           const DownloadOptions& options, const EventSink& onEvent);

}  // namespace updater
