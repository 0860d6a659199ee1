#pragma once

#include <memory>

#include "link/HidTransport.h"

// The real HID stack on Windows: SetupAPI lists the HID interfaces, HID.DLL talks to them. HID.DLL is loaded
// by name at Init, so that a system without it, or without one of its operations, gives LinkNoLibrary or
// LinkNoFunction instead of a program that does not start.
class HidTransportWindows final : public HidTransport {
 public:
  HidTransportWindows();
  ~HidTransportWindows() override;

  LinkResult Init() override;
  std::vector<HidInterfaceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  HidHandle Open(const std::string& path, OpenFailure* failure = nullptr) override;
  bool GetManufacturerString(HidHandle handle, std::u16string& text) override;
  bool GetProductString(HidHandle handle, std::u16string& text) override;
  bool SendFeatureReport(HidHandle handle, const CommandPacket& packet) override;
  bool GetFeatureReport(HidHandle handle, CommandPacket& packet) override;
  void Close(HidHandle handle) override;

  struct Library;

 private:
  std::unique_ptr<Library> library_;
};
