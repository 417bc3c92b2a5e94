// The update check against a real HTTPS server on loopback, trusted through a throwaway CA.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "integration/updater/check.h"
#include "tests/support/throws.h"
#include "tests/updater/loopback.h"

namespace updater {
namespace {

using testing::HttpsServer;
using Json = nlohmann::json;

// Has its url and signature at the top level instead of under `platforms`, so it suits whatever
// build asks. The installer URL is not fetched by these tests.
Json flatManifest(const std::string& version) {
  return {{"version", version},
          {"notes", "Corrections"},
          {"pub_date", "2026-12-01T10:00:00Z"},
          {"url", "https://127.0.0.1:1/installer.exe"},
          {"signature", "c2lnbmF0dXJl"}};
}

// The body goes in as dumped text, because the server's table holds the literal response body;
// tests can therefore also serve text that is not JSON.
Json route(const Json& body) {
  return {{"status", 200}, {"body", body.dump()}};
}

// GoogleTest builds a new fixture for each test, so the request log of `server` holds just that
// test's requests.
class CheckE2E : public ::testing::Test {
 protected:
  UpdaterContext context(std::vector<std::string> endpoints,
                         const std::string& current = "1.0.0") const {
    UpdaterContext c;
    c.settings.endpoints = std::move(endpoints);
    c.currentVersion = parseVersion(current);
    c.build = {"linux", "x86_64", InstallerKind::none};
    c.transport.caBundle = server.caBundle();
    return c;
  }

  std::string checkError(const UpdaterContext& c, const CheckOptions& options = {}) const {
    return testsupport::thrownText([&] { checkForUpdate(c, options); }).value_or("(no error)");
  }

  // Paths in the order of the log, which shows which endpoints were tried and where the check
  // stopped.
  std::vector<std::string> askedPaths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request["path"]);
    return paths;
  }

  // Relies on closedPort() for a port without a listener, so that connecting fails at the
  // transport level and no HTTP status comes back.
  std::string unreachable() const {
    return "https://127.0.0.1:" + std::to_string(testing::closedPort()) + "/latest.json";
  }

  HttpsServer server;
};

// A 204 is a full answer, "no update", and not a failure: the result is empty, and /good is not
// asked although it offers 1.0.1.
TEST_F(CheckE2E, NoContentEndsTheCheckWithoutAskingFurther) {
  server.setRoutes({{"/none", {{"status", 204}}}, {"/good", route(flatManifest("1.0.1"))}});
  EXPECT_FALSE(checkForUpdate(context({server.url("/none"), server.url("/good")}), {}));
  EXPECT_EQ(askedPaths(), std::vector<std::string>{"/none"});
}

TEST_F(CheckE2E, UnreachableEndpointThenGoodOneFindsTheUpdate) {
  // The check accepts the leading "v", which parseVersion on its own refuses, and the found
  // version is written without it.
  server.setRoutes({{"/good", route(flatManifest("v1.0.1"))}});
  const auto found = checkForUpdate(context({unreachable(), server.url("/good")}), {});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->manifest.version.toString(), "1.0.1");
  EXPECT_EQ(found->entry.url, "https://127.0.0.1:1/installer.exe");
  // The transport settings travel with the found update, so the download that follows trusts the
  // same CA.
  EXPECT_EQ(found->transport.caBundle, server.caBundle());
}

TEST_F(CheckE2E, ServerErrorThenUnreachableFailsWithTheTransportError) {
  server.setRoutes({{"/broken", {{"status", 500}}}});
  const int port = testing::closedPort();
  const std::string second = "https://127.0.0.1:" + std::to_string(port) + "/latest.json";
  const std::string error = checkError(context({server.url("/broken"), second}));
  // Looks for the port of the second endpoint alone: it proves that the later transport error is
  // reported, without fixing the rest of the wording.
  EXPECT_NE(error.find("port " + std::to_string(port)), std::string::npos) << error;
}

TEST_F(CheckE2E, AllNotFoundFailsWithTheFetchText) {
  // No routes are set, so both paths are answered as not found. The check goes through the whole
  // list before it fails with the general text.
  EXPECT_EQ(checkError(context({server.url("/a"), server.url("/b")})),
            "Could not fetch a valid release JSON from the remote");
  EXPECT_EQ(askedPaths(), (std::vector<std::string>{"/a", "/b"}));
}

