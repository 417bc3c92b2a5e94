// The main() of every test program run under Wine. Wine can report a crashed process as a clean
// exit (its debugger takes over), so a crash ends the process here, at once, with a code that
// cannot be mistaken for success.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

constexpr UINT kCrashExitCode = 0xE0DEAD01;

LONG WINAPI endOnCrash(EXCEPTION_POINTERS*) {
  TerminateProcess(GetCurrentProcess(), kCrashExitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(endOnCrash);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
