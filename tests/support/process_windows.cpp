/*
 * Starts Windows programs through CreateProcessW and collects their exit codes. runProgram builds
 * on startProgram: it takes the process handle from it, waits, reads the code and closes the
 * handle. utf8 puts program paths into the error texts.
 */
#include "tests/support/process_windows.h"

#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

HANDLE startProgram(const fs::path& program, const std::wstring& parameters) {
  // The quotes keep a path with spaces as one argument. CreateProcessW may write into this buffer,
  // hence a mutable string.
  std::wstring commandLine = L"\"" + program.wstring() + L"\" " + parameters;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start " + utf8(program));
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

DWORD runProgram(const fs::path& program, const std::wstring& parameters) {
  const HANDLE process = startProgram(program, parameters);
  const DWORD waited = WaitForSingleObject(process, 120000);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  // Thrown after CloseHandle, so a time-out does not leak the handle.
  if (waited != WAIT_OBJECT_0) throw std::runtime_error("still running: " + utf8(program));
  return code;
}

}  // namespace testsupport
