// Serving each packaged file (Brotli decode included) against copying its plain bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "page_files.h"
#include "pages/serve.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times each call on its own and returns the middle sample, so a few slow rounds don't shift the
// result. With 301 rounds that is index 150, with 150 samples on either side; an even count would
// give the upper of the two middle ones.
template <typename Work>
double medianNanoseconds(Work&& work, int rounds = 301) {
  std::vector<double> samples;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    work();
    samples.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  // Puts just the middle element in its sorted place, which is all the median needs.
  std::nth_element(samples.begin(), samples.begin() + rounds / 2, samples.end());
  return samples[rounds / 2];
}

// A file that can't be opened gives an empty string, not an error.
std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

int main() {
  std::printf("%-36s %9s %12s %12s %8s\n", "file", "bytes", "serve (us)", "copy (us)", "ratio");
  for (const auto& [key, path] : kPageFiles) {
    const std::string plain = readFile(path);
    const std::string url = std::string(pages::kPageOrigin) + key;
    // Collects the sizes from both measurements so that their results are used and the work can't
    // be dropped as dead code.
    std::size_t sink = 0;
    const double serve = medianNanoseconds([&] { sink += pages::serve(url).body.size(); });
    const double copy = medianNanoseconds([&] {
      std::string bytes(plain);
      sink += bytes.size();
    });
    // Times are in nanoseconds, so dividing by 1000 prints microseconds; the ratio needs no
    // conversion.
    std::printf("%-36s %9zu %12.1f %12.2f %8.1f\n", key, plain.size(), serve / 1000, copy / 1000,
                serve / copy);
    if (sink == 0) return 1;
  }
  return 0;
}
