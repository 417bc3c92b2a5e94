#include "app/power.h"

#include "app/control_window.h"
#include "config/icon.h"
#include "windowshell/tray.h"
#include "windowshell/web_page.h"

namespace app {
namespace {

using nlohmann::json;

constexpr const char* kTrayId = "main-tray";

const char* wordOf(PowerRequest request) {
  switch (request) {
    case PowerRequest::Toggle:
      return "toggle";
    case PowerRequest::Pause:
      return "pause";
    case PowerRequest::Resume:
      return "resume";
  }
  return "toggle";
}

}  // namespace

std::string powerMenuText(bool running) {
  return running ? "Mettre en pause" : "Activer les messages";
}

std::string trayTooltip(bool running, std::string_view held) {
  if (!running) return "Quilmara — en pause";
  if (held.empty()) return "Quilmara — actif";
  return "Quilmara — en attente : " + std::string(held);
}

Power::Power() : shortcut_(GlobalShortcut::create([this] { request(PowerRequest::Toggle); })) {}

Power::~Power() = default;

void Power::attach(windowshell::AppHandle app) {
  app_ = app;
  if (windowshell::Window* control = app.window(kControlLabel)) {
    QObject::connect(&control->page(), &windowshell::WebPage::rendererEnded, &control->page(),
                     [this] { pageLost(); });
  }
  showInTray();
  if (listening_) sendPending();
}

void Power::reported(bool running) {
  if (running_ != running) held_.clear();
  running_ = running;
  listening_ = true;
  restoring_ = false;
  showInTray();
  if (app_) sendPending();
}

void Power::request(PowerRequest request) {
  if (listening_ && app_) {
    send(request);
  } else {
    pending_.push_back(request);
  }
}

// The control page shows it next to the power switch (event qmr-hold {reason}).
void Power::held(std::string_view words) {
  if (!running() || words == held_) return;
  held_ = words;
  showInTray();
  if (app_) app_->emitTo(kControlLabel, "qmr-hold", json{{"reason", held_}});
}

// The tray keeps showing the state the page had meanwhile.
void Power::pageLost() {
  listening_ = false;
  restoring_ = true;
}

void Power::sendPending() {
  for (const PowerRequest request : std::exchange(pending_, {})) send(request);
}

bool Power::holdShortcut(const std::string& text) {
  if (text.empty()) {
    shortcut_->release();
    return true;
  }
  const std::optional<Shortcut> shortcut = parseShortcut(text);
  if (!shortcut) {
    shortcut_->release();
    return false;
  }
  return shortcut_->hold(*shortcut);
}

void Power::send(PowerRequest request) const {
  app_->emitTo(kControlLabel, "qmr-power", json{{"action", wordOf(request)}});
}

void Power::showInTray() const {
  if (!app_) return;
  windowshell::Tray* tray = app_->tray(kTrayId);
  if (!tray) return;
  tray->setMenuText("power", powerMenuText(running()));
  tray->setTooltip(trayTooltip(running(), held_));
  if (app_->config().defaultIcon()) {
    tray->setImage(running() ? *app_->config().defaultIcon() : config::pausedProgramIcon());
  }
}

windowshell::Facility powerFacility(Power& power) {
  using windowshell::CommandError;
  using windowshell::Invocation;
  using windowshell::RunOn;
  return {"power", [&power](windowshell::CommandRegistry& registry) {
            registry.add("plugin:power|report", RunOn::EventLoop, [&power](const Invocation& inv) {
              const auto running = inv.args.find("running");
              if (running == inv.args.end() || !running->is_boolean()) {
                throw CommandError("missing boolean argument `running`");
              }
              power.reported(running->get<bool>());
              return nlohmann::ordered_json(nullptr);
            });
            registry.add("plugin:power|set_shortcut", RunOn::EventLoop,
                         [&power](const Invocation& inv) {
                           const auto text = inv.args.find("shortcut");
                           if (text == inv.args.end() || !text->is_string()) {
                             throw CommandError("missing string argument `shortcut`");
                           }
                           const bool held = power.holdShortcut(text->get<std::string>());
                           return nlohmann::ordered_json{{"held", held}};
                         });
            registry.add("plugin:power|state_to_restore", RunOn::EventLoop,
                         [&power](const Invocation&) -> nlohmann::ordered_json {
                           const std::optional<bool> running = power.stateToRestore();
                           if (!running) return nullptr;
                           return {{"running", *running}};
                         });
          }};
}

}  // namespace app
