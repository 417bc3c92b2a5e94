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
  // The command name and arguments are pasted in as JSON, which JavaScript reads as literals with
  // quotes already escaped. The catch turns a rejection into an ordinary value, so a test can
  // inspect both outcomes.
  return shell().eval(label, "try { return {ok: true, value: await window.__quilmara.invoke(" +
                                 json(cmd).dump() + ", " + args.dump() +
                                 ")}; } catch (e) { return {ok: false, error: String(e)}; }");
}

TEST(CommandChannel, GrantedQueriesResolveWithTheirResults) {
  // Without a label a window query answers for the calling page's own window: main gets
  // "Quilmara". With the label "overlay", the same query from main gets "overlay".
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
  // The size depends on the screen of the machine running the test, so only a positive width is
  // required.
  const json monitor = call("overlay", "plugin:window|primary_monitor");
  ASSERT_TRUE(monitor["ok"].get<bool>());
  EXPECT_GT(monitor["value"]["size"]["width"].get<int>(), 0);
}

TEST(CommandChannel, CommandsThatChangeWindowsAreRefusedAndChangeNothing) {
  auto& overlay = shell().window("overlay");
  auto& control = shell().window("main");
  // State taken before the attempts and compared after them: an error answer alone would not prove
  // that nothing moved or vanished.
  const bool overlayVisible = overlay.isVisible();
  const QRect overlayGeometry = overlay.geometry();
  for (const std::string command : {"show", "hide", "set_always_on_top", "set_ignore_cursor_events",
                                    "set_position", "set_size", "set_focus", "close", "minimize"}) {
    for (const std::string label : {"main", "overlay"}) {
      const std::string id = "plugin:window|" + command;
      // Each window tries the command on itself, so being the target's own page gives no
      // exemption.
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
  // The error differs from the "not allowed by ACL" text, which shows that the call got past the
  // grant check and failed at finding a handler.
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
    // The list of opened addresses keeps growing across cases and tests, so each case compares
    // with its own starting count.
    const std::size_t before = shell().openedUrls().size();
    const json result = call("main", "plugin:opener|open_url", {{"url", c.url}});
    EXPECT_EQ(result["ok"].get<bool>(), c.allowed) << result.dump();
    if (c.allowed) {
      // Asserted before back() is read, so that the last entry is known to come from this call.
      ASSERT_EQ(shell().openedUrls().size(), before + 1);
      EXPECT_EQ(shell().openedUrls().back(), c.url);
    } else {
      EXPECT_EQ(result["error"], "Not allowed to open url " + c.url);
      EXPECT_EQ(shell().openedUrls().size(), before);
    }
  }
}

TEST(CommandChannel, LinkOpenerScopeCoversPaths) {
  // An existing folder, an existing file, a missing one, a relative path and a Windows path get
  // the same refusal, so the answer does not tell a page whether a path exists.
  for (const std::string& path : std::vector<std::string>{
           shell().dataHome(), "/etc/passwd", "/no/such/file", "relative/file", "C:\\Windows"}) {
    SCOPED_TRACE(path);
    const std::size_t before = shell().openedUrls().size();
    const json result = call("main", "plugin:opener|reveal_item_in_dir", {{"path", path}});
    EXPECT_FALSE(result["ok"].get<bool>());
    EXPECT_EQ(result["error"], "Not allowed to open path " + path);
    EXPECT_EQ(shell().openedUrls().size(), before);
  }
}

TEST(CommandChannel, LinksMeantForANewWindowOpenInTheSystemHandler) {
  // A _blank target, Ctrl or Shift asks for a new window and opens the link outside. Alt cancels
  // that even with _blank, and an ftp link is not opened although its target is _blank.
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
    // The click is synthetic: it bubbles so that handlers higher up in the document see it, and it
    // is cancelable so that they can stop the normal navigation. The link is removed again in the
    // same script.
    shell().eval("main", "const a = document.createElement('a'); a.href = " + json(c.href).dump() +
                             "; a.target = " + json(c.target).dump() +
                             "; document.body.append(a); a.dispatchEvent(new MouseEvent('click', "
                             "Object.assign({bubbles: true, cancelable: true, button: 0}, " +
                             c.modifiers + "))); a.remove();");
    if (c.opened) {
      // The opening may follow after the script has returned, so it is polled for.
      ASSERT_TRUE(
          testsupport::pollUntil([&] { return shell().openedUrls().size() == before + 1; }, 5s));
      EXPECT_EQ(shell().openedUrls().back(), c.href);
    }
    // Checked for refused links too: none of the clicks may navigate the control page away.
    EXPECT_EQ(shell().eval("main", "return location.href;"), "quilmara://localhost/index.html");
  }
  // The refused cases asked for nothing: a later allowed call is the only new entry.
  const std::size_t before = shell().openedUrls().size();
  call("main", "plugin:opener|open_url", {{"url", "https://example.org/last"}});
  // A late opening from a refused case that fell between the two counts would break the + 1.
  ASSERT_EQ(shell().openedUrls().size(), before + 1);
  EXPECT_EQ(shell().openedUrls().back(), "https://example.org/last");
}

