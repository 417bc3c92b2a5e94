// Another program of the user that goes for a verified installer before it is started:
//   file_writer hold TARGET     opens TARGET for writing, sharing everything, creates
//                               "TARGET.held" and keeps the file open until it is ended
//   file_writer replace TARGET SOURCE
//                               overwrites TARGET with SOURCE's bytes and exits (0 on success)
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string readAll(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[64 * 1024];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (count < 3) return 2;
  const std::wstring mode = argv[1];
  HANDLE target =
      CreateFileW(argv[2], GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (target == INVALID_HANDLE_VALUE) return 3;
  if (mode == L"hold") {
    HANDLE held = CreateFileW((std::wstring(argv[2]) + L".held").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    CloseHandle(held);
    Sleep(120000);  // ended by the test long before
    return 0;
  }
  if (mode != L"replace" || count < 4) return 2;
  const std::string bytes = readAll(argv[3]);
  DWORD written = 0;
  const bool ok =
      !bytes.empty() &&
      WriteFile(target, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && SetEndOfFile(target);
  CloseHandle(target);
  return ok ? 0 : 4;
}
