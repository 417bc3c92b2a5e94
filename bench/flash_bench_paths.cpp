/*
 * Compares the CPU share of the whole program with that of a bare engine process, on the software
 * path and then the hardware path. Each run starts its own process, waits for the page, lets it
 * settle, measures for the given seconds and ends the process before the next run begins, so that
 * the two don't add to each other's load.
 */
#include "flash_bench_paths.h"

#include <QProcess>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "flash_bench_cpu.h"
#include "tests/app/app_session.h"

namespace flash_bench {
namespace {

void settle() {
  // A condition that never holds makes the poll last its whole timeout.
  apptest::pollUntil([] { return false; }, std::chrono::seconds(3));
}

void wait(int seconds) {
  apptest::pollUntil([] { return false; }, std::chrono::seconds(seconds));
}

// The program forced onto `path`, flashing 12 ms once a second (the closest flashes may come).
double program(const char* path, int seconds) {
  const int port = apptest::PageDebugger::freePort();
  apptest::App app(std::nullopt, {apptest::PageDebugger::environment(port),
                                  QString("QUILMARA_RENDERING=") + path});
  apptest::startedControlWindow(app);
  apptest::PageDebugger overlay(port, "/overlay.html");
  apptest::pollUntil([&] {
    return overlay.evaluate("document.readyState === 'complete' && '__quilmara' in window") == true;
  });
  const nlohmann::json config = {
      {"durationMs", 12}, {"minInterval", 1}, {"maxInterval", 1}, {"testMode", false}};
  // The page sends both events to itself, the configuration first, so that flashing starts with
  // these values.
  overlay.evaluate(
      "(async () => {"
      "  const { emitTo } = await import(new URL('/assets/event-9h3ri8hZ.js', location.href));"
      "  await emitTo('overlay', 'qmr-config', " +
      config.dump() +
      ");"
      "  await emitTo('overlay', 'qmr-start', {});"
      "  return true;"
      "})()");
  settle();
  // Rooted at the program's pid, which leaves this bench's own polling out of the figure.
  const double share = shareOfOneCore(app.pid(), [&] { wait(seconds); });
  app.terminate();
  app.waitForExit();
  return share;
}

double bareEngine(const char* path, int seconds) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(apptest::x().display()));
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  env.insert("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
  process.setProcessEnvironment(env);
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(MINIMAL_ENGINE, {path, "flash"});
  QByteArray out;
  const bool loaded = apptest::pollUntil(
      [&] {
        // Output is gathered across polls, since the awaited word may arrive split over two reads.
        out += process.readAllStandardOutput();
        return out.contains("loaded") || process.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60));
  // Stays at -1 when the page never loads, which the caller prints as -100.000 %.
  double share = -1;
  // The poll also succeeds when the process has exited, so the output decides whether there is
  // anything to measure.
  if (loaded && out.contains("loaded")) {
    settle();
    share = shareOfOneCore(process.processId(), [&] { wait(seconds); });
  }
  process.terminate();
  process.waitForFinished(30000);
  return share;
}

}  // namespace

void cpuWhileFlashingOnEachPath(int seconds) {
  std::printf(
      "== CPU of all processes while flashing once a second for %d s (12 ms flashes),"
      " share of one core, under a private X server\n",
      seconds);
  for (const char* path : {"software", "hardware"}) {
    const double ours = program(path, seconds);
    const double bare = bareEngine(path, seconds);
    std::printf("%-8s program %.3f %%, bare engine showing the overlay page %.3f %%\n", path,
                100 * ours, 100 * bare);
  }
}

}  // namespace flash_bench
