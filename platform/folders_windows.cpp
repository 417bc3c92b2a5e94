/*
 * Asks Windows for two folders, the temporary one and the user's local application data, and turns
 * a failed call into an OsError.
 */
#include <windows.h>

#include <shlobj.h>

#include <memory>

#include "platform/folders.h"
#include "platform/system_error.h"

namespace platform {

std::filesystem::path temporaryFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length > folder.size()) throw OsError(static_cast<int>(GetLastError()));
  // Cuts the unused zeros, which would otherwise stay in the path.
  folder.resize(length);
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();  // keep "C:\"
  return folder;
}

std::filesystem::path userDataFolder() {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> held(folder, &CoTaskMemFree);
  // HRESULT_CODE keeps the low 16 bits: 0x80070005 becomes 5, the plain Windows code that
  // systemMessage() looks up.
  if (FAILED(result)) throw OsError(static_cast<int>(HRESULT_CODE(result)));
  return std::filesystem::path(folder);
}

}  // namespace platform
