#pragma once

#include <cstdint>

#include "link/DeviceInfo.h"
#include "link/LinkResult.h"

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

// The monitor's state, for the whole run.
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

MonitorState& Monitor();
void ResetMonitorState();

// Shorthands for the flag that the language switch and the update's hand-over clear.
bool DeviceConnected();
void SetDeviceConnected(bool connected);

// Starts the watch for the controller's return running `version`.
void ExpectReturn(std::uint16_t version);

// The poll timer's tick: counts the hold-off down, or hides the gauge and polls.
void TimerQORNOVRATOUCHTestTimer();

// One poll: reads the identity record and announces connection and disconnection. Never shows a box.
LinkResult PollDevice();

// The four identity lines of a record, into the log pane.
void PrintDeviceInfo(const DeviceInfo& record);
