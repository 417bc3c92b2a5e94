/*
 * Mirrors the control page's running state into the tray and passes requests from outside the page
 * on to it. A report from the page arrives as a command, sets the state, redraws the tray and
 * sends on what was waiting; a request leaves as an event to the control window. One flag says
 * that the page hears events, another that a page lost with its renderer has a state to take back.
 * Until the app is attached, state is only stored and requests queue up.
 */
#include "app/power.h"

#include "app/control_window.h"
#include "config/icon.h"
#include "windowshell/tray.h"
#include "windowshell/web_page.h"

namespace app {
namespace {

using nlohmann::json;

// Must equal the id the tray is created with in app/tray_menu.cpp: the tray is looked up by it at
// every refresh.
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

namespace {

std::string textIn(const Language* language, std::string_view key,
                   const pages::TextParams& params = {}) {
  if (language) return language->text(key, params);
  static const pages::Catalogue reference(pages::kReferenceLanguage);
  return reference.text(key, params);
}

}  // namespace

std::string powerMenuText(const Language* language, bool running) {
  return textIn(language, running ? "tray.pause" : "tray.resume");
}

std::string trayTooltip(const Language* language, bool running, std::string_view held) {
  if (!running) return textIn(language, "tray.tooltip.paused");
  if (held.empty()) return textIn(language, "tray.tooltip.running");
  // `held` is itself a catalogue key, so it is put into words first and those fill in `reason`.
  return textIn(language, "tray.tooltip.held", {{"reason", textIn(language, held)}});
}

Power::Power() : shortcut_(GlobalShortcut::create([this] { request(PowerRequest::Toggle); })) {}

Power::~Power() = default;

void Power::attach(windowshell::AppHandle app) {
  app_ = app;
  if (windowshell::Window* control = app.window(kControlLabel)) {
    QObject::connect(&control->page(), &windowshell::WebPage::rendererEnded, &control->page(),
                     [this] { pageLost(); });
  }
  // Needs app_ set above. The page may have reported before this point, so its state is shown and
  // its waiting requests are sent now.
  showInTray();
  if (listening_) sendPending();
}

void Power::reported(bool running) {
  // An empty running_ differs from either value, so the first report counts as a change too. The
  // reason is cleared before the tray is redrawn, or the tooltip would show an outdated one.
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

// The control page shows it next to the power switch (event qmr-hold {reason, key}: the words in
// the language of the moment, and their key, with which the page says them in the next one).
void Power::held(std::string_view key) {
  if (!running() || key == held_) return;
  held_ = key;
  showInTray();
  if (!app_) return;
  const std::string reason = held_.empty() ? "" : textIn(language_, held_);
  app_->emitTo(kControlLabel, "qmr-hold", json{{"reason", reason}, {"key", held_}});
}

// The tray keeps showing the state the page had meanwhile.
void Power::pageLost() {
  // running_ stays as it is: stateToRestore() hands it out until the next report clears
  // restoring_, and requests queue meanwhile.
  listening_ = false;
  restoring_ = true;
}

void Power::sendPending() {
  // The queue is emptied before the first send, so no request goes out twice; they leave in order
  // of arrival.
  for (const PowerRequest request : std::exchange(pending_, {})) send(request);
}

bool Power::holdShortcut(const std::string& text) {
  if (text.empty()) {
    shortcut_->release();
    return true;
  }
  const std::optional<Shortcut> shortcut = parseShortcut(text);
  if (!shortcut) {
    // A text that does not parse also drops the previous shortcut, so the old combination does not
    // stay active.
    shortcut_->release();
    return false;
  }
  return shortcut_->hold(*shortcut);
}

void Power::send(PowerRequest request) const {
  // Dereferences app_ without a check: callers make sure that it is set.
  app_->emitTo(kControlLabel, "qmr-power", json{{"action", wordOf(request)}});
}

void Power::showInTray() const {
  if (!app_) return;
  windowshell::Tray* tray = app_->tray(kTrayId);
  if (!tray) return;
  tray->setMenuText("power", powerMenuText(language_, running()));
  tray->setTooltip(trayTooltip(language_, running(), held_));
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
                           // A refused combination is an ordinary answer with `held` false; only a
                           // missing or non-string argument throws.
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