TEST(Events, ReachTheLabelledPageInOrderWithPayloadsUnchanged) {
  // Both the list and the stop function are kept on window, because later eval calls run as
  // separate scripts and could not see local constants.
  shell().eval("overlay",
               "window.__got = [];"
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "window.__stop = await m.listen('test-sequence', e => window.__got.push(e));");
  const std::string payload =
      R"({"n": 0, "text": "Je suis « là »\u00a0!", "nested": {"list": [1, 2.5, -0.125, true, null]},)"
      R"( "big": 12345678901234, "markup": "<b>&amp;</b>"})";
  // The 1000 sends start without waiting for one another, so many are under way at once and their
  // order is really put to the test. {...base, n} copies the payload and replaces its n.
  shell().eval("main",
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "const base = " +
                   payload +
                   ";"
                   "const sends = [];"
                   "for (let n = 0; n < 1000; n++) sends.push(m.emitTo('overlay', 'test-sequence', "
                   "{...base, n}));"
                   "await Promise.all(sends);");
  // Waiting for the count comes first, since a finished send does not by itself prove that the
  // other page has run its listener.
  shell().waitFor("overlay", "window.__got.length >= 1000", 30s);
  const json got = shell().eval("overlay", "return window.__got;");
  ASSERT_EQ(got.size(), 1000u);
  json expected = json::parse(payload);
  for (int n = 0; n < 1000; ++n) {
    // Index and n must agree: got[0] carries 0 and got[999] carries 999. A lost, doubled or
    // swapped event shows up at the first index where they differ.
    expected["n"] = n;
    // An assertion, so that one shifted event stops the loop instead of reporting hundreds of
    // failures.
    ASSERT_EQ(got[n]["payload"], expected) << "event " << n;
    EXPECT_EQ(got[n]["event"], "test-sequence");
  }
  // Nothing was delivered to the sender's own window.
  shell().eval("overlay", "await window.__stop(); window.__got = [];");
  // The listener was stopped just before, so this event must not be added to the emptied list.
  shell().eval("main",
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "await m.emitTo('overlay', 'test-sequence', 1);");
  // The overlay has not listened for this name, so it must not turn up either.
  shell().eval("main",
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "await m.emitTo('overlay', 'other-event', 2);");
  EXPECT_EQ(shell().eval("overlay", "return window.__got.length;"), 0);
}

TEST(Events, InvalidNamesAreRefusedOnSendAndListen) {
  const std::string text =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  // "émoji" shows that alphanumeric means ASCII here, and "qmr-config?" that one bad character
  // spoils an otherwise valid name. The empty name is refused as well.
  for (const std::string name :
       {"with space", "dot.name", "émoji", "semi;colon", "qmr-config?", ""}) {
    SCOPED_TRACE(name);
    const json sent = shell().eval("main",
                                   "const m = await import('/assets/event-9h3ri8hZ.js');"
                                   "try { await m.emitTo('overlay', " +
                                       json(name).dump() +
                                       ", {}); return 'sent'; } catch (e) { return String(e); }");
    EXPECT_EQ(sent, text);
    // Listening is checked with the same text, so a page cannot wait for an event that no sender
    // could name.
    const json listened =
        shell().eval("overlay",
                     "const m = await import('/assets/event-9h3ri8hZ.js');"
                     "try { await m.listen(" +
                         json(name).dump() +
                         ", () => {}); return 'listening'; } catch (e) { return String(e); }");
    EXPECT_EQ(listened, text);
  }
  // The second name uses all four permitted marks at once. No window is called "nobody", and the
  // send still resolves: a missing receiver is not an error.
  for (const std::string name : {"qmr-config", "a/b:c_d-9"}) {
    const json ok = shell().eval("main",
                                 "const m = await import('/assets/event-9h3ri8hZ.js');"
                                 "await m.emitTo('nobody', " +
                                     json(name).dump() + ", {}); return 'sent';");
    EXPECT_EQ(ok, "sent");
  }
}

