// Time from exec to the start-up line, against the bare engine loading the same two pages, both
// under the same private X server, alternating runs: with the program choosing its drawing path
// (and what asking the machine cost, from its own line), then on each path forced, beside the
// bare engine drawing the same way. Usage: startup_bench [runs].
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/app/app_session.h"

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

struct Run {
  double ms = -1;        // to the line
  double chooseMs = -1;  // asking the machine, as the program says it
};

// Milliseconds from start until the program prints `line` (on stderr when `onStderr`), drawing
// as `path` forces ("": the program's own choice).
Run timeTo(const QString& program, const QStringList& arguments, const QString& path,
           const QByteArray& line, bool onStderr = false) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(apptest::XSession::instance().display()));
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  env.insert("XDG_DATA_HOME", "/tmp/quilmara-startup-bench");
  if (!path.isEmpty()) env.insert("QUILMARA_RENDERING", path);
  process.setProcessEnvironment(env);
  QElapsedTimer timer;
  timer.start();
  process.start(program, arguments);
  QByteArray out, err;
  apptest::pollUntil(
      [&] {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        return (onStderr ? err : out).contains(line) || process.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60));
  Run run;
  if ((onStderr ? err : out).contains(line)) {
    run.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  }
  const auto choice = QRegularExpression("; ([0-9.]+) ms to choose\\)").match(err);
  if (choice.hasMatch()) run.chooseMs = choice.captured(1).toDouble();
  process.terminate();
  process.waitForFinished();
  return run;
}

std::vector<double> times(const std::vector<Run>& runs, double Run::*field) {
  std::vector<double> values;
  for (const Run& run : runs) values.push_back(run.*field);
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  std::vector<Run> chosen, ready, floor;
  for (int i = 0; i < runs; ++i) {
    chosen.push_back(timeTo(QUILMARA_EXECUTABLE, {}, "", "[quilmara] app started OK"));
    ready.push_back(timeTo(QUILMARA_EXECUTABLE, {}, "", "[quilmara] control ready", true));
    floor.push_back(timeTo(MINIMAL_ENGINE, {}, "", "loaded"));
  }
  const double a = median(times(chosen, &Run::ms)), r = median(times(ready, &Run::ms)),
               b = median(times(floor, &Run::ms));
  std::printf("exec -> start-up line (quilmara):           %7.1f ms (median of %d)\n", a, runs);
  std::printf("  of which asking the machine for the path: %7.2f ms (median)\n",
              median(times(chosen, &Run::chooseMs)));
  std::printf("exec -> control page ready (quilmara):      %7.1f ms\n", r);
  std::printf("exec -> both pages loaded (bare engine):    %7.1f ms\n", b);
  std::printf("start-up line / bare engine: %.2f (goal: within 1.2)\n", a / b);
  std::printf("control page ready / bare engine: %.2f\n", r / b);
  for (const QString path : {"software", "hardware"}) {
    std::vector<Run> ours, bare;
    for (int i = 0; i < runs; ++i) {
      ours.push_back(timeTo(QUILMARA_EXECUTABLE, {}, path, "[quilmara] app started OK"));
      bare.push_back(timeTo(MINIMAL_ENGINE, {path}, "", "loaded"));
    }
    const double o = median(times(ours, &Run::ms)), f = median(times(bare, &Run::ms));
    std::printf("drawing %-8s: start-up line %7.1f ms, bare engine %7.1f ms, ratio %.2f\n",
                qPrintable(path), o, f, o / f);
  }
  return 0;
}
