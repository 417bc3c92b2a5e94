// The facility's commands as the command channel calls them, against a loopback HTTPS server;
// releases published into that server's folder by the release command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "integration/updater/updater_facility.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/throws.h"
#include "tests/updater/loopback.h"

namespace updater {
namespace {

using testing::HttpsServer;
using testing::ScratchDir;
using testing::Signer;
using windowshell::Invocation;
using Json = nlohmann::json;

// Takes the place of real process control: the launch runs at once on the calling thread, and the
// quit is only counted, so the test program goes on. If launch throws, the count stays as it was.
class RecordingProcess : public windowshell::ProcessControl {
 public:
  void launchThenQuit(const std::function<void()>& launch) override {
    launch();
    ++quits;
  }
  int quits = 0;
};

// Runs the commands without a page or engine. SetUp signs an installer and publishes its manifest,
// setUp registers the commands, and call looks one up and runs its handler directly. State passes
// between calls through resources, which holds what a handle such as rid refers to, and through
// messages, which collects what handlers send on channels.
class FacilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string installer = "MZ" + std::string(1000, 'i');
    // The installer must be on disk before the manifest is built, because signing takes its path.
    // Its size is 2 + 1000 = 1002 bytes, the contentLength that the download test expects.
    testing::writeFile(server.folder() / "installer.exe", installer);
    const Json manifest = {{"version", "1.0.1"},
                           {"notes", "Corrections"},
                           {"pub_date", "2026-12-01T10:00:00+01:00"},
                           {"platforms",
                            {{"linux-x86_64",
                              {{"url", server.url("/installer.exe")},
                               {"signature", signer.sign(server.folder() / "installer.exe")}}}}}};
    server.setRoutes({{"/latest.json", {{"body", manifest.dump()}}},
                      {"/installer.exe", {{"file", "installer.exe"}}}});
    // This is the fixture's own setUp, not the SetUp that GoogleTest calls; the two names differ
    // only in case.
    setUp({{"endpoints", {server.url("/latest.json")}}, {"pubkey", signer.publicKeyBase64()}});
  }

  // Registers the commands for the given settings. publish calls it again on the same registry to
  // point them at the released manifest, so tests that publish rely on the lookup then finding the
  // newer commands.
  void setUp(const Json& settings) {
    UpdaterEnvironment environment = thisBuild();
    // The updater gets a temporary folder of the test's own, so a test can list what was left
    // there, and the loopback server's CA bundle, so that its HTTPS certificate can be verified.
    environment.tempDir = temp.path();
    environment.caBundle = server.caBundle();
    updaterFacility(settings, environment).setup(registry);
  }

  // Runs the handler synchronously on the test's thread: runOn is compared with the expected value
  // but schedules nothing. A handler's exception passes straight through to the caller, which is
  // what callError builds on.
  Json call(const std::string& command, Json args = Json::object()) {
    const auto* entry = registry.find("plugin:updater|" + command);
    if (!entry) throw std::logic_error("not registered: " + command);
    // Transfers never hold the worker threads that the page's other commands need.
    EXPECT_EQ(entry->runOn,
              command == "install" ? windowshell::RunOn::Worker : windowshell::RunOn::Network);
    Invocation invocation;
    invocation.command = command;
    invocation.args = std::move(args);
    invocation.windowLabel = "main";
    // The same table goes into each invocation, so the rid that one check returns can still be
    // found by a later download or install.
    invocation.resources = resources;
    invocation.process = &process;
    // Turns a reference such as "__CHANNEL__:7" into a channel whose sender ignores the id and
    // keeps just the "message" part of each text. Messages from different channels of one test
    // therefore end up in one list, in sending order.
    invocation.channelFor = [this](const Json& ref) {
      return windowshell::Channel(windowshell::channelIdFromReference(ref),
                                  [this](std::uint32_t, std::string text) {
                                    messages.push_back(Json::parse(text)["message"]);
                                  });
    };
    return entry->handler(invocation);
  }

  // Returns the text of what the command throws, or "(no error)" when it succeeds, so a table of
  // cases can list success as just another expected text.
  std::string callError(const std::string& command, Json args) {
    return testsupport::thrownText([&] { call(command, std::move(args)); }).value_or("(no error)");
  }

