#include "windowshell/window_shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QWebEngineProfile>
#include <cstdio>

#include "pages/serve.h"
#include "windowshell/builtin_commands.h"
#include "windowshell/command_channel.h"
#include "windowshell/data_folder.h"
#include "windowshell/event_router.h"
#include "windowshell/icon.h"
#include "windowshell/monitor_watch.h"
#include "windowshell/page_closing.h"
#include "windowshell/refusal_box.h"
#include "windowshell/tray.h"
#include "windowshell/web_page.h"
#include "windowshell/web_profile.h"

namespace windowshell {

Window* AppHandle::window(std::string_view label) const {
  return shell_->window(label);
}

const config::Configuration& AppHandle::config() const {
  return shell_->config();
}

void AppHandle::requestExit(int code) const {
  shell_->requestExit(code);
}

void AppHandle::createTray(TrayOptions options) const {
  shell_->addTray(std::move(options));
}

Tray* AppHandle::tray(std::string_view id) const {
  return shell_->tray(id);
}

void AppHandle::watchMonitors(std::function<void()> changed) const {
  shell_->watchMonitors(std::move(changed));
}

std::optional<Monitor> AppHandle::primaryMonitor() const {
  return windowshell::primaryMonitor();
}

std::vector<Monitor> AppHandle::monitors() const {
  return windowshell::allMonitors();
}

void AppHandle::addCommand(std::string identifier, CommandHandler handler) const {
  shell_->addCommand(std::move(identifier), std::move(handler));
}

void AppHandle::emitTo(const std::string& label, const std::string& event,
                       const nlohmann::json& payload) const {
  shell_->emitTo(label, event, payload);
}

void AppHandle::setEditingMenu(EditingMenuTexts texts) const {
  shell_->setEditingMenu(std::move(texts));
}

// How an event travels from page A to page B, hop by hop:
// 1. B's listen() (pages/shared/event.js) registers a callback in B's call layer and the command
//    "plugin:event|listen" records it with the EventRouter, under B's current document.
// 2. A's emitTo() calls "plugin:event|emit_to" with the payload as JSON text; A's call layer
//    (call_layer.js) adds the key and A's document id and hands the message to A's Bridge over
//    A's web channel.
// 3. The CommandChannel checks the key, the document and the grants, and runs the command on
//    the event loop: EventRouter::send finds the listeners of that event on pages of the target
//    label and wraps the payload with the event's name and the listener's id.
// 4. The router's delivery (below) makes that a callback message for B's document;
//    CommandChannel::send hands it to B's WebPage, whose Bridge emits it over B's web channel.
// 5. B's call layer drops it if B shows another document by now, else calls the callback.
//    A's call is answered after every listener's message has been handed on, in order.
WindowShell::WindowShell(const config::Configuration& config,
                         const std::vector<Facility>& facilities, Hooks hooks)
    : config_(config), hooks_(std::move(hooks)), openUrl_([](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
      }) {
  channel_ = std::make_unique<CommandChannel>(config_.grants(), registry_, *this);
  events_ = std::make_unique<EventRouter>(
      [this](std::uint64_t documentId, std::uint32_t callbackId, const std::string& data) {
        channel_->send(documentId, callbackMessage(documentId, callbackId, data));
      },
      [this](std::uint64_t documentId) { return channel_->labelOf(documentId); });
  registerBuiltinCommands(registry_, *this, *events_,
                          [this](const std::string& url) { return openUrl_(url); });
  for (const auto& facility : facilities) facility.setup(registry_);
}

WindowShell::~WindowShell() {
  closePages();
}

void WindowShell::setUrlOpener(std::function<bool(const std::string&)> opener) {
  openUrl_ = std::move(opener);
}

std::string WindowShell::dataFolder() const {
  return windowshell::dataFolder(config_);
}

void WindowShell::createWindows() {
  const QString folder = QString::fromStdString(dataFolder());
  profile_ = createWebProfile(folder, this);

  for (const auto& record : config_.windows()) {
    if (!record.createdAtStart) continue;
    auto* page =
        new WebPage(*profile_, record.label,
                    {.open = [this](WebPage& p) { return channel_->openDocument(p); },
                     .call = [this](WebPage& p, const QString& m) { channel_->handle(p, m); }},
                    nullptr);
    auto* window = new Window(record, page, hooks_.windowEvent, hooks_.editingMenu);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (const auto& icon = config_.defaultIcon()) window->setWindowIcon(toQIcon(*icon));
    channel_->addPage(*page);
    connect(page, &WebPage::documentClosed, this,
            [this](std::uint64_t documentId) { events_->forgetDocument(documentId); });
    windows_.emplace_back(window);
    page->setUrl(QUrl(QString::fromUtf8(pages::kPageOrigin.data(),
                                        static_cast<qsizetype>(pages::kPageOrigin.size())) +
                      QStringLiteral("/") + QString::fromStdString(record.page)));
    if (record.visible) window->show();
  }
}

void WindowShell::start() {
  createWindows();
  if (hooks_.setup) hooks_.setup(AppHandle(*this));
}

void WindowShell::onLoopReady() {
  try {
    start();
  } catch (const std::exception& e) {
    const std::string message = std::string("Failed to setup app: ") + e.what();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // Without its storage the program refuses to run; a user who started it from the desktop
    // sees no terminal, so they are told in a box too.
    if (const auto* refused = dynamic_cast<const DataFolderError*>(&e)) {
      tellUserOfRefusal(config_.productName(),
                        hooks_.dataFolderRefusal ? hooks_.dataFolderRefusal(*refused) : message);
    }
    QCoreApplication::exit(1);
  }
}

int WindowShell::run() {
  QApplication::setQuitOnLastWindowClosed(false);
  QTimer::singleShot(0, this, &WindowShell::onLoopReady);
  const int code = QApplication::exec();
  channel_->requestStop();
  closePages();
  stopCommandsOrExit(*channel_, code);
  return code;
}

Window* WindowShell::window(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window && window->label() == label) return window;
  }
  return nullptr;
}

void WindowShell::requestExit(int code) {
  exit_.request(code);
}

void WindowShell::addTray(TrayOptions options) {
  trays_.push_back(std::make_unique<Tray>(std::move(options)));
}

void WindowShell::watchMonitors(std::function<void()> changed) {
  monitorWatches_.push_back(std::make_unique<MonitorWatch>(std::move(changed)));
}

void WindowShell::addCommand(std::string identifier, CommandHandler handler) {
  registry_.add(std::move(identifier), RunOn::EventLoop, std::move(handler));
}

void WindowShell::emitTo(const std::string& label, const std::string& event,
                         const nlohmann::json& payload) {
  events_->send(event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                label);
}

void WindowShell::setEditingMenu(EditingMenuTexts texts) {
  hooks_.editingMenu = texts;
  for (const auto& window : windows_) {
    if (window) window->setEditingMenu(texts);
  }
}

Tray* WindowShell::tray(std::string_view id) const {
  for (const auto& tray : trays_) {
    if (tray->id() == id) return tray.get();
  }
  return nullptr;
}

void WindowShell::closePages() {
  exit_.begin();
  trays_.clear();
  std::vector<QWebEnginePage*> pages;
  for (const auto& window : windows_) {
    if (window) pages.push_back(&window->page());
  }
  tellPagesClosing(pages, hooks_.closingEvent, std::chrono::seconds(2));
  for (auto& window : windows_) delete window.data();
  windows_.clear();
  delete profile_;
  profile_ = nullptr;
}

void WindowShell::launchThenQuit(const std::function<void()>& launch) {
  exit_.launchThenQuit(launch);
}

}  // namespace windowshell
