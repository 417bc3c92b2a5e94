/*
 * Starts a Python HTTPS server as a child process and runs the minisign tool, so that tests work
 * against real TLS and real signatures. The child reports its two ports once, over a pipe; after
 * that both sides talk through files in a shared scratch folder, with routes.json written here and
 * requests.jsonl and silent.log read back. The constructor returns only when the ports are known,
 * so URLs can be built at once. Scratch folders are owned by the objects that use them and go away
 * with them.
 */
#include "tests/updater/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <sodium.h>

#include "tests/support/files.h"
#include "tests/support/process.h"

extern char** environ;

namespace updater::testing {

using testsupport::readFile;
using testsupport::run;

namespace {

// The pointers borrow from the strings in argv, which must outlive the result. The closing nullptr
// marks the end of the list for posix_spawnp.
std::vector<char*> argvOf(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const auto& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The caller owns the returned process and has to reap it with waitpid.
pid_t spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
  pid_t pid = -1;
  std::vector<char*> args = argvOf(argv);
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  return pid;
}

// The server prints "PORT <n> SILENT <m>" once it listens; making the CA takes a moment.
std::pair<int, int> readPorts(int fd) {
  std::string line;
  // One deadline covers the whole line: the time left is worked out anew each round, so output
  // that trickles in can't stretch the wait past 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // The time check comes first because poll takes a negative timeout to mean waiting forever.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      throw std::runtime_error("the test server did not report its port");
    }
    char buffer[128];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // Zero bytes means the pipe's write end is closed, so the child has gone and no line will
    // follow.
    if (got <= 0) throw std::runtime_error("the test server ended before listening");
    line.append(buffer, static_cast<std::size_t>(got));
  }
  std::istringstream words(line);
  std::string port, silent;
  std::pair<int, int> ports;
  if (!(words >> port >> ports.first >> silent >> ports.second) || port != "PORT" ||
      silent != "SILENT") {
    throw std::runtime_error("unexpected test server line: " + line);
  }
  return ports;
}

}  // namespace

ScratchDir::ScratchDir() {
  // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, which then holds the real
  // path.
  std::string pattern = (std::filesystem::temp_directory_path() / "quilmara-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error_code, a failed removal is dropped instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::filesystem::path> ScratchDir::listRecursively() const {
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
    entries.push_back(std::filesystem::relative(entry.path(), path_));
  }
  return entries;
}

std::string base64(std::string_view bytes) {
  // This length includes a terminating NUL: 3 bytes give 5, and the string is 4 long once the NUL
  // is popped.
  const std::size_t size = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string text(size, '\0');
  sodium_bin2base64(text.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the check brings out errors still held in the buffer; a failed open ends up
  // here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

HttpsServer::HttpsServer() {
  setRoutes(nlohmann::json::object());
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_ = spawn({QUILMARA_PYTHON, QUILMARA_HTTPS_SERVER, dir_.path().string()}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent kept its own write end open, read would never see the end of the pipe if the
  // child died, and the wait would run to the deadline.
  close(out[1]);
  try {
    std::tie(port_, silentPort_) = readPorts(out[0]);
  } catch (...) {
    // The destructor doesn't run when a constructor throws, so the child is stopped and reaped
    // here.
    close(out[0]);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    throw;
  }
  close(out[0]);
}

HttpsServer::~HttpsServer() {
  kill(pid_, SIGTERM);
  // Waiting here means the server has ended before dir_, destroyed after this body, deletes its
  // folder.
  waitpid(pid_, nullptr, 0);
}

std::string HttpsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::string HttpsServer::silentUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(silentPort_) + path;
}

std::size_t HttpsServer::silentConnections() const {
  // A log that doesn't exist yet can't be opened, yields no lines and so counts as zero.
  std::ifstream in(dir_.path() / "silent.log");
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

// Replaces the whole route table; const holds because only the file changes, not the object.
void HttpsServer::setRoutes(const nlohmann::json& routes) const {
  writeFile(dir_.path() / "routes.json", routes.dump());
}

std::vector<nlohmann::json> HttpsServer::requests() const {
  std::vector<nlohmann::json> requests;
  std::ifstream in(dir_.path() / "requests.jsonl");
  for (std::string line; std::getline(in, line);) requests.push_back(nlohmann::json::parse(line));
  return requests;
}

int closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 lets the kernel pick a free port, getsockname reads back which one, and closing the
  // socket without listening leaves it refusing connections.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// -W makes a key without a password, so neither this call nor signing stops at a prompt.
Signer::Signer() {
  run({QUILMARA_MINISIGN, "-G", "-W", "-f", "-p", (dir_.path() / "key.pub").string(), "-s",
       secretKey_.string()});
}

std::string Signer::publicKeyBase64() const {
  return base64(readFile(dir_.path() / "key.pub"));
}

std::string Signer::sign(const std::filesystem::path& file, bool legacy,
                         const std::string& version) const {
  // The signature goes to the signer's own folder, leaving the signed file's folder untouched.
  // Files with the same name share one signature path.
  const auto signature = dir_.path() / (file.filename().string() + ".minisig");
  std::vector<std::string> argv = {QUILMARA_MINISIGN,
                                   "-S",
                                   "-s",
                                   secretKey_.string(),
                                   "-m",
                                   file.string(),
                                   "-x",
                                   signature.string(),
                                   "-t",
                                   "version:" + version + "\tfile:" + file.filename().string()};
  if (legacy) argv.push_back("-l");
  run(argv);
  return base64(readFile(signature));
}

// The checks hold a reference to server, which must outlive the returned list, but a copy of
// stalledPath, since the caller may pass a temporary. They look at whole logs, so earlier traffic
// to the same server counts as reached.
std::vector<StalledEndpoint> stalledEndpoints(const HttpsServer& server,
                                              const std::string& stalledPath) {
  return {
      {"accepts, then sends nothing", server.silentUrl("/latest.json"),
       [&server] { return server.silentConnections() > 0; }},
      {"stalls halfway through the body", server.url(stalledPath),
       [&server, stalledPath] {
         for (const auto& request : server.requests()) {
           if (request["path"] == stalledPath) return true;
         }
         return false;
       }},
  };
}

}  // namespace updater::testing