  // Runs the release command with `args`; DIR is the server's folder "releases".
  testsupport::Finished release(std::vector<std::string> args) const {
    args.insert(args.begin(), QUILMARA_RELEASE_SCRIPT);
    return testsupport::runToEnd(args);
  }

  // Publishes version `version` of `installer` for this system with the release command.
  void publish(const std::string& version, const std::string& installer, const Signer& by) {
    // The accented letters and the final newline are there to show that the notes reach the
    // manifest unchanged, which the published release test compares.
    testing::writeFile(work.path() / "notes.txt", "Corrections \u00e9t\u00e9\n");
    // The installer is written outside the server's folder, so it can be served only once the
    // release command has put a copy into the --out folder.
    testing::writeFile(work.path() / "Quilmara-setup.exe", installer);
    // The release is signed with the key of `by`, while the settings below always carry the public
    // key of `signer`. Passing another Signer thus gives a well-formed release that the updater
    // must refuse. Both platforms name the same file, so their manifest entries must come out
    // equal.
    const testsupport::Finished done = release(
        {"--version", version, "--notes", (work.path() / "notes.txt").string(), "--secret-key",
         by.secretKey().string(), "--base-url", server.url("/releases"), "--out", releases(),
         "linux-x86_64=" + (work.path() / "Quilmara-setup.exe").string(),
         "windows-x86_64=" + (work.path() / "Quilmara-setup.exe").string()});
    // A fatal assertion returns from this function alone and needs it to return void. When the
    // release command fails, the routes and the registered commands stay as they were.
    ASSERT_EQ(done.status, 0) << done.errors;
    server.setRoutes({{"/releases/latest.json", {{"file", "releases/latest.json"}}},
                      {"/releases/Quilmara-setup.exe", {{"file", "releases/Quilmara-setup.exe"}}}});
    setUp({{"endpoints", {server.url("/releases/latest.json")}},
           {"pubkey", signer.publicKeyBase64()}});
  }

  std::string releases() const { return (server.folder() / "releases").string(); }

  // Parsed as ordered_json because the plain type sorts member names, which would hide the order
  // in which the release command wrote them.
  nlohmann::ordered_json published() const {
    return nlohmann::ordered_json::parse(
        testsupport::readFile(server.folder() / "releases" / "latest.json"));
  }

  // Members are destroyed in reverse order, so the registry and the held resources go before the
  // scratch folders and the server.
  HttpsServer server;
  Signer signer;
  // Handed to the updater as its temporary folder, and expected to be empty at the end of several
  // tests. Files that a test prepares for itself belong in `work`, or they would break those
  // checks.
  ScratchDir temp;
  ScratchDir work;
  windowshell::CommandRegistry registry;
  std::shared_ptr<windowshell::ResourceTable> resources =
      std::make_shared<windowshell::ResourceTable>();
  RecordingProcess process;
  std::vector<Json> messages;
};

TEST_F(FacilityTest, CheckHoldsTheUpdateAndAnswersItsMetadata) {
  const Json metadata = call("check");
  ASSERT_TRUE(metadata.is_object());
  EXPECT_EQ(metadata["currentVersion"], "1.0.0");
  EXPECT_EQ(metadata["version"], "1.0.1");
  // The date keeps the +01:00 offset of the manifest; it is not converted to UTC.
  EXPECT_EQ(metadata["date"], "2026-12-01T10:00:00+01:00");
  EXPECT_EQ(metadata["body"], "Corrections");
  EXPECT_EQ(metadata["rawJson"]["platforms"]["linux-x86_64"]["url"], server.url("/installer.exe"));
  // The table is new for each test, so the update is its single entry and gets handle 1.
  EXPECT_EQ(resources->size(), 1u);
  EXPECT_EQ(metadata["rid"], 1);
}

