// The start-at-login entry names the program where the next login finds it, also after an
// upgrade replaced the file of the running program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "tests/app/app_session.h"

namespace {

using namespace apptest;

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(StartAtLogin, AProgramReplacedWhileItRunsNamesItsPathWithoutTheDeletedMark) {
  const QTemporaryDir folder(QDir::tempPath() + "/quilmara-install-XXXXXX");
  const QString program = folder.path() + "/bin dir/quilmara";
  ASSERT_TRUE(QDir().mkpath(folder.path() + "/bin dir"));
  ASSERT_TRUE(QFile::copy(QUILMARA_EXECUTABLE, program));

  App app(std::nullopt, {}, program.toStdString());
  ASSERT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
  ASSERT_TRUE(pollUntil([&] { return app.errors().find("control ready") != std::string::npos; }));

  // As a package upgrade does: the new file is renamed over the running one.
  const QString upgrade = program + ".new";
  ASSERT_TRUE(QFile::copy(QUILMARA_EXECUTABLE, upgrade));
  ASSERT_EQ(::rename(upgrade.toLocal8Bit().constData(), program.toLocal8Bit().constData()), 0);
  const QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(app.pid()));
  ASSERT_EQ(running, program + " (deleted)") << "the system does not see the file as replaced";

  ASSERT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
  x().enableStartAtLogin(*x().findWindow("Quilmara"));
  const QString entry = QString::fromStdString(app.home()) + "/config/autostart/Quilmara.desktop";
  ASSERT_TRUE(pollUntil([&] { return QFile::exists(entry); })) << app.errors();
  const auto exec = QRegularExpression("^Exec=(.*)$", QRegularExpression::MultilineOption)
                        .match(readAll(entry))
                        .captured(1);
  EXPECT_EQ(exec, "\"" + program + "\"");
}

}  // namespace
