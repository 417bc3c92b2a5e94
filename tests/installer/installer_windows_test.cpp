// The Windows installer under Wine, around a stand-in for quilmara.exe: what "/S" and "/P" install,
// an "/UPDATE" over a running program, "/R /ARGS", the uninstaller and the wizard. The updater's
// own start of it, after its check and download, is in update_end_to_end_windows_test.cpp.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/installer/installation.h"
#include "tests/support/files.h"
#include "tests/support/poll.h"
#include "tests/support/process_windows.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace installation;
using testsupport::pollUntil;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::startProgram;

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override { clean(); }
  void TearDown() override { clean(); }

  static void installOld() {
    ASSERT_EQ(runProgram(QUILMARA_INSTALLER_OLD, L"/S"), 0u);
    ASSERT_EQ(version(), "1.0.0");
  }
};

TEST_F(InstallerTest, SilentAndPassiveInstallTheFilesTheShortcutAndTheUninstallEntry) {
  for (const wchar_t* mode : {L"/S", L"/P", L"/s /UNKNOWN /p"}) {
    SCOPED_TRACE(fs::path(mode).string());
    clean();
    ASSERT_EQ(runProgram(QUILMARA_INSTALLER_NEW, mode), 0u);

    EXPECT_EQ(readFile(installDir() / "quilmara.exe"), readFile(QUILMARA_STANDIN));
    EXPECT_EQ(version(), "1.0.1");
    EXPECT_TRUE(fs::exists(installDir() / "resources" / "1.0.1.txt"));
    EXPECT_TRUE(fs::exists(installDir() / "Uninstall.exe"));
    EXPECT_TRUE(fs::exists(shortcut()));

    const fs::path uninstaller = installDir() / "Uninstall.exe";
    EXPECT_EQ(registryText(kUninstallKey, L"DisplayName"), L"Quilmara");
    EXPECT_EQ(registryText(kUninstallKey, L"DisplayVersion"), L"1.0.1");
    EXPECT_EQ(registryText(kUninstallKey, L"Publisher"), L"Norvendale");
    EXPECT_EQ(registryText(kUninstallKey, L"URLInfoAbout"), L"https://quilmara.invalid/");
    EXPECT_EQ(registryText(kUninstallKey, L"DisplayIcon"),
              (installDir() / "quilmara.exe").wstring() + L",0");
    EXPECT_EQ(registryText(kUninstallKey, L"UninstallString"),
              L"\"" + uninstaller.wstring() + L"\"");
    DWORD size = 0, bytes = sizeof size;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"EstimatedSize", RRF_RT_REG_DWORD,
                           nullptr, &size, &bytes),
              ERROR_SUCCESS);
    EXPECT_GE(size, fs::file_size(installDir() / "quilmara.exe") / 1024);
    // Installed as the user: nothing of it in the machine's hive.
    HKEY machine = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &machine),
              ERROR_SUCCESS);
  }
}

TEST_F(InstallerTest, UpdateAsksTheRunningProgramToQuitReplacesItAndKeepsTheUsersChoices) {
  installOld();
  fs::remove(shortcut());  // the user removed the shortcut
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Quilmara", REG_SZ, L"\"x\"", 8),
            ERROR_SUCCESS);
  HANDLE program = startInstalled();
  std::ofstream(dataDir() / "messages.json") << "[\"kept\"]";
  std::ofstream(installDir() / "user notes.txt") << "not ours";

  EXPECT_EQ(runProgram(QUILMARA_INSTALLER_NEW, L"/P /UPDATE"), 0u);

  EXPECT_EQ(WaitForSingleObject(program, 0), WAIT_OBJECT_0) << "the program still runs";
  DWORD code = 1;
  GetExitCodeProcess(program, &code);
  CloseHandle(program);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(standInLog(), (std::vector<std::string>{"start ", "quit"}));
  EXPECT_EQ(version(), "1.0.1");
  EXPECT_EQ(registryText(kUninstallKey, L"DisplayVersion"), L"1.0.1");
  // What the old version installed and the new one does not have is gone; the user's file stays.
  EXPECT_FALSE(fs::exists(installDir() / "resources" / "1.0.0.txt"));
  EXPECT_TRUE(fs::exists(installDir() / "resources" / "1.0.1.txt"));
  EXPECT_TRUE(fs::exists(installDir() / "user notes.txt")) << "removed a file it did not install";
  EXPECT_EQ(readFile(dataDir() / "messages.json"), "[\"kept\"]");
  EXPECT_EQ(registryText(kRunKey, L"Quilmara"), L"\"x\"");
  EXPECT_FALSE(fs::exists(shortcut()));
}

TEST_F(InstallerTest, UpdateOfAnInstallationWithItsShortcutKeepsTheShortcut) {
  installOld();
  ASSERT_EQ(runProgram(QUILMARA_INSTALLER_NEW, L"/S /UPDATE"), 0u);
  EXPECT_EQ(version(), "1.0.1");
  EXPECT_TRUE(fs::exists(shortcut()));
}

TEST_F(InstallerTest, UpdateFailsClearlyWhenTheProgramDoesNotQuitAndLeavesItRunning) {
  installOld();
  HANDLE program = startInstalled(L"--ignore-quit");

  EXPECT_EQ(runProgram(QUILMARA_INSTALLER_NEW, L"/S /UPDATE"), 3u);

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
    ASSERT_EQ(runProgram(QUILMARA_INSTALLER_NEW, c.parameters), 0u);
    ASSERT_TRUE(pollUntil([] { return runningQuitWindow() != nullptr; }, 60s));
    EXPECT_EQ(standInLog(), std::vector<std::string>{c.logged});
  }
}

