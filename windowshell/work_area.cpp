/*
 * Limits the client size to what the area leaves once the frame is subtracted, then centres client
 * and frame together.
 */
#include "windowshell/work_area.h"

#include <algorithm>

namespace windowshell {
namespace {

// Centred on [start, start + room), never before start.
int centredStart(int start, int room, int length) {
  return start + std::max(0, (room - length) / 2);
}

}  // namespace

Placement centredIn(const QRect& area, const QSize& wanted, const QMargins& frame) {
  const QSize frameExtra(frame.left() + frame.right(), frame.top() + frame.bottom());
  // For example, area width 1000 with 16 of frame cuts a wanted 1200 to 984. The 1x1 floor keeps
  // the limit positive when the frame alone fills the area; outer can then exceed it, which
  // centredStart clamps.
  const QSize client = wanted.boundedTo((area.size() - frameExtra).expandedTo(QSize(1, 1)));
  const QSize outer = client + frameExtra;
  return {QPoint(centredStart(area.x(), area.width(), outer.width()),
                 centredStart(area.y(), area.height(), outer.height())),
          client};
}

}  // namespace windowshell
