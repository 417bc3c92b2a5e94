#include "tests/app/xorg_dummy.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

#include "tests/app/app_session.h"

namespace apptest {
namespace {

// Room for every layout the tests build; no input devices of the machine, only the server's own
// virtual pointer and keyboard, which xdotool drives.
constexpr const char* kConfig = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 2160
  EndSubSection
EndSection
)";

constexpr int kOutputs = 16;

QString outputName(int index) {
  return "DUMMY" + QString::number(index);
}

// The server's own modes are named by their size alone; other rates get a name of their own.
QString modeName(const Output& output) {
  const QString size = QString::number(output.width) + "x" + QString::number(output.height);
  return output.refreshRate == 60 ? size : size + "_" + QString::number(output.refreshRate);
}

void xrandr(const XSession& session, const QStringList& arguments) {
  // xrandr prints nothing when it succeeds; run() gives "" for a failure too, so ask again.
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(session.display()));
  process.setProcessEnvironment(env);
  process.start("xrandr", arguments);
  if (!process.waitForFinished(15000) || process.exitCode() != 0) {
    throw std::runtime_error("xrandr " + arguments.join(' ').toStdString() +
                             " failed: " + process.readAllStandardError().toStdString());
  }
}

// The output's modes as xrandr lists them under it.
bool hasMode(const XSession& session, int index, const QString& mode) {
  const QString listing = QString::fromStdString(session.tool({"xrandr"}));
  const qsizetype start = listing.indexOf(
      QRegularExpression("^" + outputName(index) + " ", QRegularExpression::MultilineOption));
  if (start < 0) return false;
  const QStringList lines = listing.mid(start).split('\n');
  for (qsizetype i = 1; i < lines.size() && lines[i].startsWith(' '); ++i) {
    if (lines[i].trimmed().section(' ', 0, 0) == mode) return true;
  }
  return false;
}

void ensureMode(const XSession& session, int index, const Output& output) {
  const QString mode = modeName(output);
  if (hasMode(session, index, mode)) return;
  // gtf's timings, as "Modeline "name" clock h... v... flags". The server may know the mode
  // from an earlier test already, without this output having it: then --newmode fails, harmlessly.
  const QString modeline = QString::fromStdString(
      session.tool({"gtf", QString::number(output.width), QString::number(output.height),
                    QString::number(output.refreshRate)}));
  const auto match = QRegularExpression("Modeline \"[^\"]*\"\\s+(.*)").match(modeline);
  if (!match.hasMatch()) throw std::runtime_error("no timings for " + mode.toStdString());
  session.tool(QStringList{"xrandr", "--newmode", mode} +
               match.captured(1).trimmed().split(' ', Qt::SkipEmptyParts));
  xrandr(session, {"--addmode", outputName(index), mode});
}

}  // namespace

std::string startXorgDummy(QProcess& server, const QTemporaryDir& folder) {
  QFile config(folder.filePath("xorg.conf"));
  if (!config.open(QIODevice::WriteOnly) || config.write(kConfig) < 0) {
    throw std::runtime_error("cannot write the Xorg configuration");
  }
  config.close();
  // -displayfd writes the number of a free display to our end of the pipe.
  server.start("Xorg", {"-displayfd", "1", "-config", config.fileName(), "-noreset", "-nolisten",
                        "tcp", "-logfile", folder.filePath("xorg.log")});
  if (!server.waitForStarted() ||
      !pollUntil([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; },
                 std::chrono::seconds(30)) ||
      server.state() == QProcess::NotRunning) {
    throw std::runtime_error("Xorg did not start; see " +
                             folder.filePath("xorg.log").toStdString());
  }
  return ":" + server.readLine().trimmed().toStdString();
}

namespace randr {

void setLayout(const XSession& session, const std::vector<std::pair<int, Output>>& outputs,
               int primary) {
  QStringList arguments;
  for (int index = 0; index < kOutputs; ++index) {
    arguments << "--output" << outputName(index);
    const auto listed = std::find_if(outputs.begin(), outputs.end(),
                                     [&](const auto& entry) { return entry.first == index; });
    if (listed == outputs.end()) {
      arguments << "--off";
      continue;
    }
    const Output& output = listed->second;
    ensureMode(session, index, output);
    arguments << "--mode" << modeName(output) << "--pos"
              << QString::number(output.x) + "x" + QString::number(output.y);
    if (index == primary) arguments << "--primary";
  }
  xrandr(session, arguments);
}

}  // namespace randr

void setDesktopDpi(const XSession& session, double dpi) {
  QTemporaryDir folder;
  QFile resources(folder.filePath("resources"));
  if (!resources.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write resources");
  resources.write(("Xft.dpi: " + std::to_string(static_cast<int>(dpi)) + "\n").c_str());
  resources.close();
  session.tool({"xrdb", "-merge", resources.fileName()});
}

}  // namespace apptest
