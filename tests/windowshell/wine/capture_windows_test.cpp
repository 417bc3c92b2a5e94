// Keeping the overlay out of screen captures, and the system's word on full-screen programs,
// under Wine. Wine 8 has SetWindowDisplayAffinity only as a stub that refuses every call (and
// GetWindowDisplayAffinity as one that always reads "none"), so the call the program makes is
// checked through a recording stand-in, and the real one for a refusal the program survives.
// Where a Wine version keeps the affinity, the real window reads back as excluded.
#include "windowshell/capture_windows.h"

#include <gtest/gtest.h>

#include <stdexcept>

#ifndef WDA_EXCLUDEFROMCAPTURE
#define WDA_EXCLUDEFROMCAPTURE 0x00000011
#endif

namespace windowshell {
namespace {

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuilmaraCaptureTest";
    RegisterClassExW(&windowClass);
    // As the overlay: layered, click-through, topmost, without a taskbar button.
    window_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
                              L"QuilmaraCaptureTest", L"overlay", WS_POPUP, 0, 0, 320, 200, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) throw std::runtime_error("cannot create a window");
    ShowWindow(window_, SW_SHOWNOACTIVATE);
  }
  void TearDown() override { DestroyWindow(window_); }

  DWORD affinity() const {
    DWORD value = 0xFFFFFFFF;
    if (!GetWindowDisplayAffinity(window_, &value)) ADD_FAILURE() << "no affinity to read";
    return value;
  }

  HWND window_ = nullptr;
};

struct AffinityCall {
  HWND window = nullptr;
  DWORD affinity = 0;
  int count = 0;
};
AffinityCall lastCall;
BOOL recordedAnswer = TRUE;

BOOL WINAPI recordAffinity(HWND window, DWORD affinity) {
  lastCall = {window, affinity, lastCall.count + 1};
  return recordedAnswer;
}

// A fresh Wine prefix says it is Windows 7, so the build is given as a recent one.
TEST_F(CaptureTest, TheOverlayIsAskedToBeExcludedFromCapture) {
  lastCall = {};
  recordedAnswer = TRUE;
  EXPECT_TRUE(excludeFromCapture(window_, kFirstBuildExcludingFromCapture, recordAffinity));
  EXPECT_EQ(lastCall.count, 1);
  EXPECT_EQ(lastCall.window, window_);
  EXPECT_EQ(lastCall.affinity, static_cast<DWORD>(WDA_EXCLUDEFROMCAPTURE));
}

TEST_F(CaptureTest, ARefusalIsReportedToTheCallerOnly) {
  lastCall = {};
  recordedAnswer = FALSE;
  EXPECT_FALSE(excludeFromCapture(window_, kFirstBuildExcludingFromCapture, recordAffinity));
  EXPECT_EQ(lastCall.count, 1);
}

TEST_F(CaptureTest, OlderBuildsAreNeverAsked) {
  lastCall = {};
  EXPECT_FALSE(excludeFromCapture(window_, kFirstBuildExcludingFromCapture - 1, recordAffinity));
  EXPECT_EQ(lastCall.count, 0);
  EXPECT_EQ(affinity(), static_cast<DWORD>(WDA_NONE));
}

// The system's own function on a real overlay-like window: excluded where it is implemented,
// refused without harm where it is not (Wine 8), the window going on as it was.
TEST_F(CaptureTest, TheSystemsAnswerIsTakenAsItComes) {
  if (excludeFromCapture(window_, kFirstBuildExcludingFromCapture)) {
    EXPECT_EQ(affinity(), static_cast<DWORD>(WDA_EXCLUDEFROMCAPTURE));
  } else {
    EXPECT_EQ(affinity(), static_cast<DWORD>(WDA_NONE));
    EXPECT_TRUE(IsWindowVisible(window_));
  }
}

// Every system the program runs on is Windows 7 (build 7600) or later; 0 would mean no answer.
TEST(WindowsBuild, IsAnswered) {
  EXPECT_GE(windowsBuild(), 7600u);
}

TEST_F(CaptureTest, AWindowOfNoOneIsRefusedWithoutHarm) {
  EXPECT_FALSE(excludeFromCapture(nullptr, windowsBuild()));
}

TEST(FullScreenState, OnlyBusyAndDirect3DCount) {
  const struct {
    QUERY_USER_NOTIFICATION_STATE state;
    bool onMonitor, expected;
  } cases[] = {
      {QUNS_NOT_PRESENT, true, false},
      {QUNS_BUSY, true, true},
      {QUNS_BUSY, false, false},
      {QUNS_RUNNING_D3D_FULL_SCREEN, false, true},
      {QUNS_PRESENTATION_MODE, true, false},
      {QUNS_ACCEPTS_NOTIFICATIONS, true, false},
      {QUNS_QUIET_TIME, true, false},
      {QUNS_APP, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fullScreenState(c.state, c.onMonitor), c.expected)
        << "state " << c.state << " on monitor " << c.onMonitor;
  }
}

// Nothing is full screen in the test's prefix: the system's answer is asked for and is no.
TEST(FullScreenState, NothingInFrontAnswersNo) {
  const RECT monitor{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  EXPECT_FALSE(fullScreenInFront(monitor));
}

}  // namespace
}  // namespace windowshell
