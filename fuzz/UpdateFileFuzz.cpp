// Any bytes as an update file. The loader must accept exactly the valid files (an image of at least one byte,
// at most 8192 bytes in all, the CRC-16/XMODEM trailer as the file builder computes it, the serial number 0
// or the controller's), describe an accepted file exactly, and reject every other one with one error box.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "LinkTestEnvironment.h"
#include "sim/UpdateFileBuilder.h"
#include "update/UpdateFile.h"

namespace {

constexpr std::uint32_t kControllerSerial = 100200;

bool Valid(const std::uint8_t* data, std::size_t size) {
  if (size <= kUpdateFileMinSize || size > kUpdateFileMaxSize) {
    return false;
  }
  const auto stored = static_cast<std::uint16_t>(data[size - 2] | (data[size - 1] << 8));
  if (ReferenceCrc16Xmodem(data, size - kUpdateChecksumSize) != stored) {
    return false;
  }
  const std::uint32_t serial =
      static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
      (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  return serial == 0 || serial == kControllerSerial;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Files larger than the limit are all rejected alike; a little past it is enough to show that.
  if (size > kUpdateFileMaxSize + 64) {
    return -1;
  }
  LinkTestEnvironment env;
  DeviceInfo device;
  device.SetSerialNumber(kControllerSerial);
  Require(WriteFileBytes(ScratchUpdateFile(), std::vector<std::uint8_t>(data, data + size)),
          "the file is written");

  const UpdateFileLoad load = LoadUpdateFile(ScratchUpdateFile(), device, env.shell, env.shell);
  const int accepted = load.accepted ? 1 : 0;

  const bool valid = Valid(data, size);
  Require(accepted == (valid ? 1 : 0), "accepted exactly when valid");
  Require(env.shell.boxes.size() == (valid ? 0u : 1u), "one box for a rejected file");
  const UpdateState& state = load.file;
  if (valid) {
    Require(state.UpdateFileLength == static_cast<std::int32_t>(size), "the length kept");
    for (std::size_t i = 0; i < state.UpdateFileBuffer.size(); ++i) {
      Require(state.UpdateFileBuffer[i] == (i < size ? data[i] : 0), "the file, then zeros");
    }
    const UpdateHeader header = ParseUpdateHeader(data);
    Require(state.Header.applicationVersion == header.applicationVersion, "the header kept");
    Require(state.Header.deviceCode == header.deviceCode && state.Header.deviceType == header.deviceType,
            "the header kept");
  }
  return 0;
}
