// Memory of the program against the bare engine's floor (minimal_engine, the same two pages in
// two plain views): proportional set size (PSS) of every process of each, 10 s after start, both
// under the same private X server, alternating starts; the median of each and their ratio, and
// where the difference lies, by kind of process. One row per drawing path, each drawing the same
// way: the program forced with QUILMARA_RENDERING, the bare engine told by its argument; and the
// bare engine again with its overlay view laid as the program lays its overlay (transparent, over
// the whole screen), which shows what the overlay's full-screen window itself costs.
// Usage: memory_bench [starts] [settle seconds].
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/process_memory.h"
#include "tests/app/app_session.h"

namespace {

using process_memory::Breakdown;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Starts `program` with fresh data folders, waits for `line` on standard output and `settle`
// seconds more, and returns its processes' memory.
Breakdown measure(const QString& program, const QStringList& arguments, const QString& path,
                  const QByteArray& line, int settleSeconds) {
  QTemporaryDir home;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(apptest::XSession::instance().display()));
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  env.insert("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  env.insert("QUILMARA_RENDERING", path);
  QFile::setPermissions(home.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  process.setProcessEnvironment(env);
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, arguments);
  QByteArray out;
  const bool started = apptest::pollUntil(
      [&] {
        out += process.readAllStandardOutput();
        return out.contains(line) || process.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60));
  Breakdown memory;
  if (started && out.contains(line)) {
    apptest::pollUntil([] { return false; }, std::chrono::seconds(settleSeconds));
    memory = process_memory::ofTree(process.processId());
  }
  process.terminate();
  process.waitForFinished(30000);
  return memory;
}

void print(const char* title, const std::vector<Breakdown>& runs) {
  std::map<std::string, std::vector<double>> kinds;
  std::vector<double> totals;
  for (const Breakdown& run : runs) {
    totals.push_back(run.totalMiB());
    for (const auto& [kind, kib] : run.byKind)
      kinds[kind].push_back(static_cast<double>(kib) / 1024.0);
  }
  std::printf("%s: median %.1f MiB PSS (", title, median(totals));
  for (std::size_t i = 0; i < totals.size(); ++i) std::printf("%s%.0f", i ? " " : "", totals[i]);
  std::printf(")\n");
  for (const auto& [kind, values] : kinds) {
    std::printf("  %-34s %7.1f MiB (median)\n", kind.c_str(), median(values));
  }
}

double medianTotal(const std::vector<Breakdown>& runs) {
  std::vector<double> totals;
  for (const auto& run : runs) totals.push_back(run.totalMiB());
  return median(totals);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int starts = argc > 1 ? std::atoi(argv[1]) : 5;
  const int settle = argc > 2 ? std::atoi(argv[2]) : 10;
  std::printf("PSS of all processes, %d s after start, %d alternating starts each\n", settle,
              starts);
  std::vector<std::pair<QString, double>> ratios;
  for (const QString path : {"software", "hardware"}) {
    std::vector<Breakdown> ours, floor, overlayFloor;
    for (int i = 0; i < starts; ++i) {
      ours.push_back(measure(QUILMARA_EXECUTABLE, {}, path, "[quilmara] app started OK", settle));
      floor.push_back(measure(MINIMAL_ENGINE, {path}, path, "loaded", settle));
      overlayFloor.push_back(measure(MINIMAL_ENGINE, {path, "overlay"}, path, "loaded", settle));
    }
    std::printf("-- drawing %s\n", qPrintable(path));
    print("quilmara", ours);
    print("bare engine (minimal_engine)", floor);
    print("bare engine, overlay laid as the program's", overlayFloor);
    ratios.emplace_back(path, medianTotal(ours) / medianTotal(floor));
    ratios.emplace_back(path + ", against the bare engine with the full-screen overlay",
                        medianTotal(ours) / medianTotal(overlayFloor));
  }
  for (const auto& [path, ratio] : ratios) {
    std::printf("quilmara / bare engine, drawing %s: %.2f (goal: at most 1.1)\n", qPrintable(path),
                ratio);
  }
  return 0;
}
