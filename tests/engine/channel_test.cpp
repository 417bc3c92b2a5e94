// The command channel, the grants and the events, exercised from the real pages.
#include <gtest/gtest.h>

#include <QWebEngineView>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "tests/engine/harness.h"
#include "windowshell/web_page.h"

namespace {

using namespace std::chrono_literals;

using nlohmann::json;

harness::Shell& shell() {
  return harness::Shell::start();
}

// Calls `cmd` with `args` in the page of `label`; returns {"ok": ..., "value"|"error": ...}.
json call(const std::string& label, const std::string& cmd, const json& args = json::object()) {
  return shell().eval(label, "try { return {ok: true, value: await window.__quilmara.invoke(" +
                                 json(cmd).dump() + ", " + args.dump() +
                                 ")}; } catch (e) { return {ok: false, error: String(e)}; }");
}

TEST(CommandChannel, GrantedQueriesResolveWithTheirResults) {
  const struct {
    std::string label, cmd;
    json args, expected;
  } cases[] = {
      {"main", "plugin:app|name", json::object(), "Quilmara"},
      {"overlay", "plugin:app|version", json::object(), "1.0.0"},
      {"main", "plugin:app|identifier", json::object(), "com.norvendale.quilmara"},
      {"main", "plugin:window|title", json::object(), "Quilmara"},
      {"main", "plugin:window|title", {{"label", "overlay"}}, "overlay"},
      {"overlay", "plugin:window|is_visible", json::object(), true},
      {"main", "plugin:window|is_decorated", {{"label", "overlay"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label + " " + c.cmd);
    const json result = call(c.label, c.cmd, c.args);
    ASSERT_TRUE(result["ok"].get<bool>()) << result.dump();
    EXPECT_EQ(result["value"], c.expected);
  }
  const json monitor = call("overlay", "plugin:window|primary_monitor");
  ASSERT_TRUE(monitor["ok"].get<bool>());
  EXPECT_GT(monitor["value"]["size"]["width"].get<int>(), 0);
}

TEST(CommandChannel, CommandsThatChangeWindowsAreRefusedAndChangeNothing) {
  auto& overlay = shell().window("overlay");
  auto& control = shell().window("main");
  const bool overlayVisible = overlay.isVisible();
  const QRect overlayGeometry = overlay.geometry();
  for (const std::string command : {"show", "hide", "set_always_on_top", "set_ignore_cursor_events",
                                    "set_position", "set_size", "set_focus", "close", "minimize"}) {
    for (const std::string label : {"main", "overlay"}) {
      const std::string id = "plugin:window|" + command;
      const json result = call(label, id, {{"value", false}, {"label", label}});
      EXPECT_FALSE(result["ok"].get<bool>()) << id;
      EXPECT_EQ(result["error"], "Command " + id + " not allowed by ACL");
    }
  }
  EXPECT_EQ(overlay.isVisible(), overlayVisible);
  EXPECT_EQ(overlay.geometry(), overlayGeometry);
  EXPECT_TRUE(control.isVisible());
}

TEST(CommandChannel, GrantedButUnusedCommandsRejectClearly) {
  const json result = call("main", "plugin:tray|new", {{"id", "x"}});
  EXPECT_FALSE(result["ok"].get<bool>());
  EXPECT_EQ(result["error"], "unknown command plugin:tray|new");
}

TEST(CommandChannel, LinkOpenerScopeAllowsWebMailAndPhoneOnly) {
  const struct {
    std::string url;
    bool allowed;
  } cases[] = {{"https://example.org/a?b=c", true},  {"http://example.org/", true},
               {"mailto:someone@example.org", true}, {"tel:+33123456789", true},
               {"file:///etc/passwd", false},        {"javascript:alert(1)", false},
               {"ftp://example.org/", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::size_t before = shell().openedUrls().size();
    const json result = call("main", "plugin:opener|open_url", {{"url", c.url}});
    EXPECT_EQ(result["ok"].get<bool>(), c.allowed) << result.dump();
    if (c.allowed) {
      ASSERT_EQ(shell().openedUrls().size(), before + 1);
      EXPECT_EQ(shell().openedUrls().back(), c.url);
    } else {
      EXPECT_EQ(result["error"], "Not allowed to open url " + c.url);
      EXPECT_EQ(shell().openedUrls().size(), before);
    }
  }
}

TEST(CommandChannel, LinksMeantForANewWindowOpenInTheSystemHandler) {
  const struct {
    std::string target, modifiers, href;
    bool opened;
  } cases[] = {
      {"_blank", "{}", "https://example.org/blank", true},
      {"", "{ctrlKey: true}", "https://example.org/ctrl", true},
      {"", "{shiftKey: true}", "mailto:a@example.org", true},
      {"_blank", "{altKey: true}", "https://example.org/alt", false},
      {"_blank", "{}", "ftp://example.org/other-scheme", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.href);
    const std::size_t before = shell().openedUrls().size();
    shell().eval("main", "const a = document.createElement('a'); a.href = " + json(c.href).dump() +
                             "; a.target = " + json(c.target).dump() +
                             "; document.body.append(a); a.dispatchEvent(new MouseEvent('click', "
                             "Object.assign({bubbles: true, cancelable: true, button: 0}, " +
                             c.modifiers + "))); a.remove();");
    if (c.opened) {
      ASSERT_TRUE(
          harness::Shell::spinUntil([&] { return shell().openedUrls().size() == before + 1; }, 5s));
      EXPECT_EQ(shell().openedUrls().back(), c.href);
    }
    EXPECT_EQ(shell().eval("main", "return location.href;"), "quilmara://localhost/index.html");
  }
  // The refused cases asked for nothing: a later allowed call is the only new entry.
  const std::size_t before = shell().openedUrls().size();
  call("main", "plugin:opener|open_url", {{"url", "https://example.org/last"}});
  ASSERT_EQ(shell().openedUrls().size(), before + 1);
  EXPECT_EQ(shell().openedUrls().back(), "https://example.org/last");
}

TEST(Events, ReachTheLabelledPageInOrderWithPayloadsUnchanged) {
  shell().eval("overlay",
               "window.__got = [];"
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "window.__stop = await m.listen('test-sequence', e => window.__got.push(e));");
  const std::string payload =
      R"({"n": 0, "text": "Je suis « là »\u00a0!", "nested": {"list": [1, 2.5, -0.125, true, null]},)"
      R"( "big": 12345678901234, "markup": "<b>&amp;</b>"})";
  shell().eval("main",
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "const base = " +
                   payload +
                   ";"
                   "const sends = [];"
                   "for (let n = 0; n < 1000; n++) sends.push(m.emitTo('overlay', 'test-sequence', "
                   "{...base, n}));"
                   "await Promise.all(sends);");
  shell().waitFor("overlay", "window.__got.length >= 1000", 30s);
  const json got = shell().eval("overlay", "return window.__got;");
  ASSERT_EQ(got.size(), 1000u);
  json expected = json::parse(payload);
  for (int n = 0; n < 1000; ++n) {
    expected["n"] = n;
    ASSERT_EQ(got[n]["payload"], expected) << "event " << n;
    EXPECT_EQ(got[n]["event"], "test-sequence");
  }
  // Nothing was delivered to the sender's own window.
  shell().eval("overlay", "await window.__stop(); window.__got = [];");
  shell().eval("main",
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "await m.emitTo('overlay', 'test-sequence', 1);");
  shell().eval("main",
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "await m.emitTo('overlay', 'other-event', 2);");
  EXPECT_EQ(shell().eval("overlay", "return window.__got.length;"), 0);
}

TEST(Events, InvalidNamesAreRefusedOnSendAndListen) {
  const std::string text =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  for (const std::string name : {"with space", "dot.name", "émoji", "semi;colon", "qmr-config?"}) {
    SCOPED_TRACE(name);
    const json sent = shell().eval("main",
                                   "const m = await import('/assets/event-9h3ri8hZ.js');"
                                   "try { await m.emitTo('overlay', " +
                                       json(name).dump() +
                                       ", {}); return 'sent'; } catch (e) { return String(e); }");
    EXPECT_EQ(sent, text);
    const json listened =
        shell().eval("overlay",
                     "const m = await import('/assets/event-9h3ri8hZ.js');"
                     "try { await m.listen(" +
                         json(name).dump() +
                         ", () => {}); return 'listening'; } catch (e) { return String(e); }");
    EXPECT_EQ(listened, text);
  }
  for (const std::string name : {"qmr-config", "a/b:c_d-9"}) {
    const json ok = shell().eval("main",
                                 "const m = await import('/assets/event-9h3ri8hZ.js');"
                                 "await m.emitTo('nobody', " +
                                     json(name).dump() + ", {}); return 'sent';");
    EXPECT_EQ(ok, "sent");
  }
}

TEST(Resources, ClosingAnUnknownHandleFails) {
  const json result = call("main", "plugin:resources|close", {{"rid", 4242}});
  EXPECT_FALSE(result["ok"].get<bool>());
  EXPECT_EQ(result["error"], "resource id 4242 is invalid");
}

// Reads what this process writes to stderr while `action` runs.
std::string captureStderr(const std::function<void()>& action) {
  std::fflush(stderr);
  const std::string path = shell().dataHome() + "/stderr.txt";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  action();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CommandChannel, MessagesWithoutTheKeyAreDroppedWithoutAnswer) {
  std::string log = captureStderr([] {
    // A second web-channel client sees every message the shell sends to this page. Its keyless
    // call goes first; the layer's keyed call after it proves the keyless one was handled.
    shell().eval(
        "overlay",
        "window.__seen = [];"
        "await new Promise(done => new QWebChannel(qt.webChannelTransport, ch => {"
        "  ch.objects.bridge.deliver.connect(m => window.__seen.push(JSON.parse(m)));"
        "  ch.objects.bridge.call(JSON.stringify({id: 987654, cmd: 'plugin:app|name', args: {}}));"
        "  ch.objects.bridge.call(JSON.stringify({key: 'guess', id: 987655, cmd: "
        "'plugin:app|name', args: {}}));"
        "  done();"
        "}));"
        "window.__quilmara.invoke('plugin:app|name');");
    shell().waitFor("overlay",
                    "window.__seen.some(m => m.kind === 'reply' && m.value === 'Quilmara')");
  });
  const json seen = shell().eval("overlay", "return window.__seen;");
  for (const auto& message : seen) {
    EXPECT_NE(message.value("id", 0), 987654) << message.dump();
    EXPECT_NE(message.value("id", 0), 987655) << message.dump();
  }
  EXPECT_NE(log.find("invocation key missing"), std::string::npos) << log;
  EXPECT_NE(log.find("invocation key wrong"), std::string::npos) << log;
  EXPECT_FALSE(std::regex_search(log, std::regex("[0-9a-f]{64}")))
      << "the key was printed: " << log;
  shell().reload("overlay");
}

TEST(CommandChannel, PagesFromAnotherOriginAreRefusedEverything) {
  auto& page = shell().window("main").page();
  page.setHtml("<!doctype html><title>foreign</title>", QUrl("https://foreign.example/"));
  harness::Shell::spinUntil([&] { return page.title() == "foreign"; }, 10s);
  shell().waitFor("main", "window.__quilmara !== undefined");
  for (const std::string cmd :
       {"plugin:app|name", "plugin:event|listen", "plugin:autostart|is_enabled",
        "plugin:updater|check", "plugin:opener|open_url"}) {
    const json result =
        call("main", cmd, {{"event", "x"}, {"handler", 1}, {"url", "https://a.b/"}});
    EXPECT_FALSE(result["ok"].get<bool>()) << cmd;
    EXPECT_EQ(result["error"], "Command " + cmd + " not allowed by ACL");
  }
  page.setUrl(QUrl("quilmara://localhost/index.html"));
  shell().waitFor("main",
                  "document.readyState === 'complete' && location.protocol === 'quilmara:'");
}

}  // namespace
