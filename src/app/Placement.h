#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// Where a box or a dialog goes over the main window: centred horizontally, its centre `belowCentre` pixels
// below the window's centre. Every half is taken of each term by itself, truncating toward zero. A frame
// whose size could not be read is placed as if it measured 400 x 400. Nothing keeps the result on the screen.
QPoint CentredPlacement(const QRect& mainFrame, std::optional<QSize> frameSize, int belowCentre);

// The offset of a message box below the window's centre; dialogs are centred exactly.
inline constexpr int kBoxBelowCentre = 50;

// A frame size as read from a window: none when it has no extent yet.
std::optional<QSize> ReadableSize(const QRect& frame);
