// Focus assist has no documented reading; what it does to the notification state is the
// system's own business, and the state is what is read.
#include "session/do_not_disturb.h"
#include "session/notification_state_windows.h"

namespace session {
namespace {

class WindowsDoNotDisturb : public DoNotDisturb {
 public:
  bool asked() override { return quietNow(); }
};

bool quietState(QUERY_USER_NOTIFICATION_STATE state) {
  return state == QUNS_PRESENTATION_MODE || state == QUNS_QUIET_TIME;
}

}  // namespace

bool quietNow(QueryNotificationState query) {
  QUERY_USER_NOTIFICATION_STATE state{};
  return SUCCEEDED(query(&state)) && quietState(state);
}

std::unique_ptr<DoNotDisturb> DoNotDisturb::create() {
  return std::make_unique<WindowsDoNotDisturb>();
}

}  // namespace session
