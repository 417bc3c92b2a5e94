// The foreground request of the window shell on Windows, under Wine. Wine grants every
// foreground request, so the refusal that real Windows gives a program without the last input
// (and with it the Alt press and second request) cannot be brought about here; what can be
// checked is that a window behind another comes to the front with the keyboard focus and that
// no Alt key is left pressed.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "windowshell/foreground_windows.h"

namespace windowshell {
namespace {

class ForegroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuilmaraForegroundTest";
    RegisterClassExW(&windowClass);
  }
  void TearDown() override {
    for (HWND window : windows_) DestroyWindow(window);
  }

  HWND shownWindow() {
    HWND window = CreateWindowExW(0, L"QuilmaraForegroundTest", L"test", WS_OVERLAPPEDWINDOW, 0, 0,
                                  200, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) throw std::runtime_error("cannot create a window");
    windows_.push_back(window);
    ShowWindow(window, SW_SHOW);
    return window;
  }

 private:
  std::vector<HWND> windows_;
};

TEST_F(ForegroundTest, AWindowBehindAnotherComesToTheFrontWithTheFocus) {
  HWND behind = shownWindow();
  HWND front = shownWindow();
  ASSERT_TRUE(SetForegroundWindow(front));
  ASSERT_EQ(GetForegroundWindow(), front);

  EXPECT_TRUE(requestForeground(behind));

  EXPECT_EQ(GetForegroundWindow(), behind);
  EXPECT_EQ(GetFocus(), behind);
  EXPECT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
}

TEST_F(ForegroundTest, TheWindowInFrontStaysThere) {
  HWND front = shownWindow();
  ASSERT_TRUE(SetForegroundWindow(front));
  EXPECT_TRUE(requestForeground(front));
  EXPECT_EQ(GetForegroundWindow(), front);
}

}  // namespace
}  // namespace windowshell