// Text that is not JSON ends the check with the parser's own message, even with a good endpoint
// next in the list. JSON that parses but is no valid manifest is treated otherwise, as the next
// test shows.
TEST_F(CheckE2E, BodyThatIsNotJsonStopsAtOnce) {
  server.setRoutes({{"/html", {{"status", 200}, {"body", "<html>maintenance</html>"}}},
                    {"/good", route(flatManifest("1.0.1"))}});
  EXPECT_EQ(checkError(context({server.url("/html"), server.url("/good")})),
            "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
            "parsing value - invalid literal; last read: '<'");
  EXPECT_EQ(askedPaths(), std::vector<std::string>{"/html"});
}

TEST_F(CheckE2E, InvalidManifestIsRememberedAndTheNextEndpointAsked) {
  // `name` counts as another spelling of `version`, so giving both is a duplicate field, even with
  // equal values.
  const Json duplicate = {{"version", "1.0.1"}, {"name", "1.0.1"}};
  server.setRoutes({{"/invalid", route(duplicate)}, {"/good", route(flatManifest("1.0.1"))}});
  EXPECT_TRUE(checkForUpdate(context({server.url("/invalid"), server.url("/good")}), {}));

  // The later endpoint has no route. Its failure does not replace the remembered manifest error,
  // which says more than the general fetch text.
  EXPECT_EQ(checkError(context({server.url("/invalid"), server.url("/missing")})),
            "duplicate field `version`");
}

TEST_F(CheckE2E, AUrlTheParserRefusesMakesTheManifestInvalid) {
  Json flat = flatManifest("1.0.1");
  // 99999 is above 65535, the highest port number.
  flat["url"] = "https://h:99999/a.exe";
  // The bad URL, with a space in its path, belongs to Windows while context() asks as Linux. One
  // bad entry makes the whole manifest invalid, even for a platform whose own entry is sound.
  Json perPlatform = {{"version", "1.0.1"},
                      {"platforms",
                       {{"linux-x86_64", {{"url", "https://h/l.exe"}, {"signature", "s"}}},
                        {"windows-x86_64", {{"url", "https://h/a b.exe"}, {"signature", "s"}}}}}};
  server.setRoutes({{"/flat", route(flat)},
                    {"/platforms", route(perPlatform)},
                    {"/good", route(flatManifest("1.0.1"))}});
  const auto found = checkForUpdate(
      context({server.url("/flat"), server.url("/platforms"), server.url("/good")}), {});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->entry.url, "https://127.0.0.1:1/installer.exe");
  EXPECT_EQ(checkError(context({server.url("/flat")})),
            "`url` cannot be parsed: invalid URL https://h:99999/a.exe: Port number was not a "
            "decimal number between 0 and 65535");
  EXPECT_EQ(checkError(context({server.url("/platforms")})),
            "`url` of platform `windows-x86_64` cannot be parsed: invalid URL https://h/a b.exe: "
            "Bad path");
}

TEST_F(CheckE2E, NoEndpointsIsAnError) {
  EXPECT_EQ(checkError(context({})), "Updater does not have any endpoints set.");
}

TEST_F(CheckE2E, VersionRules) {
  struct Case {
    std::string current, offered;
    bool update;
  };
  // An update must be strictly higher, so an equal version, a pre-release of the current one and
  // an older one are no update. Build metadata counts, so +2 follows +1. More than one leading "v"
  // is dropped: "vv1.2.0" is read as 1.2.0.
  const Case cases[] = {{"1.0.0", "1.0.0", false},
                        {"1.0.0", "1.0.0-beta.1", false},
                        {"1.0.0+1", "1.0.0+2", true},
                        {"1.0.0", "vv1.2.0", true},
                        {"1.2.0", "0.9.0", false}};
  for (const Case& c : cases) {
    server.setRoutes({{"/latest.json", route(flatManifest(c.offered))}});
    EXPECT_EQ(checkForUpdate(context({server.url("/latest.json")}, c.current), {}).has_value(),
              c.update)
        << c.current << " vs " << c.offered;
  }
}

