#pragma once

#include "link/HidTransport.h"

// The real HID stack through hidapi (hidraw on Linux, HID.DLL on Windows).
class HidapiTransport final : public HidTransport {
 public:
  ~HidapiTransport() override;

  LinkResult Init() override;
  std::vector<HidInterfaceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  HidHandle Open(const std::string& path, OpenFailure* failure = nullptr) override;
  bool GetManufacturerString(HidHandle handle, std::u16string& text) override;
  bool GetProductString(HidHandle handle, std::u16string& text) override;
  bool SendFeatureReport(HidHandle handle, const CommandPacket& packet) override;
  bool GetFeatureReport(HidHandle handle, CommandPacket& packet) override;
  void Close(HidHandle handle) override;
  // The lock on the interface's node (see NodeLock).
  DeviceClaim Claim(HidHandle handle) override;
  void Unclaim(HidHandle handle) override;

 private:
  bool initialised_ = false;
};
