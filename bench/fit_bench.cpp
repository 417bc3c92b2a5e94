// Fitting long texts in the real engine: on a 640 × 480 overlay at 120 px, the time the flash
// takes to begin (writing the text, finding its size, placing it), how many times its box is
// measured and the size it is shown at, for a long sentence, the longest message the list takes
// and a line far longer, stored before that cap. Usage: fit_bench [flashes per text].
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "overlay_driver.h"
#include "overlay_probe.h"

namespace {

using overlay_test::Driver;
using overlay_test::json;

// `part` again and again, cut after `length` characters (code points, as the list counts them).
std::string repeated(const std::string& part, std::size_t length) {
  std::string text;
  std::size_t characters = 0;
  for (std::size_t i = 0;; i = (i + 1) % part.size()) {
    const bool begins = (static_cast<unsigned char>(part[i]) & 0xC0) != 0x80;
    if (begins && characters++ == length) return text;
    text += part[i];
  }
}

const std::string kSentence =
    "Chaque matin, je m'éveille avec gratitude pour la vie qui m'est donnée, je respire "
    "profondément, j'accueille mes émotions sans les juger, je choisis des pensées qui me "
    "nourrissent, je prends soin de mon corps comme de mon esprit, et j'avance avec confiance "
    "vers mes rêves, un pas après l'autre.";

// Times one flash begun by the page's timer, with the engine's own clock (the probe moves the
// page's), counting the text's box measures.
json timedFlash(Driver& driver, const std::string& text) {
  driver.send({{"qmr-config",
                {{"messages", {text}},
                 {"positions", {true, false, false, false, false, false}},
                 {"fontSize", 120}}},
               {"qmr-start", json::object()}});
  driver.waitFor("__probe.idle()");
  const json result = driver.overlay(R"((() => {
    const now = () => Performance.prototype.now.call(performance);
    const measure = Range.prototype.getBoundingClientRect;
    let measures = 0;
    Range.prototype.getBoundingClientRect = function () {
      measures += 1;
      return measure.call(this);
    };
    const start = now();
    __probe.fire();
    const ms = now() - start;
    Range.prototype.getBoundingClientRect = measure;
    const size = getComputedStyle(document.getElementById("flash")).fontSize;
    return { ms, measures, size };
  })())");
  driver.send({{"qmr-stop", json::object()}});
  driver.waitFor("__probe.idle()");
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  harness::Shell& shell = harness::Shell::start();
  shell.addInitScript("overlay", overlay_probe::kScript);
  Driver driver(shell);
  driver.reload();
  shell.window("overlay").setSize(640, 480);
  driver.waitFor("innerWidth === 640 && innerHeight === 480");
  driver.overlay("__probe.holdTimers = true");
  const struct {
    const char* name;
    std::string text;
  } texts[] = {{"sentence of 294 characters", kSentence},
               {"message of 500 characters", repeated(kSentence + " ", 500)},
               {"line of 450,000 characters", repeated(kSentence + " ", 450000)}};
  std::printf("flash begun on a 640x480 overlay at 120 px, median of %d (ms)\n", count);
  for (const auto& [name, text] : texts) {
    std::vector<double> times;
    json last;
    for (int i = 0; i < count; ++i) {
      last = timedFlash(driver, text);
      times.push_back(last["ms"].get<double>());
    }
    std::sort(times.begin(), times.end());
    std::printf("  %-28s %8.2f  (max %.2f)  %d measures, shown at %s\n", name,
                times[times.size() / 2], times.back(), last["measures"].get<int>(),
                last["size"].get<std::string>().c_str());
  }
  harness::Shell::stop();
  return 0;
}
