// Maps a request for the page origin to a packaged file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pages {

// The one origin both windows load their pages from. Local storage belongs to it: never change it.
inline constexpr std::string_view kPageOrigin = "quilmara://localhost";

struct Response {
  int status = 200;
  std::string mimeType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

Response serve(std::string_view url);

// The request path after cutting query and fragment, stripping the origin and one trailing "/",
// and percent-decoding; "index.html" when empty, else without its leading "/".
std::string requestPath(std::string_view url);

// A path as a table key: segments split at "/" and "\", empty and "." segments dropped.
std::string toKey(std::string_view path);

}  // namespace pages
