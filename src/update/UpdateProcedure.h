#pragma once

#include "link/DeviceInfo.h"
#include "link/LinkResult.h"

#include <string>

// The two toolbar commands. Both report their failures themselves, once, in an error box.

// The firmware update, from reading the controller's identity to the success notice.
void RunUpdate();

// The reset command and its error box; returns the command's result.
LinkResult RunReset();

// The pieces of the update.
LinkResult ReadDeviceConfig(DeviceInfo& record);
std::string ChooseUpdateFile();
void RememberUpdateDir(const std::string& path);
void FlashUpdate();
LinkResult ResetDevice();
