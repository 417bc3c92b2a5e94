#include "tests/support/poll.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace testsupport {

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  // Quick answers (a page's) are seen at once; slow conditions (a window manager's) are not
  // asked for in a tight loop of child processes.
  unsigned long pause = 500;
  while (!done()) {
    if (timer.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(pause);
    pause = std::min(pause * 2, 20000ul);
  }
  return true;
}

}  // namespace testsupport
