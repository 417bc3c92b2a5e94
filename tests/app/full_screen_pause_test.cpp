// "Pause en plein écran" with a real window of another program made full screen by the window
// manager: no scheduled flash reaches the overlay's pixels while it covers the overlay's monitor,
// flashes come back when the switch is off, a test flash is still shown, and a full-screen
// window on the other monitor pauses nothing.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <cstdio>

#include "tests/app/app_session.h"
#include "tests/app/page_debugger.h"
#include "tests/app/xorg_dummy.h"

namespace {

using namespace apptest;

[[maybe_unused]] const bool onXorgDummy =
    (apptest::XSession::use(apptest::XServer::XorgDummy), true);

const Output kPrimary{1920, 1080, 0, 0};
const Output kSecond{1280, 1024, 1920, 0};

// Flashes in a colour nothing else on this desktop has, one a second, each 550 ms long.
constexpr const char* kFlashEverySecond = R"js((() => {
  const $ = (id) => document.getElementById(id);
  const type = (element, value) => {
    element.value = value;
    element.dispatchEvent(new Event("input", { bubbles: true }));
  };
  type($("min-interval"), "1");
  type($("max-interval"), "1");
  type($("color"), "#ff00ff");
  $("test-mode").click();
})())js";

// A window of another program, full screen on the monitor that holds (x, y), in front.
class FullScreenWindow {
 public:
  FullScreenWindow(const std::string& title, int x0, int y0) : title_(title) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(x().display()));
    process_.setProcessEnvironment(env);
    process_.start("xmessage",
                   {"-title", QString::fromStdString(title), "-geometry",
                    "300x200+" + QString::number(x0) + "+" + QString::number(y0), "plein écran"});
    EXPECT_TRUE(pollUntil([&] { return x().findWindow(title).has_value(); }));
    const QString name = QString::fromStdString(title);
    x().tool({"wmctrl", "-r", name, "-b", "add,fullscreen"});
    x().tool({"wmctrl", "-a", name});
  }
  ~FullScreenWindow() {
    process_.kill();
    process_.waitForFinished();
  }
  std::string id() const { return x().findWindow(title_).value_or(""); }
  bool fills(const Geometry& area) const { return x().geometry(id()) == area; }

 private:
  std::string title_;
  QProcess process_;
};

class FullScreenPause : public testing::Test {
 protected:
  void SetUp() override { randr::setLayout(x(), {{0, kPrimary}, {1, kSecond}}, 0); }
  void TearDown() override { randr::setLayout(x(), {{0, kPrimary}}, 0); }

  // Starts the program flashing every second, with the switch as given.
  void startFlashing(bool pause) {
    port_ = PageDebugger::freePort();
    app_ = std::make_unique<App>(std::nullopt, QStringList{PageDebugger::environment(port_)});
    startedControlWindow(*app_);
    control_ = std::make_unique<PageDebugger>(port_, "/index.html");
    control_->evaluate(kFlashEverySecond);
    if (pause) control_->evaluate("document.getElementById('pause-fullscreen').click()");
    control_->evaluate("document.getElementById('power').click()");
    ASSERT_EQ(control_->evaluate("document.getElementById('power').getAttribute('aria-checked')"),
              "true");
    overlay_ = x().findWindow("overlay").value_or("");
    ASSERT_FALSE(overlay_.empty());
  }

  // Looks at the overlay's pixels for `span`; whether any look held a flash.
  bool anyFlashWithin(std::chrono::milliseconds span) {
    int looks = 0;
    const bool seen = pollUntil(
        [&] {
          ++looks;
          return magentaFlashShown(overlay_);
        },
        span);
    std::printf("%d looks at the overlay in %lld ms\n", looks,
                static_cast<long long>(span.count()));
    return seen;
  }

  int port_ = 0;
  std::unique_ptr<App> app_;
  std::unique_ptr<PageDebugger> control_;
  std::string overlay_;
};

TEST_F(FullScreenPause, NoScheduledFlashOverAFullScreenWindowWhileTheSwitchIsOn) {
  FullScreenWindow film("qmr-film", 200, 200);
  ASSERT_TRUE(pollUntil([&] { return film.fills({0, 0, 1920, 1080}); }));
  startFlashing(true);
  x().tool({"wmctrl", "-a", "qmr-film"});

  EXPECT_FALSE(anyFlashWithin(60s)) << "a flash reached the overlay over the full-screen window";

  // The test button is the user's own request: shown all the same.
  control_->evaluate("document.getElementById('test-now').click()");
  EXPECT_TRUE(anyFlashWithin(10s));

  // Switched off, the chain that went on all along shows its flashes again.
  control_->evaluate("document.getElementById('pause-fullscreen').click()");
  EXPECT_TRUE(anyFlashWithin(20s));
}

TEST_F(FullScreenPause, WithTheSwitchOffFlashesShowOverAFullScreenWindow) {
  FullScreenWindow film("qmr-film", 200, 200);
  ASSERT_TRUE(pollUntil([&] { return film.fills({0, 0, 1920, 1080}); }));
  startFlashing(false);
  x().tool({"wmctrl", "-a", "qmr-film"});
  EXPECT_TRUE(anyFlashWithin(20s));
}

TEST_F(FullScreenPause, AFullScreenWindowOnTheOtherMonitorPausesNothing) {
  FullScreenWindow slides("qmr-slides", 2100, 200);
  ASSERT_TRUE(pollUntil([&] { return slides.fills({1920, 0, 1280, 1024}); }));
  startFlashing(true);
  x().tool({"wmctrl", "-a", "qmr-slides"});
  EXPECT_TRUE(anyFlashWithin(20s));
}

}  // namespace