// Update folders of earlier runs go at the next check; nothing else in the temporary folder does,
// not even a link named like one, nor what it points to.
TEST_F(FacilityTest, CheckRemovesTheUpdateFoldersOfEarlierRuns) {
  namespace fs = std::filesystem;
  const ScratchDir outside;
  testing::writeFile(outside.path() / "keep.txt", "kept");
  // Both names have the product, a version, "-updater-" and six letters or digits. The second
  // version contains a hyphen itself, so the name cannot simply be cut at the first hyphens. The
  // file in a subfolder makes the removal recursive.
  for (const char* left : {"Quilmara-1.0.1-updater-Ab3dE6", "Quilmara-2.0.0-rc.1-updater-zzzzzz"}) {
    fs::create_directories(temp.path() / left / "sub");
    testing::writeFile(temp.path() / left / "sub" / "Quilmara-1.0.1-installer.exe", "MZ");
  }
  // Each name misses the pattern in one way: a suffix of three characters, a suffix of six
  // characters with a hyphen among them, another product, and no version.
  const char* kept[] = {"Quilmara-1.0.1-updater-abc", "Quilmara-1.0.1-updater-abc-de",
                        "Other-1.0.1-updater-Ab3dE6", "Quilmara-updater-Ab3dE6"};
  for (const char* name : kept) fs::create_directory(temp.path() / name);
  // This name and the next fit the pattern in full, with the suffixes fileAB and linkAB. They must
  // stay because of what they are, a regular file and a symbolic link.
  testing::writeFile(temp.path() / "Quilmara-1.0.2-updater-fileAB", "a file, not a folder");
  fs::create_directory_symlink(outside.path(), temp.path() / "Quilmara-1.0.3-updater-linkAB");

  call("check");

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Other-1.0.1-updater-Ab3dE6", "Quilmara-1.0.1-updater-abc",
                       "Quilmara-1.0.1-updater-abc-de", "Quilmara-1.0.2-updater-fileAB",
                       "Quilmara-1.0.3-updater-linkAB", "Quilmara-updater-Ab3dE6"}));
  // Had the removal followed the link, this file would be gone even if the link itself had stayed.
  EXPECT_EQ(testsupport::readFile(outside.path() / "keep.txt"), "kept");
}

TEST_F(FacilityTest, CheckWithAnotherTargetFailsWithItsText) {
  // The manifest lists linux-x86_64 alone, so the error shows that the argument replaces the
  // platform the updater would pick by itself.
  EXPECT_EQ(callError("check", {{"target", "darwin-aarch64"}}),
            "the platform `darwin-aarch64` was not found in the response `platforms` object");
}

TEST_F(FacilityTest, DownloadSendsEventsOnTheChannelAndHoldsVerifiedBytes) {
  const Json rid = call("check")["rid"];
  const Json bytesRid = call("download", {{"rid", rid}, {"onEvent", "__CHANNEL__:7"}});
  EXPECT_TRUE(bytesRid.is_number());
  // One entry is the update from the check, the other the downloaded bytes.
  EXPECT_EQ(resources->size(), 2u);
  // Started, at least one event in between, and Finished. How many come in between depends on how
  // the body arrives, so only a lower bound is certain.
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front()["event"], "Started");
  EXPECT_EQ(messages.front()["data"]["contentLength"], 1002);
  EXPECT_EQ(messages.back()["event"], "Finished");
}

TEST_F(FacilityTest, DownloadKeepsTheCheckHeadersUnlessGivenNewOnes) {
  const Json rid = call("check", {{"headers", {{"X-Token", "from-check"}}}})["rid"];
  call("download", {{"rid", rid}, {"onEvent", "__CHANNEL__:1"}});
  call("download",
       {{"rid", rid}, {"onEvent", "__CHANNEL__:2"}, {"headers", {{"X-Token", "from-download"}}}});
  std::vector<std::string> tokens;
  for (const auto& request : server.requests()) tokens.push_back(request["headers"]["X-Token"]);
  // One token for each request in order: the check's manifest, the first download with the headers
  // remembered from the check, and the second download with its own.
  EXPECT_EQ(tokens, (std::vector<std::string>{"from-check", "from-check", "from-download"}));
}

