/*
 * Starts one shell with the probe script in its overlay page and shares one driver between the
 * tests. The helpers build JavaScript, run it in that page and read back JSON. Environment::SetUp
 * must run first, because driver() dereferences the pointer it fills.
 */
#include "overlay_fixture.h"

#include <memory>

#include "overlay_probe.h"

namespace overlay_test {

namespace {
std::unique_ptr<Driver> started;
// GoogleTest takes ownership of the environment, so nothing here deletes it.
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

void OverlayTest::fireTimer() {
  shell().eval("overlay", "__probe.fire(); await __probe.answered(); return true;");
}

void OverlayTest::fireUntilAsked() {
  // The loop does not await between firings, so it stops early only when fire() raises
  // gateQuestions synchronously.
  const json asked = shell().eval("overlay", R"(
    const asked = __probe.gateQuestions;
    for (let i = 0; i < 10 && __probe.gateQuestions === asked; i++) __probe.fire();
    await __probe.answered();
    return __probe.gateQuestions > asked;
  )");
  EXPECT_EQ(asked, true) << "the page never asked the flash gate";
}

void OverlayTest::waitHidden(int index) {
  const std::string frames = "__probe.flashes[" + std::to_string(index) + "]?.frames";
  // Until the flash exists, ?. yields undefined and the comparison is false, so the wait goes on.
  waitFor(frames + "?.length > 0 && " + frames + ".at(-1).opacity === '0'");
}

double OverlayTest::shownForMs(int index) {
  const std::string frames = "__probe.flashes[" + std::to_string(index) + "].frames";
  return overlay(frames + ".at(-1).t - " + frames + "[0].t").get<double>();
}

}  // namespace overlay_test
