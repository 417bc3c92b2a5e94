// Runs the built program for real: a private X server with a window manager that has a tray
// (icewm) and a compositor, the executable as a child process, and the X tools that a person's
// desktop would answer to (xdotool, xwininfo, xprop).
#pragma once

#include <sys/types.h>

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/page_debugger.h"
#include "tests/support/poll.h"

namespace apptest {

using namespace std::chrono_literals;

using testsupport::pollUntil;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

struct Point {
  int x = 0, y = 0;
};

// Whether the page origin's storage on disk, under a home that App used, holds `text`.
bool storedOnDisk(const std::string& home, const std::string& text);
// The texts of the message list as the control page last wrote it to disk during the latest
// run under `home` (read from the storage's write-ahead log); null if that run wrote none.
nlohmann::json lastStoredTexts(const std::string& home);

// The X server a test binary's session runs on.
enum class XServer {
  Xvfb,       // one 1920x1080 screen for the whole run
  XorgDummy,  // monitors that change at run time (tests/app/xorg_dummy.h)
};

class XSession {
 public:
  // One session per test binary, started on first use.
  static XSession& instance();
  // Chooses the server of this binary's session; only before its first use.
  static void use(XServer server);
  ~XSession();

  const std::string& display() const { return display_; }
  // Runs an X tool against this display and returns what it printed; "" when it failed.
  std::string tool(const QStringList& command) const;
  Geometry screen() const;
  Geometry geometry(const std::string& windowId) const;
  // The id of the visible window with exactly this title, if there is one.
  std::optional<std::string> findWindow(const std::string& title) const;
  bool isViewable(const std::string& windowId) const;
  // Whether the window manager shows the window as an icon (minimised).
  bool isIconic(const std::string& windowId) const;
  bool hasFocus(const std::string& windowId) const;
  // Whether the window manager stacks window `upper` above window `lower`.
  bool isAbove(const std::string& upper, const std::string& lower) const;
  // Moves the pointer to (x, y) inside the window and clicks `button` `count` times.
  void click(const std::string& windowId, int x, int y, int button = 1, int count = 1) const;
  // The frame the window manager drew around the window: the root's child that holds it.
  std::optional<std::string> frame(const std::string& windowId) const;
  // The part of the screen that the taskbar leaves free, as the window manager announces it.
  Geometry workArea() const;
  // A button of the frame the window manager drew around the window ("Close", "Minimize").
  std::optional<std::string> frameButton(const std::string& windowId,
                                         const std::string& name) const;
  // Adds a message in the control page through its "Ajouter" button, typing its text, and
  // confirms it with Enter unless `confirm` is false.
  void addMessage(const std::string& controlWindow, const std::string& text,
                  bool confirm = true) const;
  // Clicks the delete button of the control page's first message: the dialog opens.
  void askToDeleteFirstMessage(const std::string& controlWindow) const;
  // The shell command that clicks the dialog's "Supprimer", to run right before a way out.
  std::string confirmDeleteCommand(const std::string& controlWindow) const;
  // Shows the control page's settings view, scrolls the element that `selector` names into view
  // and clicks its centre with the pointer; returns that centre, in the window's pixels.
  Point clickSetting(const std::string& controlWindow, PageDebugger& page,
                     const std::string& selector) const;
  // Clicks that settings field, types `text` over what it holds and leaves it with Tab.
  void typeSetting(const std::string& controlWindow, PageDebugger& page,
                   const std::string& selector, const char* text) const;
  // Sets a flash every second, shown for about half a second (test mode), and comes back to the
  // messages view; flashing itself stays as it was.
  void flashOftenAndVisibly(const std::string& controlWindow, PageDebugger& page) const;
  // Switches start at login on in the control page's settings view; returns the switch's centre.
  Point enableStartAtLogin(const std::string& controlWindow, PageDebugger& page) const;
  // The window's pixels, as raw RGB, one byte a channel.
  std::string pixels(const std::string& windowId) const;

  // Restarts the window manager and its tray, as when a desktop's panel restarts.
  void restartWindowManager();
  void stopWindowManager();
  // Without a tray, the manager still draws frames and answers Alt+F4 but takes no tray icons.
  void startWindowManager(bool withTray = true);
  // A tray of its own beside a window manager without one, as a panel started after it brings
  // (trayer); returns once it has claimed the tray.
  void startStandaloneTray();
  void stopStandaloneTray();

 private:
  XSession();

  std::string display_;
  std::unique_ptr<QTemporaryDir> noTrayConfig_, serverFiles_;
  std::unique_ptr<QProcess> server_, windowManager_, compositor_, standaloneTray_;
};

// The session every test of this binary shares.
inline XSession& x() {
  return XSession::instance();
}

// Whether window `windowId`'s pixels now hold a flash in magenta (#ff00ff), the colour the tests
// that look for flashes give them, which nothing else on the test desktop has.
bool magentaFlashShown(const std::string& windowId);

class App {
 public:
  // Starts the program with fresh data and config folders unless `home` names earlier ones;
  // the one this build made unless `program` names another; `arguments` on its command line;
  // through `runner` when it names a command that runs the program given after it (setpriv, to
  // run it as another user).
  explicit App(std::optional<std::string> home = std::nullopt,
               const QStringList& extraEnvironment = {},
               const std::optional<std::string>& program = std::nullopt,
               const QStringList& arguments = {}, const QStringList& runner = {});
  ~App();

  const std::string& home() const { return home_; }
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = 30s);
  std::string output();
  std::string errors();
  // Waits for the process to end: its exit code, 128 + the signal's number when a signal ended
  // it (as a shell says), or nothing while it still runs.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 30s);
  void terminate();  // SIGTERM
  qint64 pid() const { return process_.processId(); }

 private:
  std::string home_;
  QProcess process_;
  std::string out_, err_;
};

pid_t parentOf(pid_t pid);  // 0 once it has ended
// The processes that `ancestor` started, and the ones they started in turn.
std::vector<pid_t> processesStartedBy(pid_t ancestor);

// The single-instance sockets of the programs that ran under `app`'s home, found where the
// program keeps them: the user's runtime folder.
QStringList instanceSockets(const App& app);
// Sends `words`, one request a line, over `socketPath`; the answers, one a line.
std::string askInstance(const QString& socketPath, const QByteArray& words);

// Waits for the start-up line, the control page's ready line and the control window; its id.
std::string startedControlWindow(App& app);

// The program, started with its control page open to the debugger, with `environment` added.
struct DebuggedApp {
  explicit DebuggedApp(const std::optional<std::string>& home = std::nullopt,
                       const QStringList& environment = {})
      : port(PageDebugger::freePort()),
        app(home, QStringList{PageDebugger::environment(port)} + environment),
        control(startedControlWindow(app)),
        page(port, "/index.html") {}

  int port;
  App app;
  std::string control;
  PageDebugger page;
};

}  // namespace apptest
