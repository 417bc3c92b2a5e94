#include "tests/app/tmpfs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace apptest {
namespace {

bool run(const QStringList& command) {
  QProcess process;
  process.start(command.first(), command.mid(1));
  return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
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
