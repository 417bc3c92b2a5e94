// The Debian package on this machine, as a user gets it: installed with the system's package
// manager, started as /usr/bin/quilmara, switched to start at login, quit from the tray, purged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

// The status stays -1 unless the program ended by itself, so a timeout or a crash cannot pass for
// success, which is 0.
struct Outcome {
  int status = -1;
  std::string output;
};

// Runs a program to its end and returns its standard output and error as one text. If it cannot be
// started or takes more than 15 minutes, the default Outcome comes back with no output. The
// noninteractive setting keeps the package's configuration from waiting for answers.
Outcome run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DEBIAN_FRONTEND", "noninteractive");
  process.setProcessEnvironment(env);
  process.start(program, arguments);
  // Another apt on the machine may hold its lock for a while.
  if (!process.waitForFinished(15 * 60 * 1000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAll().toStdString()};
}

// What apt does, waiting for its lock rather than failing.
Outcome apt(const QStringList& arguments) {
  // The lock is waited for up to 600 seconds, less than the 900 that run allows, so a lock that
  // stays held ends in apt's own error message and not in an empty Outcome.
  return run("apt-get", QStringList{"-y", "-o", "DPkg::Lock::Timeout=600"} + arguments);
}

// Compares the whole output, so an unknown package, for which dpkg-query prints an error, or one
// removed with its configuration left behind counts as not installed.
bool installed() {
  return run("dpkg-query", {"-W", "-f=${Status}", "quilmara"}).output == "install ok installed";
}

class InstalledPackage : public testing::Test {
 protected:
  // Runs after the suite even when a failed ASSERT has left the test early, before its own purge.
  static void TearDownTestSuite() {
    if (installed()) apt({"purge", "quilmara"});  // never leave it behind
  }
};

TEST_F(InstalledPackage, RunsStartsAtLoginQuitsAndLeavesNothingBehindWhenPurged) {
  if (geteuid() != 0) GTEST_SKIP() << "installing a package on this machine needs root";
  // Exactly one package must be there; with an older build beside it, the test could install the
  // wrong one.
  const QStringList debs = QDir(QUILMARA_PACKAGE_DIR).entryList({"*.deb"}, QDir::Files);
  ASSERT_EQ(debs.size(), 1) << "no package in " << QUILMARA_PACKAGE_DIR;
  const QString deb = QDir(QUILMARA_PACKAGE_DIR).filePath(debs.first());
  // The argument is a path with a slash, which is what makes apt-get install that file instead of
  // looking up a package name.
  const Outcome install = apt({"install", "--no-install-recommends", deb});
  ASSERT_EQ(install.status, 0) << install.output;
  ASSERT_TRUE(installed());
  // Listed now because dpkg no longer knows the package's files once it is purged. Folders are
  // left out: others such as /usr/bin are shared and rightly remain.
  QStringList files;
  for (const QString& path : QString::fromStdString(run("dpkg", {"-L", "quilmara"}).output)
                                 .split('\n', Qt::SkipEmptyParts)) {
    if (!QFileInfo(path).isDir()) files << path;
  }
  EXPECT_TRUE(files.contains("/usr/bin/quilmara")) << files.join(' ').toStdString();
  EXPECT_TRUE(files.contains("/usr/share/applications/com.norvendale.quilmara.desktop"));

  {
    // The enclosing block ends the session's lifetime before the package is purged.
    const int port = PageDebugger::freePort();
    App app(std::nullopt, {PageDebugger::environment(port)}, "/usr/bin/quilmara");
    ASSERT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
    ASSERT_TRUE(pollUntil([&] { return app.errors().find("control ready") != std::string::npos; }));
    // The window is dereferenced without a check below, so it has to be found first.
    ASSERT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
    PageDebugger page(port, "/index.html");
    x().enableStartAtLogin(*x().findWindow("Quilmara"), page);
    const QString entry = QString::fromStdString(app.home()) + "/config/autostart/Quilmara.desktop";
    ASSERT_TRUE(pollUntil([&] { return QFile::exists(entry); })) << app.errors();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The multiline option lets ^ and $ match at each line of the entry. The captured value keeps
    // its quotes, so the command must be the quoted installed path with no arguments.
    EXPECT_EQ(QRegularExpression("^Exec=(.*)$", QRegularExpression::MultilineOption)
                  .match(QString::fromUtf8(file.readAll()))
                  .captured(1),
              "\"/usr/bin/quilmara\"");

    const std::string menu = openTrayMenu(app.pid());
    ASSERT_FALSE(menu.empty());
    chooseMenuEntry(menu, 1, 2);  // "Quitter"
    EXPECT_EQ(app.waitForExit(), 0) << app.errors();
  }

  const Outcome purge = apt({"purge", "quilmara"});
  ASSERT_EQ(purge.status, 0) << purge.output;
  EXPECT_FALSE(installed());
  for (const QString& path : files) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

}  // namespace
