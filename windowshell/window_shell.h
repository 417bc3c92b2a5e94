// Our window shell: the event loop's application, the persistent web profile, the windows of the
// window table with their pages, the command channel and the events between pages.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "windowshell/commands.h"
#include "windowshell/monitors.h"
#include "windowshell/process_exit.h"
#include "windowshell/window.h"

class QWebEngineProfile;

namespace windowshell {

class CommandChannel;
class EventRouter;
class MonitorWatch;
class DataFolderError;
class Tray;
struct TrayOptions;
class WebPage;

class WindowShell;

// What the application's hooks reach the running application through.
class AppHandle {
 public:
  explicit AppHandle(WindowShell& shell) : shell_(&shell) {}

  Window* window(std::string_view label) const;
  const config::Configuration& config() const;
  std::optional<Monitor> primaryMonitor() const;
  std::vector<Monitor> monitors() const;
  void requestExit(int code) const;
  // The shell keeps the icon until the process ends.
  void createTray(TrayOptions options) const;
  Tray* tray(std::string_view id) const;
  // Calls `changed` on the main thread, once a burst of changes has settled, whenever a monitor
  // was added or removed, another became the primary one, or one's geometry or scale changed.
  void watchMonitors(std::function<void()> changed) const;
  // A command of the application itself, run on the main thread; pages reach it as any other,
  // within their grants.
  void addCommand(std::string identifier, CommandHandler handler) const;
  // Sends an event to the pages of the windows labelled `label`, as a page's emit_to would.
  void emitTo(const std::string& label, const std::string& event,
              const nlohmann::json& payload) const;
  // The entries of every window's field menu from the next menu on.
  void setEditingMenu(EditingMenuTexts texts) const;

 private:
  WindowShell* shell_;
};

struct Hooks {
  std::function<void(AppHandle)> setup;  // throws on failure
  Window::EventHook windowEvent;
  EditingMenuTexts editingMenu;
  // Dispatched on each page's window just before the pages close; none when empty.
  std::string closingEvent;
  // What the box says when the data folder cannot hold the profile, in the user's language; the
  // log's English text when empty.
  std::function<std::string(const DataFolderError&)> dataFolderRefusal;
};

class WindowShell : public QObject, public ProcessControl {
  Q_OBJECT

 public:
  // Registers the facilities' commands (their setup may throw) next to the shell's own.
  WindowShell(const config::Configuration& config, const std::vector<Facility>& facilities,
              Hooks hooks);
  ~WindowShell() override;

  // Creates the windows and runs the setup step once the event loop is ready, then runs the
  // loop. Returns the exit code. A failure before the application is running ends the process
  // with "Failed to setup app: " and the error.
  int run();
  // Creates the windows and runs the setup step; throws on failure. run() does this itself once
  // the loop is ready; tests that drive the loop themselves call it directly.
  void start();

  Window* window(std::string_view label) const;
  const config::Configuration& config() const { return config_; }
  void requestExit(int code);
  void addTray(TrayOptions options);
  Tray* tray(std::string_view id) const;
  void watchMonitors(std::function<void()> changed);
  void addCommand(std::string identifier, CommandHandler handler);
  void emitTo(const std::string& label, const std::string& event, const nlohmann::json& payload);
  void setEditingMenu(EditingMenuTexts texts);

  // Lets every page finish what the user left open (bounded), then destroys every page, then
  // the profile, so that the pages' storage is written out.
  void closePages();

  // Replaces how links leave the program (the system's default handler), e.g. in tests.
  void setUrlOpener(std::function<bool(const std::string& url)> opener);

  void launchThenQuit(const std::function<void()>& launch) override;

 private:
  void createWindows();
  void onLoopReady();
  std::string dataFolder() const;

  const config::Configuration& config_;
  Hooks hooks_;
  CommandRegistry registry_;
  std::unique_ptr<EventRouter> events_;
  std::unique_ptr<CommandChannel> channel_;
  QWebEngineProfile* profile_ = nullptr;
  std::vector<QPointer<Window>> windows_;
  std::vector<std::unique_ptr<Tray>> trays_;
  std::vector<std::unique_ptr<MonitorWatch>> monitorWatches_;
  std::function<bool(const std::string&)> openUrl_;
  ProcessExit exit_{*this};
};

}  // namespace windowshell