TEST(Resources, ClosingAnUnknownHandleFails) {
  // The answer concerns the handle and not the ACL, so the command itself is granted and ran.
  const json result = call("main", "plugin:resources|close", {{"rid", 4242}});
  EXPECT_FALSE(result["ok"].get<bool>());
  EXPECT_EQ(result["error"], "resource id 4242 is invalid");
}

// Reads what this process writes to stderr while `action` runs.
std::string captureStderr(const std::function<void()>& action) {
  // Pushes out text buffered earlier, which would otherwise land in the captured file.
  std::fflush(stderr);
  const std::string path = shell().dataHome() + "/stderr.txt";
  // Truncated on each capture, so the result holds nothing from an earlier one.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Keeps the real stderr so that it can be put back. The swap is made on the descriptor, so it
  // also catches output that does not go through the C stream.
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  action();
  // Must come before the descriptor is restored; buffered text would otherwise go to the real
  // stderr and be missing from the result.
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
  // The capture covers the wait as well as the calls, because the shell may log a dropped message
  // after the script has returned.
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
  // An unwanted reply would carry one of the two made-up ids. Messages without an id count as 0
  // and pass.
  for (const auto& message : seen) {
    EXPECT_NE(message.value("id", 0), 987654) << message.dump();
    EXPECT_NE(message.value("id", 0), 987655) << message.dump();
  }
  // The two bad calls are told apart in the log: the first has no key at all, the second a guessed
  // one.
  EXPECT_NE(log.find("invocation key missing"), std::string::npos) << log;
  EXPECT_NE(log.find("invocation key wrong"), std::string::npos) << log;
  // No run of 64 lower-case hex digits may appear, so the log cannot give away a key of that form.
  EXPECT_FALSE(std::regex_search(log, std::regex("[0-9a-f]{64}")))
      << "the key was printed: " << log;
  // The second client has taken over the page's transport, so a fresh load is needed before other
  // tests use the layer.
  shell().reload("overlay");
}

// What any script of one of our documents can read: the layer's last message (key, document,
// call id) as it passes through JSON.stringify on its way to the transport.
json lastMessageOf(const std::string& label) {
  // The function makes a call of its own so that a message passes through. The web channel wraps
  // that message as text in an args array, where it is recognised by starting with "key". The
  // finally puts the real JSON.stringify back even if the call fails. Without a match the result
  // is null.
  return shell().eval(label, R"(
    const original = JSON.stringify;
    let seen = null;
    JSON.stringify = function (value, ...rest) {
      const text = original.call(this, value, ...rest);
      const first = value && Array.isArray(value.args) ? value.args[0] : undefined;
      if (typeof first === "string" && first.startsWith('{"key"')) seen = JSON.parse(first);
      return text;
    };
    try { await window.__quilmara.invoke("plugin:app|name"); } finally { JSON.stringify = original; }
    return seen;)");
}

// Sends `messages` (texts) on a second web-channel client of the current document, then a call
// with the current key and document `sync`; resolves with every message the shell sent to the
// page until the answer to that call. The second client takes the transport from the layer: the
// page must be loaded again afterwards.
const char* const kSendRaw = R"(
    const seen = [];
    return await new Promise(done => new QWebChannel(qt.webChannelTransport, ch => {
      ch.objects.bridge.deliver.connect(m => {
        seen.push(JSON.parse(m));
        if (seen.at(-1).id === 999999) done(seen);
      });
      for (const m of messages) ch.objects.bridge.call(m);
      ch.objects.bridge.call(JSON.stringify({ ...sync, id: 999999, cmd: "plugin:app|name" }));
    }));)";

// Shows the window's own page again when the test ends, whatever it loaded meanwhile.
struct PageRestorer {
  std::string label;
  // Runs on each way out of the test, including a failed assertion, so later tests find the page
  // they expect.
  ~PageRestorer() {
    auto& page = shell().window(label).page();
    page.setUrl(
        QUrl(QString::fromStdString(label == "main" ? "quilmara://localhost/index.html"
                                                    : "quilmara://localhost/overlay.html")));
    // Waits for the call layer too and not just for the document, since the next test may call
    // through it at once.
    shell().waitFor(label, "document.readyState === 'complete' && window.__quilmara", 20s);
  }
};

