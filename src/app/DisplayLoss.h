#pragma once

// Qt's X11 support ends the program at once (exit code 1) when the connection to the display breaks: the X
// server ended, or the network to a remote display went. In the middle of an update that would leave the
// controller half-written. While a DisplayLossHold lives (a procedure on the controller runs), the break is
// kept from Qt: the action set below is queued once on the event loop (the program closes its window as a
// signal would: boxes dismissed, nothing asked), the procedure runs to its end without a display, and the
// program then ends by itself. Outside a hold, or with no X11 display (Windows, Wayland, offscreen), nothing
// changes.
class DisplayLossHold {
 public:
  DisplayLossHold();
  ~DisplayLossHold();
  DisplayLossHold(const DisplayLossHold&) = delete;
  DisplayLossHold& operator=(const DisplayLossHold&) = delete;

  // What the program does when the display is lost during a hold; set once at the start.
  static void SetLossAction(void (*action)());
  // Whether a display was lost during a hold (it stays so: the program has no display any more).
  static bool DisplayLost();
};
