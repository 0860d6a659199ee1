#pragma once

#include "link/DeviceInfo.h"
#include "link/LinkResult.h"
#include "update/UpdateFile.h"

#include <string>

// The two toolbar commands. Both report their failures themselves, once, in an error box.

// How an update ended. The window ignores it (the user has seen the boxes); a command-line face maps it to
// its exit code. Done: the notice shows, the controller acknowledged every block of the transfer.
enum class UpdateOutcome {
  Done,
  WrittenNotConfirmed,  // every block but the last acknowledged, the last one's answer never came
  NoController,         // the controller's identity could not be read
  Cancelled,            // no file chosen (dialog cancelled, or the settings or the dialog failed)
  FileRejected,         // the file failed its size, read, checksum or serial test
  NotForDevice,         // another device code or type
  Declined,             // the same or an older version, not confirmed
  TransferFailed,       // the hand-over or the transfer failed; the firmware message was shown
};

// The firmware update, from reading the controller's identity to the success notice.
UpdateOutcome RunUpdate();

// The reset command and its error box; returns the command's result.
LinkResult RunReset();

// The pieces of the update.
LinkResult ReadDeviceConfig(DeviceInfo& record);
std::string ChooseUpdateFile();
void RememberUpdateDir(const std::string& path);
// The checks against `device`, the questions, the hand-over and the transfer of the file that `update` holds,
// once LoadUpdateFile has accepted it.
UpdateOutcome FlashUpdate(const DeviceInfo& device, const UpdateState& update);
LinkResult ResetDevice();