TEST(CommandChannel, PagesFromAnotherOriginAreRefusedEverything) {
  // Declared before the page is replaced, so that the own page comes back even if loading the
  // foreign one fails.
  PageRestorer restore{"main"};
  const std::size_t opened = shell().openedUrls().size();
  // Has to be read now: the foreign document has no layer from which a message could be caught.
  const std::string key = lastMessageOf("main").at("key").get<std::string>();
  auto& page = shell().window("main").page();
  // The base address gives the document its foreign origin while the content comes straight from
  // this string.
  page.setHtml("<!doctype html><title>foreign</title>", QUrl("https://foreign.example/"));
  ASSERT_TRUE(testsupport::pollUntil([&] { return page.title() == "foreign"; }, 10s));
  shell().waitFor("main", "document.readyState === 'complete'");
  EXPECT_EQ(shell().eval("main", "return typeof window.__quilmara;"), "undefined");

  // Even with the key, read from one of our documents, every call of this document is refused.
  const json refusals = shell().eval("main", R"(
    const key = )" + json(key).dump() + R"(;
    const cmds = ["plugin:app|name", "plugin:event|listen", "plugin:autostart|is_enabled",
                  "plugin:updater|check", "plugin:opener|open_url"];
    return await new Promise(done => new QWebChannel(qt.webChannelTransport, ch => {
      const bridge = ch.objects.bridge;
      const answers = [];
      bridge.deliver.connect(m => {
        answers.push(JSON.parse(m));
        if (answers.length === cmds.length) done(answers);
      });
      bridge.open(opened => {
        const { doc, key: given } = JSON.parse(opened);
        if (given !== undefined) done("the key was handed out");
        cmds.forEach((cmd, i) => bridge.call(JSON.stringify(
            { key, doc, id: i + 1, cmd, args: { event: "x", handler: 1, url: "https://a.b/" } })));
      });
    }));)");
  ASSERT_TRUE(refusals.is_array()) << refusals.dump();
  for (const auto& answer : refusals) {
    // Ids start at 1, so the answer with id 3 belongs to index 2, the autostart command. Looking
    // the command up by id makes the order of the answers irrelevant.
    const std::string cmd = std::vector<std::string>{
        "plugin:app|name", "plugin:event|listen", "plugin:autostart|is_enabled",
        "plugin:updater|check", "plugin:opener|open_url"}[answer.at("id").get<std::size_t>() - 1];
    EXPECT_FALSE(answer["ok"].get<bool>()) << cmd;
    EXPECT_EQ(answer["error"], "Command " + cmd + " not allowed by ACL");
  }
  // The open_url call carried an https address, which our own pages may open; from here it must
  // not reach the system handler.
  EXPECT_EQ(shell().openedUrls().size(), opened);
}

TEST(CallLayer, OnlyTheTopDocumentOfThePageOriginGetsIt) {
  // One frame is a data: document with an origin of its own, the other a srcdoc document that
  // inherits the page's origin. The second shows that the right origin is not enough below the top
  // level. The listener is registered before the frame is attached, so its report cannot be
  // missed.
  const json frames = shell().eval("main", R"(
    const probe = "<script>parent.postMessage({ layer: typeof window.__quilmara," +
                  " channel: typeof QWebChannel }, '*')</" + "script>";
    const reports = [];
    const frames = [{ src: "data:text/html," + encodeURIComponent(probe) }, { srcdoc: probe }];
    for (const attributes of frames) {
      const frame = Object.assign(document.createElement("iframe"), attributes);
      const report = new Promise(done => window.addEventListener("message", e => done(e.data),
                                                                 { once: true }));
      document.body.append(frame);
      reports.push(await report);
      frame.remove();
    }
    return reports;)");
  ASSERT_EQ(frames.size(), 2u) << frames.dump();
  for (const auto& report : frames) {
    EXPECT_EQ(report["layer"], "undefined") << frames.dump();
    EXPECT_EQ(report["channel"], "undefined") << frames.dump();
  }

  PageRestorer restore{"overlay"};
  auto& page = shell().window("overlay").page();
  const struct {
    QString html;
    QUrl base;
  } documents[] = {
      {"<title>remote</title>", QUrl("http://127.0.0.1:9/page")},
      {"<title>secure</title>", QUrl("https://localhost/")},
      {"<title>blank</title>", QUrl("about:blank")},
  };
  for (const auto& document : documents) {
    SCOPED_TRACE(document.base.toString().toStdString());
    page.setHtml(document.html, document.base);
    // Waiting for the title to change keeps the check below from running in the old document,
    // which does have the layer.
    ASSERT_TRUE(testsupport::pollUntil([&] { return page.title() != "overlay"; }, 10s));
    shell().waitFor("overlay", "document.readyState === 'complete'");
    EXPECT_EQ(shell().eval("overlay", "return typeof window.__quilmara;"), "undefined");
    // Going back in each round shows that the layer returns with our own page, and gives the next
    // round the title "overlay" to start from.
    page.setUrl(QUrl("quilmara://localhost/overlay.html"));
    shell().waitFor("overlay", "document.title === 'overlay' && window.__quilmara", 20s);
  }
}

