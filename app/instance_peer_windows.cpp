/*
 * Finds the process at the other end of a named pipe and compares the user SID in its token with
 * the one in our own. The two public checks differ only in which end they ask for. A step that
 * fails makes the answer false.
 */
#include <windows.h>

#include <memory>
#include <vector>

#include "app/instance_peer.h"

namespace app {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The TOKEN_USER of the process; empty when it cannot be read.
std::vector<BYTE> tokenUser(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  const OwnedHandle owned(token);
  DWORD size = 0;
  // This first call only reports the size needed. The SID lies in the same buffer, behind the
  // TOKEN_USER that points to it, so the vector must outlive any use of that pointer.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
  return user;
}

bool processIsThisUser(ULONG processId) {
  const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;  // another user's process is closed to us
  const std::vector<BYTE> theirs = tokenUser(process.get());
  // GetCurrentProcess returns a pseudo handle, which needs no closing.
  const std::vector<BYTE> ours = tokenUser(GetCurrentProcess());
  if (theirs.empty() || ours.empty()) return false;
  return EqualSid(reinterpret_cast<const TOKEN_USER*>(theirs.data())->User.Sid,
                  reinterpret_cast<const TOKEN_USER*>(ours.data())->User.Sid) != FALSE;
}

HANDLE pipeOf(std::intptr_t connection) {
  return reinterpret_cast<HANDLE>(connection);
}

}  // namespace

bool clientIsThisUser(std::intptr_t connection) {
  ULONG processId = 0;
  return GetNamedPipeClientProcessId(pipeOf(connection), &processId) &&
         processIsThisUser(processId);
}

bool serverIsThisUser(std::intptr_t connection) {
  ULONG processId = 0;
  return GetNamedPipeServerProcessId(pipeOf(connection), &processId) &&
         processIsThisUser(processId);
}

}  // namespace app
