// In a Wayland session the program runs through XWayland, where the overlay can be placed over
// the monitor, stay above and let clicks through. The session here is a headless compositor with
// XWayland and a tray that docks X icons.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/app/app_session.h"

namespace {

using namespace apptest;

class WaylandSession {
 public:
  WaylandSession() {
    QFile::setPermissions(runtime_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.remove("DISPLAY");
    compositor_.setProcessEnvironment(env);
    compositor_.start(
        "weston", {"--backend=headless-backend.so", "--xwayland", "--socket=wayland-quilmara",
                   "--width=1920", "--height=1080", "--log=" + runtime_.filePath("weston.log")});
    // XWayland takes the first free display and says which.
    const QRegularExpression listening("xserver listening on display (:\\d+)");
    pollUntil([&] {
      QFile log(runtime_.filePath("weston.log"));
      if (!log.open(QIODevice::ReadOnly)) return false;
      display_ = listening.match(QString::fromUtf8(log.readAll())).captured(1);
      return !display_.isEmpty();
    });
    env.insert("DISPLAY", display_);
    tray_.setProcessEnvironment(env);
    tray_.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                           "--width", "120", "--height", "24"});
  }
  ~WaylandSession() {
    for (QProcess* process : {&tray_, &compositor_}) {
      process->terminate();
      if (!process->waitForFinished(10000)) process->kill();
      process->waitForFinished();
    }
  }

  const QString& display() const { return display_; }
  QStringList environment() const {
    return {"DISPLAY=" + display_, "WAYLAND_DISPLAY=" + runtime_.filePath("wayland-quilmara"),
            "XDG_SESSION_TYPE=wayland"};
  }
  std::string xTree() const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    process.setProcessEnvironment(env);
    process.start("xwininfo", {"-root", "-tree"});
    process.waitForFinished(15000);
    return process.readAllStandardOutput().toStdString();
  }

 private:
  QTemporaryDir runtime_;
  QProcess compositor_, tray_;
  QString display_;
};

TEST(Wayland, TheProgramRunsThroughXWaylandWithItsOverlayOverTheScreen) {
  WaylandSession session;
  ASSERT_FALSE(session.display().isEmpty()) << "the compositor started no XWayland";
  App app(std::nullopt, session.environment());
  ASSERT_TRUE(app.waitForOutput("[quilmara] app started OK\n")) << app.errors();
  // An X window, so placed and stacked by the program itself: the whole screen from its corner.
  EXPECT_TRUE(pollUntil([&] {
    return session.xTree().find("\"overlay\": (\"quilmara\" \"quilmara\")  1920x1080+0+0") !=
           std::string::npos;
  })) << session.xTree();
}

}  // namespace
