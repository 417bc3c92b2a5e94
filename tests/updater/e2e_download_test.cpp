// Download, verification and unpacking against a real HTTPS server on loopback, with signatures
// made by the real minisign tool.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "integration/updater/download.h"
#include "integration/updater/install.h"
#include "integration/updater/minisign.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/throws.h"
#include "tests/updater/loopback.h"

namespace updater {
namespace {

using testing::HttpsServer;
using testing::ScratchDir;
using testing::Signer;
using Json = nlohmann::json;

// The first bytes decide how each payload is classed; the rest is filler. kNsis passes as a
// Windows executable, kMsi as an MSI package, and kPng is refused.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'p');
const std::string kNsis = "MZ" + std::string(300, 'n');
const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(300, 'm');

// A ZIP archive written by Python's zipfile, which stores entry names exactly as given.
std::string makeZip(const ScratchDir& dir,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
  const auto path = dir.path() / "archive.zip";
  // The script takes the archive path as argument 1 and name and content pairs from argument 2 on.
  // os.fsencode turns a content argument back into its raw bytes, so bytes that are not UTF-8
  // survive. Contents must hold no NUL byte, which would end a process argument early.
  std::vector<std::string> argv = {
      QUILMARA_PYTHON, "-c",
      "import os, sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    for i in range(2, len(sys.argv), 2):\n"
      "        z.writestr(sys.argv[i], os.fsencode(sys.argv[i + 1]))\n",
      path.string()};
  for (const auto& [name, content] : entries) {
    argv.push_back(name);
    argv.push_back(content);
  }
  testsupport::run(argv);
  return testsupport::readFile(path);
}

// serve() overwrites one file and replaces the whole route table, so the last call is the one in
// force. download() verifies with the key of `signer` and appends to `events`, which is not
// cleared between downloads; a test that downloads twice and reads the events must clear it
// itself.
class DownloadE2E : public ::testing::Test {
 protected:
  // Serves `bytes` at /installer and returns the update of 1.0.1 that points there, signed by
  // `signer` as a release of `version`.
  FoundUpdate serve(const std::string& bytes, bool withLength = true, bool legacy = false,
                    const Signer* by = nullptr, const std::string& version = "1.0.1") {
    const auto file = server.folder() / "installer";
    // Written before sign() is called, since the signature is made from the file. The name
    // "installer" goes into the signature too and must match the last part of the download URL.
    testing::writeFile(file, bytes);
    server.setRoutes({{"/installer", {{"file", "installer"}, {"length", withLength}}}});
    FoundUpdate update;
    update.entry = {server.url("/installer"), (by ? *by : signer).sign(file, legacy, version)};
    update.transport.caBundle = server.caBundle();
    update.manifest.version = parseVersion("1.0.1");
    return update;
  }

  std::string download(const FoundUpdate& update, DownloadOptions options = {}) {
    return downloadUpdate(update, signer.publicKeyBase64(), options,
                          [this](const Json& event) { events.push_back(event); });
  }

  // Events sent before the failure stay in `events`, so a test can check how far the download got.
  std::string downloadError(const FoundUpdate& update, DownloadOptions options = {}) {
    return testsupport::thrownText([&] { download(update, options); }).value_or("(no error)");
  }

  std::string unpackError(const std::string& bytes) {
    return testsupport::thrownText([&] {
             unpackInstaller(bytes, temp.path(), {"Quilmara", "1.0.1"});
           })
        .value_or("(no error)");
  }

