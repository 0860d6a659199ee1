#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/ControllerLink.h"
#include "link/DeviceInfo.h"
#include "link/DeviceMonitor.h"
#include "link/LinkResult.h"
#include "update/UpdateFile.h"
#include "update/UpdateShell.h"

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
  UnitAmbiguous,        // another attached controller has the same identity, and no port tells them apart
};

// What an update did: its outcome, the controller's identity as it read it, and the header of the file it
// loaded (the version written; zeros when no file passed its checksum).
struct UpdateResult {
  UpdateOutcome outcome = UpdateOutcome::NoController;
  DeviceInfo device;
  UpdateHeader header;
};

// Where the update gets its file once it has read the controller's identity: an empty path cancels.
using UpdateFileSource = std::function<std::string()>;

// The firmware update of the controller behind `link`, from reading its identity to the success notice, with
// `monitor` watching it through the hand-over and restarts. Boxes, questions and the notice go to `host`, the
// log lines and the gauge to the link's shell.
UpdateResult RunUpdate(ControllerLink& link, DeviceMonitor& monitor, const UpdateFileSource& chooseFile,
                       UpdateShell& host);
UpdateResult RunUpdate(ControllerLink& link, DeviceMonitor& monitor, const std::string& path,
                       UpdateShell& host);
// The same with the file already read whole (`contents`, from `path`): exactly those bytes are checked and
// written, whatever happens to the file meanwhile.
UpdateResult RunUpdate(ControllerLink& link, DeviceMonitor& monitor, const UpdateState& contents,
                       const std::string& path, UpdateShell& host);

// The reset command and its error box; returns the command's result.
LinkResult RunReset(ControllerLink& link, UpdateShell& host);

// The pieces of the update.
LinkResult ReadDeviceConfig(ControllerLink& link, DeviceInfo& record);

// One update's companions.
struct UpdateRun {
  ControllerLink& link;
  DeviceMonitor& monitor;
  UpdateShell& host;
};

// The checks against `device`, the questions, the hand-over and the transfer of the file that `update` holds,
// once LoadUpdateFile has accepted it.
UpdateOutcome FlashUpdate(UpdateRun& run, const DeviceInfo& device, const UpdateState& update);
LinkResult ResetDevice(ControllerLink& link);
