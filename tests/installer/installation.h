// What the installer tests look at and tidy up: the installation folder, the data folder, the
// shortcut, the registry values and the running stand-ins.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace installation {

inline constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilmara";
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

const std::filesystem::path& installDir();
const std::filesystem::path& dataDir();
const std::filesystem::path& shortcut();

// The installed version.txt, without its line end.
std::string version();
// The stand-in's log in the data folder, one entry a line.
std::vector<std::string> standInLog();

std::optional<std::wstring> registryText(const wchar_t* key, const wchar_t* name);
bool keyExists(const wchar_t* key);

// The hidden quit-request window of a running stand-in, if one runs.
HWND runningQuitWindow();
// Ends every stand-in: asked first, ended by force only when it refuses (a test's own mess).
void endStandIns();
// No stand-in running and nothing installed: files, data, shortcut, Uninstall entry, Run value.
void clean();

// Starts the installed program and waits until it answers quit requests.
HANDLE startInstalled(const std::wstring& parameters = L"");

}  // namespace installation
