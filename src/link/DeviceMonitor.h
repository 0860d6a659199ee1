#pragma once

#include "link/DeviceInfo.h"
#include "link/LinkResult.h"

// The monitor's state, for the whole run.
struct MonitorState {
  DeviceInfo MonitorInfo;        // the record of the last poll
  bool DeviceConnected = false;  // true while a controller is considered present
  int DotCount = 0;              // dots behind the status text, 0..10
  // LinkNoPermission or LinkInUse while the log has said that the attached controller may not be opened, or
  // that another program holds it; LinkOk otherwise.
  LinkResult ReportedFault = LinkOk;
};

MonitorState& Monitor();
void ResetMonitorState();

// Shorthands for the flag that the language switch and the update's hand-over clear.
bool DeviceConnected();
void SetDeviceConnected(bool connected);

// The poll timer's tick: counts the hold-off down, or hides the gauge and polls.
void TimerQORNOVRATOUCHTestTimer();

// One poll: reads the identity record and announces connection and disconnection. Never shows a box.
LinkResult PollDevice();

// The four identity lines of a record, into the log pane.
void PrintDeviceInfo(const DeviceInfo& record);
