/*
 * Works out where a box or dialog goes over the main window and rejects frame sizes without
 * extent.
 */
#include "app/Placement.h"

namespace {
constexpr QSize kUnreadableFrame{400, 400};
}

QPoint CentredPlacement(const QRect& mainFrame, std::optional<QSize> frameSize, int belowCentre) {
  const QSize size = frameSize.value_or(kUnreadableFrame);
  // With left 100, width 801 and size 400: 100 + 400 - 200 = 300.
  const int x = mainFrame.left() + mainFrame.width() / 2 - size.width() / 2;
  const int y = mainFrame.top() + mainFrame.height() / 2 - size.height() / 2;
  return {x, y + belowCentre};
}

std::optional<QSize> ReadableSize(const QRect& frame) {
  if (frame.width() <= 0 || frame.height() <= 0) {
    return std::nullopt;
  }
  return frame.size();
}