  HttpsServer server;
  Signer signer;
  ScratchDir temp;
  std::vector<Json> events;
};

TEST_F(DownloadE2E, EventsInOrderWithAndWithoutContentLength) {
  const std::string bytes = kNsis + std::string(200000, 'x');
  for (const bool withLength : {true, false}) {
    events.clear();
    EXPECT_EQ(download(serve(bytes, withLength)), bytes);
    ASSERT_GE(events.size(), 3u);
    // Without a Content-Length header the event still has the field, as null, so listeners must be
    // ready for an unknown size.
    const Json length = withLength ? Json(bytes.size()) : Json(nullptr);
    EXPECT_EQ(events.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", length}}}}));
    EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));
    std::size_t total = 0;
    // Visits what lies between the first and the last event. How many pieces there are depends on
    // the transfer, so their sum is checked: 302 + 200000 = 200302 bytes.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i]["event"], "Progress");
      total += events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(total, bytes.size());
  }
}

// "Started" and "Progress" come with received bytes, so an empty body has neither. The signature
// of the empty file still has to verify before the empty result is returned.
TEST_F(DownloadE2E, EmptyBodyGivesOnlyFinished) {
  EXPECT_EQ(download(serve("")), "");
  EXPECT_EQ(events, (std::vector<Json>{{{"event", "Finished"}}}));
}

TEST_F(DownloadE2E, RedirectIsFollowedAndOnlyTheFinalBodyCounts) {
  FoundUpdate update = serve(kNsis);
  // Replaces the table that serve() set, while its signature stays usable: the bytes are the same
  // and the final path still ends in "installer". The redirect has a body of its own, which must
  // reach neither the result nor the events.
  Json routes = {{"/cdn/installer", {{"file", "installer"}}},
                 {"/installer",
                  {{"status", 302},
                   {"headers", {{"Location", server.url("/cdn/installer")}}},
                   {"body", "<html>moved</html>"}}}};
  server.setRoutes(routes);
  EXPECT_EQ(download(update), kNsis);
  // The announced length is the 302 bytes of the installer, not the length of the redirect's page.
  EXPECT_EQ(events.front()["data"]["contentLength"], kNsis.size());
}

TEST_F(DownloadE2E, RedirectToPlainHttpIsRefused) {
  FoundUpdate update = serve(kNsis);
  const std::string plain = "http://127.0.0.1:" + std::to_string(server.port()) + "/installer";
  server.setRoutes({{"/moved", {{"status", 302}, {"headers", {{"Location", plain}}}}}});
  update.entry.url = server.url("/moved");
  EXPECT_EQ(downloadError(update), "Protocol \"http\" not supported or disabled in libcurl");
  // The one request is the one for /moved: the redirect was read, but its plain HTTP target was
  // not asked.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DownloadE2E, AcceptAndUserAgentOfTheDownloadRequest) {
  download(serve(kNsis));
  const Json headers = server.requests().front()["headers"];
  EXPECT_EQ(headers["Accept"], "application/octet-stream");
  EXPECT_EQ(headers["User-Agent"].get<std::string>().rfind("quilmara-updater/", 0), 0u);
}

TEST_F(DownloadE2E, StatusOutsideSuccessFailsWithCodeAndReason) {
  const std::pair<int, std::string> cases[] = {
      {404, "404 Not Found"}, {403, "403 Forbidden"}, {500, "500 Internal Server Error"}};
  FoundUpdate update = serve(kNsis);
  for (const auto& [status, text] : cases) {
    server.setRoutes({{"/installer", {{"status", status}, {"body", "<html>error page</html>"}}}});
    EXPECT_EQ(downloadError(update), "Download request failed with status: " + text);
  }
  // The error pages have bodies, yet none was reported as progress in any of the three downloads.
  EXPECT_TRUE(events.empty());
}

TEST_F(DownloadE2E, LegacyAndPrehashedSignaturesVerify) {
  for (const bool legacy : {false, true}) EXPECT_EQ(download(serve(kNsis, true, legacy)), kNsis);
}

TEST_F(DownloadE2E, VerificationFailuresLeaveNothingBehind) {
  Signer other;
  // Signed while the file still holds kNsis. The file is changed afterwards, so the signature no
  // longer fits what is served.
  FoundUpdate altered = serve(kNsis);
  std::string changed = kNsis;
  // Flips the lowest bit of one byte, turning an 'n' into an 'o'. The length and the leading bytes
  // stay the same, so the signature check alone can notice.
  changed[10] ^= 1;
  testing::writeFile(server.folder() / "installer", changed);
  EXPECT_EQ(downloadError(altered), "The signature verification failed");
  // This signature is sound for the file, but download() passes the key of `signer`, and the
  // mismatch gets its own text.
  EXPECT_EQ(downloadError(serve(kNsis, true, false, &other)),
            "The signature was created with a different key than the one provided");
  EXPECT_TRUE(temp.listRecursively().empty());
}

// The signature vouches for the release's version and file name in its trusted comment; an
// installer signed for something else is refused after a sound verification, like a bad one.
TEST_F(DownloadE2E, ASignatureForAnotherVersionOrFileIsRefused) {
  struct Case {
    const char* name;
    std::string signedVersion, url, expected;
  };
  // The first row is the control: it shows that the refusals below come from the changed field.
  // Versions must agree in full, so build metadata alone is enough for a refusal.
  const std::vector<Case> cases = {
      {"the same release", "1.0.1", "/installer", "(no error)"},
      {"an older version", "1.0.0", "/installer",
       "The signature is for version 1.0.0, not for the offered version 1.0.1"},
      {"other build metadata", "1.0.1+2", "/installer",
       "The signature is for version 1.0.1+2, not for the offered version 1.0.1"},
      {"another file", "1.0.1", "/Quilmara-setup.exe",
       "The signature is for the file installer, not for Quilmara-setup.exe named by the "
       "download URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FoundUpdate update = serve(kNsis, true, false, nullptr, c.signedVersion);
    // Serves the same signed bytes under the path of the case, so in the last row nothing but the
    // file name in the URL is wrong.
    server.setRoutes({{c.url, {{"file", "installer"}}}});
    update.entry.url = server.url(c.url);
    EXPECT_EQ(downloadError(update), c.expected);
  }
  EXPECT_TRUE(temp.listRecursively().empty());
}

TEST_F(DownloadE2E, DownloadLargerThanTheBoundIsRefused) {
  // With a length, the excess can be known from the header. Without one, the received bytes have
  // to be counted against the bound: 3 MiB are sent and 1 MiB is allowed.
  for (const bool withLength : {true, false}) {
    DownloadOptions options;
    options.maxBytes = 1 << 20;
    EXPECT_EQ(downloadError(serve(std::string(3 << 20, 'z'), withLength), options),
              "the update download is larger than the 1 MiB this program accepts")
        << withLength;
  }
}

TEST_F(DownloadE2E, InstallerFilesAreNamedAfterTheOfferedVersion) {
  struct Case {
    std::string bytes, fileName;
    PayloadKind kind;
  };
  // A bare installer is named from the application name and version given to unpackInstaller, with
  // the extension chosen by its content; the name in the URL plays no part.
  const Case cases[] = {{kNsis, "Quilmara-1.0.1-installer.exe", PayloadKind::windows_executable},
                        {kMsi, "Quilmara-1.0.1-installer.msi", PayloadKind::msi}};
  for (const Case& c : cases) {
    const InstallerFile file =
        unpackInstaller(download(serve(c.bytes)), temp.path(), {"Quilmara", "1.0.1"});
    EXPECT_EQ(file.kind, c.kind);
    EXPECT_EQ(file.path.filename(), c.fileName);
    EXPECT_TRUE(file.path.parent_path().filename().string().starts_with("Quilmara-1.0.1-updater-"));
    // Six further characters end the folder's name. Both cases unpack the same version into the
    // same scratch folder, so their folders must not collide.
    EXPECT_EQ(file.path.parent_path().filename().string().size(),
              std::string("Quilmara-1.0.1-updater-").size() + 6);
    EXPECT_EQ(testsupport::readFile(file.path), c.bytes);
    // The bytes are handed back in memory as well and must equal the file on disk.
    EXPECT_EQ(file.contents, c.bytes);
  }
}

TEST_F(DownloadE2E, SignedPngIsNotAnInstaller) {
  // The download succeeds because the signature is valid. Being signed does not make a payload an
  // installer, so unpacking refuses it by its content and leaves no folder behind.
  EXPECT_EQ(unpackError(download(serve(kPng))), "invalid updater binary format");
  EXPECT_TRUE(temp.listRecursively().empty());
}

TEST_F(DownloadE2E, ZipWithTheInstallerAtTheTop) {
  struct Case {
    std::string name, bytes;
    PayloadKind kind;
  };
  const Case cases[] = {{"Quilmara_1.0.1_x64-setup.exe", kNsis, PayloadKind::windows_executable},
                        {"Quilmara_1.0.1_x64_fr-FR.msi", kMsi, PayloadKind::msi}};
  for (const Case& c : cases) {
    // docs/readme.exe comes before the installer and also ends in .exe. It must not be picked,
    // because only entries at the top of the archive are candidates.
    const std::string zip =
        makeZip(temp, {{"notes.txt", "n"}, {"docs/readme.exe", "x"}, {c.name, c.bytes}});
    std::filesystem::remove(temp.path() / "archive.zip");
    const InstallerFile file =
        unpackInstaller(download(serve(zip)), temp.path(), {"Quilmara", "1.0.1"});
    EXPECT_EQ(file.kind, c.kind);
    EXPECT_EQ(file.path.filename(), c.name);
    EXPECT_EQ(testsupport::readFile(file.path), c.bytes);
    EXPECT_EQ(file.contents, c.bytes);
    // The rest of the archive is unpacked too, with its subfolders, and not just the installer.
    EXPECT_EQ(testsupport::readFile(file.path.parent_path() / "docs" / "readme.exe"), "x");
  }
}

TEST_F(DownloadE2E, ZipWithTheInstallerOnlyInASubfolder) {
  // The payload is a proper installer, so its place under bin/ is the one reason for the refusal.
  const std::string zip = makeZip(temp, {{"bin/Quilmara-setup.exe", kNsis}});
  std::filesystem::remove(temp.path() / "archive.zip");
  EXPECT_EQ(unpackError(download(serve(zip))),
            "binary for the current target not found in the archive");
}

TEST_F(DownloadE2E, ZipClimbingOutOfItsFolderIsRefusedAndWritesNothing) {
  // The harmless entry comes first, so an unpacker that wrote entries as it met them would leave
  // setup.exe behind before reaching the bad one.
  const std::string zip = makeZip(temp, {{"setup.exe", kNsis}, {"../escaped.exe", kNsis}});
  // makeZip leaves its archive in the scratch folder, where it would spoil the check that the
  // folder is empty.
  std::filesystem::remove(temp.path() / "archive.zip");
  EXPECT_EQ(unpackError(download(serve(zip))),
            "the update archive holds an entry outside its folder: ../escaped.exe");
  EXPECT_TRUE(temp.listRecursively().empty());
  // The listing above covers what lands inside the scratch folder; this looks one level higher,
  // outside its reach.
  EXPECT_FALSE(std::filesystem::exists(temp.path().parent_path() / "escaped.exe"));
}

}  // namespace
}  // namespace updater
