// The named pipe's peer check: both ends of a pipe made by this user see this user; what is no
// pipe is a stranger. (Under Wine every process runs as the one user, so another user's end is
// for real Windows to show.)
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/instance_peer.h"

namespace app {
namespace {

TEST(InstancePeerWindows, BothEndsOfThisUsersPipeSeeThisUser) {
  const std::wstring name =
      L"\\\\.\\pipe\\quilmara-peer-test-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE server =
      CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 512, 512, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  const HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_TRUE(clientIsThisUser(reinterpret_cast<std::intptr_t>(server)));
  EXPECT_TRUE(serverIsThisUser(reinterpret_cast<std::intptr_t>(client)));
  CloseHandle(client);
  CloseHandle(server);
}

TEST(InstancePeerWindows, WhatIsNoPipeIsAStranger) {
  EXPECT_FALSE(clientIsThisUser(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)));
  EXPECT_FALSE(serverIsThisUser(0));
  wchar_t folder[MAX_PATH + 1];
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, folder), 0u);
  const std::wstring path =
      std::wstring(folder) + L"quilmara-peer-test-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(clientIsThisUser(reinterpret_cast<std::intptr_t>(file)));
  CloseHandle(file);
}

}  // namespace
}  // namespace app