TEST(CommandChannel, MessagesOfAReplacedDocumentAreDroppedAndItsListenersGo) {
  // Taken before the reload: this key and document id belong to the document about to be replaced.
  const json old = lastMessageOf("overlay");
  shell().eval("overlay",
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "await m.listen('test-replaced', () => {});");
  shell().reload("overlay");

  const json current = lastMessageOf("overlay");
  // Each load gets its own document id, and that is how late messages of the previous one can be
  // recognised.
  EXPECT_NE(current["doc"], old["doc"]);
  // Complete and well formed, with a granted command, so that only its outdated origin can be the
  // reason for dropping it.
  const json stale = {{"key", old["key"]},
                      {"doc", old["doc"]},
                      {"id", 424242},
                      {"cmd", "plugin:app|name"},
                      {"args", json::object()}};
  json seen;
  const std::string log = captureStderr([&] {
    // The double dump is needed: the first makes the message text, the second turns that text into
    // a JavaScript string literal. The current message is pasted as an object, since kSendRaw
    // spreads its key and document into the closing call.
    seen = shell().eval("overlay", "const messages = [" + json(stale.dump()).dump() +
                                       "]; const sync = " + current.dump() + ";" + kSendRaw);
  });
  for (const auto& message : seen) {
    // kSendRaw sends the stale message before the closing call, so an answer to it should be among
    // those collected by then.
    EXPECT_NE(message.value("id", 0), 424242) << message.dump();
    EXPECT_EQ(message["doc"], current["doc"]) << message.dump();
  }
  EXPECT_NE(log.find("from a document that overlay no longer shows"), std::string::npos) << log;
  shell().reload("overlay");

  // The old document's listener went with it: the new one hears each event once, by its own.
  shell().eval("overlay",
               "window.__heard = [];"
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "await m.listen('test-replaced', e => window.__heard.push(e.payload));"
               "await m.listen('test-replaced-end', e => window.__heard.push(e.payload));");
  // The second event is an end mark. Events arrive in order, so once it is heard, a second
  // delivery of the first would already be in the list.
  shell().eval("main",
               "const m = await import('/assets/event-9h3ri8hZ.js');"
               "await m.emitTo('overlay', 'test-replaced', 7);"
               "await m.emitTo('overlay', 'test-replaced-end', 'end');");
  shell().waitFor("overlay", "window.__heard.includes('end')");
  // Exactly one 7 and then the mark; a doubled delivery would give a longer list.
  EXPECT_EQ(shell().eval("overlay", "return window.__heard;"), json::array({7, "end"}));
  shell().reload("overlay");
}

// Calls through the layer while JSON.stringify, which any script of the page can replace,
// writes `argsText` for the arguments; returns {ok, value|error}.
json callWithArgumentText(const std::string& cmd, const std::string& argsExpression) {
  // The marker object is recognised by identity, so just the arguments are swapped and the rest of
  // the message is written normally. The text is worked out before JSON.stringify is replaced,
  // because the expression may use it itself. The longer time limit leaves room for very large
  // arguments.
  return shell().eval("main",
                      R"(
    const marker = {};
    const text = )" + argsExpression +
                          R"(;
    const original = JSON.stringify;
    JSON.stringify = function (value, ...rest) {
      return value === marker ? text : original.call(this, value, ...rest);
    };
    try {
      return { ok: true, value: await window.__quilmara.invoke()" +
                          json(cmd).dump() + R"(, marker) };
    } catch (e) {
      return { ok: false, error: String(e) };
    } finally {
      JSON.stringify = original;
    })",
                      60s);
}

