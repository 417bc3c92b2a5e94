// The installer start on Windows, run under Wine: ShellExecuteW with the switches of the install
// mode, msiexec taken from SYSTEMROOT, and a launch the shell refuses.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "integration/updater/installer_file.h"
#include "integration/updater/start_installer.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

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

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The installer runs on its own: wait for the report it leaves, with a deadline.
fs::path waitForReport(const fs::path& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() == ".args") return entry.path();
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
  void TearDown() override { fs::remove_all(root); }

  InstallerFile place(PayloadKind kind, const std::string& bytes) const {
    const fs::path folder = makeUpdateFolder(root, "Quilmara", "1.0.1");
    const char* extension = kind == PayloadKind::msi ? ".msi" : ".exe";
    return {writeInstaller(folder, "Quilmara", "1.0.1", extension, bytes), kind};
  }

  static std::string fakeInstaller() { return readFile(QUILMARA_FAKE_INSTALLER); }
};

TEST_F(StartInstallerTest, NsisStartsWithUpdateSwitchesAndTheProcessThenExitsWithZero) {
  EXPECT_EXIT(
      {
        const InstallerFile file = place(PayloadKind::nsis, fakeInstaller());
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
    const InstallerFile file = place(PayloadKind::nsis, fakeInstaller());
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

  const InstallerFile file = place(PayloadKind::nsis, fakeInstaller());
  InstallOptions options;
  options.relaunch = true;
  startInstaller(file, options);
  EXPECT_EQ(readReport(waitForReport(file.path.parent_path())).args, expected);
}

TEST_F(StartInstallerTest, MsiStartsMsiexecFromSystemRootWithTheQuotedPackagePath) {
  const fs::path windows = root / "fake windows";
  fs::create_directories(windows / "System32");
  fs::copy_file(QUILMARA_FAKE_INSTALLER, windows / "System32" / "msiexec.exe");
  const std::wstring saved = _wgetenv(L"SYSTEMROOT");
  ASSERT_EQ(_wputenv_s(L"SYSTEMROOT", windows.c_str()), 0);

  const InstallerFile file = place(PayloadKind::msi, std::string("\xD0\xCF\x11\xE0", 4));
  startInstaller(file, {});
  _wputenv_s(L"SYSTEMROOT", saved.c_str());

  const Report report = readReport(waitForReport(windows));
  const std::string path = utf8(file.path);
  EXPECT_NE(path.find(' '), std::string::npos);
  EXPECT_EQ(report.args, (std::vector<std::string>{"/i", path, "/passive", "/promptrestart"}));
  EXPECT_NE(report.raw.find("/i \"" + path + "\" /passive /promptrestart"), std::string::npos)
      << report.raw;
}

TEST_F(StartInstallerTest, FailedLaunchReportsTheSystemErrorAndReturnsToTheCaller) {
  // A missing program, and a file the shell cannot run: both come back as the system's text.
  const InstallerFile files[] = {
      {root / "gone" / "Quilmara-1.0.1-installer.exe", PayloadKind::nsis},
      place(PayloadKind::nsis, "MZ" + std::string(64, '\0')),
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
