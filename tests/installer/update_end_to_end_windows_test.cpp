// The updater's whole road on Windows, under Wine, with this installer: run by release_server
// (tests/updater/wine/release_server), which publishes version 1.0.1 of the stand-in's installer
// with the release command on the updater tests' loopback HTTPS server. The check finds it, the
// download is verified against its minisign signature, the installer is written and started with
// "/P /UPDATE", and it replaces the running installation of 1.0.0.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "integration/updater/check.h"
#include "integration/updater/download.h"
#include "integration/updater/install.h"
#include "integration/updater/start_installer.h"
#include "tests/installer/installation.h"
#include "tests/support/files.h"
#include "tests/support/poll.h"
#include "tests/support/process_windows.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace installation;
using testsupport::pollUntil;

std::string fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

class UpdateEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clean();
    context.settings.endpoints = {fromEnvironment("QUILMARA_UPDATE_ENDPOINT")};
    context.settings.pubkey = fromEnvironment("QUILMARA_UPDATE_PUBKEY");
    context.currentVersion = updater::parseVersion("1.0.0");
    context.build = {"windows", "x86_64", updater::InstallerKind::nsis};
    // Trusted as a private CA, on top of the certificate checks, which stay on.
    context.transport.caBundle = fromEnvironment("QUILMARA_UPDATE_CA");
  }
  void TearDown() override { clean(); }

  updater::UpdaterContext context;
};

TEST_F(UpdateEndToEndTest, CheckDownloadVerifyAndStartUpdateTheRunningInstallation) {
  ASSERT_EQ(testsupport::runProgram(QUILMARA_INSTALLER_OLD, L"/S"), 0u);
  HANDLE program = startInstalled();
  std::ofstream(dataDir() / "messages.json") << "[\"kept\"]";

  const std::optional<updater::FoundUpdate> found = updater::checkForUpdate(context, {});
  ASSERT_TRUE(found) << "no update offered";
  EXPECT_EQ(found->manifest.version.toString(), "1.0.1");
  std::vector<std::string> events;
  const std::string verified = updater::downloadUpdate(
      *found, context.settings.pubkey, {},
      [&events](const nlohmann::json& event) { events.push_back(event["event"]); });
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "Started");
  EXPECT_EQ(events.back(), "Finished");
  const updater::InstallerFile file =
      updater::unpackInstaller(verified, fs::temp_directory_path(), {"Quilmara", "1.0.1"});
  EXPECT_EQ(file.kind, updater::PayloadKind::windows_executable);

  updater::startInstaller(file, {});

  EXPECT_EQ(WaitForSingleObject(program, 60000), WAIT_OBJECT_0) << "the program still runs";
  CloseHandle(program);
  EXPECT_TRUE(
      pollUntil([] { return registryText(kUninstallKey, L"DisplayVersion") == L"1.0.1"; }, 60s));
  EXPECT_EQ(version(), "1.0.1");
  EXPECT_EQ(standInLog(), (std::vector<std::string>{"start ", "quit"}));
  EXPECT_EQ(testsupport::readFile(dataDir() / "messages.json"), "[\"kept\"]");
  // The installer's file is in use until it has ended.
  std::error_code error;
  EXPECT_TRUE(
      pollUntil([&] { return fs::remove_all(file.path.parent_path(), error), !error; }, 60s));
}

// The server's certificate is checked against the trusted CAs: with the system's bundle of
// public CAs in place of the test's, the check fails before any manifest is read. (Wine's own TLS
// layer does not check a certificate by itself; curl checks the chain when it is given a bundle.)
TEST_F(UpdateEndToEndTest, AServerSignedByAnotherCaIsRefused) {
  context.transport.caBundle = "Z:\\etc\\ssl\\certs\\ca-certificates.crt";
  try {
    updater::checkForUpdate(context, {});
    ADD_FAILURE() << "the check trusted a server signed by a CA it was not given";
  } catch (const std::runtime_error& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

}  // namespace