TEST_F(CheckE2E, TemplateFillsThePathAndEncodesThePlus) {
  const std::string endpoint = server.url("/update/{{target}}/{{arch}}/{{current_version}}");
  EXPECT_EQ(checkError(context({endpoint}, "1.0.0+1")),
            "Could not fetch a valid release JSON from the remote");
  // The plus of "1.0.0+1" arrives as %2B, because many servers read a bare plus as a space.
  ASSERT_EQ(askedPaths(), std::vector<std::string>{"/update/linux/x86_64/1.0.0%2B1"});
  const Json headers = server.requests().front()["headers"];
  EXPECT_EQ(headers["Accept"], "application/json");
  // rfind from position 0 can match only at the start, so this tests for a prefix and leaves the
  // version after it open.
  EXPECT_EQ(headers["User-Agent"].get<std::string>().rfind("quilmara-updater/", 0), 0u);
}

TEST_F(CheckE2E, CallerHeadersAreSentAndReplaceAccept) {
  CheckOptions options;
  options.headers = {{"X-Release-Channel", "beta"}, {"accept", "application/vnd.release+json"}};
  // The outcome is ignored, since no route is set and only the request that was sent matters.
  checkError(context({server.url("/latest.json")}), options);
  const Json headers = server.requests().front()["headers"];
  EXPECT_EQ(headers["X-Release-Channel"], "beta");
  EXPECT_EQ(headers["accept"], "application/vnd.release+json");
  // The JSON lookup tells upper from lower case, so this proves that "accept" took the place of
  // the default header and was not sent beside it.
  EXPECT_FALSE(headers.contains("Accept"));
}

TEST_F(CheckE2E, HeaderThatWouldSplitTheRequestIsRefused) {
  CheckOptions options;
  // The CR LF would end this header and turn the rest into one of its own. The value is refused
  // before anything is sent, so the log stays empty.
  options.headers = {{"X-Evil", "a\r\nX-Injected: 1"}};
  EXPECT_EQ(checkError(context({server.url("/latest.json")}), options),
            "invalid HTTP header value for X-Evil");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CheckE2E, ServerOutsideTheTrustedCaIsRefused) {
  server.setRoutes({{"/good", route(flatManifest("1.0.1"))}});
  UpdaterContext untrusted = context({server.url("/good")});
  // Without the bundle the throwaway CA is unknown to the client, and the server's certificate
  // cannot be traced to a trusted issuer.
  untrusted.transport.caBundle.reset();
  EXPECT_EQ(checkError(untrusted),
            "SSL certificate problem: unable to get local issuer certificate");
}

TEST_F(CheckE2E, TimeoutGivenByTheCallerEndsASlowRequest) {
  // The answer is held back far longer than the 300 ms the caller allows.
  server.setRoutes({{"/slow", {{"body", flatManifest("1.0.1").dump()}, {"delay", 5}}}});
  CheckOptions options;
  options.timeout = std::chrono::milliseconds(300);
  const std::string error = checkError(context({server.url("/slow")}), options);
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

TEST_F(CheckE2E, PlainHttpIsRefusedWithoutTheInsecureSwitch) {
  // Points at the HTTPS server's own port, where something does listen. The refusal therefore
  // comes from the scheme, and no request is logged.
  const std::string http = "http://127.0.0.1:" + std::to_string(server.port()) + "/latest.json";
  EXPECT_EQ(checkError(context({http})), "Protocol \"http\" not supported or disabled in libcurl");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CheckE2E, PlatformEntryIsChosenBeforeTheVersionComparison) {
  const Json entry = {{"url", "https://127.0.0.1:1/a"}, {"signature", "c2ln"}};
  // 0.1.0 is older than the current 1.0.0. Were versions compared first, the result would be "no
  // update" and would hide that the Windows entry is missing.
  const Json onlyLinux = {{"version", "0.1.0"}, {"platforms", {{"linux-x86_64", entry}}}};
  const Json onlyWindows = {{"version", "2.0.0"}, {"platforms", {{"windows-x86_64", entry}}}};
  server.setRoutes({{"/linux", route(onlyLinux)}, {"/windows", route(onlyWindows)}});
  UpdaterContext windows = context({server.url("/linux")});
  windows.build = {"windows", "x86_64", InstallerKind::nsis};
  EXPECT_EQ(checkError(windows),
            "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were "
            "found in the response `platforms` object");
  // This manifest has the plain "windows-x86_64" key and none for nsis, so the update is found
  // through the second, more general name.
  windows.settings.endpoints = {server.url("/windows")};
  EXPECT_TRUE(checkForUpdate(windows, {}));
}

}  // namespace
}  // namespace updater
