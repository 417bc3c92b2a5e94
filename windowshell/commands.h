// The command channel's registry: what a page can call, by identifier
// "plugin:<facility>|<command>". Qt-free so that facilities and their tests need no window.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <stop_token>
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
  // Runs `launch` unless the program has begun to quit, and then quits it with status 0 the way
  // every other exit does (pages closed, so what they stored is on disk). No quit begins while
  // `launch` runs. Throws CommandError without running `launch` when a quit has begun; what
  // `launch` throws passes through and the program goes on as it was. Callable from any thread.
  virtual void launchThenQuit(const std::function<void()>& launch) = 0;
};

// One call from a page.
struct Invocation {
  std::string command;
  nlohmann::json args;  // always an object
  std::string windowLabel;
  std::uint64_t documentId = 0;              // the calling document, unique for the process
  std::shared_ptr<ResourceTable> resources;  // the calling web view's
  std::function<Channel(const nlohmann::json& ref)> channelFor;  // throws CommandError
  ProcessControl* process = nullptr;
  std::stop_token stop;  // requested when the program quits; long operations end early
};

enum class RunOn {
  EventLoop,  // quick queries that need the windows
  Worker,     // facility operations: off the event loop's thread
  Network,    // transfers that may wait a minute on a slow server: never on the Worker threads
  Dialog,     // waits on the user in a file dialog, then on their file: never on the Worker threads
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
