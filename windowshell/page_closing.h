// The pages' last word before the program closes them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class QWebEnginePage;

namespace windowshell {

// Dispatches `event` (a valid event name) on each page's window, so that a page can store what the
// user has not confirmed yet, and waits until every page has run its listeners, or `bound` passed:
// a page that hangs must not keep the program from ending.
void tellPagesClosing(const std::vector<QWebEnginePage*>& pages, const std::string& event,
                      std::chrono::milliseconds bound);

}  // namespace windowshell
