// Flashing waits while the user is away, while the screen is locked or its saver runs and while
// the desktop is told not to disturb, with the real program on the private X server and private
// session and system buses:
// each condition holds scheduled flashes and says why next to the power switch, and flashes come
// back by themselves once it ends. One program start serves every case.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

#include "tests/app/app_session.h"
#include "tests/app/page_debugger.h"
#include "tests/app/private_bus.h"

namespace {

using namespace apptest;

// The idle limit of the test build: the page's minutes become these seconds.
constexpr int kIdleSeconds = 4;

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
  $("power").click();
  return $("power").getAttribute("aria-checked");
})())js";

// One yes-or-no of a desktop service on a private bus (bus_flag_service.cpp).
class BusFlagService {
 public:
  BusFlagService(const PrivateBus& bus, const QStringList& serves) {
    process_.setProcessEnvironment(bus.environment());
    process_.start(QUILMARA_BUS_FLAG_SERVICE,
                   QStringList{QString::fromStdString(bus.address())} << serves);
    EXPECT_TRUE(said("ready")) << process_.readAllStandardError().toStdString();
  }
  ~BusFlagService() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
  }
  void set(bool on) {
    process_.write(on ? "on\n" : "off\n");
    EXPECT_TRUE(said(on ? "on" : "off"));
  }

 private:
  bool said(const QByteArray& line) {
    return pollUntil([&] {
      printed_ += process_.readAllStandardOutput();
      const qsizetype at = printed_.indexOf(line + '\n');
      if (at < 0) return false;
      printed_.remove(0, at + line.size() + 1);
      return true;
    });
  }

  QProcess process_;
  QByteArray printed_;
};

const QStringList kNotificationServer = {"org.freedesktop.Notifications",
                                         "/org/freedesktop/Notifications",
                                         "org.freedesktop.Notifications", "property", "Inhibited"};
const QStringList kScreenSaverService = {"org.freedesktop.ScreenSaver",
                                         "/org/freedesktop/ScreenSaver",
                                         "org.freedesktop.ScreenSaver", "method", "GetActive"};
const QStringList kLoginManager = {"org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                                   "org.freedesktop.login1.Session", "property", "LockedHint"};

// One program for the whole binary: started on its own bus, flashing every second.
struct Session {
  Session()
      : bus(home.path().toStdString()),
        systemBus(home.path().toStdString()),
        notifications(bus, kNotificationServer),
        login(systemBus, kLoginManager),
        port(PageDebugger::freePort()),
        app(home.path().toStdString(),
            QStringList{PageDebugger::environment(port),
                        "QUILMARA_TEST_IDLE_SECONDS=" + QString::number(kIdleSeconds),
                        "DBUS_SYSTEM_BUS_ADDRESS=" + QString::fromStdString(systemBus.address())}
                << bus.entries()) {
    startedControlWindow(app);
    control = std::make_unique<PageDebugger>(port, "/index.html");
    EXPECT_EQ(control->evaluate(kFlashEverySecond), "true");
    overlay = x().findWindow("overlay").value_or("");
  }

  QTemporaryDir home;
  PrivateBus bus;
  PrivateBus systemBus;  // stands for the system's, where the session manager is
  BusFlagService notifications;
  BusFlagService login;
  // Started by its case: until then the program finds no screen saver service.
  std::unique_ptr<BusFlagService> screenSaver;
  int port;
  App app;
  std::unique_ptr<PageDebugger> control;
  std::string overlay;
};

Session* session = nullptr;

void gsettings(const char* value) {
  QProcess tool;
  tool.setProcessEnvironment(session->bus.environment());
  tool.start("gsettings", {"set", "org.gnome.desktop.notifications", "show-banners", value});
  ASSERT_TRUE(tool.waitForFinished(15000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

void clickIdleSwitch() {
  session->control->evaluate("document.getElementById('pause-idle').click()");
}

// Any input at all resets the server's idle time.
void moveThePointer() {
  static int step = 0;
  x().tool({"xdotool", "mousemove", QString::number(300 + step++ % 2), "300"});
}

struct Quiet {
  const char* name;
  std::function<void()> hold;
  std::function<void()> release;
  const char* reason;
  // Done at every look for the flashes that come back: an away user must stay back.
  std::function<void()> whileLooking = [] {};
};

std::string reasonShown() {
  return session->control->evaluate("document.getElementById('hold-reason').textContent");
}

// Looks at the overlay's pixels for `span`; whether any look held a flash.
bool anyFlashWithin(
    std::chrono::milliseconds span, const std::function<void()>& eachLook = [] {}) {
  int looks = 0;
  const bool seen = pollUntil(
      [&] {
        ++looks;
        eachLook();
        return magentaFlashShown(session->overlay);
      },
      span);
  std::printf("%d looks at the overlay in %lld ms\n", looks, static_cast<long long>(span.count()));
  return seen;
}

void holdsUntilItEnds(const Quiet& quiet) {
  ASSERT_TRUE(anyFlashWithin(20s, quiet.whileLooking)) << "no flash before the condition";

  quiet.hold();
  const std::string reason = std::string("en attente : ") + quiet.reason;
  EXPECT_TRUE(pollUntil([] { return !reasonShown().empty(); }, 20s));
  EXPECT_EQ(reasonShown(), reason);
  // A flash begun before the gate held it may still be on screen for its 550 ms.
  pollUntil([] { return !magentaFlashShown(session->overlay); }, 2s);
  EXPECT_FALSE(anyFlashWithin(6s)) << "a flash reached the overlay while held";
  EXPECT_EQ(reasonShown(), reason);

  quiet.release();
  EXPECT_TRUE(anyFlashWithin(20s, quiet.whileLooking)) << "flashes did not come back";
  EXPECT_TRUE(pollUntil([] { return reasonShown().empty(); }, 10s)) << reasonShown();
}

// In this order: the last leaves the pause for an away user switched on.
const Quiet kConditions[] = {
    {"ScreenSaver",
     [] {
       x().tool({"xset", "s", "activate"});
     },
     [] {
       x().tool({"xset", "s", "reset"});
     },
     "écran verrouillé"},
    {"GnomeDoNotDisturb", [] { gsettings("false"); }, [] { gsettings("true"); }, "ne pas déranger"},
    {"NotificationsInhibited", [] { session->notifications.set(true); },
     [] { session->notifications.set(false); }, "ne pas déranger"},
    {"ScreenSaverService",
     [] {
       session->screenSaver = std::make_unique<BusFlagService>(session->bus, kScreenSaverService);
       session->screenSaver->set(true);
     },
     [] { session->screenSaver->set(false); }, "écran verrouillé"},
    {"SessionLockedHint", [] { session->login.set(true); }, [] { session->login.set(false); },
     "écran verrouillé"},
    // No input comes after the switch: the limit passes by itself.
    {"Away", clickIdleSwitch, moveThePointer, "inactif", moveThePointer},
};

TEST(Quiet, EachConditionHoldsScheduledFlashesAndSaysWhyUntilItEnds) {
  Session started;
  session = &started;
  ASSERT_FALSE(started.overlay.empty());
  for (const Quiet& quiet : kConditions) {
    SCOPED_TRACE(quiet.name);
    holdsUntilItEnds(quiet);
  }
  // Until its case, the bus had no screen saver service: not locked, said once however many
  // flashes asked.
  const std::string errors = started.app.errors();
  const std::string line = "[quilmara] the screen saver service's state not read";
  const auto first = errors.find(line);
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(line, first + 1), std::string::npos) << errors;
  session = nullptr;
}

}  // namespace
