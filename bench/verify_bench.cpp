// Verifying a 200 MB prehashed download, side by side with `minisign -V` on the same file in the
// same run. Prints both times, their ratio and the peak memory of each against the download's
// size. Goals: within 1.1 x minisign's time; peak memory at most the download's size plus 10 %.
//
//   verify_bench [megabytes]   (default 200; needs `minisign` on the PATH)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "integration/updater/minisign.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;

struct ChildRun {
  double seconds;
  double peakKiB;
};

// Runs a program to its end; throws unless it exits 0.
ChildRun spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args[0] + " " + args[1] + " failed");
  }
  return {seconds, static_cast<double>(usage.ru_maxrss)};
}

std::string readAll(const fs::path& path) {
  std::string bytes(fs::file_size(path), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// Written a mebibyte at a time so that this process never holds more than the download itself.
void writeRandomFile(const fs::path& path, std::size_t mebibytes) {
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> block((1u << 20) / sizeof(std::uint64_t));
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < mebibytes; ++i) {
    std::generate(block.begin(), block.end(), std::ref(random));
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size() * sizeof(std::uint64_t)));
  }
}

void streamVerify(const std::string& path, const std::string& sig, const std::string& key) {
  updater::Verifier verifier(updater::decodePublicKey(key), updater::decodeSignature(sig));
  std::ifstream in(path, std::ios::binary);
  std::string chunk(1u << 20, '\0');
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    verifier.update(std::string_view(chunk).substr(0, static_cast<std::size_t>(in.gcount())));
  }
  verifier.finish();
}

double selfPeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mebibytes = argc > 1 ? std::stoul(argv[1]) : 200;
  char pattern[] = "/tmp/quilmara-verify-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  const auto file = [&](const char* name) { return (dir / name).string(); };
  try {
    writeRandomFile(file("download"), mebibytes);
    spawn({"minisign", "-G", "-W", "-f", "-p", file("key.pub"), "-s", file("key.sec")});
    spawn({"minisign", "-S", "-s", file("key.sec"), "-m", file("download"), "-x", file("sig")});

    // Streamed a mebibyte at a time from the file, as minisign reads it: measured first, while
    // this process is still small, to show what verification itself costs in memory.
    const std::string sig = base64(readAll(file("sig"))), key = base64(readAll(file("key.pub")));
    const auto streamStart = Clock::now();
    streamVerify(file("download"), sig, key);
    const double streamed = std::chrono::duration<double>(Clock::now() - streamStart).count();
    const double streamPeak = selfPeakKiB();

    const std::vector<std::string> minisignVerify = {
        "minisign",      "-V", "-H",        "-q", "-p",
        file("key.pub"), "-x", file("sig"), "-m", file("download")};
    // A child's peak counts the pages it shared with this process before exec: measure it while
    // this process is small.
    const ChildRun first = spawn(minisignVerify);

    // The program holds the whole download in memory before it verifies it. The two sides take
    // turns so that load from elsewhere on the machine falls on both alike.
    const std::string download = readAll(file("download"));
    double theirs = first.seconds, ours = 1e9;
    for (int i = 0; i < kRuns; ++i) {
      theirs = std::min(theirs, spawn(minisignVerify).seconds);
      const auto start = Clock::now();
      updater::verifyDownload(download, sig, key);
      ours = std::min(ours, std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double sizeKiB = static_cast<double>(download.size()) / 1024.0;
    const double ourPeak = selfPeakKiB();

    std::printf("download: %zu MiB, prehashed signature, best of %d runs\n", mebibytes, kRuns);
    std::printf("minisign -V : %8.3f s   peak %7.1f MiB\n", theirs, first.peakKiB / 1024.0);
    std::printf("ours        : %8.3f s   peak %7.1f MiB (download held in memory)\n", ours,
                ourPeak / 1024.0);
    std::printf("ours, streamed from the file: %.3f s   peak %7.1f MiB\n", streamed,
                streamPeak / 1024.0);
    std::printf("time ratio ours/minisign: %.3f (goal <= 1.10: %s)\n", ours / theirs,
                ours <= 1.1 * theirs ? "met" : "NOT met");
    std::printf("peak memory / download size: %.3f (goal <= 1.10: %s)\n", ourPeak / sizeKiB,
                ourPeak <= 1.1 * sizeKiB ? "met" : "NOT met");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "verify_bench: %s\n", e.what());
    fs::remove_all(dir);
    return 1;
  }
  fs::remove_all(dir);
  return 0;
}
