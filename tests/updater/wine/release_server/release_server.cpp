// Publishes a release of one installer on the updater tests' loopback HTTPS server and runs a
// command against it: the Linux half of the updater's end-to-end test under Wine.
//   release_server <installer> <version> <command> [<argument>...]
// The release is made by the release command and signed by minisign with a key made for the
// run. The command finds the release through its environment:
//   QUILMARA_UPDATE_ENDPOINT  the manifest's https URL on localhost
//   QUILMARA_UPDATE_PUBKEY    base64 of the minisign public key file
//   QUILMARA_UPDATE_CA        the test CA's certificate (PEM), as a Wine path
// Exits with the command's status; the server ends with it.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/updater/loopback.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace updater::testing;
using testsupport::Finished;
using testsupport::runToEnd;

// The same file as Wine's programs name it: the host's root is drive Z.
std::string winePath(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// The server's URL by the host name its certificate names: the Schannel backend of Debian's
// libcurl matches the certificate's DNS names only, not its IP address.
std::string byName(const std::string& url) {
  const std::string address = "127.0.0.1";
  return url.substr(0, url.find(address)) + "localhost" +
         url.substr(url.find(address) + address.size());
}

int runCommand(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    std::cerr << "release_server: cannot start " << argv[0] << "\n";
    return 127;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

int serve(const fs::path& installer, const std::string& version,
          const std::vector<std::string>& command) {
  const HttpsServer server;
  const Signer signer;
  const ScratchDir work;
  const fs::path releases = server.folder() / "releases";
  writeFile(work.path() / "notes.md", "Corrections\n");
  const Finished released =
      runToEnd({QUILMARA_RELEASE_SCRIPT, "--version", version, "--notes",
                (work.path() / "notes.md").string(), "--secret-key", signer.secretKey().string(),
                "--base-url", byName(server.url("/releases")), "--out", releases.string(),
                "windows-x86_64=" + installer.string()});
  if (released.status != 0) {
    std::cerr << "release_server: the release command failed:\n" << released.errors;
    return 125;
  }
  const std::string name = installer.filename().string();
  server.setRoutes({{"/releases/latest.json", {{"file", "releases/latest.json"}}},
                    {"/releases/" + name, {{"file", "releases/" + name}}}});
  setenv("QUILMARA_UPDATE_ENDPOINT", byName(server.url("/releases/latest.json")).c_str(), 1);
  setenv("QUILMARA_UPDATE_PUBKEY", signer.publicKeyBase64().c_str(), 1);
  setenv("QUILMARA_UPDATE_CA", winePath(server.caBundle()).c_str(), 1);
  const int status = runCommand(command);
  if (status != 0) {
    std::cerr << "release_server: requests the server saw:\n";
    for (const auto& request : server.requests()) std::cerr << "  " << request.dump() << "\n";
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: release_server <installer> <version> <command> [<argument>...]\n";
    return 2;
  }
  try {
    return serve(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "release_server: " << e.what() << "\n";
    return 125;
  }
}
