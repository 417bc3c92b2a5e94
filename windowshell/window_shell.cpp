#include "windowshell/window_shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pages/serve.h"
#include "windowshell/builtin_commands.h"
#include "windowshell/command_channel.h"
#include "windowshell/data_folder.h"
#include "windowshell/event_router.h"
#include "windowshell/icon.h"
#include "windowshell/monitor_watch.h"
#include "windowshell/page_closing.h"
#include "windowshell/scheme_handler.h"
#include "windowshell/tray.h"
#include "windowshell/web_page.h"

// Resources of a static library must be pulled in by name, outside any namespace.
static void loadCallLayerResource() {
  Q_INIT_RESOURCE(call_layer);
}

namespace windowshell {
namespace {

QString readResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("missing resource " + path.toStdString());
  return QString::fromUtf8(file.readAll());
}

// The web channel's client and our call layer, as one script so that their order is certain.
// The key is not in it: the shell hands it only to documents of the page origin.
QWebEngineScript callLayerScript() {
  QString source = readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  source += QStringLiteral("\n");
  source += readResource(QStringLiteral(":/quilmara/call_layer.js"))
                .replace(QStringLiteral("@PAGE_ORIGIN@"),
                         QString::fromUtf8(pages::kPageOrigin.data(),
                                           static_cast<qsizetype>(pages::kPageOrigin.size())));
  QWebEngineScript script;
  script.setName(QStringLiteral("quilmara-call-layer"));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

bool onADesktop() {
  const QString platform = QGuiApplication::platformName();
  return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}
// How long a quit waits for commands that a stop request does not reach in time. The pages are
// closed and stored by then, so ending without them loses nothing.
constexpr std::chrono::seconds kWorkerGrace{3};

int toPhysical(double logical, double scale) {
  return static_cast<int>(std::lround(logical * scale));
}

}  // namespace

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

void AppHandle::watchMonitors(std::function<void()> changed) const {
  shell_->watchMonitors(std::move(changed));
}

std::optional<Monitor> AppHandle::primaryMonitor() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  const double scale = screen->devicePixelRatio();
  const QRect all = screen->geometry();
  const QRect work = screen->availableGeometry();
  Monitor m;
  m.name = screen->name().toStdString();
  m.x = toPhysical(all.x(), scale);
  m.y = toPhysical(all.y(), scale);
  m.width = static_cast<unsigned>(toPhysical(all.width(), scale));
  m.height = static_cast<unsigned>(toPhysical(all.height(), scale));
  m.workX = toPhysical(work.x(), scale);
  m.workY = toPhysical(work.y(), scale);
  m.workWidth = static_cast<unsigned>(toPhysical(work.width(), scale));
  m.workHeight = static_cast<unsigned>(toPhysical(work.height(), scale));
  m.scaleFactor = scale;
  return m;
}

WindowShell::WindowShell(const config::Configuration& config,
                         const std::vector<Facility>& facilities, Hooks hooks)
    : config_(config), hooks_(std::move(hooks)), openUrl_([](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
      }) {
  loadCallLayerResource();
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
  ensureWritableDataFolder(folder);
  profile_ = new QWebEngineProfile(QStringLiteral("quilmara"), this);
  profile_->setPersistentStoragePath(folder);
  profile_->setCachePath(folder + QStringLiteral("/cache"));
  profile_->installUrlSchemeHandler("quilmara", new SchemeHandler(profile_));
  profile_->scripts()->insert(callLayerScript());

  for (const auto& record : config_.windows()) {
    if (!record.createdAtStart) continue;
    auto* page =
        new WebPage(*profile_, record.label,
                    {.open = [this](WebPage& p) { return channel_->openDocument(p); },
                     .call = [this](WebPage& p, const QString& m) { channel_->handle(p, m); }},
                    nullptr);
    auto* window = new Window(record, page, hooks_.windowEvent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (const auto& icon = config_.defaultIcon()) window->setWindowIcon(toQIcon(*icon));
    channel_->addPage(*page);
    connect(page, &WebPage::documentClosed, this,
            [this](std::uint64_t documentId) { events_->forgetPage(documentId); });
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
    if (dynamic_cast<const DataFolderError*>(&e)) tellUser(message);
    QCoreApplication::exit(1);
  }
}

void WindowShell::tellUser(const std::string& message) const {
  if (!onADesktop()) return;
  QMessageBox::critical(nullptr, QString::fromStdString(config_.productName()),
                        QString::fromStdString(message));
}

int WindowShell::run() {
  QApplication::setQuitOnLastWindowClosed(false);
  QTimer::singleShot(0, this, &WindowShell::onLoopReady);
  const int code = QApplication::exec();
  channel_->requestStop();
  closePages();
  if (!channel_->stopWorkers(kWorkerGrace)) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

Window* WindowShell::window(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window && window->label() == label) return window;
  }
  return nullptr;
}

void WindowShell::beginQuit() {
  const std::lock_guard lock(quitMutex_);
  quitting_ = true;
}

void WindowShell::requestExit(int code) {
  beginQuit();
  QCoreApplication::exit(code);
}

void WindowShell::addTray(TrayOptions options) {
  trays_.push_back(std::make_unique<Tray>(std::move(options)));
}

void WindowShell::watchMonitors(std::function<void()> changed) {
  monitorWatches_.push_back(std::make_unique<MonitorWatch>(std::move(changed)));
}

Tray* WindowShell::tray(std::string_view id) const {
  for (const auto& tray : trays_) {
    if (tray->id() == id) return tray.get();
  }
  return nullptr;
}

void WindowShell::closePages() {
  beginQuit();
  trays_.clear();
  std::vector<QWebEnginePage*> pages;
  for (const auto& window : windows_) {
    if (window) pages.push_back(&window->page());
  }
  tellPagesClosing(pages, std::chrono::seconds(2));
  for (auto& window : windows_) delete window.data();
  windows_.clear();
  delete profile_;
  profile_ = nullptr;
}

void WindowShell::launchThenQuit(const std::function<void()>& launch) {
  {
    const std::lock_guard lock(quitMutex_);
    if (quitting_) throw CommandError("the program is quitting; the installer was not started");
    launch();
    quitting_ = true;
  }
  QMetaObject::invokeMethod(
      this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace windowshell
