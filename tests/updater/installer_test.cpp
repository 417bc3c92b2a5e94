/*
 * Runs table cases through the steps from payload bytes to an installer command line: recognising
 * the file type, reading the install mode, and building the program and parameters for NSIS and
 * MSI. Nothing is launched; the returned strings are compared exactly, so spacing and order count.
 * The two quoting helpers, whose rules also show in those strings, are tested on their own at the
 * end.
 */
#include "integration/updater/installer_args.h"
#include "integration/updater/installer_kind.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace updater {
namespace {

using namespace std::string_view_literals;

// The sv literals carry their length, so the NUL in MZ\x90\x00 stays part of the input. Signatures
// must be complete: seven of the eight MSI bytes give unknown. The PK00 prefix counts as zip when
// PK\x03\x04 follows it, but not with PK\x05\x06.
TEST(InstallerTest, IdentifiesPayloadByFirstBytes) {
  struct Case {
    std::string_view bytes;
    PayloadKind kind;
  } cases[] = {
      {"PK\x03\x04rest"sv, PayloadKind::zip},
      {"PK\x05\x06"sv, PayloadKind::zip},
      {"PK\x07\x08"sv, PayloadKind::zip},
      {"PK00PK\x03\x04"sv, PayloadKind::zip},
      {"PK00PK\x05\x06"sv, PayloadKind::unknown},
      {"PK\x01\x02"sv, PayloadKind::unknown},
      {"PK\x03"sv, PayloadKind::unknown},
      {"MZ"sv, PayloadKind::windows_executable},
      {"MZ\x90\x00"sv, PayloadKind::windows_executable},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00"sv, PayloadKind::msi},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A"sv, PayloadKind::unknown},
      {"\x89PNG\r\n\x1A\n"sv, PayloadKind::unknown},
      {"M"sv, PayloadKind::unknown},
      {"mz"sv, PayloadKind::unknown},
      {""sv, PayloadKind::unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(identifyPayload(c.bytes), c.kind) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(InstallerTest, ReadsInstallMode) {
  EXPECT_EQ(installModeFrom(std::nullopt), InstallMode::passive);
  EXPECT_EQ(installModeFrom("passive"), InstallMode::passive);
  EXPECT_EQ(installModeFrom("quiet"), InstallMode::quiet);
  EXPECT_EQ(installModeFrom("basicUi"), InstallMode::basicUi);
  // Matching is case-sensitive, and an empty string is an error, unlike an absent value, which
  // means passive.
  EXPECT_THROW(installModeFrom("basicui"), std::runtime_error);
  EXPECT_THROW(installModeFrom(""), std::runtime_error);
}

// The expected order is mode switch, /UPDATE, /R, /ARGS with the current arguments, then the
// installer's own arguments. basicUi has no mode switch and omits /R even when relaunching;
// without relaunch the current arguments are left out.
TEST(InstallerTest, NsisParameters) {
  const std::vector<std::string> current = {"--flag", "two words", "say \"hi\""};
  struct Case {
    InstallMode mode;
    bool relaunch;
    std::vector<std::string> installerArgs;
    const char* parameters;
  } cases[] = {
      {InstallMode::passive, false, {}, "/P /UPDATE"},
      {InstallMode::quiet, false, {}, "/S /UPDATE"},
      {InstallMode::basicUi, false, {}, "/UPDATE"},
      {InstallMode::passive, true, {}, R"(/P /UPDATE /R /ARGS --flag "two words" "say \"hi\"")"},
      {InstallMode::quiet, true, {}, R"(/S /UPDATE /R /ARGS --flag "two words" "say \"hi\"")"},
      {InstallMode::basicUi, true, {}, R"(/UPDATE /ARGS --flag "two words" "say \"hi\"")"},
      {InstallMode::passive, false, {"/D=x", "/NCRC"}, "/P /UPDATE /D=x /NCRC"},
      {InstallMode::quiet,
       true,
       {"/NCRC"},
       R"(/S /UPDATE /R /ARGS --flag "two words" "say \"hi\"" /NCRC)"},
  };
  for (const auto& c : cases) {
    const Launch launch = nsisLaunch("C:\\Temp dir\\Quilmara-1.0.1-installer.exe",
                                     {c.mode, c.relaunch, current, c.installerArgs});
    EXPECT_EQ(launch.program, "C:\\Temp dir\\Quilmara-1.0.1-installer.exe");
    EXPECT_EQ(launch.parameters, c.parameters);
  }
}

// Installer arguments come before the relaunch properties here, whereas NSIS gets them last. The
// current arguments travel as one quoted property value, so their inner quotes are doubled.
TEST(InstallerTest, MsiParameters) {
  const std::string path =
      "C:\\users\\a b\\Temp\\Quilmara-1.0.1-updater-x\\Quilmara-1.0.1-installer.msi";
  const std::string quoted = "\"" + path + "\"";
  const std::vector<std::string> current = {"--flag", "two words"};
  struct Case {
    InstallMode mode;
    bool relaunch;
    std::vector<std::string> installerArgs;
    std::string parameters;
  } cases[] = {
      {InstallMode::passive, false, {}, "/i " + quoted + " /passive /promptrestart"},
      {InstallMode::quiet, false, {}, "/i " + quoted + " /quiet /promptrestart"},
      {InstallMode::basicUi, false, {}, "/i " + quoted + " /qb+ /promptrestart"},
      {InstallMode::passive,
       false,
       {"/L*v", "log.txt"},
       "/i " + quoted + " /passive /promptrestart /L*v log.txt"},
      {InstallMode::quiet,
       true,
       {"/norestart"},
       "/i " + quoted +
           R"( /quiet /promptrestart /norestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--flag ""two words""")"},
      {InstallMode::basicUi,
       true,
       {},
       "/i " + quoted +
           R"( /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--flag ""two words""")"},
  };
  for (const auto& c : cases) {
    const Launch launch =
        msiLaunch(path, {c.mode, c.relaunch, current, c.installerArgs}, "C:\\windows\\system32");
    EXPECT_EQ(launch.program, "C:\\windows\\system32\\msiexec.exe");
    EXPECT_EQ(launch.parameters, c.parameters);
  }
}

TEST(InstallerTest, QuotesWindowsArguments) {
  struct Case {
    const char* arg;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\path\)", R"(C:\path\)"},
      {R"(C:\a dir\)", R"("C:\a dir\\")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a\\b c)", R"("a\\b c")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteWindowsArg(c.arg), c.quoted) << c.arg;
}

// Each argument is first quoted as for a Windows command line, then the quotes in the result are
// doubled: say "x" becomes "say \"x\"" and then ""say \""x\"""".
TEST(InstallerTest, MsiPropertyValueDoublesQuotes) {
  EXPECT_EQ(msiPropertyValue({}), "");
  EXPECT_EQ(msiPropertyValue({"a", "b"}), "a b");
  EXPECT_EQ(msiPropertyValue({"a b", R"(say "x")"}), R"(""a b"" ""say \""x\"""")");
}

}  // namespace
}  // namespace updater
