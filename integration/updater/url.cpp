/*
 * Runs URLs through libcurl's own parser, once to get the text back as the parser understood it
 * and once to take a file name out of the path. Each function builds a short-lived parser handle,
 * released by its unique_ptr on every way out, and turns a refusal into a std::runtime_error that
 * quotes the input.
 */
#include "integration/updater/url.h"

#include <memory>
#include <stdexcept>

#include <curl/curl.h>

namespace updater {

std::string parseUrl(const std::string& text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url) throw std::runtime_error("the URL parser could not be started");
  if (const CURLUcode error = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0)) {
    throw std::runtime_error("invalid URL " + text + ": " + curl_url_strerror(error));
  }
  char* written = nullptr;
  if (const CURLUcode error = curl_url_get(url.get(), CURLUPART_URL, &written, 0)) {
    throw std::runtime_error("invalid URL " + text + ": " + curl_url_strerror(error));
  }
  // The parser hands over a heap string that curl_free must release, so it is copied first.
  std::string result(written);
  curl_free(written);
  return result;
}

std::string urlFileName(const std::string& text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url) throw std::runtime_error("the URL parser could not be started");
  char* path = nullptr;
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_PATH, &path, 0) != CURLUE_OK) {
    throw std::runtime_error("invalid URL " + text);
  }
  const std::string encoded(path);
  curl_free(path);
  // Decoded only after the split: an encoded "/" belongs to the name.
  const std::string last = encoded.substr(encoded.rfind('/') + 1);
  // The length comes back separately because a decoded %00 would end a C string early. For
  // "/a/b%2Fc.zip" the segment is "b%2Fc.zip" and the name "b/c.zip".
  int length = 0;
  char* decoded = curl_easy_unescape(nullptr, last.c_str(), static_cast<int>(last.size()), &length);
  if (!decoded) throw std::runtime_error("out of memory decoding " + text);
  std::string name(decoded, static_cast<std::size_t>(length));
  curl_free(decoded);
  return name;
}

}  // namespace updater