TEST_F(FacilityTest, InstallOnThisSystemIsLeftToThePackageManager) {
  const Json rid = call("check")["rid"];
  const Json bytesRid = call("download", {{"rid", rid}, {"onEvent", "__CHANNEL__:1"}});
  const std::string expected =
      "This installation is updated through the system's package manager; it cannot install "
      "updates itself.";
  EXPECT_EQ(callError("install", {{"updateRid", rid}, {"bytesRid", bytesRid}}), expected);
  // Counted after the separate download, which did fetch the installer. An unchanged count then
  // proves that download_and_install refuses before it requests anything.
  const std::size_t requestsBefore = server.requests().size();
  EXPECT_EQ(callError("download_and_install", {{"rid", rid}, {"onEvent", "__CHANNEL__:2"}}),
            expected);
  EXPECT_EQ(server.requests().size(), requestsBefore) << "the installer was requested";
  EXPECT_EQ(process.quits, 0);
  EXPECT_TRUE(temp.listRecursively().empty());
}

TEST_F(FacilityTest, BadSignatureFailsBeforeAnyInstallStep) {
  // Replaces the installer after SetUp signed it, with the same length of 1002 bytes, so the
  // content alone can give the change away. The check still succeeds, as the signature is tested
  // during the download.
  testing::writeFile(server.folder() / "installer.exe", "MZ" + std::string(1000, 'X'));
  const Json rid = call("check")["rid"];
  EXPECT_EQ(callError("download", {{"rid", rid}, {"onEvent", "__CHANNEL__:1"}}),
            "The signature verification failed");
  EXPECT_EQ(resources->size(), 1u);
  EXPECT_EQ(process.quits, 0);
  EXPECT_TRUE(temp.listRecursively().empty());
}

TEST_F(FacilityTest, UnknownHandlesAndBadArgumentsAreRefused) {
  EXPECT_EQ(callError("download", {{"rid", 42}, {"onEvent", "__CHANNEL__:1"}}),
            "no such resource: 42");
  // Nothing has been checked yet, so even handle 1 is unknown. The text names updateRid although
  // bytesRid was not given, so the update is looked up first.
  EXPECT_EQ(callError("install", {{"updateRid", 1}}), "no such resource: 1");
  EXPECT_EQ(callError("check", {{"timeout", "soon"}}), "invalid argument `timeout`: \"soon\"");
  EXPECT_EQ(callError("check", {{"timeout", -1}}), "invalid argument `timeout`: -1");
  EXPECT_EQ(callError("check", {{"timeout", 1.5}}), "invalid argument `timeout`: 1.5");
  // 4294967297 is 2^32 + 1 and would become handle 1 if it were cut to 32 bits, so it must be
  // refused as an argument and not looked up.
  EXPECT_EQ(callError("download", {{"rid", 4294967297}}), "invalid argument `rid`: 4294967297");
  EXPECT_EQ(callError("check", {{"allowDowngrades", 1}}), "invalid argument `allowDowngrades`: 1");
  // The inner list holds one string and not a name with a value, so the JSON library builds nested
  // arrays here, as the expected text shows.
  EXPECT_EQ(callError("check", {{"headers", {{"only-a-name"}}}}),
            "invalid argument `headers`: [[\"only-a-name\"]]");
}

TEST_F(FacilityTest, APublishedReleaseIsFoundDownloadedAndVerified) {
  const std::string installer = "MZ" + std::string(5000, 'r');
  publish("1.0.1", installer, signer);
  const nlohmann::ordered_json manifest = published();
  std::vector<std::string> members;
  for (const auto& [name, value] : manifest.items()) members.push_back(name);
  EXPECT_EQ(members, (std::vector<std::string>{"version", "notes", "pub_date", "platforms"}));
  EXPECT_EQ(manifest["notes"], "Corrections \u00e9t\u00e9\n");
  const auto& entry = manifest["platforms"]["linux-x86_64"];
  EXPECT_EQ(entry["url"], server.url("/releases/Quilmara-setup.exe"));
  // The manifest carries the whole .minisig file in base64, its comment lines included, not just
  // the signature line.
  EXPECT_EQ(entry["signature"],
            testing::base64(testsupport::readFile(releases() + "/Quilmara-setup.exe.minisig")));
  EXPECT_EQ(manifest["platforms"]["windows-x86_64"], entry);
  EXPECT_EQ(testsupport::readFile(releases() + "/Quilmara-setup.exe"), installer);

  const Json metadata = call("check");
  ASSERT_TRUE(metadata.is_object());
  EXPECT_EQ(metadata["version"], "1.0.1");
  EXPECT_EQ(metadata["date"], manifest["pub_date"].get<std::string>());
  EXPECT_TRUE(
      call("download", {{"rid", metadata["rid"]}, {"onEvent", "__CHANNEL__:1"}}).is_number());
}

