// The Windows installer under Wine, around a stand-in for quilmara.exe: what "/S" and "/P" install,
// an "/UPDATE" over a running program, also started by the updater, "/R /ARGS", and the
// uninstaller.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "integration/updater/installer_file.h"
#include "integration/updater/start_installer.h"
#include "windowshell/quit_request_window_windows.h"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilmara";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

fs::path knownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &path))) throw std::runtime_error("no folder");
  fs::path result(path);
  CoTaskMemFree(path);
  return result;
}

const fs::path kInstallDir = knownFolder(FOLDERID_LocalAppData) / "Programs" / "Quilmara";
const fs::path kDataDir = knownFolder(FOLDERID_LocalAppData) / "com.norvendale.quilmara";
const fs::path kShortcut = knownFolder(FOLDERID_Programs) / "Quilmara.lnk";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> standInLog() {
  return lines(readFile(kDataDir / "standin.log"));
}

bool waitUntil(const std::function<bool()>& condition, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// Runs a program to its end; returns its exit code.
DWORD run(const fs::path& program, const std::wstring& parameters) {
  std::wstring commandLine = L"\"" + program.wstring() + L"\" " + parameters;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start " + program.string());
  }
  CloseHandle(process.hThread);
  const DWORD waited = WaitForSingleObject(process.hProcess, 120000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (waited != WAIT_OBJECT_0) throw std::runtime_error("still running: " + program.string());
  return code;
}

HANDLE startProgram(const fs::path& program, const std::wstring& parameters) {
  std::wstring commandLine = L"\"" + program.wstring() + L"\" " + parameters;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start " + program.string());
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

HWND runningQuitWindow() {
  return FindWindowW(windowshell::kQuitRequestWindowClass, nullptr);
}

std::optional<std::wstring> registryText(const wchar_t* key, const wchar_t* name) {
  wchar_t data[1024];
  DWORD size = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

bool keyExists(const wchar_t* key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

std::string version() {
  std::string text = readFile(kInstallDir / "version.txt");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Ends every stand-in: asked first, ended by force only when it refuses (a test's own mess).
void endStandIns() {
  for (HWND window; (window = runningQuitWindow()) != nullptr;) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (process && WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 10000);
    }
    if (process) CloseHandle(process);
  }
}

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override { clean(); }
  void TearDown() override { clean(); }

  static void clean() {
    endStandIns();
    fs::remove_all(kInstallDir);
    fs::remove_all(kDataDir);
    fs::remove(kShortcut);
    RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Quilmara");
  }

  static void installOld() {
    ASSERT_EQ(run(QUILMARA_INSTALLER_OLD, L"/S"), 0u);
    ASSERT_EQ(version(), "1.0.0");
  }

  // Starts the installed program and waits until it answers quit requests.
  static HANDLE startInstalled(const std::wstring& parameters = L"") {
    HANDLE process = startProgram(kInstallDir / "quilmara.exe", parameters);
    EXPECT_TRUE(waitUntil([] { return runningQuitWindow() != nullptr; }));
    return process;
  }
};

TEST_F(InstallerTest, SilentAndPassiveInstallTheFilesTheShortcutAndTheUninstallEntry) {
  for (const wchar_t* mode : {L"/S", L"/P", L"/s /UNKNOWN /p"}) {
    SCOPED_TRACE(fs::path(mode).string());
    clean();
    ASSERT_EQ(run(QUILMARA_INSTALLER_NEW, mode), 0u);

    EXPECT_EQ(readFile(kInstallDir / "quilmara.exe"), readFile(QUILMARA_STANDIN));
    EXPECT_EQ(version(), "1.0.1");
    EXPECT_TRUE(fs::exists(kInstallDir / "resources" / "1.0.1.txt"));
    EXPECT_TRUE(fs::exists(kInstallDir / "Uninstall.exe"));
    EXPECT_TRUE(fs::exists(kShortcut));

    const fs::path uninstaller = kInstallDir / "Uninstall.exe";
    EXPECT_EQ(registryText(kUninstallKey, L"DisplayName"), L"Quilmara");
    EXPECT_EQ(registryText(kUninstallKey, L"DisplayVersion"), L"1.0.1");
    EXPECT_EQ(registryText(kUninstallKey, L"Publisher"), L"Norvendale");
    EXPECT_EQ(registryText(kUninstallKey, L"DisplayIcon"),
              (kInstallDir / "quilmara.exe").wstring() + L",0");
    EXPECT_EQ(registryText(kUninstallKey, L"UninstallString"),
              L"\"" + uninstaller.wstring() + L"\"");
    DWORD size = 0, bytes = sizeof size;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"EstimatedSize", RRF_RT_REG_DWORD,
                           nullptr, &size, &bytes),
              ERROR_SUCCESS);
    EXPECT_GE(size, fs::file_size(kInstallDir / "quilmara.exe") / 1024);
    // Installed as the user: nothing of it in the machine's hive.
    HKEY machine = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &machine),
              ERROR_SUCCESS);
  }
}

