// Importing 2,500, 5,000, 10,000 and 20,000 new lines into an empty list through the real file
// dialog: from the click on "Importer" after the dialog's answer to the page's status line. The
// list takes 10,000 messages at most, so the 20,000-line file adds 10,000 and leaves the rest.
// Usage: import_bench [imports per size].
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

QFileDialog* openDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

QString writeLines(const QTemporaryDir& folder, int count) {
  const QString path = folder.filePath(QStringLiteral("lignes-%1.txt").arg(count));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) std::exit(1);
  for (int i = 0; i < count; ++i)
    file.write("Une pensée claire numéro " + QByteArray::number(i) + '\n');
  return path;
}

// The page's copy of its list (written after each change) names the stored version: the import
// is done, and the copy can go so that the next load starts from the empty list.
constexpr const char* kCopyWritten = R"js(
  const stored = localStorage.getItem('quilmara.messages.v1');
  const copy = await window.__quilmara.invoke('plugin:messages|read_copy');
  if (!copy) return false;
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(stored));
  const hash = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  return copy.recent[0] === hash;
)js";

// Milliseconds from the dialog's answer to the status line.
double importOnce(harness::Shell& shell, const QString& path) {
  std::filesystem::remove(std::filesystem::path(shell.dataFolder()) / "messages-copy.json");
  shell.eval("main", "localStorage.setItem('quilmara.messages.v1', '[]'); return true;");
  shell.reload("main");
  shell.waitFor("main", "document.readyState === 'complete'");
  shell.eval("main",
             "document.getElementById('transfer-status').textContent = '';"
             "document.getElementById('import-msgs').click(); return true;");
  QFileDialog* dialog = nullptr;
  if (!testsupport::pollUntil([&] { return (dialog = openDialog()) != nullptr; }, 30s)) {
    std::fprintf(stderr, "no file dialog\n");
    std::exit(1);
  }
  // Put into the name field as a person would type it: a path chosen with selectFile() outside
  // the dialog's folder makes accept() open a box of its own and wait there.
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  if (name == nullptr) std::exit(1);
  name->setText(path);
  const auto answered = Clock::now();
  static_cast<QDialog*>(dialog)->accept();  // QFileDialog makes it protected
  shell.waitFor("main", "document.getElementById('transfer-status').textContent !== ''", 600s);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - answered).count();
  const auto status =
      shell.eval("main", "return document.getElementById('transfer-status').textContent;");
  std::fprintf(stderr, "  %s\n", status.get<std::string>().c_str());
  if (!testsupport::pollUntil([&] { return shell.eval("main", kCopyWritten) == true; }, 60s)) {
    std::fprintf(stderr, "the page's copy of its list was not written\n");
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int imports = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  harness::Shell& shell = harness::Shell::start();
  const QTemporaryDir folder;
  importOnce(shell, writeLines(folder, 100));  // warm the engine's caches

  std::printf("import into an empty list, median of %d imports (ms)\n", imports);
  std::printf("%7s %7s %10s %13s\n", "lines", "added", "time", "ms per added");
  for (const int lines : {2500, 5000, 10000, 20000}) {
    const QString path = writeLines(folder, lines);
    std::vector<double> times;
    for (int i = 0; i < imports; ++i) times.push_back(importOnce(shell, path));
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const int added = std::min(lines, 10000);
    std::printf("%7d %7d %10.1f %13.3f\n", lines, added, median, median / added);
  }
  return 0;
}
