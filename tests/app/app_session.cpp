#include "tests/app/app_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <stdexcept>

namespace apptest {
namespace {

std::string run(const QStringList& command, const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(command.first(), command.mid(1));
  if (!process.waitForFinished(15000) || process.exitCode() != 0) return "";
  return process.readAllStandardOutput().toStdString();
}

QProcessEnvironment sessionEnvironment(const std::string& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display));
  return env;
}

int field(const std::string& text, const char* label) {
  const QRegularExpression pattern(QString(label) + ":\\s+(-?\\d+)");
  const auto match = pattern.match(QString::fromStdString(text));
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  return true;
}

XSession& XSession::instance() {
  static XSession session;
  return session;
}

XSession::XSession() : xvfb_(std::make_unique<QProcess>()) {
  // -displayfd writes the number of a free display to our end of the pipe.
  xvfb_->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
  if (!xvfb_->waitForStarted() ||
      !waitUntil([&] { return xvfb_->canReadLine() || xvfb_->state() == QProcess::NotRunning; })) {
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + xvfb_->readLine().trimmed().toStdString();
  startWindowManager();
  compositor_ = std::make_unique<QProcess>();
  compositor_->setProcessEnvironment(sessionEnvironment(display_));
  compositor_->start("xcompmgr", {});
}

void XSession::startWindowManager() {
  windowManager_ = std::make_unique<QProcess>();
  windowManager_->setProcessEnvironment(sessionEnvironment(display_));
  windowManager_->start("icewm", {});
  // The program needs the tray from its first moment: wait for the taskbar's tray window.
  waitUntil([&] {
    return tool({"xwininfo", "-root", "-tree"}).find("\"SystemTray\"") != std::string::npos;
  });
}

void XSession::restartWindowManager() {
  windowManager_->kill();
  windowManager_->waitForFinished();
  startWindowManager();
}

XSession::~XSession() {
  for (auto* process : {compositor_.get(), windowManager_.get(), xvfb_.get()}) {
    if (!process) continue;
    process->kill();
    process->waitForFinished();
  }
}

std::string XSession::tool(const QStringList& command) const {
  return run(command, sessionEnvironment(display_));
}

Geometry XSession::screen() const {
  const std::string info = tool({"xwininfo", "-root"});
  return {0, 0, field(info, "Width"), field(info, "Height")};
}

Geometry XSession::geometry(const std::string& windowId) const {
  const std::string info = tool({"xwininfo", "-id", QString::fromStdString(windowId)});
  return {field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"),
          field(info, "Width"), field(info, "Height")};
}

bool XSession::isViewable(const std::string& windowId) const {
  return tool({"xwininfo", "-id", QString::fromStdString(windowId)}).find("IsViewable") !=
         std::string::npos;
}

std::optional<std::string> XSession::findWindow(const std::string& title) const {
  const std::string ids = tool(
      {"xdotool", "search", "--onlyvisible", "--name", QString::fromStdString("^" + title + "$")});
  if (ids.empty()) return std::nullopt;
  return ids.substr(0, ids.find('\n'));
}

App::App(std::optional<std::string> home, const QStringList& extraEnvironment) {
  if (home) {
    home_ = *home;
  } else {
    QTemporaryDir dir(QDir::tempPath() + "/quilmara-app-XXXXXX");
    dir.setAutoRemove(false);
    home_ = dir.path().toStdString();
  }
  QProcessEnvironment env = sessionEnvironment(XSession::instance().display());
  const QString folder = QString::fromStdString(home_);
  env.insert("XDG_DATA_HOME", folder + "/data");
  env.insert("XDG_CONFIG_HOME", folder + "/config");
  env.insert("XDG_RUNTIME_DIR", folder + "/runtime");
  QDir().mkpath(folder + "/runtime");
  QFile::setPermissions(folder + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  env.insert("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
  for (const auto& entry : extraEnvironment) {
    env.insert(entry.section('=', 0, 0), entry.section('=', 1));
  }
  process_.setProcessEnvironment(env);
  process_.start(QUILMARA_EXECUTABLE, {});
  if (!process_.waitForStarted()) throw std::runtime_error("quilmara did not start");
}

App::~App() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished();
  }
}

std::string App::output() {
  out_ += process_.readAllStandardOutput().toStdString();
  return out_;
}

std::string App::errors() {
  err_ += process_.readAllStandardError().toStdString();
  return err_;
}

bool App::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  return waitUntil(
             [&] {
               return output().find(text) != std::string::npos ||
                      process_.state() == QProcess::NotRunning;
             },
             timeout) &&
         output().find(text) != std::string::npos;
}

std::optional<int> App::waitForExit(std::chrono::milliseconds timeout) {
  if (!process_.waitForFinished(static_cast<int>(timeout.count()))) return std::nullopt;
  output();
  errors();
  if (process_.exitStatus() != QProcess::NormalExit) return std::nullopt;
  return process_.exitCode();
}

void App::terminate() {
  process_.terminate();
}

}  // namespace apptest
