// Blocking HTTP GET over libcurl for the updater: one request per call, run on a worker thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace updater {

using Headers = std::vector<std::pair<std::string, std::string>>;

// How requests reach the server and which servers they trust.
struct Transport {
  std::optional<std::string> proxy;
  bool allowInsecureTransport = false;  // plain http allowed besides https
  bool acceptInvalidCerts = false;
  bool acceptInvalidHostnames = false;
  // A PEM file that replaces the system's trust store (a private CA); the system's when empty.
  std::optional<std::string> caBundle;
};

struct Request {
  std::string url;
  std::string_view defaultAccept;  // sent unless `headers` has an Accept header
  Headers headers;
  std::optional<std::chrono::milliseconds> timeout;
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

// Receives each piece of the body as it arrives. An exception thrown here aborts the transfer
// and leaves httpGet with that same exception.
using ChunkHandler = std::function<void(const ResponseHead&, std::string_view chunk)>;

// Sends the request and streams the final response's body to `onChunk`; returns its head.
ResponseHead httpGet(const Request& request, const Transport& transport,
                     const ChunkHandler& onChunk);

// The URL as the URL parser writes it back; throws std::runtime_error with the parser's text.
std::string parseUrl(const std::string& text);

// "404 Not Found"; just the code when it has no registered phrase.
std::string statusText(long status);

// Thread-safe libcurl set-up; call once on the main thread before any worker sends requests.
void initHttp();

}  // namespace updater
