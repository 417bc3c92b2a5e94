/*
 * Passes what a page calls on to the given handlers, together with the page that owns this object.
 */
#include "windowshell/bridge.h"

#include "windowshell/web_page.h"

namespace windowshell {

Bridge::Bridge(WebPage& page, Handlers handlers)
    : QObject(&page), page_(page), handlers_(std::move(handlers)) {}

QString Bridge::open() {
  return handlers_.open(page_);
}

void Bridge::call(const QString& message) {
  handlers_.call(page_, message);
}

}  // namespace windowshell
