#pragma once

#include "link/DeviceInfo.h"
#include "link/LinkResult.h"

#include <string>

// The two toolbar commands. Both report their failures themselves, once, in an error box.

// How an update ended. The window ignores it; the command-line program turns it into its exit code.
enum class UpdateOutcome {
  Done,            // every block written, the notice shown
  NoController,    // the controller's identity could not be read
  Cancelled,       // no file chosen
  FileRejected,    // the file failed its own checks or the serial number
  NotForDevice,    // another device code or type
  Declined,        // the same or an older version, not confirmed
  TransferFailed,  // the hand-over or a block failed
};

// The firmware update, from reading the controller's identity to the success notice.
UpdateOutcome RunUpdate();

// The reset command and its error box; returns the command's result.
LinkResult RunReset();

// The pieces of the update.
LinkResult ReadDeviceConfig(DeviceInfo& record);
std::string ChooseUpdateFile();
void RememberUpdateDir(const std::string& path);
UpdateOutcome FlashUpdate();
LinkResult ResetDevice();
