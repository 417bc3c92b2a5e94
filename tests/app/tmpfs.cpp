#include "tests/app/tmpfs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace apptest {
namespace {

bool run(const QStringList& command) {
  std::vector<std::string> argv;
  for (const QString& word : command) argv.push_back(word.toStdString());
  return testsupport::runToEnd(argv, std::chrono::seconds(15)).status == 0;
}

}  // namespace

Tmpfs::Tmpfs(const QString& dir, const QString& size) : dir_(dir) {
  QDir().mkpath(dir_);
  mounted_ = run({"mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", dir_});
}

Tmpfs::~Tmpfs() {
  if (mounted_) run({"umount", dir_});
}

bool Tmpfs::makeReadOnly() const {
  return run({"mount", "-o", "remount,ro", dir_});
}

void Tmpfs::fill() const {
  QFile filler(dir_ + "/filler");
  if (!filler.open(QIODevice::WriteOnly)) return;
  // Down to the last byte: a file of a few bytes would still fit in what big blocks leave.
  for (qsizetype size = 1 << 20; size > 0; size /= 2) {
    const QByteArray block(size, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
}

}  // namespace apptest