// Whoever controls the endpoint can change latest.json but cannot sign: an installer relabelled
// as a newer version, or signed by another key, is refused and nothing is written.
TEST_F(FacilityTest, ARelabelledOrForeignReleaseIsRefused) {
  const std::string installer = "MZ" + std::string(5000, 'r');
  Signer stranger;
  struct Case {
    const char* name;
    // A reference, so the signers must outlive the table; both do, one as a fixture member and one
    // as a local declared before it.
    const Signer& by;
    std::string offered, expected;
  };
  // The release is signed as 1.0.1 and relabelled afterwards. Offering 1.0.2 contradicts the
  // signed version, v1.0.1 counts as the same version and downloads, and the stranger's release
  // fails on its key although its version is right.
  const Case cases[] = {
      {"relabelled as a higher version", signer, "1.0.2",
       "The signature is for version 1.0.1, not for the offered version 1.0.2"},
      {"relabelled with a leading v", signer, "v1.0.1", "(no error)"},
      {"signed by another key", stranger, "1.0.1",
       "The signature was created with a different key than the one provided"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish("1.0.1", installer, c.by);
    nlohmann::ordered_json manifest = published();
    manifest["version"] = c.offered;
    // The route serves this file from disk, so the next check sees the altered version. The next
    // round's publish writes a new manifest over it.
    testing::writeFile(releases() + "/latest.json", manifest.dump());
    const Json metadata = call("check");
    ASSERT_TRUE(metadata.is_object());
    EXPECT_EQ(callError("download", {{"rid", metadata["rid"]}, {"onEvent", "__CHANNEL__:1"}}),
              c.expected);
  }
  EXPECT_TRUE(temp.listRecursively().empty());
}

TEST_F(FacilityTest, TheReleaseCommandStopsWithAClearMessageAndNoPartialManifest) {
  testing::writeFile(work.path() / "notes.txt", "Corrections");
  testing::writeFile(work.path() / "setup.exe", "MZ");
  testing::writeFile(work.path() / "not-a-key", "untrusted comment: nothing\n");
  // An input file whose name equals that of the signature the command would write for setup.exe;
  // dist/latest.json below collides with the manifest's name in the same way.
  testing::writeFile(work.path() / "setup.exe.minisig", "MZ");
  std::filesystem::create_directories(work.path() / "dist");
  testing::writeFile(work.path() / "dist" / "latest.json", "MZ");
  std::filesystem::create_directories(releases());
  // Stands for an earlier release. It must survive each failing run unchanged and remain the only
  // entry in the folder.
  testing::writeFile(releases() + "/latest.json", "the release before");
  const std::string notes = (work.path() / "notes.txt").string();
  const std::string key = signer.secretKey().string();
  const std::string file = "linux-x86_64=" + (work.path() / "setup.exe").string();
  const std::string base = server.url("/releases");
  // This helper and the two after it vary one argument and keep the others valid, so a refusal can
  // only come from the value under test.
  const auto withVersion = [&](const std::string& version) {
    return std::vector<std::string>{"--version",    version,    "--notes",    notes,
                                    "--secret-key", key,        "--base-url", base,
                                    "--out",        releases(), file};
  };
  const auto withBaseUrl = [&](const std::string& url) {
    return std::vector<std::string>{"--version",    "1.0.1",    "--notes",    notes,
                                    "--secret-key", key,        "--base-url", url,
                                    "--out",        releases(), file};
  };
  const auto withFiles = [&](const std::string& second) {
    return std::vector<std::string>{"--version",    "1.0.1",    "--notes",    notes,
                                    "--secret-key", key,        "--base-url", base,
                                    "--out",        releases(), file,         second};
  };
  const std::string signatureNamed = (work.path() / "setup.exe.minisig").string();
  const std::string manifestNamed = (work.path() / "dist" / "latest.json").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  // The numeric limit is 2^64 - 1 = 18446744073709551615, so the major number ending in 616 is the
  // smallest that must be refused.
  const std::vector<Case> cases = {
      {"build metadata", withVersion("1.2.0+5"),
       "release.sh: version '1.2.0+5' carries build metadata (+...), which the program's version "
       "cannot hold"},
      {"build metadata after a pre-release", withVersion("1.2.0-rc.1+exp.sha.5114f85"),
       "release.sh: version '1.2.0-rc.1+exp.sha.5114f85' carries build metadata (+...), which "
       "the program's version cannot hold"},
      {"a patch number past 64 bits", withVersion("1.0.99999999999999999999"),
       "release.sh: version '1.0.99999999999999999999' has a number larger than "
       "18446744073709551615"},
      {"a major number one past 64 bits", withVersion("18446744073709551616.0.0-rc.1"),
       "release.sh: version '18446744073709551616.0.0-rc.1' has a number larger than "
       "18446744073709551615"},
      {"a leading v", withVersion("v1.0.1"),
       "release.sh: version 'v1.0.1' is not a semantic version (like 1.2.3)"},
      {"an http base URL", withBaseUrl("http://127.0.0.1/releases"),
       "release.sh: base URL 'http://127.0.0.1/releases' is not an https URL without a query or "
       "fragment"},
      {"a base URL with a query", withBaseUrl(base + "?channel=stable"),
       "release.sh: base URL '" + base +
           "?channel=stable' is not an https URL without a query or fragment"},
      {"a base URL with a fragment", withBaseUrl(base + "#top"),
       "release.sh: base URL '" + base + "#top' is not an https URL without a query or fragment"},
      {"a base URL without a host", withBaseUrl("https:///releases"),
       "release.sh: base URL 'https:///releases' is not an https URL without a query or "
       "fragment"},
      {"a file named latest.json", withFiles("windows-x86_64=" + manifestNamed),
       "release.sh: file '" + manifestNamed + "' is named latest.json, the manifest's name"},
      {"a file named like another one's signature", withFiles("windows-x86_64=" + signatureNamed),
       "release.sh: the signature of setup.exe would replace the file setup.exe.minisig"},
      {"a version that is not SemVer",
       {"--version", "1.0", "--notes", notes, "--secret-key", key, "--base-url", base, "--out",
        releases(), file},
       "release.sh: version '1.0' is not a semantic version (like 1.2.3)"},
      {"a missing file",
       {"--version", "1.0.1", "--notes", notes, "--secret-key", key, "--base-url", base, "--out",
        releases(), "linux-x86_64=" + (work.path() / "missing.exe").string()},
       "release.sh: file '" + (work.path() / "missing.exe").string() +
           "' for linux-x86_64 not found"},
      {"an unknown option",
       {"--version", "1.0.1", "--notes", notes, "--secret-key", key, "--base-url", base, "--out",
        releases(), "--sign-twice", file},
       "release.sh: unknown option --sign-twice"},
      {"minisign failing",
       {"--version", "1.0.1", "--notes", notes, "--secret-key",
        (work.path() / "not-a-key").string(), "--base-url", base, "--out", releases(), file},
       "release.sh: minisign could not sign " + (work.path() / "setup.exe").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::Finished done = release(c.args);
    EXPECT_NE(done.status, 0);
    // The added newline requires the message to end its line, so a longer text that merely begins
    // the same way does not pass.
    EXPECT_NE(done.errors.find(c.message + "\n"), std::string::npos) << done.errors;
    EXPECT_EQ(testsupport::readFile(releases() + "/latest.json"), "the release before");
    // Counts the folder's entries. One means that no installer copy, signature or temporary
    // manifest stayed behind, even in the case where minisign itself fails.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(releases()),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST_F(FacilityTest, SetupEnforcesTheHttpsRule) {
  windowshell::CommandRegistry fresh;
  const Json settings = {{"endpoints", {"http://127.0.0.1/latest.json"}}, {"pubkey", "x"}};
  // The rule applies during setup, before any command could send a request, so neither a server
  // nor a CA bundle is needed here.
  EXPECT_TRUE(testsupport::throwsWith<std::runtime_error>(
      [&] { updaterFacility(settings, thisBuild()).setup(fresh); },
      "The configured updater endpoint must use a secure protocol like `https`."));
}

}  // namespace
}  // namespace updater
