/*
 * Opens the process with the right to terminate it and no other, ends it with exit code 1 and
 * closes the handle.
 */
#include <windows.h>

#include "platform/process_end.h"

namespace platform {

bool endProcess(std::int64_t pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (!process) return false;
  const bool ended = TerminateProcess(process, 1) != 0;
  CloseHandle(process);
  return ended;
}

}  // namespace platform
