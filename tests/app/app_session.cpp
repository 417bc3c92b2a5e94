#include "tests/app/app_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <xcb/xcb.h>

#include "tests/app/xorg_dummy.h"
#include "tests/support/process.h"

namespace apptest {
namespace {

// What `command` writes on `display`, or "" when it fails.
std::string runOn(const std::string& display, const QStringList& command) {
  std::vector<std::string> argv = {"env", "DISPLAY=" + display};
  for (const QString& word : command) argv.push_back(word.toStdString());
  const testsupport::Finished done = testsupport::runToEnd(argv, 15s);
  return done.status == 0 ? done.output : "";
}

QProcessEnvironment sessionEnvironment(const std::string& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display));
  return env;
}

// Whether a tray owns the system tray selection of the display's screen: what the program asks
// before it docks its icon. The tray's window can be there before its owner has claimed it.
bool trayClaimed(const std::string& display) {
  int screen = 0;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(display.c_str(), &screen), xcb_disconnect);
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c)) return false;
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr),
      std::free);
  if (!atom) return false;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), std::free);
  return owner && owner->owner != XCB_NONE;
}

int field(const std::string& text, const char* label) {
  const QRegularExpression pattern(QString(label) + ":\\s+(-?\\d+)");
  const auto match = pattern.match(QString::fromStdString(text));
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

}  // namespace

bool storedOnDisk(const std::string& home, const std::string& text) {
  // Chromium keeps local storage in LevelDB; a text it can store as Latin-1 is stored as is.
  const QDir folder(QString::fromStdString(home) +
                    "/data/com.norvendale.quilmara/Local Storage/leveldb");
  for (const QString& name : folder.entryList(QDir::Files)) {
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.c_str())) return true;
  }
  return false;
}

