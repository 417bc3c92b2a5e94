// Blocking HTTP GET over libcurl for the updater: one request per call, run on a worker thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace updater {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A connection not made within the first, or a transfer that receives nothing for the second,
// fails; a transfer that keeps receiving, however slowly, has no limit of its own.
inline constexpr std::chrono::seconds kConnectLimit{30};
inline constexpr std::chrono::seconds kSilenceLimit{60};

// How requests reach the server and which servers they trust.
struct Transport {
  std::optional<std::string> proxy;
  bool allowInsecureTransport = false;  // plain http allowed besides https
  bool acceptInvalidCerts = false;
  bool acceptInvalidHostnames = false;
  // A PEM file that replaces the system's trust store (a private CA); the system's when empty.
  std::optional<std::string> caBundle;
  std::chrono::seconds connectLimit = kConnectLimit;
  std::chrono::seconds silenceLimit = kSilenceLimit;
};

struct Request {
  std::string url;
  std::string_view defaultAccept;  // sent unless `headers` has an Accept header
  Headers headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::stop_token stop;  // a stop request ends the transfer within about a second
};

struct ResponseHead {
  long status = 0;
  std::optional<std::uint64_t> contentLength;
};

// The transport failed (connection, TLS, time-out, bad header): what() is the client's text.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The transfer was ended by a stop request (the program is quitting), not by the server.
class TransferStopped : public std::runtime_error {
 public:
  TransferStopped()
      : std::runtime_error("The transfer was stopped because the program is quitting") {}
};

// Receives each piece of the body as it arrives. An exception thrown here aborts the transfer
// and leaves httpGet with that same exception.
using ChunkHandler = std::function<void(const ResponseHead&, std::string_view chunk)>;

// Sends the request and streams the final response's body to `onChunk`; returns its head.
// Throws HttpError, TransferStopped, or what `onChunk` threw.
ResponseHead httpGet(const Request& request, const Transport& transport,
                     const ChunkHandler& onChunk);

// Thread-safe libcurl set-up; call once on the main thread before any worker sends requests.
void initHttp();

}  // namespace updater
