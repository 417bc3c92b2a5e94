/*
 * Answers a page request from the packaged files. The URL is reduced to a decoded path, a few
 * spellings of that path are tried as asset keys, and the bytes found are returned with their MIME
 * type and the page origin as the allowed origin.
 */
#include "pages/serve.h"

#include <array>
#include <optional>

#include "pages/assets.h"
#include "pages/mime.h"
#include "text/utf8.h"

namespace pages {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs both digits inside the text, so a trailing "%4" is copied as it stands, as
    // is "%zz". "%41" gives 4 * 16 + 1 = 65, "A". Decoding happens once: "%2541" becomes "%41".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// For "about" the keys tried are "/about", "/about.html", "/about/index.html" and "/index.html".
// The last makes an unknown path show the start page. matchedKey tells the caller which one was
// found; after a failure it holds the last one tried.
std::optional<std::string> lookUp(const std::string& path, std::string& matchedKey) {
  const std::array<std::string, 4> tries = {path, path + ".html", path + "/index.html",
                                            "index.html"};
  for (const auto& candidate : tries) {
    matchedKey = toKey(candidate);
    if (auto bytes = fileByKey(matchedKey)) return bytes;
  }
  return std::nullopt;
}

}  // namespace

// "a//b\.\c" becomes "/a/b/c". A ".." is kept like any other segment, since keys are only compared
// with the table and no folder is walked.
std::string toKey(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key += '/';
      key += segment;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string requestPath(std::string_view url) {
  // Cut before decoding, so that an encoded "%3F" stays part of the path.
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path;
  // A URL of another origin leaves the path empty and so ends up at "index.html".
  if (url.substr(0, kPageOrigin.size()) == kPageOrigin) path = url.substr(kPageOrigin.size());
  if (path.ends_with('/')) path.remove_suffix(1);
  // Decoded escapes can form any bytes, hence the conversion to valid UTF-8 after decoding.
  std::string decoded = text::toValidUtf8(percentDecode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

Response serve(std::string_view url) {
  const std::string path = requestPath(url);
  std::string key;
  Response response;
  auto bytes = lookUp(path, key);
  // Reached only when "/index.html" is not packaged either.
  if (!bytes) {
    response.status = 500;
    response.mimeType = "text/plain";
    response.headers = {{"Content-Type", response.mimeType},
                        {"Access-Control-Allow-Origin", std::string(kPageOrigin)}};
    response.body = "asset not found: " + path;
    return response;
  }
  // The type must be found before the body is moved out of bytes below.
  response.mimeType = mimeTypeFor(path, *bytes);
  response.headers = {{"Content-Type", response.mimeType},
                      {"Access-Control-Allow-Origin", std::string(kPageOrigin)}};
  // The matched key is tested, not the path, because "about" may have found "/about.html". Other
  // files may be binary and pass unchanged.
  response.body = key.ends_with(".html") ? text::toValidUtf8(*bytes) : std::move(*bytes);
  return response;
}

}  // namespace pages
