// URLs as the HTTP client reads them: libcurl's URL parser, so that what is checked is what is
// fetched.
#pragma once

#include <string>

namespace updater {

// The URL as the URL parser writes it back; throws std::runtime_error with the parser's text.
std::string parseUrl(const std::string& text);

// The last segment of the URL's path, percent-decoded ("" when the path ends with "/").
// Throws std::runtime_error naming the URL when the parser refuses it.
std::string urlFileName(const std::string& url);

}  // namespace updater
