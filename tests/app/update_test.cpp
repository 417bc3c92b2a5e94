// Self-update through the whole program (its test build: the shipped sources pointed at a
// loopback HTTPS server, its CA and a throwaway key) and the real control page: leaving never
// waits for an update server that stopped answering, a dead connection ends with its text on the
// page's console, and this system's build never asks for an installer it would not start.
#include <gtest/gtest.h>

#include <QStringList>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"
#include "tests/updater/loopback.h"

namespace {

using namespace apptest;
using Json = nlohmann::json;
namespace loopback = updater::testing;

// The environment that points the test build at `endpoint`.
QStringList pointedAt(const loopback::HttpsServer& server, const loopback::Signer& signer,
                      const std::string& endpoint, Json limits = Json::object()) {
  Json test = {{"endpoint", endpoint},
               {"pubkey", signer.publicKeyBase64()},
               {"caBundle", server.caBundle()}};
  test.update(limits);
  return {QString::fromStdString("QUILMARA_TEST_UPDATER=" + test.dump())};
}

App startTestBuild(const QStringList& environment) {
  return App(std::nullopt, environment, QUILMARA_TEST_BUILD_EXECUTABLE);
}

class UpdateInTheProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const Json manifest = {
        {"version", "1.0.1"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", server.url("/installer.exe")}, {"signature", "c2lnbmF0dXJl"}}}}}};
    server.setRoutes({{"/latest.json", {{"body", manifest.dump()}}},
                      {"/stalled.json", {{"body", manifest.dump()}, {"stall", true}}},
                      {"/installer.exe", {{"body", "MZ"}}}});
  }

  loopback::HttpsServer server;
  loopback::Signer signer;
};

// With the connection and silence limits as shipped, nothing but the quit can end these checks
// in the time the test waits.
TEST_F(UpdateInTheProgram, LeavingWhileTheCheckHangsEndsAtOnceAndKeepsTheList) {
  for (const loopback::StalledEndpoint& s : loopback::stalledEndpoints(server, "/stalled.json")) {
    for (const WayOut& way : waysOut()) {
      SCOPED_TRACE(std::string(s.name) + ", " + way.name);
      App app = startTestBuild(pointedAt(server, signer, s.url));
      const std::string control = startedControlWindow(app);
      ASSERT_TRUE(pollUntil(s.reached)) << app.errors();
      const std::string text = std::string("Kept after ") + way.name;
      x().addMessage(control, text);
      way.leave(app);
      EXPECT_EQ(app.waitForExit(20s), way.status) << app.errors();
      EXPECT_TRUE(apptest::storedOnDisk(app.home(), text));
    }
  }
}

TEST_F(UpdateInTheProgram, ADeadConnectionEndsWithItsTextOnTheConsole) {
  struct Case {
    const char* name;
    std::string endpoint;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"accepts, then sends nothing", server.silentUrl("/latest.json"),
       "[quilmara] update check skipped: Could not connect to the update server within 2 seconds"},
      {"stalls halfway through the body", server.url("/stalled.json"),
       "[quilmara] update check skipped: The update server sent nothing for 4 seconds; the "
       "transfer was given up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app = startTestBuild(
        pointedAt(server, signer, c.endpoint, {{"connectLimit", 2}, {"silenceLimit", 4}}));
    startedControlWindow(app);
    EXPECT_TRUE(pollUntil([&] { return app.errors().find(c.text) != std::string::npos; }, 30s))
        << app.errors();
    quitFromTheMenu(app);
    EXPECT_EQ(app.waitForExit(), 0) << app.errors();
  }
}

TEST_F(UpdateInTheProgram, ThisSystemsBuildNeverAsksForTheInstaller) {
  App app = startTestBuild(pointedAt(server, signer, server.url("/latest.json")));
  startedControlWindow(app);
  const std::string line =
      "[quilmara] version 1.0.1 is available \u2014 install it with the system's package manager";
  EXPECT_TRUE(pollUntil([&] { return app.errors().find(line) != std::string::npos; }, 30s))
      << app.errors();
  quitFromTheMenu(app);
  EXPECT_EQ(app.waitForExit(), 0) << app.errors();
  std::vector<std::string> paths;
  for (const auto& request : server.requests()) paths.push_back(request["path"]);
  EXPECT_EQ(paths, std::vector<std::string>{"/latest.json"});
}

}  // namespace
