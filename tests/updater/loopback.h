// What the updater's end-to-end tests stand on: a loopback HTTPS server with a throwaway CA, a
// minisign key pair made by the real tool, and scratch folders.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace updater::testing {

// A fresh folder under the system's temporary directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::vector<std::filesystem::path> listRecursively() const;

 private:
  std::filesystem::path path_;
};

std::string base64(std::string_view bytes);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

class HttpsServer {
 public:
  HttpsServer();  // makes the CA and waits for the server's port
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  std::string url(const std::string& path) const;
  // A URL on a port that accepts connections and then sends nothing, not even its TLS greeting.
  std::string silentUrl(const std::string& path) const;
  // How many connections the silent port has accepted so far.
  std::size_t silentConnections() const;
  int port() const { return port_; }
  std::string caBundle() const { return (dir_.path() / "ca.pem").string(); }
  // path -> {"status", "file" | "body", "length", "delay", "headers", "stall"}; files are named
  // relative to the server's folder (see https_server.py).
  void setRoutes(const nlohmann::json& routes) const;
  std::filesystem::path folder() const { return dir_.path(); }
  // {"path", "headers"} of every request so far, in order.
  std::vector<nlohmann::json> requests() const;

 private:
  ScratchDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  int silentPort_ = 0;
};

// A server that stops answering a transfer, and whether a transfer has reached it yet.
struct StalledEndpoint {
  const char* name;
  std::string url;
  std::function<bool()> reached;
};
// The two ways `server` stalls: a port that accepts and then sends nothing, and `stalledPath`,
// a route set with "stall" that stops halfway through its body.
std::vector<StalledEndpoint> stalledEndpoints(const HttpsServer& server,
                                              const std::string& stalledPath);

// A port on 127.0.0.1 where nothing listens.
int closedPort();

// A minisign key pair made with `minisign -G -W`.
class Signer {
 public:
  Signer();
  std::string publicKeyBase64() const;
  // Base64 of the signature file that `minisign -S` makes for `file` (prehashed unless legacy),
  // its trusted comment naming release `version` and the file's name as releases do.
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& version = "1.0.1") const;
  const std::filesystem::path& secretKey() const { return secretKey_; }

 private:
  ScratchDir dir_;
  std::filesystem::path secretKey_ = dir_.path() / "key.sec";
};

}  // namespace updater::testing
