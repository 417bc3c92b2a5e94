/*
 * Registers the commands for events, resources, application facts, window state and opening URLs.
 * Each command is a lambda that takes an Invocation, reads what it needs from it, and returns JSON
 * or throws CommandError for a request it refuses. All of them are registered to run on the event
 * loop. Several keep references to the shell or the event router, so both must outlive the
 * registered commands.
 */
#include "windowshell/builtin_commands.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "windowshell/event_router.h"
#include "windowshell/grant_check.h"
#include "windowshell/window_shell.h"

namespace windowshell {
namespace {

using nlohmann::json;

// A missing argument and one of another type give the same error, so a handler gets a real string
// or does not go on.
std::string stringArg(const Invocation& inv, const char* name) {
  const auto it = inv.args.find(name);
  if (it == inv.args.end() || !it->is_string()) {
    throw CommandError(std::string("missing string argument `") + name + "`");
  }
  return it->get<std::string>();
}

// Takes only what the JSON library holds as an unsigned integer: 7 passes, while -7, 7.5 and a
// string holding 7 are refused.
std::uint32_t numberArg(const Invocation& inv, const char* name) {
  const auto it = inv.args.find(name);
  if (it == inv.args.end() || !it->is_number_unsigned()) {
    throw CommandError(std::string("missing numeric argument `") + name + "`");
  }
  return it->get<std::uint32_t>();
}

json monitorJson(const Monitor& m) {
  return {{"name", m.name},
          {"position", {{"x", m.x}, {"y", m.y}}},
          {"size", {{"width", m.width}, {"height", m.height}}},
          {"workArea",
           {{"position", {{"x", m.workX}, {"y", m.workY}}},
            {"size", {{"width", m.workWidth}, {"height", m.workHeight}}}}},
          {"scaleFactor", m.scaleFactor}};
}

void registerEvents(CommandRegistry& registry, EventRouter& events) {
  // Both emit commands hold their own copy of this lambda, since the local one is gone when they
  // run. A missing payload is sent as the text null; otherwise it must be a string, and value()
  // throws for another type.
  const auto emitTo = [&events](const Invocation& inv, std::string label) {
    events.send(stringArg(inv, "event"), inv.args.value("payload", std::string("null")), label);
    return json(nullptr);
  };
  registry.add("plugin:event|emit", RunOn::EventLoop,
               [emitTo](const Invocation& inv) { return emitTo(inv, ""); });
  registry.add("plugin:event|emit_to", RunOn::EventLoop, [emitTo](const Invocation& inv) {
    // A missing target becomes an empty object, which has no kind and so fails the check below
    // like any unsupported kind.
    const auto target = inv.args.value("target", json::object());
    if (target.value("kind", "") != "AnyLabel" || !target.contains("label")) {
      throw CommandError("emit_to needs a target {kind: \"AnyLabel\", label}");
    }
    return emitTo(inv, target.at("label").get<std::string>());
  });
  registry.add("plugin:event|listen", RunOn::EventLoop, [&events](const Invocation& inv) {
    // The document comes from the invocation and not from the arguments, so a page cannot name
    // another document here or in unlisten.
    return json(events.listen(inv.documentId, stringArg(inv, "event"), numberArg(inv, "handler")));
  });
  registry.add("plugin:event|unlisten", RunOn::EventLoop, [&events](const Invocation& inv) {
    events.unlisten(inv.documentId, stringArg(inv, "event"), numberArg(inv, "eventId"));
    return json(nullptr);
  });
}

void registerResources(CommandRegistry& registry) {
  registry.add("plugin:resources|close", RunOn::EventLoop, [](const Invocation& inv) {
    const auto rid = numberArg(inv, "rid");
    if (!inv.resources->close(rid))
      throw CommandError("resource id " + std::to_string(rid) + " is invalid");
    return json(nullptr);
  });
}

void registerApp(CommandRegistry& registry, WindowShell& shell) {
  const auto& config = shell.config();
  // The texts are read once, here, and each command keeps its own copy, so later answers do not go
  // back to the configuration. The shell version is that of the Qt headers this was compiled with.
  const std::pair<const char*, std::string> texts[] = {
      {"plugin:app|name", config.productName()},
      {"plugin:app|version", config.version()},
      {"plugin:app|identifier", config.identifier()},
      {"plugin:app|shell_version", QT_VERSION_STR}};
  for (const auto& [command, value] : texts) {
    registry.add(command, RunOn::EventLoop, [value](const Invocation&) { return json(value); });
  }
}

// Window queries answer for the window named by `label`, else for the caller's window.
void registerWindowQueries(CommandRegistry& registry, WindowShell& shell) {
  using Query = std::function<json(Window&)>;
  // The table lives only during registration; each command copies its query out of it. A window
  // counts as resizable unless its minimum and maximum sizes are equal, which is how a fixed size
  // shows in Qt.
  const std::pair<const char*, Query> queries[] = {
      {"is_visible", [](Window& w) { return json(w.isWindowVisible()); }},
      {"is_focused", [](Window& w) { return json(w.isActiveWindow()); }},
      {"is_minimized", [](Window& w) { return json(w.isMinimized()); }},
      {"is_maximized", [](Window& w) { return json(w.isMaximized()); }},
      {"is_fullscreen", [](Window& w) { return json(w.isFullScreen()); }},
      {"is_decorated",
       [](Window& w) { return json(!w.windowFlags().testFlag(Qt::FramelessWindowHint)); }},
      {"is_resizable", [](Window& w) { return json(w.minimumSize() != w.maximumSize()); }},
      {"is_always_on_top",
       [](Window& w) { return json(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint)); }},
      {"title", [](Window& w) { return json(w.windowTitle().toStdString()); }},
      {"scale_factor", [](Window& w) { return json(w.scaleFactor()); }},
      {"inner_size",
       [](Window& w) {
         // Qt reports logical pixels, and the answer is scaled to physical ones: 500 x 780 at a
         // scale factor of 1.5 becomes 750 x 1170. The title bar and borders are not part of
         // size().
         const QSize s = w.size() * w.scaleFactor();
         return json{{"width", s.width()}, {"height", s.height()}};
       }},
      {"outer_size",
       [](Window& w) {
         // frameGeometry() takes in the title bar and borders.
         const QSize s = w.frameGeometry().size() * w.scaleFactor();
         return json{{"width", s.width()}, {"height", s.height()}};
       }},
      {"inner_position",
       [](Window& w) {
         const QPoint p = w.geometry().topLeft() * w.scaleFactor();
         return json{{"x", p.x()}, {"y", p.y()}};
       }},
      {"outer_position",
       [](Window& w) {
         const QPoint p = w.frameGeometry().topLeft() * w.scaleFactor();
         return json{{"x", p.x()}, {"y", p.y()}};
       }},
  };
  for (const auto& [name, query] : queries) {
    registry.add(std::string("plugin:window|") + name, RunOn::EventLoop,
                 [&shell, query](const Invocation& inv) {
                   const std::string label = inv.args.value("label", inv.windowLabel);
                   // Looked up on each call, so that no window pointer is held between calls. An
                   // unknown label is an error and does not fall back to the caller's window.
                   Window* window = shell.window(label);
                   if (!window) throw CommandError("window not found: " + label);
                   return query(*window);
                 });
  }
  registry.add("plugin:window|primary_monitor", RunOn::EventLoop, [&shell](const Invocation&) {
    // Having no primary monitor is a normal answer, null, and not an error.
    const auto monitor = AppHandle(shell).primaryMonitor();
    return monitor ? monitorJson(*monitor) : json(nullptr);
  });
  registry.add("plugin:window|available_monitors", RunOn::EventLoop, [&shell](const Invocation&) {
    json monitors = json::array();
    for (const Monitor& monitor : AppHandle(shell).monitors()) {
      monitors.push_back(monitorJson(monitor));
    }
    return monitors;
  });
  registry.add("plugin:window|cursor_position", RunOn::EventLoop, [](const Invocation&) {
    const QPoint p = QCursor::pos();
    return json{{"x", p.x()}, {"y", p.y()}};
  });
}

void registerOpener(CommandRegistry& registry, const config::Grants& grants,
                    const UrlOpener& openUrl) {
  // Fetched once for both commands, which keep the bare pointer, so the scope must outlive them. A
  // null scope refuses everything.
  const config::Scope* scope = grants.scopeOf("opener");
  registry.add("plugin:opener|open_url", RunOn::EventLoop, [scope, openUrl](const Invocation& inv) {
    const std::string url = stringArg(inv, "url");
    if (!scope || !urlInScope(*scope, url)) throw CommandError("Not allowed to open url " + url);
    if (!openUrl(url)) throw CommandError("no application could open " + url);
    return json(nullptr);
  });
  // The opener's scope covers its paths too: one outside the allow list is refused before the
  // file system is looked at. The scope lists URL patterns only, so a plain path never passes.
  registry.add("plugin:opener|reveal_item_in_dir", RunOn::EventLoop,
               [scope, openUrl](const Invocation& inv) {
                 const std::string path = stringArg(inv, "path");
                 if (!scope || !urlInScope(*scope, path)) {
                   throw CommandError("Not allowed to open path " + path);
                 }
                 const QFileInfo item(QString::fromStdString(path));
                 // A relative path would depend on the working directory, so it is refused like a
                 // missing item.
                 if (!item.isAbsolute() || !item.exists()) {
                   throw CommandError("no such file: " + item.filePath().toStdString());
                 }
                 // absolutePath() drops the last component, so /home/a/b.txt stands for the folder
                 // /home/a, not for the file.
                 const auto folder = QUrl::fromLocalFile(item.absolutePath()).toString();
                 if (!openUrl(folder.toStdString())) {
                   throw CommandError("could not open " + folder.toStdString());
                 }
                 return json(nullptr);
               });
}

}  // namespace

void registerBuiltinCommands(CommandRegistry& registry, WindowShell& shell, EventRouter& events,
                             const UrlOpener& openUrl) {
  registerEvents(registry, events);
  registerResources(registry);
  registerApp(registry, shell);
  registerWindowQueries(registry, shell);
  registerOpener(registry, shell.config().grants(), openUrl);
}

}  // namespace windowshell