TEST_F(InstallerTest, UpdateAsksTheRunningProgramToQuitReplacesItAndKeepsTheUsersChoices) {
  installOld();
  fs::remove(kShortcut);  // the user removed the shortcut
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Quilmara", REG_SZ, L"\"x\"", 8),
            ERROR_SUCCESS);
  HANDLE program = startInstalled();
  std::ofstream(kDataDir / "messages.json") << "[\"kept\"]";

  EXPECT_EQ(run(QUILMARA_INSTALLER_NEW, L"/P /UPDATE"), 0u);

  EXPECT_EQ(WaitForSingleObject(program, 0), WAIT_OBJECT_0) << "the program still runs";
  DWORD code = 1;
  GetExitCodeProcess(program, &code);
  CloseHandle(program);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(standInLog(), (std::vector<std::string>{"start ", "quit"}));
  EXPECT_EQ(version(), "1.0.1");
  EXPECT_EQ(registryText(kUninstallKey, L"DisplayVersion"), L"1.0.1");
  EXPECT_EQ(readFile(kDataDir / "messages.json"), "[\"kept\"]");
  EXPECT_EQ(registryText(kRunKey, L"Quilmara"), L"\"x\"");
  EXPECT_FALSE(fs::exists(kShortcut));
}

TEST_F(InstallerTest, UpdateOfAnInstallationWithItsShortcutKeepsTheShortcut) {
  installOld();
  ASSERT_EQ(run(QUILMARA_INSTALLER_NEW, L"/S /UPDATE"), 0u);
  EXPECT_EQ(version(), "1.0.1");
  EXPECT_TRUE(fs::exists(kShortcut));
}

TEST_F(InstallerTest, UpdateFailsClearlyWhenTheProgramDoesNotQuitAndLeavesItRunning) {
  installOld();
  HANDLE program = startInstalled(L"--ignore-quit");

  EXPECT_EQ(run(QUILMARA_INSTALLER_NEW, L"/S /UPDATE"), 3u);

  EXPECT_EQ(WaitForSingleObject(program, 0), WAIT_TIMEOUT) << "the program was ended";
  CloseHandle(program);
  EXPECT_EQ(standInLog(), (std::vector<std::string>{"start --ignore-quit", "refused"}));
  EXPECT_EQ(version(), "1.0.0");
  EXPECT_EQ(registryText(kUninstallKey, L"DisplayVersion"), L"1.0.0");
}

TEST_F(InstallerTest, RelaunchStartsTheInstalledProgramWithTheArgumentsAfterArgs) {
  struct Case {
    const wchar_t* parameters;
    std::string logged;
  };
  const Case cases[] = {
      {L"/S /R /ARGS a b", "start a|b"},
      {L"/P /UPDATE /R /ARGS \"two words\" /P", "start two words|/P"},
      {L"/S /R", "start "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    clean();
    ASSERT_EQ(run(QUILMARA_INSTALLER_NEW, c.parameters), 0u);
    ASSERT_TRUE(waitUntil([] { return runningQuitWindow() != nullptr; }));
    EXPECT_EQ(standInLog(), std::vector<std::string>{c.logged});
  }
}

TEST_F(InstallerTest, UninstallerRemovesWhatWasInstalledAndTheRunValueButKeepsTheData) {
  installOld();
  std::ofstream(kInstallDir / "user notes.txt") << "not ours";
  fs::create_directories(kDataDir);
  std::ofstream(kDataDir / "messages.json") << "[\"kept\"]";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Quilmara", REG_SZ, L"\"x\"", 8),
            ERROR_SUCCESS);
  HANDLE program = startInstalled();

  // The uninstaller copies itself away and runs from there; the copy does the work.
  ASSERT_EQ(run(kInstallDir / "Uninstall.exe", L"/S"), 0u);
  EXPECT_TRUE(waitUntil([] { return !keyExists(kUninstallKey); }));
  EXPECT_TRUE(waitUntil([] { return !fs::exists(kInstallDir / "Uninstall.exe"); }));

  EXPECT_EQ(WaitForSingleObject(program, 30000), WAIT_OBJECT_0) << "the program still runs";
  CloseHandle(program);
  EXPECT_FALSE(fs::exists(kInstallDir / "quilmara.exe"));
  EXPECT_FALSE(fs::exists(kInstallDir / "resources"));
  EXPECT_TRUE(fs::exists(kInstallDir / "user notes.txt")) << "removed a file it did not install";
  EXPECT_FALSE(fs::exists(kShortcut));
  EXPECT_EQ(registryText(kRunKey, L"Quilmara"), std::nullopt);
  EXPECT_EQ(readFile(kDataDir / "messages.json"), "[\"kept\"]");
}

