// The start-at-login entry names the program where the next login finds it, also after an
// upgrade replaced the file of the running program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/app/app_session.h"
#include "tests/support/files.h"

namespace {

using namespace apptest;

// Starts the real program, switches start at login on through its control window, and checks what
// comes of it on disk and on screen. One test replaces the program's file while it runs and then
// reads the path in the autostart entry. The other makes the autostart folder unwritable, then
// waits for the logged failure and looks at the window's pixels. Objects are destroyed in reverse
// order of declaration, so the program ends before the folders it uses are unmounted or removed.
QString readAll(const QString& path) {
  return QString::fromStdString(testsupport::readFile(path.toStdString()));
}

TEST(StartAtLogin, AProgramReplacedWhileItRunsNamesItsPathWithoutTheDeletedMark) {
  const QTemporaryDir folder(QDir::tempPath() + "/quilmara-install-XXXXXX");
  const QString program = folder.path() + "/bin dir/quilmara";
  ASSERT_TRUE(QDir().mkpath(folder.path() + "/bin dir"));
  // A private copy, so that the rename below replaces this file and not the built executable.
  ASSERT_TRUE(QFile::copy(QUILMARA_EXECUTABLE, program));

  const int port = PageDebugger::freePort();
  App app(std::nullopt, {PageDebugger::environment(port)}, program.toStdString());
  ASSERT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
  ASSERT_TRUE(pollUntil([&] { return app.errors().find("control ready") != std::string::npos; }));

  // As a package upgrade does: the new file is renamed over the running one.
  const QString upgrade = program + ".new";
  // The new file is written beside the old one because rename works only within one file system.
  ASSERT_TRUE(QFile::copy(QUILMARA_EXECUTABLE, upgrade));
  ASSERT_EQ(::rename(upgrade.toLocal8Bit().constData(), program.toLocal8Bit().constData()), 0);
  // The running process keeps the replaced file open, and Linux adds " (deleted)" to the target of
  // its exe link.
  const QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(app.pid()));
  ASSERT_EQ(running, program + " (deleted)") << "the system does not see the file as replaced";

  ASSERT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
  PageDebugger page(port, "/index.html");
  x().enableStartAtLogin(*x().findWindow("Quilmara"), page);
  const QString entry = QString::fromStdString(app.home()) + "/config/autostart/Quilmara.desktop";
  ASSERT_TRUE(pollUntil([&] { return QFile::exists(entry); })) << app.errors();
  const auto exec = QRegularExpression("^Exec=(.*)$", QRegularExpression::MultilineOption)
                        .match(readAll(entry))
                        .captured(1);
  // The quotes matter because the folder name "bin dir" holds a space. Without an Exec line the
  // capture is empty and this fails.
  EXPECT_EQ(exec, "\"" + program + "\"");
}

// An autostart folder that cannot be written, even by root: a small tmpfs mounted read-only.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const QString& path) : path_(path.toStdString()) {
    QDir().mkpath(path);
    // The folder counts as mounted only if both commands succeed; a failed first one skips the
    // second.
    mounted_ = run("mount -t tmpfs -o size=1m tmpfs '" + path_ + "'") &&
               run("mount -o remount,ro '" + path_ + "'");
  }
  // Runs whatever mounted_ says, so a tmpfs whose remount failed is unmounted too.
  ~ReadOnlyFolder() { run("umount '" + path_ + "'"); }
  bool mounted() const { return mounted_; }

 private:
  static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
  std::string path_;
  bool mounted_ = false;
};

struct Rgb {
  int r, g, b;
};

Rgb pixelAt(const std::string& pixels, int width, int px, int py) {
  // Three bytes a pixel, row by row: at width 500, pixel (20, 10) starts at byte (10 * 500 + 20) *
  // 3 = 15060.
  const auto at = static_cast<std::size_t>((py * width + px) * 3);
  // A pixel past the end of the data gives -1s, which fail both colour checks below, so polling
  // goes on.
  if (pixels.size() < at + 3) return {-1, -1, -1};
  // Where char is signed, a byte of 200 would otherwise read as -56.
  return {static_cast<unsigned char>(pixels[at]), static_cast<unsigned char>(pixels[at + 1]),
          static_cast<unsigned char>(pixels[at + 2])};
}

TEST(StartAtLogin, AFolderThatCannotBeWrittenTurnsTheSwitchBackOffWithANote) {
  const QTemporaryDir homes(QDir::tempPath() + "/quilmara-ro-XXXXXX");
  const QString home = homes.path() + "/home";
  const ReadOnlyFolder folder(home + "/config/autostart");
  if (!folder.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";

  const int port = PageDebugger::freePort();
  App app(home.toStdString(), {PageDebugger::environment(port)});
  const std::string control = startedControlWindow(app);
  PageDebugger page(port, "/index.html");
  const Point switchCentre = x().enableStartAtLogin(control, page);
  ASSERT_TRUE(pollUntil([&] {
    return app.errors().find("autostart toggle failed") != std::string::npos;
  })) << app.errors();
  EXPECT_FALSE(QFile::exists(home + "/config/autostart/Quilmara.desktop"));

  // Where the switch's knob sits when off: the knob's light grey there, not the track's gold.
  const int kKnobOffX = switchCentre.x - 9, kSwitchY = switchCentre.y;
  const int width = x().geometry(control).width;
  EXPECT_TRUE(pollUntil([&] {
    const Rgb knob = pixelAt(x().pixels(control), width, kKnobOffX, kSwitchY);
    return knob.b > 145 && knob.r < 200;
  })) << "the switch still shows on";
  // The note under the row, in the danger red.
  EXPECT_TRUE(pollUntil([&] {
    // One capture serves the whole scan, and each new poll takes another.
    const std::string pixels = x().pixels(control);
    for (int py = kSwitchY + 14; py < kSwitchY + 50; ++py) {
      for (int px = 20; px < 300; ++px) {
        const Rgb p = pixelAt(pixels, width, px, py);
        // A grey of (190, 190, 190) fails on green, while a red of (200, 100, 90) passes.
        if (p.r > 180 && p.g < 130 && p.b < 120) return true;
      }
    }
    return false;
  })) << "no note under the row";
}

}  // namespace
