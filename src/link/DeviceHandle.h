#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/HidTransport.h"
#include "link/LinkResult.h"

// The controller's USB identity.
inline constexpr std::uint16_t ControllerVendorId = 0xFFFF;
inline constexpr std::uint16_t ControllerProductId = 0x2016;
inline constexpr const char* ControllerManufacturer = "QOR";
inline constexpr const char* ControllerProduct = "VELT4ON";

// Device strings are read into 256 UTF-16 units, terminator included.
inline constexpr std::size_t kDeviceStringUnits = 256;

// UTF-16 to 8-bit, one byte per unit: units below 256 keep their value, others become '?'. Stops at the
// first zero unit.
std::string NarrowDeviceString(std::u16string_view text);

// The paths of every present interface on `transport` that has the controller's ids and strings, in
// enumeration order. Opens each for its strings and closes it again. Brings the HID service up first:
// `result` gets LinkOk, what the service answered, or LinkNoPermission when none could be listed but an
// interface with the controller's ids could not be opened for lack of permission (the list is then empty).
std::vector<std::string> FindControllerPaths(HidTransport& transport, LinkResult& result);
