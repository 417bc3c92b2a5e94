// Time from exec to the start-up line, against the bare engine loading the same two pages, both
// under the same private X server, alternating runs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/app/app_session.h"

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds from start until the program prints `line` (on stderr when `onStderr`).
double timeTo(const QString& program, const QByteArray& line, bool onStderr = false) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(apptest::XSession::instance().display()));
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  env.insert("XDG_DATA_HOME", "/tmp/quilmara-startup-bench");
  process.setProcessEnvironment(env);
  QElapsedTimer timer;
  timer.start();
  process.start(program, {});
  QByteArray out;
  apptest::pollUntil(
      [&] {
        out += onStderr ? process.readAllStandardError() : process.readAllStandardOutput();
        return out.contains(line) || process.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60));
  const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  process.terminate();
  process.waitForFinished();
  return out.contains(line) ? elapsed : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  std::vector<double> ours, ready, floor;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(timeTo(QUILMARA_EXECUTABLE, "[quilmara] app started OK"));
    ready.push_back(timeTo(QUILMARA_EXECUTABLE, "[quilmara] control ready", true));
    floor.push_back(timeTo(MINIMAL_ENGINE, "loaded"));
  }
  const double a = median(ours), r = median(ready), b = median(floor);
  std::printf("exec -> start-up line (quilmara):           %7.1f ms (median of %d)\n", a, runs);
  std::printf("exec -> control page ready (quilmara):      %7.1f ms\n", r);
  std::printf("exec -> both pages loaded (bare engine):    %7.1f ms\n", b);
  std::printf("start-up line / bare engine: %.2f (goal: within 1.2)\n", a / b);
  std::printf("control page ready / bare engine: %.2f\n", r / b);
  return 0;
}
