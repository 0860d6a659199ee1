#pragma once

#include <cstdint>
#include <string>

#include "link/DeviceInfo.h"

// A name for the controller that stays the same across restarts, ports and modes: it is built from the
// serial number alone ("velt4on-100200").
std::string ControllerId(std::uint32_t serialNumber);

// A controller as --json describes it: where it is, its USB identity, its stable id, the firmware it runs
// and its identity record.
std::string ControllerJson(const std::string& path, const DeviceInfo& info);
