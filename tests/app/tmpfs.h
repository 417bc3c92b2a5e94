// A small file system of its own for a test's folder. As root, permission bits do not stop
// writes, so a folder that really refuses them is a tmpfs made full or read-only.
#pragma once

#include <QString>

namespace apptest {

class Tmpfs {
 public:
  // Mounts a tmpfs of `size` (mount's notation: "1m", "256m") at `dir`, made if missing.
  Tmpfs(const QString& dir, const QString& size);
  ~Tmpfs();
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool mounted() const { return mounted_; }
  bool makeReadOnly() const;
  // Fills it up with a file outside the folders the program uses.
  void fill() const;

 private:
  QString dir_;
  bool mounted_ = false;
};

}  // namespace apptest
