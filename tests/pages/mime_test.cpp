/*
 * Checks how a MIME type is chosen, first from the file extension alone and then with the content
 * taken into account, where recognised content wins and the extension decides otherwise.
 */
#include <gtest/gtest.h>

#include "pages/mime.h"

namespace {

// A name without a dot gives application/octet-stream, while an extension the rule does not know
// gives text/html; "a.woff2" falls in the second group.
TEST(Mime, ExtensionRule) {
  const struct {
    std::string path, mime;
  } cases[] = {
      {"a.js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"a.css", "text/css"},
      {"a.less", "text/css"},
      {"a.sass", "text/css"},
      {"a.styl", "text/css"},
      {"a.html", "text/html"},
      {"a.json", "application/json"},
      {"a.jsonld", "application/ld+json"},
      {"a.csv", "text/csv"},
      {"a.ico", "image/vnd.microsoft.icon"},
      {"a.mp4", "video/mp4"},
      {"a.rtf", "application/rtf"},
      {"a.svg", "image/svg+xml"},
      {"a.txt", "text/plain"},
      {"a.bin", "application/octet-stream"},
      {"settings", "application/octet-stream"},
      {"a.woff2", "text/html"},
      {"a.unknown", "text/html"},
  };
  for (const auto& c : cases) EXPECT_EQ(pages::mimeTypeByExtension(c.path), c.mime) << c.path;
}

// The font's length is passed as 8 because its bytes include NULs. HTML is recognised after a byte
// order mark and spaces and in either case, but "<pre>" is not, so "page" falls back to the
// extension rule.
TEST(Mime, ContentFirstThenExtension) {
  const struct {
    std::string path, content, mime;
  } cases[] = {
      {"x.js", "<!doctype html><html></html>", "text/html"},
      {"x.js", "export const a = 1;", "text/javascript"},
      {"x.css", "body { color: red }", "text/css"},
      {"f.woff2", std::string("wOF2\0\1\0\0", 8), "application/font-woff"},
      {"f.bin", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"f.txt", "plain words", "text/plain"},
      // ".svg" always goes by extension, whatever the content looks like.
      {"i.svg", "<!doctype html>", "image/svg+xml"},
      {"page", "\xef\xbb\xbf  <HTML>", "text/html"},
      {"page", "<pre>", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pages::mimeTypeFor(c.path, c.content), c.mime) << c.path << ": " << c.content;
  }
}

}  // namespace
