/*
 * Makes the pause between two polls run pending Qt events.
 */
#include <QCoreApplication>
#include <QThread>

#include "tests/support/poll.h"

namespace testsupport {

void pauseBetweenPolls(std::chrono::microseconds pause) {
  // Events get at most about 5 ms, so a steady stream of them cannot hold up the next poll.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QThread::usleep(static_cast<unsigned long>(pause.count()));
}

}  // namespace testsupport
