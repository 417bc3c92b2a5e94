/*
 * Checks the road from a request URL to the response with a packaged page file. requestPath cuts
 * the origin, query and fragment off a URL and decodes the rest, toKey turns a path into the form
 * of the asset table's keys, and serve answers with the file's bytes, MIME type and headers. A URL
 * that matches no packaged file gets the control page with status 200, not an error.
 */
#include <gtest/gtest.h>

#include "pages/assets.h"
#include "pages/serve.h"

namespace {

const std::string kOrigin = "quilmara://localhost";

std::string header(const pages::Response& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<none>";
}

TEST(Serve, MapsRequestsToPackagedFiles) {
  // Escapes are decoded before the path is split, so %2F and %5C act as separators:
  // "/assets%2Fevent-9h3ri8hZ.js" finds the file inside /assets. The last URL starts with the
  // origin's text but goes on without a "/", so it counts as another origin.
  const struct {
    std::string url, servedKey;
  } cases[] = {
      {kOrigin, "/index.html"},
      {kOrigin + "/", "/index.html"},
      {kOrigin + "/index.html", "/index.html"},
      {kOrigin + "/index.html/", "/index.html"},
      {kOrigin + "/overlay", "/overlay.html"},
      {kOrigin + "/overlay/", "/overlay.html"},
      {kOrigin + "/overlay.html?x=1#top", "/overlay.html"},
      {kOrigin + "/assets/main-DcgIIhwt.js?v=2", "/assets/main-DcgIIhwt.js"},
      {kOrigin + "/assets/main-Ysz8aIwE.css#frag?not-a-query", "/assets/main-Ysz8aIwE.css"},
      {kOrigin + "/fonts/fraunces%2D400.woff2", "/fonts/fraunces-400.woff2"},
      {kOrigin + "/assets%2Fevent-9h3ri8hZ.js", "/assets/event-9h3ri8hZ.js"},
      {kOrigin + "/assets%5Cevent-9h3ri8hZ.js", "/assets/event-9h3ri8hZ.js"},
      {kOrigin + "//assets/./overlay-g4Ggtm-K.js", "/assets/overlay-g4Ggtm-K.js"},
      // Unknown paths get the control page.
      {kOrigin + "/settings", "/index.html"},
      {kOrigin + "/no/such/file.png", "/index.html"},
      // ".." never climbs: it only makes a key that is not packaged.
      {kOrigin + "/assets/../overlay.html", "/index.html"},
      {kOrigin + "/../../etc/passwd", "/index.html"},
      {kOrigin + "/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      // Bytes that are not UTF-8 become U+FFFD; nothing matches.
      {kOrigin + "/%ff%fe", "/index.html"},
      // Another origin's request has no path at all.
      {"https://elsewhere.localhost/overlay.html", "/index.html"},
      {"quilmara://localhostile/overlay.html", "/index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const pages::Response response = pages::serve(c.url);
    EXPECT_EQ(response.status, 200);
    const auto expected = pages::fileByKey(c.servedKey);
    // Fails clearly when a case names a key that is no longer packaged, before the value is
    // dereferenced.
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(response.body, *expected);
  }
}

// The type follows what is sent, not what was asked for: "/missing.js" is answered with the
// control page and so is text/html. The fonts also depend on their content, as the extension rule
// alone would give text/html for .woff2.
TEST(Serve, ChoosesTheMimeTypeOfEveryPackagedFile) {
  const struct {
    std::string path, mime;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/overlay.html", "text/html"},
      {"/assets/main-DcgIIhwt.js", "text/javascript"},
      {"/assets/overlay-g4Ggtm-K.js", "text/javascript"},
      {"/assets/event-9h3ri8hZ.js", "text/javascript"},
      {"/assets/main-Ysz8aIwE.css", "text/css"},
      {"/fonts/fraunces-400.woff2", "application/font-woff"},
      {"/fonts/fraunces-400-italic.woff2", "application/font-woff"},
      {"/fonts/fraunces-500.woff2", "application/font-woff"},
      {"/fonts/fraunces-600.woff2", "application/font-woff"},
      // The control page served for an unknown path is recognised from its content.
      {"/settings", "text/html"},
      {"/no/such/file.png", "text/html"},
      {"/missing.js", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const pages::Response response = pages::serve(kOrigin + c.path);
    EXPECT_EQ(response.mimeType, c.mime);
    EXPECT_EQ(header(response, "Content-Type"), c.mime);
  }
}

TEST(Serve, SendsTheOriginHeaderAndNoContentSecurityPolicy) {
  const pages::Response response = pages::serve(kOrigin + "/index.html");
  EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(header(response, "Content-Security-Policy"), "<none>");
  // Content-Type and Access-Control-Allow-Origin are the two, so any header added later has to be
  // accounted for here.
  EXPECT_EQ(response.headers.size(), 2u);
}

// An empty path becomes "index.html" and a trailing slash is dropped. %C3%A9 is two escapes for
// one character, while %C3 alone is an incomplete sequence and becomes U+FFFD. A "%" without two
// hex digits after it stays as it is.
TEST(RequestPath, CutsDecodesAndDefaults) {
  const struct {
    std::string url, path;
  } cases[] = {
      {kOrigin, "index.html"},
      {kOrigin + "/", "index.html"},
      {kOrigin + "?q", "index.html"},
      {kOrigin + "/a/b/", "a/b"},
      {kOrigin + "/a%20b", "a b"},
      {kOrigin + "/caf%C3%A9", "caf\u00e9"},
      {kOrigin + "/bad%C3", "bad\ufffd"},
      {kOrigin + "/%zz", "%zz"},
      {kOrigin + "/trail%", "trail%"},
      {"http://other/x", "index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(pages::requestPath(c.url), c.path);
  }
}

// Empty and "." segments disappear and backslashes count as slashes, so "./a/./b/" becomes "/a/b".
// A ".." is kept as an ordinary segment: "a/../b" gives "/a/../b" and not "/b". An empty path
// gives just "/".
TEST(ToKey, NormalisesSegmentsWithoutResolvingDotDot) {
  const struct {
    std::string path, key;
  } cases[] = {{"index.html", "/index.html"},
               {"a//b", "/a/b"},
               {"./a/./b/", "/a/b"},
               {"a\\b", "/a/b"},
               {"a/../b", "/a/../b"},
               {"", "/"},
               {"../../etc/passwd", "/../../etc/passwd"}};
  for (const auto& c : cases) EXPECT_EQ(pages::toKey(c.path), c.key) << c.path;
}

}  // namespace
