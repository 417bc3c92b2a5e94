// The installer start on Windows, run under Wine: the shell with the switches of the install mode,
// msiexec taken from the system directory, an installer file that another program goes for
// between its verification and its start, and a launch the shell refuses.
#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "integration/updater/installer_file.h"
#include "integration/updater/start_installer.h"
#include "tests/support/files.h"
#include "tests/support/process_windows.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

using testsupport::lines;
using testsupport::readFile;
using testsupport::utf8;

// The installer runs on its own: wait for the report it leaves, with a deadline.
fs::path waitForReport(const fs::path& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // Read as soon as it appears, the file can still be held by the rename that made it.
      if (entry.path().extension() == ".args" && !readFile(entry.path()).empty()) {
        return entry.path();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("the installer left no report in " + utf8(folder));
}

// "<raw command line>", then the arguments after the program.
struct Report {
  std::string raw;
  std::vector<std::string> args;
};

Report readReport(const fs::path& path) {
  std::vector<std::string> all = lines(readFile(path));
  if (all.empty()) throw std::runtime_error("empty report");
  return {all.front(), std::vector<std::string>(all.begin() + 1, all.end())};
}

class StartInstallerTest : public ::testing::Test {
 protected:
  // A fixed name with spaces: a death test's child runs the fixture again and must find it.
  const fs::path root = fs::temp_directory_path() / "quilmara wine test";

  void SetUp() override { fs::create_directories(root); }
  // A started installer may still be ending, its file still in use, after it left its report.
  void TearDown() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code error;
    while (fs::remove_all(root, error), error && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(error) << error.message();
  }

  InstallerFile place(PayloadKind kind, const std::string& bytes) const {
    const fs::path folder = makeUpdateFolder(root, "Quilmara", "1.0.1");
    const char* extension = kind == PayloadKind::msi ? ".msi" : ".exe";
    return {writeInstaller(folder, "Quilmara", "1.0.1", extension, bytes), kind, bytes};
  }

  static std::string fakeInstaller() { return readFile(QUILMARA_FAKE_INSTALLER); }
};

TEST_F(StartInstallerTest, NsisStartsWithUpdateSwitchesAndTheProcessThenExitsWithZero) {
  EXPECT_EXIT(
      {
        const InstallerFile file = place(PayloadKind::windows_executable, fakeInstaller());
        startInstaller(file, {});
        std::exit(0);  // what the facility's process control does once the shell took it
      },
      ::testing::ExitedWithCode(0), "");
  const fs::path report = waitForReport(root);
  EXPECT_EQ(report.filename(), "Quilmara-1.0.1-installer.exe.args");
  EXPECT_TRUE(report.parent_path().filename().string().starts_with("Quilmara-1.0.1-updater-"));
  EXPECT_EQ(readReport(report).args, (std::vector<std::string>{"/P", "/UPDATE"}));
  EXPECT_TRUE(readReport(report).raw.ends_with(" /P /UPDATE")) << readReport(report).raw;
}

TEST_F(StartInstallerTest, NsisSwitchesOfEveryInstallMode) {
  struct Case {
    InstallMode mode;
    std::vector<std::string> installerArgs, expected;
  };
  const Case cases[] = {
      {InstallMode::passive, {}, {"/P", "/UPDATE"}},
      {InstallMode::quiet, {}, {"/S", "/UPDATE"}},
      {InstallMode::basicUi, {}, {"/UPDATE"}},
      {InstallMode::passive,
       {"/D=C:\\Quilmara", "/NCRC"},
       {"/P", "/UPDATE", "/D=C:\\Quilmara", "/NCRC"}},
  };
  for (const Case& c : cases) {
    const InstallerFile file = place(PayloadKind::windows_executable, fakeInstaller());
    InstallOptions options;
    options.mode = c.mode;
    options.installerArgs = c.installerArgs;
    startInstaller(file, options);
    EXPECT_EQ(readReport(waitForReport(file.path.parent_path())).args, c.expected);
  }
}

TEST_F(StartInstallerTest, RelaunchPassesTheCurrentArgumentsThrough) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> expected = {"/P", "/UPDATE", "/R", "/ARGS"};
  for (int i = 1; i < count; ++i) expected.push_back(utf8(fs::path(argv[i])));
  LocalFree(argv);

  const InstallerFile file = place(PayloadKind::windows_executable, fakeInstaller());
  InstallOptions options;
  options.relaunch = true;
  startInstaller(file, options);
  EXPECT_EQ(readReport(waitForReport(file.path.parent_path())).args, expected);
}

// The image path of a running process named `name`, if there is one.
std::optional<fs::path> runningProcessImage(const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  std::optional<fs::path> found;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name) != 0) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    wchar_t image[MAX_PATH];
    DWORD size = MAX_PATH;
    if (process && QueryFullProcessImageNameW(process, 0, image, &size)) found = fs::path(image);
    if (process) CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

fs::path systemDirectory() {
  wchar_t buffer[MAX_PATH];
  GetSystemDirectoryW(buffer, MAX_PATH);
  return buffer;
}

