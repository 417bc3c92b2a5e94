#include "overlay_fixture.h"

#include <memory>

#include "overlay_probe.h"

namespace overlay_test {

namespace {
std::unique_ptr<Driver> started;
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new Environment);
}  // namespace

void Environment::SetUp() {
  harness::Shell& shell = harness::Shell::start();
  shell.addInitScript("overlay", overlay_probe::kScript);
  started = std::make_unique<Driver>(shell);
}

Driver& OverlayTest::driver() {
  return *started;
}

void OverlayTest::queueRandom(const std::vector<double>& values) {
  overlay("__probe.random.push(..." + json(values).dump() + ")");
}

void OverlayTest::waitHidden(int index) {
  const std::string frames = "__probe.flashes[" + std::to_string(index) + "]?.frames";
  waitFor(frames + "?.length > 0 && " + frames + ".at(-1).opacity === '0'");
}

double OverlayTest::shownForMs(int index) {
  const std::string frames = "__probe.flashes[" + std::to_string(index) + "].frames";
  return overlay(frames + ".at(-1).t - " + frames + "[0].t").get<double>();
}

}  // namespace overlay_test
