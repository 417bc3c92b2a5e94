#include "overlay_driver.h"

namespace overlay_test {

Driver::Driver(harness::Shell& shell) : shell_(shell) {
  shell_.waitFor("main", "document.readyState === 'complete'");
  shell_.eval("main",
              "const m = await import('/assets/event-9h3ri8hZ.js');"
              "await m.emitTo('overlay', 'qmr-settle', {}); return true;");
}

void Driver::reload() {
  shell_.reload("overlay");
  // Every send ends with a mark that this listener counts: events reach the page in the order
  // sent, so a counted mark means everything before it was handled. Commands from one page are
  // handled in order too: once this listener is registered, the page's four are.
  marksSent_ = 0;
  shell_.eval("overlay",
              "const m = await import('/assets/event-9h3ri8hZ.js');"
              "__probe.marks = 0;"
              "await m.listen('qmr-probe-mark', () => { __probe.marks += 1; });"
              "return true;");
}

void Driver::send(const std::vector<Event>& events) {
  json list = json::array();
  for (const auto& [name, payload] : events) list.push_back({name, payload});
  list.push_back({"qmr-probe-mark", json::object()});
  shell_.eval("main",
              "const m = await import('/assets/event-9h3ri8hZ.js');"
              "for (const [name, payload] of " +
                  list.dump() + ") await m.emitTo('overlay', name, payload); return true;");
  waitFor("__probe.marks === " + std::to_string(++marksSent_));
}

json Driver::overlay(const std::string& expression) {
  return shell_.eval("overlay", "return " + expression + ";");
}

void Driver::waitFor(const std::string& expression, std::chrono::milliseconds timeout) {
  shell_.waitFor("overlay", expression, timeout);
}

}  // namespace overlay_test
