#include "app/overlay_commands.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "app/control_window.h"
#include "app/flash_gate.h"
#include "session/do_not_disturb.h"
#include "session/idle_time.h"
#include "session/session_lock.h"
#include "windowshell/full_screen.h"
#include "windowshell/web_page.h"

namespace app {
namespace {

constexpr const char* kOverlayLabel = "overlay";

// When the overlay first listens, and when it listens again after its renderer ended, the control
// page gives it the configuration and, while the switch is on, starts it: what the control page
// sent before may have come before the overlay listened (at a start with the running state
// remembered, the two pages load side by side) and is lost.
void followOverlay(windowshell::AppHandle app) {
  auto due = std::make_shared<bool>(true);
  if (windowshell::Window* overlay = app.window(kOverlayLabel)) {
    QObject::connect(&overlay->page(), &windowshell::WebPage::rendererEnded, &overlay->page(),
                     [due] { *due = true; });
  }
  app.addCommand("plugin:overlay|listening",
                 [app, due](const windowshell::Invocation& inv) -> nlohmann::ordered_json {
                   if (inv.windowLabel == kOverlayLabel && std::exchange(*due, false)) {
                     app.emitTo(kControlLabel, "qmr-overlay-back", nlohmann::json::object());
                   }
                   return nullptr;
                 });
}

// For the app tests only, which cannot wait minutes for the user to be away: seconds in place
// of the minutes the page asks for.
std::optional<std::chrono::seconds> testIdleLimit() {
  const char* text = std::getenv("QUILMARA_TEST_IDLE_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  if (seconds <= 0) return std::nullopt;
  return std::chrono::seconds(seconds);
}

// What the system says of the user's session, looked at for every scheduled flash and only for
// what the request asks.
class SessionWitness {
 public:
  void fill(const FlashRequest& request, FlashConditions& conditions) {
    conditions.locked = lock_->locked();
    if (request.idleLimit) {
      conditions.idleLimit = testIdleLimit_.value_or(*request.idleLimit);
      conditions.idleFor = session::timeSinceLastInput().value_or(std::chrono::milliseconds(0));
    }
    conditions.respectDoNotDisturb = request.respectDoNotDisturb;
    if (request.respectDoNotDisturb) conditions.doNotDisturb = doNotDisturb_->asked();
  }

 private:
  std::unique_ptr<session::SessionLock> lock_ = session::SessionLock::create();
  std::unique_ptr<session::DoNotDisturb> doNotDisturb_ = session::DoNotDisturb::create();
  std::optional<std::chrono::seconds> testIdleLimit_ = testIdleLimit();
};

}  // namespace

void addOverlayCommands(windowshell::AppHandle app, std::shared_ptr<OverlayPlacement> placement,
                        Power& power) {
  app.addCommand("plugin:overlay|choose_screen",
                 [placement](const windowshell::Invocation& inv) -> nlohmann::ordered_json {
                   const auto name = inv.args.find("name");
                   if (name == inv.args.end() || !name->is_string()) {
                     throw windowshell::CommandError("missing string argument `name`");
                   }
                   placement->choose(name->get<std::string>());
                   return nullptr;
                 });
  app.addCommand("plugin:overlay|refresh_rate",
                 [placement](const windowshell::Invocation&) -> nlohmann::ordered_json {
                   const auto rate = placement->refreshRate();
                   if (!rate) return nullptr;
                   return *rate;
                 });
  auto witness = std::make_shared<SessionWitness>();
  app.addCommand(
      "plugin:overlay|may_flash",
      [placement, witness, &power](const windowshell::Invocation& inv) -> nlohmann::ordered_json {
        const FlashRequest request = readFlashRequest(inv.args);
        FlashConditions conditions;
        conditions.pauseInFullScreen = request.pauseInFullScreen;
        conditions.activeHours = request.activeHours;
        conditions.now = localTimeAt(std::time(nullptr));
        witness->fill(request, conditions);
        // Asked only while the switch is on: nothing is watched otherwise.
        if (request.pauseInFullScreen && placement->covered()) {
          conditions.fullScreenInFront = windowshell::fullScreenWindowCovers(*placement->covered());
        }
        const FlashHold hold = scheduledFlashHold(conditions);
        power.held(holdKey(hold));
        return hold == FlashHold::None;
      });
  followOverlay(app);
}

void announceMonitorChange(windowshell::AppHandle app) {
  app.emitTo(kControlLabel, "qmr-monitors", nlohmann::json::object());
}

}  // namespace app
