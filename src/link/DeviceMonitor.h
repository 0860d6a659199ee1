#pragma once

#include <cstdint>
#include <string>

#include "link/ControllerLink.h"
#include "link/DeviceInfo.h"
#include "link/LinkResult.h"
#include "link/LinkShell.h"

// After an update whose every block the controller acknowledged: the monitor says in the log pane how the
// controller comes back (its application with the expected version, another version, its loader, or not at
// all within the time).
struct ReturnWatch {
  bool armed = false;
  std::uint16_t version = 0;
  std::uint32_t since = 0;
  bool left = false;      // a poll has missed it since
  bool inLoader = false;  // the last poll that found it saw its loader
};

// What the monitor knows of its controller.
struct MonitorState {
  DeviceInfo MonitorInfo;        // the record of the last poll
  bool DeviceConnected = false;  // true while a controller is considered present
  int DotCount = 0;              // dots behind the status text, 0..10
  // LinkNoPermission or LinkInUse while the log has said that the attached controller may not be opened, or
  // that another program holds it; LinkOk otherwise.
  LinkResult ReportedFault = LinkOk;
  ReturnWatch Return;
};

inline constexpr std::uint32_t kReturnWatchMs = 10000;
inline constexpr std::uint32_t kPollIntervalMs = 200;

// Watches one controller through its link: polls its identity on the poll timer's tick, announces it coming
// and going in the link's shell, and lets the procedures wait for its return. The face that owns the timer
// drives the tick: the window's 200 ms timer calls TimerQORNOVRATOUCHTestTimer, a face without timers of its
// own calls RunDueTick from its event loop.
class DeviceMonitor {
 public:
  // The timer's first tick comes due 200 ms after this.
  explicit DeviceMonitor(ControllerLink& link);
  DeviceMonitor(const DeviceMonitor&) = delete;
  DeviceMonitor& operator=(const DeviceMonitor&) = delete;

  ControllerLink& Link() { return link_; }
  MonitorState& State() { return state_; }
  const MonitorState& State() const { return state_; }

  // The flag that the language switch and the update's hand-over clear.
  bool DeviceConnected() const { return state_.DeviceConnected; }
  void SetDeviceConnected(bool connected) { state_.DeviceConnected = connected; }

  // Starts the watch for the controller's return running `version`.
  void ExpectReturn(std::uint16_t version);

  // The poll timer: on or off, as the shell is told.
  void SetPollTimerEnabled(bool enabled);
  bool PollTimerEnabled() const { return timerEnabled_; }

  // The poll timer's tick: counts the hold-off down, or hides the gauge and polls.
  void TimerQORNOVRATOUCHTestTimer();

  // The timer for a face without one: runs the tick when the timer is on and 200 ms have passed since the
  // last, unless a tick or a transaction is under way (as a window timer does not fire inside itself, and the
  // link processes events once after a failed receive).
  void RunDueTick();
  // Whether RunDueTick would tick now.
  bool TickDue() const;
  // Milliseconds until RunDueTick next has something to do; 0 when due, kPollIntervalMs when the
  // timer is off.
  std::uint32_t NextTickIn() const;

  // One poll: reads the identity record and announces connection and disconnection. Never shows a box.
  LinkResult PollDevice();

  // The controller went away (a restart, or an unplug): clears DeviceConnected, so that the next poll that
  // finds it counts as a new connection, and waits up to `waits` times `stepMs`, processing events, for
  // that. The last wait ends the look without a glance. True when it was seen again. With a hotplug watch,
  // a change on the bus during the waits is polled at once rather than on the timer's next tick, and the
  // bus is looked at every kBusLookIntervalMs even without one.
  bool AwaitReturn(int waits, std::uint32_t stepMs);

 private:
  // ", serial number N" of the controller watched, when several are attached; else nothing.
  std::string WatchedSerial() const;
  // Pumps events for `milliseconds`; a change the hotplug watch reports meanwhile is polled at once, and a
  // connection seen ends the wait. The bus is looked at kBusLookIntervalMs after the last look in any case.
  void PumpWatching(std::uint32_t milliseconds);

  ControllerLink& link_;
  MonitorState state_;
  bool timerEnabled_ = false;
  bool ticking_ = false;
  std::uint32_t lastTick_;
  // When a wait for the controller last looked at the bus.
  std::uint32_t lastBusLook_ = 0;
};

// The four identity lines of a record, into a shell's log pane.
void PrintDeviceInfo(LinkShell& shell, const DeviceInfo& record);
