#pragma once

#include <cstdint>
#include <string>

#include "link/DeviceInfo.h"

// Which physical controller a link talks to: what its identity record says of it (serial number, device code
// and type, none of which a restart changes) and, where the system names it, the USB port it hangs on, which
// tells apart units that report the same serial number (fresh units all carry one default).
struct UnitIdentity {
  std::uint32_t serialNumber = 0;
  std::uint8_t deviceCode = 0;
  std::uint8_t deviceType = 0;
  std::string port{};  // empty: the system does not name ports

  static UnitIdentity Of(const DeviceInfo& info, std::string port);

  // The record is this unit's: the same serial number, device code and type.
  bool Describes(const DeviceInfo& info) const;
  // An interface on `otherPort` may be this unit: always when either port is unknown.
  bool MayHangOn(const std::string& otherPort) const;
};