// The visible top-level window of a process, if it has one.
HWND visibleWindowOf(DWORD processId) {
  struct Search {
    DWORD processId;
    HWND found;
  } search{processId, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* s = reinterpret_cast<Search*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s->processId || !IsWindowVisible(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Without a switch the ordinary wizard opens, in the system's language: English here, French
// in the run of this case that CTest makes under a French locale (QUILMARA_WIZARD_TITLE then
// names the French title). Wine takes the system's language from the process's locale.
TEST_F(InstallerTest, WithoutSwitchesTheWizardOpensInTheSystemsLanguage) {
  const wchar_t* expected = _wgetenv(L"QUILMARA_WIZARD_TITLE");
  HANDLE installer = startProgram(QUILMARA_INSTALLER_NEW, L"");
  HWND wizard = nullptr;
  EXPECT_TRUE(waitUntil([&] { return (wizard = visibleWindowOf(GetProcessId(installer))); }));
  wchar_t title[256] = L"";
  if (wizard) GetWindowTextW(wizard, title, 256);
  // The wizard waits for the user; nothing is installed yet when it is ended here.
  TerminateProcess(installer, 1);
  WaitForSingleObject(installer, 30000);
  CloseHandle(installer);
  std::wstring text = title;
  while (!text.empty() && text.back() == L' ') text.pop_back();
  EXPECT_EQ(text, expected ? expected : L"Quilmara Setup");
  EXPECT_FALSE(fs::exists(kInstallDir / "quilmara.exe"));
}

// The updater's own start of a verified installer ("/P /UPDATE") with this installer, over a
// running installation: the program is asked to quit, the installer replaces it.
TEST_F(InstallerTest, TheUpdatersInstallerStartUpdatesARunningInstallation) {
  installOld();
  HANDLE program = startInstalled();
  std::ofstream(kDataDir / "messages.json") << "[\"kept\"]";
  const std::string bytes = readFile(QUILMARA_INSTALLER_NEW);
  const fs::path folder = updater::makeUpdateFolder(fs::temp_directory_path(), "Quilmara", "1.0.1");
  const updater::InstallerFile file{
      updater::writeInstaller(folder, "Quilmara", "1.0.1", ".exe", bytes),
      updater::PayloadKind::windows_executable, bytes};

  updater::startInstaller(file, {});

  EXPECT_EQ(WaitForSingleObject(program, 60000), WAIT_OBJECT_0) << "the program still runs";
  CloseHandle(program);
  EXPECT_TRUE(waitUntil([] { return registryText(kUninstallKey, L"DisplayVersion") == L"1.0.1"; }));
  EXPECT_EQ(version(), "1.0.1");
  EXPECT_EQ(standInLog(), (std::vector<std::string>{"start ", "quit"}));
  EXPECT_EQ(readFile(kDataDir / "messages.json"), "[\"kept\"]");
  // The installer's file is in use until it has ended.
  std::error_code error;
  EXPECT_TRUE(waitUntil([&] { return fs::remove_all(folder, error), !error; }));
}

// Linked the way the real program is (quilmara_gui_program), the stand-in must be a GUI program:
// a console program would open a console window at every start, and closing it ends the program.
TEST(GuiProgramTest, TheStandInIsLinkedForTheWindowsGuiSubsystem) {
  const std::string image = readFile(QUILMARA_STANDIN);
  ASSERT_GT(image.size(), sizeof(IMAGE_DOS_HEADER));
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, image.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  IMAGE_NT_HEADERS64 nt;
  ASSERT_GE(image.size(), static_cast<std::size_t>(dos.e_lfanew) + sizeof nt);
  std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

}  // namespace
