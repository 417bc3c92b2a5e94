#include "windowshell/bridge.h"

#include "windowshell/web_page.h"

namespace windowshell {

Bridge::Bridge(WebPage& page, Handler handler)
    : QObject(&page), page_(page), handler_(std::move(handler)) {}

void Bridge::call(const QString& message) {
  handler_(page_, message);
}

}  // namespace windowshell