TEST_F(InstallerTest, UninstallerRemovesWhatWasInstalledAndTheRunValueButKeepsTheData) {
  installOld();
  std::ofstream(installDir() / "user notes.txt") << "not ours";
  fs::create_directories(dataDir());
  std::ofstream(dataDir() / "messages.json") << "[\"kept\"]";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Quilmara", REG_SZ, L"\"x\"", 8),
            ERROR_SUCCESS);
  HANDLE program = startInstalled();

  // The uninstaller copies itself away and runs from there; the copy does the work.
  ASSERT_EQ(runProgram(installDir() / "Uninstall.exe", L"/S"), 0u);
  EXPECT_TRUE(pollUntil([] { return !keyExists(kUninstallKey); }, 60s));
  EXPECT_TRUE(pollUntil([] { return !fs::exists(installDir() / "Uninstall.exe"); }, 60s));

  EXPECT_EQ(WaitForSingleObject(program, 30000), WAIT_OBJECT_0) << "the program still runs";
  CloseHandle(program);
  EXPECT_FALSE(fs::exists(installDir() / "quilmara.exe"));
  EXPECT_FALSE(fs::exists(installDir() / "resources"));
  EXPECT_TRUE(fs::exists(installDir() / "user notes.txt")) << "removed a file it did not install";
  EXPECT_FALSE(fs::exists(shortcut()));
  EXPECT_EQ(registryText(kRunKey, L"Quilmara"), std::nullopt);
  EXPECT_EQ(readFile(dataDir() / "messages.json"), "[\"kept\"]");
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
// names the French title). Wine takes the system's language from the process's locale. A "/S"
// among the program's arguments after "/ARGS" is not the installer's.
TEST_F(InstallerTest, WithoutSwitchesTheWizardOpensInTheSystemsLanguage) {
  const wchar_t* expected = _wgetenv(L"QUILMARA_WIZARD_TITLE");
  for (const wchar_t* parameters : {L"", L"/R /ARGS /S"}) {
    SCOPED_TRACE(fs::path(parameters).string());
    HANDLE installer = startProgram(QUILMARA_INSTALLER_NEW, parameters);
    HWND wizard = nullptr;
    EXPECT_TRUE(
        pollUntil([&] { return (wizard = visibleWindowOf(GetProcessId(installer))); }, 60s));
    wchar_t title[256] = L"";
    if (wizard) GetWindowTextW(wizard, title, 256);
    // The wizard waits for the user; nothing is installed yet when it is ended here.
    TerminateProcess(installer, 1);
    WaitForSingleObject(installer, 30000);
    CloseHandle(installer);
    std::wstring text = title;
    while (!text.empty() && text.back() == L' ') text.pop_back();
    EXPECT_EQ(text, expected ? expected : L"Quilmara Setup");
    EXPECT_FALSE(fs::exists(installDir() / "quilmara.exe"));
  }
}

// The version block of a program, as its properties show it: the text values of its first
// language, and the numeric file version ("1.0.1.0").
struct VersionBlock {
  std::wstring company, description, fileVersion, productVersion, numericVersion;
};

std::optional<VersionBlock> versionBlock(const fs::path& program) {
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
  if (size == 0) return std::nullopt;
  std::vector<char> data(size);
  if (!GetFileVersionInfoW(program.c_str(), 0, size, data.data())) return std::nullopt;
  struct Translation {
    WORD language, codePage;
  }* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof(Translation)) {
    return std::nullopt;
  }
  wchar_t block[64];
  swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language,
           translation->codePage);
  const auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    const std::wstring path = std::wstring(block) + name;
    if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &chars) ||
        chars == 0) {
      return std::wstring();
    }
    return std::wstring(value);
  };
  VS_FIXEDFILEINFO* fixed = nullptr;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
    return std::nullopt;
  }
  return VersionBlock{text(L"CompanyName"), text(L"FileDescription"), text(L"FileVersion"),
                      text(L"ProductVersion"),
                      std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                          std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                          std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
                          std::to_wstring(LOWORD(fixed->dwFileVersionLS))};
}

// What Windows shows in the properties of the installer and of the program.
TEST(VersionBlockTest, TheInstallerAndTheProgramNameTheirCompanyDescriptionAndVersion) {
  const std::wstring project = fs::path(QUILMARA_PROJECT_VERSION).wstring();
  struct Case {
    fs::path file;
    std::wstring description, version;
  };
  for (const Case& expected : {Case{QUILMARA_INSTALLER_NEW, L"Quilmara installer", L"1.0.1"},
                               Case{QUILMARA_INSTALLER_OLD, L"Quilmara installer", L"1.0.0"},
                               Case{QUILMARA_STANDIN, L"Quilmara", project}}) {
    SCOPED_TRACE(expected.file.string());
    const std::optional<VersionBlock> block = versionBlock(expected.file);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->company, L"Norvendale");
    EXPECT_EQ(block->description, expected.description);
    EXPECT_EQ(block->fileVersion, expected.version);
    EXPECT_EQ(block->productVersion, expected.version);
    EXPECT_EQ(block->numericVersion, expected.version + L".0");
  }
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
