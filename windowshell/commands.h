// The command channel's registry: what a page can call, by identifier
// "plugin:<facility>|<command>". Qt-free so that facilities and their tests need no window.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "windowshell/channel.h"
#include "windowshell/resources.h"

namespace windowshell {

// A failed command; the page's promise rejects with what().
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the process can do for a command that must end it (an update that starts an installer).
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // Quits the event loop and destroys every page and the web profile, so that what the pages
  // stored is on disk. Blocks until that is done; callable from any thread but the main one.
  virtual void shutDownPages() = 0;
  // Ends the process with `code` at once. Call after shutDownPages().
  [[noreturn]] virtual void exitProcess(int code) = 0;
};

// One call from a page.
struct Invocation {
  std::string command;
  nlohmann::json args;  // always an object
  std::string windowLabel;
  std::uint64_t webview = 0;                 // the calling document, unique for the process
  std::shared_ptr<ResourceTable> resources;  // the calling web view's
  std::function<Channel(const nlohmann::json& ref)> channelFor;  // throws CommandError
  ProcessControl* process = nullptr;
};

enum class RunOn {
  EventLoop,  // quick queries that need the windows
  Worker,     // facility operations: off the event loop's thread
};

// Results keep the order of their members as the command built them.
using CommandHandler = std::function<nlohmann::ordered_json(const Invocation&)>;

class CommandRegistry {
 public:
  struct Entry {
    RunOn runOn;
    CommandHandler handler;
  };

  // `identifier` is the full "plugin:<facility>|<command>".
  void add(std::string identifier, RunOn runOn, CommandHandler handler);
  const Entry* find(std::string_view identifier) const;

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

// A facility registers its commands at start; its setup may fail, which ends the start.
struct Facility {
  std::string name;
  std::function<void(CommandRegistry&)> setup;
};

}  // namespace windowshell