TEST_F(StartInstallerTest, MsiStartsMsiexecFromTheSystemDirectoryNotFromTheEnvironment) {
  // Someone else's msiexec.exe where SYSTEMROOT, PATH and the working folder point.
  const fs::path planted = root / "planted windows";
  for (const fs::path& folder : {planted, planted / "System32"}) {
    fs::create_directories(folder);
    fs::copy_file(QUILMARA_FAKE_INSTALLER, folder / "msiexec.exe");
  }
  const std::wstring savedRoot = _wgetenv(L"SYSTEMROOT");
  const std::wstring savedPath = _wgetenv(L"PATH");
  const fs::path savedFolder = fs::current_path();
  ASSERT_EQ(_wputenv_s(L"SYSTEMROOT", planted.c_str()), 0);
  ASSERT_EQ(_wputenv_s(L"PATH", planted.c_str()), 0);
  fs::current_path(planted);

  const InstallerFile file = place(PayloadKind::msi, std::string("\xD0\xCF\x11\xE0", 4));
  startInstaller(file, {});
  _wputenv_s(L"SYSTEMROOT", savedRoot.c_str());
  _wputenv_s(L"PATH", savedPath.c_str());
  fs::current_path(savedFolder);

  // The system's msiexec runs (and refuses the package); the planted ones never start.
  std::optional<fs::path> started;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!started && std::chrono::steady_clock::now() < deadline) {
    started = runningProcessImage(L"msiexec.exe");
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(started) << "msiexec did not start";
  EXPECT_TRUE(fs::equivalent(*started, systemDirectory() / "msiexec.exe")) << *started;
  EXPECT_FALSE(fs::exists(planted / "msiexec.exe.args"));
  EXPECT_FALSE(fs::exists(planted / "System32" / "msiexec.exe.args"));
  // It works in the planted folder, which the fixture removes once it has gone.
  const auto ended = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (runningProcessImage(L"msiexec.exe") && std::chrono::steady_clock::now() < ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST_F(StartInstallerTest, MsiParametersQuoteThePackagePath) {
  const InstallerFile file = place(PayloadKind::msi, std::string("\xD0\xCF\x11\xE0", 4));
  const std::string path = utf8(file.path);
  EXPECT_NE(path.find(' '), std::string::npos);
  const Launch launch = msiLaunch(path, {}, utf8(systemDirectory()));
  EXPECT_EQ(launch.program, utf8(systemDirectory() / "msiexec.exe"));
  EXPECT_EQ(launch.parameters, "/i \"" + path + "\" /passive /promptrestart");
}

// Another program of the user goes for the verified installer before it is started: it holds
// the file open for writing, or it has already written other bytes into it. Either way nothing
// is started, and the caller learns why.
TEST_F(StartInstallerTest, AnInstallerFileTakenByAnotherProgramIsNeverStarted) {
  const fs::path writer = QUILMARA_FILE_WRITER;
  struct Case {
    std::wstring mode;
    std::string error;  // how the error text begins; empty for the system's own text
  };
  const Case cases[] = {{L"hold", ""},
                        {L"replace", "the installer file was changed after it was verified"}};
  for (const Case& c : cases) {
    const InstallerFile file = place(PayloadKind::windows_executable, fakeInstaller());
    // The replacement would run, and leave its report, if it were started.
    const fs::path source = file.path.parent_path() / "other.bin";
    std::ofstream(source, std::ios::binary) << fakeInstaller() << "tampered";
    std::wstring commandLine = L"\"" + writer.wstring() + L"\" " + c.mode + L" \"" +
                               file.path.wstring() + L"\" \"" + source.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(writer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    if (c.mode == L"hold") {
      const fs::path held = file.path.wstring() + L".held";
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!fs::exists(held) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(fs::exists(held));
    } else {
      ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
      DWORD code = 1;
      GetExitCodeProcess(process.hProcess, &code);
      ASSERT_EQ(code, 0u) << "the replacement was not written";
    }

    try {
      startInstaller(file, {});
      ADD_FAILURE() << "started an installer that another program had taken";
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
      EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << e.what();
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hProcess);
    EXPECT_FALSE(fs::exists(file.path.wstring() + L".args")) << "the installer ran";
  }
}

TEST_F(StartInstallerTest, FailedLaunchReportsTheSystemErrorAndReturnsToTheCaller) {
  // A missing program, and a file the shell cannot run: both come back as the system's text.
  const InstallerFile files[] = {
      {root / "gone" / "Quilmara-1.0.1-installer.exe", PayloadKind::windows_executable, ""},
      place(PayloadKind::windows_executable, "MZ" + std::string(64, '\0')),
  };
  for (const auto& file : files) {
    try {
      startInstaller(file, {});
      ADD_FAILURE() << "the shell started " << utf8(file.path);
    } catch (const std::runtime_error& e) {
      const std::string text = e.what();
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(std::string("\r\n ").find(text.back()), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace updater
