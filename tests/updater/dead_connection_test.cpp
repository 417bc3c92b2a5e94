// Connections that stop answering: a server that accepts and then sends nothing, one that stalls
// halfway through the body, one that trickles. They end by the connection and silence limits, by
// the caller's time-out, or by a stop request, each with its own text.
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include "integration/updater/check.h"
#include "integration/updater/download.h"
#include "tests/support/throws.h"
#include "tests/updater/loopback.h"

namespace updater {
namespace {

using namespace std::chrono_literals;
using testing::HttpsServer;
using testing::StalledEndpoint;
using Json = nlohmann::json;

// Offers 1.0.1 to the 1.0.0 that context() sets, so a check that gets the whole body finds an
// update. The check does not fetch the installer URL, so nothing has to listen there.
const Json kManifest = {{"version", "1.0.1"},
                        {"url", "https://127.0.0.1:1/installer.exe"},
                        {"signature", "c2lnbmF0dXJl"}};

class DeadConnection : public ::testing::Test {
 protected:
  // Takes both limits from the test, so that one can be cut to a second while the other stays long
  // and cannot be what ended the transfer.
  UpdaterContext context(const std::string& endpoint, std::chrono::seconds connectLimit,
                         std::chrono::seconds silenceLimit) const {
    UpdaterContext c;
    c.settings.endpoints = {endpoint};
    c.currentVersion = parseVersion("1.0.0");
    c.build = {"linux", "x86_64", InstallerKind::none};
    c.transport.caBundle = server.caBundle();
    c.transport.connectLimit = connectLimit;
    c.transport.silenceLimit = silenceLimit;
    return c;
  }

  // A check that returns gives "(no error)", which then fails the comparison with the expected
  // text and shows up in its message.
  static std::string checkError(const UpdaterContext& c, const CheckOptions& options = {}) {
    return testsupport::thrownText([&] { checkForUpdate(c, options); }).value_or("(no error)");
  }

  HttpsServer server;
};

TEST_F(DeadConnection, TheCheckEndsWithTheTextOfTheRuleThatEndedIt) {
  const std::string body = kManifest.dump();
  server.setRoutes({{"/stalled", {{"body", body}, {"stall", true}}}});
  struct Case {
    const char* name;
    std::string endpoint;
    std::chrono::seconds connectLimit, silenceLimit;
    std::optional<std::chrono::milliseconds> timeout;
    std::string expectedStart;
  };
  // The first two cases shorten one limit each. A server that accepts and stays silent falls under
  // the connection limit, so that limit covers more than the TCP connection. In the third both
  // limits keep their defaults, and the caller's 700 ms runs out first.
  const std::vector<Case> cases = {
      {"accepted, then nothing",
       server.silentUrl("/latest.json"),
       1s,
       kSilenceLimit,
       {},
       "Could not connect to the update server within 1 second ("},
      {"stalled halfway through the body",
       server.url("/stalled"),
       kConnectLimit,
       1s,
       {},
       "The update server sent nothing for 1 second; the transfer was given up"},
      {"the caller's time-out comes first", server.url("/stalled"), kConnectLimit, kSilenceLimit,
       700ms, "Operation timed out after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckOptions options;
    options.timeout = c.timeout;
    const std::string error =
        checkError(context(c.endpoint, c.connectLimit, c.silenceLimit), options);
    // Compares the start alone, because what follows in the first and third texts is detail that
    // is not fixed here.
    EXPECT_TRUE(error.starts_with(c.expectedStart)) << error;
  }
}

TEST_F(DeadConnection, ATransferThatKeepsReceivingHasNoLimitHoweverSlow) {
  // Eight pieces 0.4 s apart: longer in all than the silence limit, never silent for as long.
  server.setRoutes({{"/latest.json", {{"body", kManifest.dump()}, {"trickle", 0.4}}}});
  // The connection limit is one second as well. The body takes about three, so this also shows
  // that the limit stops counting once the connection stands.
  const auto found = checkForUpdate(context(server.url("/latest.json"), 1s, 1s), {});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->manifest.version.toString(), "1.0.1");
}

TEST_F(DeadConnection, AStalledDownloadFailsAndHandsNothingOn) {
  testing::writeFile(server.folder() / "installer.exe", "MZ" + std::string(100000, 'i'));
  server.setRoutes({{"/installer.exe", {{"file", "installer.exe"}, {"stall", true}}}});
  FoundUpdate update;
  // The update is filled in by hand, without a check before it, so the trusted CA has to be set
  // here too.
  update.entry = {server.url("/installer.exe"), "c2lnbmF0dXJl"};
  update.manifest.version = parseVersion("1.0.1");
  update.transport.caBundle = server.caBundle();
  update.transport.silenceLimit = 1s;
  std::vector<Json> events;
  EXPECT_TRUE(testsupport::throwsWith(
      [&] {
        downloadUpdate(update, "", {}, [&events](const Json& event) { events.push_back(event); });
      },
      "The update server sent nothing for 1 second; the transfer was given up"));
  // Must stop the test on failure: front() and back() of an empty vector are undefined.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["event"], "Started");
  // Bytes had arrived, so "Started" was sent, but a listener must not be told that the cut
  // download is complete.
  EXPECT_NE(events.back()["event"], "Finished");
}

// A stop request (the program quitting) ends a transfer that no limit would end for a minute.
TEST_F(DeadConnection, AStopRequestEndsAStalledTransfer) {
  server.setRoutes({{"/stalled", {{"body", kManifest.dump()}, {"stall", true}}}});
  for (const StalledEndpoint& c : testing::stalledEndpoints(server, "/stalled")) {
    SCOPED_TRACE(c.name);
    std::stop_source stop;
    CheckOptions options;
    options.stop = stop.get_token();
    // Waits until the endpoint reports that it was reached, so the stop hits a transfer under way
    // and not one yet to begin. After 20 s it stops anyway, which keeps a failing test from
    // hanging. Declared after `stop`, the thread is joined before the source it refers to is
    // destroyed.
    std::jthread stopper([&] {
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      while (!c.reached() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
      }
      stop.request_stop();
    });
    EXPECT_EQ(checkError(context(c.url, kConnectLimit, kSilenceLimit), options),
              "The transfer was stopped because the program is quitting");
  }
}

}  // namespace
}  // namespace updater