static XServer chosenServer = XServer::Xvfb;
namespace {

// LevelDB's write-ahead log: 32 KiB blocks of records (checksum, length, type), a write batch
// split over several records when it crosses a block.
std::vector<QByteArray> logBatches(const QByteArray& log) {
  constexpr qsizetype kBlock = 32768, kHeader = 7;
  std::vector<QByteArray> batches;
  QByteArray pending;
  for (qsizetype block = 0; block < log.size(); block += kBlock) {
    qsizetype at = block;
    const qsizetype end = std::min(block + kBlock, log.size());
    while (end - at >= kHeader) {
      const auto length = static_cast<qsizetype>(static_cast<unsigned char>(log[at + 4]) |
                                                 static_cast<unsigned char>(log[at + 5]) << 8);
      const int type = static_cast<unsigned char>(log[at + 6]);
      if (type == 0 || at + kHeader + length > end) break;
      const QByteArray data = log.mid(at + kHeader, length);
      if (type == 1) batches.push_back(data);            // full
      if (type == 2) pending = data;                     // first
      if (type == 3) pending += data;                    // middle
      if (type == 4) batches.push_back(pending + data);  // last
      at += kHeader + length;
    }
  }
  return batches;
}

bool readVarint(const QByteArray& bytes, qsizetype& at, quint32& value) {
  value = 0;
  for (int shift = 0; shift <= 28 && at < bytes.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    value |= static_cast<quint32>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// The engine stores a text with a leading format byte: 1 for Latin-1, 0 for UTF-16LE.
std::string storedText(const QByteArray& value) {
  if (value.isEmpty()) return "";
  const QByteArray body = value.mid(1);
  if (value[0] == 1) return QString::fromLatin1(body).toStdString();
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2)
      .toStdString();
}

}  // namespace

nlohmann::json lastStoredTexts(const std::string& home) {
  const QDir folder(QString::fromStdString(home) +
                    "/data/com.norvendale.quilmara/Local Storage/leveldb");
  // The newest log holds the latest run's writes; its name is the highest number.
  const QStringList logs = folder.entryList({"*.log"}, QDir::Files, QDir::Name);
  if (logs.isEmpty()) return nullptr;
  QFile file(folder.filePath(logs.last()));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  std::optional<std::string> last;
  for (const QByteArray& batch : logBatches(file.readAll())) {
    qsizetype at = 12;  // sequence number and count
    while (at < batch.size()) {
      const bool put = batch[at++] == 1;
      quint32 keyLength = 0, valueLength = 0;
      if (!readVarint(batch, at, keyLength)) break;
      const QByteArray key = batch.mid(at, keyLength);
      at += keyLength;
      QByteArray value;
      if (put) {
        if (!readVarint(batch, at, valueLength)) break;
        value = batch.mid(at, valueLength);
        at += valueLength;
      }
      if (!key.endsWith("quilmara.messages.v1")) continue;
      last = put ? std::optional(storedText(value)) : std::nullopt;
    }
  }
  if (!last) return nullptr;
  nlohmann::json texts = nlohmann::json::array();
  for (const auto& record : nlohmann::json::parse(*last)) texts.push_back(record["text"]);
  return texts;
}

XSession& XSession::instance() {
  static XSession session;
  return session;
}

void XSession::use(XServer server) {
  chosenServer = server;
}

static std::string startXvfb(QProcess& server) {
  // -displayfd writes the number of a free display to our end of the pipe.
  server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
  if (!server.waitForStarted() ||
      !pollUntil([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; })) {
    throw std::runtime_error("Xvfb did not start");
  }
  return ":" + server.readLine().trimmed().toStdString();
}

XSession::XSession() : server_(std::make_unique<QProcess>()) {
  if (chosenServer == XServer::XorgDummy) {
    serverFiles_ = std::make_unique<QTemporaryDir>();
    display_ = startXorgDummy(*server_, *serverFiles_);
  } else {
    display_ = startXvfb(*server_);
  }
  startWindowManager();
  compositor_ = std::make_unique<QProcess>();
  compositor_->setProcessEnvironment(sessionEnvironment(display_));
  compositor_->start("xcompmgr", {});
}

// What became of a helper program that did not do its part, for the failure message.
static std::string fateOf(QProcess& process) {
  std::string fate = process.state() == QProcess::Running
                         ? "still running"
                         : "ended with status " + std::to_string(process.exitCode());
  const QByteArray said = process.readAllStandardError().trimmed();
  if (!said.isEmpty()) fate += "; it said: " + said.right(2000).toStdString();
  return fate;
}

void XSession::startWindowManager(bool withTray) {
  windowManager_ = std::make_unique<QProcess>();
  QProcessEnvironment env = sessionEnvironment(display_);
  if (!withTray) {
    noTrayConfig_ = std::make_unique<QTemporaryDir>();
    QFile preferences(noTrayConfig_->filePath("preferences"));
    if (!preferences.open(QIODevice::WriteOnly)) throw std::runtime_error("no icewm preferences");
    preferences.write("TaskBarEnableSystemTray=0\n");
    env.insert("ICEWM_PRIVCFG", noTrayConfig_->path());
  }
  windowManager_->setProcessEnvironment(env);
  windowManager_->start("icewm", {});
  // The program needs the tray from its first moment: wait for the taskbar's tray window, or
  // without one, for the taskbar.
  // A loaded machine can take a while; a session without it would fail every test later.
  const char* ready = withTray ? "\"SystemTray\"" : "\"TaskBar\"";
  const bool started = pollUntil(
      [&] {
        return tool({"xwininfo", "-root", "-tree"}).find(ready) != std::string::npos &&
               (!withTray || trayClaimed(display_));
      },
      60s);
  if (!started) {
    throw std::runtime_error("the window manager's taskbar did not come up: icewm " +
                             fateOf(*windowManager_));
  }
}

void XSession::stopWindowManager() {
  windowManager_->kill();
  windowManager_->waitForFinished();
  pollUntil([&] {
    return tool({"xwininfo", "-root", "-tree"}).find("\"TaskBar\"") == std::string::npos;
  });
}

void XSession::startStandaloneTray() {
  standaloneTray_ = std::make_unique<QProcess>();
  standaloneTray_->setProcessEnvironment(sessionEnvironment(display_));
  standaloneTray_->start(
      "trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
  if (!pollUntil([&] { return trayClaimed(display_); }, 60s)) {
    throw std::runtime_error("the standalone tray did not claim the tray: trayer " +
                             fateOf(*standaloneTray_));
  }
}

void XSession::stopStandaloneTray() {
  if (!standaloneTray_) return;
  standaloneTray_->kill();
  standaloneTray_->waitForFinished();
  standaloneTray_.reset();
  pollUntil([&] { return !trayClaimed(display_); });
}

void XSession::restartWindowManager() {
  stopWindowManager();
  startWindowManager();
}

XSession::~XSession() {
  for (auto* process :
       {standaloneTray_.get(), compositor_.get(), windowManager_.get(), server_.get()}) {
    if (!process) continue;
    process->kill();
    process->waitForFinished();
  }
}

std::string XSession::tool(const QStringList& command) const {
  return runOn(display_, command);
}

Geometry XSession::screen() const {
  const std::string info = tool({"xwininfo", "-root"});
  return {0, 0, field(info, "Width"), field(info, "Height")};
}

Geometry XSession::geometry(const std::string& windowId) const {
  const std::string info = tool({"xwininfo", "-id", QString::fromStdString(windowId)});
  return {field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"),
          field(info, "Width"), field(info, "Height")};
}

bool XSession::isViewable(const std::string& windowId) const {
  return tool({"xwininfo", "-id", QString::fromStdString(windowId)}).find("IsViewable") !=
         std::string::npos;
}

bool XSession::isIconic(const std::string& windowId) const {
  return tool({"xprop", "-id", QString::fromStdString(windowId), "WM_STATE"}).find("Iconic") !=
         std::string::npos;
}

bool XSession::hasFocus(const std::string& windowId) const {
  const std::string focused = tool({"xdotool", "getwindowfocus"});
  return !focused.empty() && std::stoul(focused) == std::stoul(windowId, nullptr, 0);
}

bool XSession::isAbove(const std::string& upper, const std::string& lower) const {
  // Bottom to top, as "0x..., 0x...".
  const QString stacking =
      QString::fromStdString(tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"})).section('#', 1);
  qsizetype upperAt = -1, lowerAt = -1, at = 0;
  for (const QString& id : stacking.split(',', Qt::SkipEmptyParts)) {
    const unsigned long value = id.trimmed().toULong(nullptr, 16);
    if (value == std::stoul(upper, nullptr, 0)) upperAt = at;
    if (value == std::stoul(lower, nullptr, 0)) lowerAt = at;
    ++at;
  }
  return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

void XSession::click(const std::string& windowId, int x, int y, int button, int count) const {
  tool({"xdotool", "mousemove", "--window", QString::fromStdString(windowId), QString::number(x),
        QString::number(y), "click", "--repeat", QString::number(count), "--delay", "60",
        QString::number(button)});
}

std::optional<std::string> XSession::frame(const std::string& windowId) const {
  // The frame is the child of the root that holds the window.
  std::string frame = windowId;
  for (;;) {
    const std::string info = tool({"xwininfo", "-tree", "-id", QString::fromStdString(frame)});
    const auto match = QRegularExpression("Parent window id: (0x[0-9a-f]+)(.*)")
                           .match(QString::fromStdString(info));
    if (!match.hasMatch()) return std::nullopt;
    if (match.captured(2).contains("the root window")) return frame;
    frame = match.captured(1).toStdString();
  }
}

Geometry XSession::workArea() const {
  // "_NET_WORKAREA(CARDINAL) = x, y, width, height, ..." with one rectangle a desktop.
  const QString area = QString::fromStdString(tool({"xprop", "-root", "_NET_WORKAREA"}));
  const QStringList numbers = area.section('=', 1).split(',', Qt::SkipEmptyParts);
  if (numbers.size() < 4) return {};
  return {numbers[0].trimmed().toInt(), numbers[1].trimmed().toInt(), numbers[2].trimmed().toInt(),
          numbers[3].trimmed().toInt()};
}

std::optional<std::string> XSession::frameButton(const std::string& windowId,
                                                 const std::string& name) const {
  const std::optional<std::string> frame = this->frame(windowId);
  if (!frame) return std::nullopt;
  const QString tree =
      QString::fromStdString(tool({"xwininfo", "-tree", "-id", QString::fromStdString(*frame)}));
  const auto button =
      QRegularExpression("(0x[0-9a-f]+) \"" +
                         QRegularExpression::escape(QString::fromStdString(name)) + "\"")
          .match(tree);
  if (!button.hasMatch()) return std::nullopt;
  return button.captured(1).toStdString();
}

void XSession::addMessage(const std::string& controlWindow, const std::string& text,
                          bool confirm) const {
  // Where "Ajouter" sits in the page; it adds a row in edit mode with its text selected, so
  // typing replaces it.
  constexpr int kAddX = 434, kAddY = 94;
  click(controlWindow, kAddX, kAddY);
  // Keys go where the X focus is, which the window manager moves on the click in its own time:
  // on a loaded machine the first letters went elsewhere.
  if (!pollUntil([&] { return hasFocus(controlWindow); }, 20s)) {
    throw std::runtime_error("the control window did not take the focus on a click");
  }
  tool({"xdotool", "type", "--delay", "20", QString::fromStdString(text)});
  if (confirm) tool({"xdotool", "key", "Return"});
}

// Where the first row's delete button and the dialog's "Supprimer" sit in the control page.
constexpr int kFirstDeleteX = 463, kFirstDeleteY = 151, kConfirmX = 325, kConfirmY = 425;

void XSession::askToDeleteFirstMessage(const std::string& controlWindow) const {
  click(controlWindow, kFirstDeleteX, kFirstDeleteY);
}

std::string XSession::confirmDeleteCommand(const std::string& controlWindow) const {
  return "xdotool mousemove --window " + controlWindow + " " + std::to_string(kConfirmX) + " " +
         std::to_string(kConfirmY) + " click 1";
}

Point XSession::clickSetting(const std::string& controlWindow, PageDebugger& page,
                             const std::string& selector) const {
  constexpr int kToSettingsX = 465, kToSettingsY = 33;
  const char* inSettings =
      "document.getElementById('view-settings').classList.contains('is-active')";
  if (page.evaluate(inSettings) != true) click(controlWindow, kToSettingsX, kToSettingsY);
  // The settings view is longer than the window: the element is brought into view first, and
  // its place read once the view shows and holds still.
  const std::string where =
      "(() => { const e = document.querySelector(" + nlohmann::json(selector).dump() +
      "); if (!e || !e.offsetParent) return null; e.scrollIntoView({block: 'center'});"
      " const r = e.getBoundingClientRect();"
      " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()";
  nlohmann::json centre;
  const bool steady = pollUntil([&] {
    const nlohmann::json before = centre;
    centre = page.evaluate(where);
    return centre.is_array() && centre == before;
  });
  if (!steady) throw std::runtime_error("no settings control " + selector + " to click");
  const Point point{centre[0].get<int>(), centre[1].get<int>()};
  click(controlWindow, point.x, point.y);
  return point;
}

void XSession::typeSetting(const std::string& controlWindow, PageDebugger& page,
                           const std::string& selector, const char* text) const {
  clickSetting(controlWindow, page, selector);
  tool({"xdotool", "key", "ctrl+a", "type", text});
  tool({"xdotool", "key", "Tab"});
}

void XSession::flashOftenAndVisibly(const std::string& controlWindow, PageDebugger& page) const {
  constexpr int kBackX = 35, kBackY = 33;
  // The minimum first: one second is never above the maximum before the maximum comes down.
  typeSetting(controlWindow, page, "#min-interval", "1");
  typeSetting(controlWindow, page, "#max-interval", "1");
  clickSetting(controlWindow, page, "#test-mode");
  click(controlWindow, kBackX, kBackY);
}

Point XSession::enableStartAtLogin(const std::string& controlWindow, PageDebugger& page) const {
  return clickSetting(controlWindow, page, "#autostart");
}

std::string XSession::pixels(const std::string& windowId) const {
  return tool({"import", "-window", QString::fromStdString(windowId), "-depth", "8", "rgb:-"});
}

bool magentaFlashShown(const std::string& windowId) {
  const std::string rgb = x().pixels(windowId);
  int magenta = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const auto r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
               b = static_cast<unsigned char>(rgb[i + 2]);
    magenta += r > 200 && g < 80 && b > 200;
  }
  return magenta > 30;
}

std::optional<std::string> XSession::findWindow(const std::string& title) const {
  const std::string ids = tool(
      {"xdotool", "search", "--onlyvisible", "--name", QString::fromStdString("^" + title + "$")});
  if (ids.empty()) return std::nullopt;
  return ids.substr(0, ids.find('\n'));
}

// The homes of every program started by this test binary, removed when it ends. A home outlives
// its program, so that a later start can find what an earlier one stored.
static QString homesFolder() {
  static QTemporaryDir homes(QDir::tempPath() + "/quilmara-app-XXXXXX");
  return homes.path();
}

App::App(std::optional<std::string> home, const QStringList& extraEnvironment,
         const std::optional<std::string>& program, const QStringList& arguments,
         const QStringList& runner) {
  if (home) {
    home_ = *home;
  } else {
    QTemporaryDir dir(homesFolder() + "/home-XXXXXX");
    dir.setAutoRemove(false);
    home_ = dir.path().toStdString();
  }
  QProcessEnvironment env = sessionEnvironment(XSession::instance().display());
  const QString folder = QString::fromStdString(home_);
  env.insert("XDG_DATA_HOME", folder + "/data");
  env.insert("XDG_CONFIG_HOME", folder + "/config");
  env.insert("XDG_RUNTIME_DIR", folder + "/runtime");
  QDir().mkpath(folder + "/runtime");
  QFile::setPermissions(folder + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // No bus unless a test gives one: the desktop's own would answer for its screen saver and its
  // "do not disturb", and hold flashes that a test waits for.
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder + "/runtime/no-bus");
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // The tray's menu and tool tip say what they show as they open (see tray_session.h).
  env.insert("QT_LOGGING_RULES", "qt.webenginecontext.info=false;quilmara.tray.debug=true");
  // A system whose language has no catalogue (C): the program starts in French, whatever the
  // machine running the tests speaks; a test that wants another sets LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(name);
  env.insert("LANG", "C.UTF-8");
  for (const auto& entry : extraEnvironment) {
    env.insert(entry.section('=', 0, 0), entry.section('=', 1));
  }
  process_.setProcessEnvironment(env);
  const QString executable = QString::fromStdString(program.value_or(QUILMARA_EXECUTABLE));
  if (runner.isEmpty()) {
    process_.start(executable, arguments);
  } else {
    process_.start(runner.first(), runner.mid(1) << executable << arguments);
  }
  if (!process_.waitForStarted()) throw std::runtime_error("quilmara did not start");
}

App::~App() {
  if (process_.state() == QProcess::NotRunning) return;
  // The engine's processes end first. A renderer that outlived the program by a moment could
  // still be laying out text; it asks the program for fonts, and with none to answer it crashes.
  const auto pid = static_cast<pid_t>(process_.processId());
  ::kill(pid, SIGSTOP);
  for (const pid_t started : processesStartedBy(pid)) ::kill(started, SIGKILL);
  process_.kill();
  process_.waitForFinished();
}

std::string App::output() {
  out_ += process_.readAllStandardOutput().toStdString();
  return out_;
}

std::string App::errors() {
  err_ += process_.readAllStandardError().toStdString();
  return err_;
}

bool App::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  return pollUntil(
             [&] {
               return output().find(text) != std::string::npos ||
                      process_.state() == QProcess::NotRunning;
             },
             timeout) &&
         output().find(text) != std::string::npos;
}

std::optional<int> App::waitForExit(std::chrono::milliseconds timeout) {
  if (!process_.waitForFinished(static_cast<int>(timeout.count()))) return std::nullopt;
  output();
  errors();
  // A crash must not pass for a program still running: a test waiting for it to end would wait
  // out its deadline and say nothing of the signal. The exit code is then the signal's number.
  if (process_.exitStatus() == QProcess::CrashExit) return 128 + process_.exitCode();
  return process_.exitCode();
}

void App::terminate() {
  process_.terminate();
}

pid_t parentOf(pid_t pid) {
  QFile stat("/proc/" + QString::number(pid) + "/stat");
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = stat.readAll();
  // "pid (name) state parent ...": the name may hold spaces and parentheses.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 1 ? static_cast<pid_t>(fields[1].toInt()) : 0;
}

std::vector<pid_t> processesStartedBy(pid_t ancestor) {
  std::vector<pid_t> found;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    const auto pid = static_cast<pid_t>(entry.toInt(&isPid));
    if (!isPid || pid == ancestor) continue;
    for (pid_t p = parentOf(pid); p > 1; p = parentOf(p)) {
      if (p == ancestor) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

QStringList instanceSockets(const App& app) {
  const QDir runtime(QString::fromStdString(app.home()) + "/runtime");
  QStringList found;
  for (const QFileInfo& entry : runtime.entryInfoList({"quilmara-*"}, QDir::System)) {
    found << entry.filePath();
  }
  return found;
}

std::string askInstance(const QString& socketPath, const QByteArray& words) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(30000))
    return "no connection: " + socket.errorString().toStdString();
  socket.write(words);
  std::string answers;
  while (std::count(answers.begin(), answers.end(), '\n') < words.count('\n') &&
         socket.waitForReadyRead(30000)) {
    answers += socket.readAll().toStdString();
  }
  return answers;
}

std::string startedControlWindow(App& app) {
  EXPECT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
  EXPECT_TRUE(pollUntil([&] { return app.errors().find("control ready") != std::string::npos; }));
  EXPECT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
  return x().findWindow("Quilmara").value_or("");
}

}  // namespace apptest
