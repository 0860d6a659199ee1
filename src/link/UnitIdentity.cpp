/*
 * Captures a unit's record and port, which are then compared separately.
 */
#include "link/UnitIdentity.h"

#include <utility>

UnitIdentity UnitIdentity::Of(const DeviceInfo& info, std::string port) {
  return UnitIdentity{info.SerialNumber(), info.DeviceCode(), info.DeviceType(), std::move(port)};
}

bool UnitIdentity::Describes(const DeviceInfo& info) const {
  return info.SerialNumber() == serialNumber && info.DeviceCode() == deviceCode &&
         info.DeviceType() == deviceType;
}

// Only two known, differing ports rule a unit out: "1-1.2" against "1-1.3".
bool UnitIdentity::MayHangOn(const std::string& otherPort) const {
  return port.empty() || otherPort.empty() || port == otherPort;
}