TEST(CommandChannel, OversizedDeepAndUnreadableMessagesAreAnsweredAndTheShellGoesOn) {
  // Valid JSON, an object around a million nested arrays: it is refused for its depth and not for
  // its syntax.
  const std::string deep = "'{\"a\":' + '['.repeat(1000000) + ']'.repeat(1000000) + '}'";
  // 64 MiB of text, far above the 4 MiB that the error message names.
  const std::string large = "JSON.stringify({ text: 'x'.repeat(64 * 1024 * 1024) })";
  // The malformed cases fail at different stages. An unclosed string or array hides where the
  // arguments end, so the whole message is unreadable. "tru" sits inside closed braces, so the
  // message can be read and just the arguments are invalid. "[1]" is valid JSON but not an object.
  const struct {
    std::string cmd, argsText, error;
  } cases[] = {
      {"plugin:app|name", deep, "command arguments are nested deeper than 64 levels"},
      {"plugin:app|name", large, "command message is larger than 4 MiB"},
      // The grant check comes first: a refused command is refused whatever its arguments.
      {"plugin:window|show", deep, "Command plugin:window|show not allowed by ACL"},
      {"plugin:window|show", large, "Command plugin:window|show not allowed by ACL"},
      {"plugin:app|name", "'\"open'",
       "command message cannot be read: value of \"args\" unreadable at byte"},
      {"plugin:app|name", "'{\"a\": [1, 2'", "command message cannot be read"},
      {"plugin:app|name", "'{\"a\": tru}'", "command arguments are not valid JSON"},
      {"plugin:app|name", "'[1]'", "command arguments must be a JSON object"},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters, since the deep and large cases would otherwise flood the test output.
    SCOPED_TRACE(c.cmd + " " + c.argsText.substr(0, 60));
    const json result = callWithArgumentText(c.cmd, c.argsText);
    EXPECT_FALSE(result["ok"].get<bool>()) << result.dump().substr(0, 300);
    // Compared by prefix, because some errors go on with details such as a byte position.
    EXPECT_TRUE(result["error"].get<std::string>().starts_with(c.error)) << result["error"];
    // An ordinary call after each case proves that the shell still runs and still answers this
    // page.
    EXPECT_EQ(call("main", "plugin:app|name")["value"], "Quilmara");
  }

  // An object nested a million levels deep cannot even be written by the page.
  const json nested = shell().eval("main", R"(
    let value = {};
    for (let i = 0; i < 1000000; i++) value = { value };
    try { await window.__quilmara.invoke("plugin:app|name", value); return "resolved"; }
    catch (e) { return String(e); })",
                                   60s);
  EXPECT_TRUE(nested.get<std::string>().starts_with("command arguments cannot be sent: "))
      << nested;
  EXPECT_EQ(call("main", "plugin:app|name")["value"], "Quilmara");
}

TEST(CommandChannel, LoneSurrogatesInArgumentsArriveAsReplacementCharacters) {
  // A surrogate without its partner is not a character, and each one becomes one U+FFFD: the
  // reversed pair gives two. A proper pair stays a single character. In the "escaped" case a real
  // backslash comes before ud800, so it is plain text and must arrive unchanged.
  const struct {
    std::string argsExpression, label;
  } cases[] = {
      {"JSON.stringify({ label: 'a\\ud800b' })", "a\ufffdb"},
      {"JSON.stringify({ label: 'a\\udc00' })", "a\ufffd"},
      {"JSON.stringify({ label: '\\udc00\\ud800' })", "\ufffd\ufffd"},
      {"JSON.stringify({ label: 'pair \\ud83d\\ude00' })", "pair \U0001F600"},
      {"JSON.stringify({ label: 'escaped \\\\ud800' })", "escaped \\ud800"},
      // Written raw by a page's own serialiser, not escaped.
      {"'{\"label\": \"raw \\ud800\"}'", "raw \ufffd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argsExpression);
    // The window query names the label it did not find: the command ran with what arrived.
    const json result = callWithArgumentText("plugin:window|title", c.argsExpression);
    // None of these labels names a window, so the query has to fail; a success would leave no text
    // to compare.
    ASSERT_FALSE(result["ok"].get<bool>()) << result.dump();
    EXPECT_EQ(result["error"], "window not found: " + c.label);
  }
  // The same through the normal layer, with JSON.stringify left alone: a lone surrogate in an
  // argument that does not matter to the command must not make the call fail.
  const json plain = shell().eval(
      "main", "return await window.__quilmara.invoke('plugin:app|name', { x: '\\ud800' });");
  EXPECT_EQ(plain, "Quilmara");
}

}  // namespace
