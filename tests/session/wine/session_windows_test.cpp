// The session's Windows calls under Wine. Wine neither locks a session nor keeps a quiet time,
// so the lock is driven by the message Windows would send, and the notification state by a
// stand-in for the query; the real calls are made as well and must answer plainly.
#include <windows.h>

#include <gtest/gtest.h>

#include <wtsapi32.h>

#include "session/do_not_disturb.h"
#include "session/idle_time.h"
#include "session/notification_state_windows.h"
#include "session/session_lock.h"
#include "tests/support/poll.h"

namespace session {
namespace {

using namespace std::chrono_literals;

TEST(IdleTime, GrowsWithoutInputAndStartsAgainAtTheNext) {
  const auto first = timeSinceLastInput();
  ASSERT_TRUE(first.has_value());
  std::chrono::milliseconds before{0};
  ASSERT_TRUE(testsupport::pollUntil([&] {
    before = timeSinceLastInput().value_or(0ms);
    return before >= *first + 100ms;
  }));

  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = 1;
  move.mi.dwFlags = MOUSEEVENTF_MOVE;
  ASSERT_EQ(SendInput(1, &move, sizeof move), 1u);
  EXPECT_LT(timeSinceLastInput().value_or(before), before);
}

// The watch's window, found as Windows would address it.
HWND lockWindow() {
  return FindWindowExW(HWND_MESSAGE, nullptr, L"Quilmara.SessionLock", nullptr);
}

TEST(SessionLock, FollowsTheLockAndUnlockThatWindowsSends) {
  const auto lock = SessionLock::create();
  const HWND window = lockWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(lock->locked());
  const DWORD session = WTSGetActiveConsoleSessionId();

  SendMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, session);
  EXPECT_TRUE(lock->locked());
  SendMessageW(window, WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, session);
  EXPECT_TRUE(lock->locked()) << "another change of the session leaves it locked";
  SendMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, session);
  EXPECT_FALSE(lock->locked());
}

TEST(SessionLock, GoesWithItsWindow) {
  { const auto lock = SessionLock::create(); }
  EXPECT_EQ(lockWindow(), nullptr);
  const auto again = SessionLock::create();
  EXPECT_NE(lockWindow(), nullptr) << "a second watch registers as the first did";
}

QUERY_USER_NOTIFICATION_STATE standInState;
HRESULT standInResult = S_OK;
HRESULT WINAPI standInQuery(QUERY_USER_NOTIFICATION_STATE* state) {
  *state = standInState;
  return standInResult;
}

TEST(DoNotDisturb, OnlyPresentationSettingsAndQuietTimeCount) {
  const struct {
    QUERY_USER_NOTIFICATION_STATE state;
    bool quiet;
  } cases[] = {
      {QUNS_NOT_PRESENT, false},
      {QUNS_BUSY, false},
      {QUNS_RUNNING_D3D_FULL_SCREEN, false},
      {QUNS_PRESENTATION_MODE, true},
      {QUNS_ACCEPTS_NOTIFICATIONS, false},
      {QUNS_QUIET_TIME, true},
      {QUNS_APP, false},
  };
  for (const auto& c : cases) {
    standInState = c.state;
    standInResult = S_OK;
    EXPECT_EQ(quietNow(standInQuery), c.quiet) << "state " << c.state;
    standInResult = E_FAIL;
    EXPECT_FALSE(quietNow(standInQuery)) << "a failed query, state " << c.state;
  }
}

// Nothing keeps the test's prefix quiet: the system is asked and says no.
TEST(DoNotDisturb, TheSystemIsAskedAndAnswersNo) {
  EXPECT_FALSE(DoNotDisturb::create()->asked());
}

}  // namespace
}  // namespace session
