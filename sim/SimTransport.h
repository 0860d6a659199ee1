#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/DeviceHandle.h"
#include "link/HidTransport.h"
#include "sim/EmulatedController.h"

// One HID interface on the emulated bus: its identity as enumeration and the string queries show it, and the
// transport-level faults it suffers. Strings are UTF-16, so units of 256 and above can be tried.
struct SimDeviceSpec {
  std::string path;
  std::uint16_t vendorId = ControllerVendorId;
  std::uint16_t productId = ControllerProductId;
  std::u16string manufacturer = u"QOR";
  std::u16string product = u"VELT4ON";
  std::string port{};              // the USB port enumeration reports; empty: the system names none
  bool openFails = false;          // held by someone else: Open gives nullptr
  bool openDenied = false;         // this user lacks the permission: Open gives nullptr and says so
  bool manufacturerFails = false;  // the manufacturer string cannot be read
  bool productFails = false;       // the product string cannot be read
  bool claimedElsewhere = false;   // another process holds the controller: every claim finds it held
  int claimRefusals = 0;           // another process's exchange: the next claims find it held, one each
};

// The in-process HID stack: a bus of emulated devices, each backed by an EmulatedController (shared with the
// test, which keeps its own copy to inject faults and read back what arrived). Single-threaded. Destroying it
// while it is installed uninstalls it first.
class SimTransport final : public HidTransport {
 public:
  SimTransport() = default;
  ~SimTransport() override = default;
  SimTransport(const SimTransport&) = delete;
  SimTransport& operator=(const SimTransport&) = delete;

  // Devices enumerate in the order they were added, while their controller is present.
  void AddDevice(SimDeviceSpec spec, EmulatedController controller);
  SimDeviceSpec& Device(std::size_t index) { return devices_[index].spec; }

  // What Init answers: LinkOk, LinkNoLibrary or LinkNoFunction.
  LinkResult initResult = LinkOk;

  // Counts of what the link asked for, and the handles it holds now.
  int initCalls = 0;
  int enumerateCalls = 0;
  int openCalls = 0;
  std::size_t OpenHandleCount() const { return handles_.size(); }
  // Calls with a handle that was never opened or already closed: always a fault of the caller.
  int unknownHandleUses = 0;
  // Claims taken, claims let go by Unclaim (a close ends one too, uncounted here), and reports sent or asked
  // for through a handle without a claim.
  int claimsTaken = 0;
  int claimsLetGo = 0;
  int unclaimedReports = 0;

  LinkResult Init() override;
  std::vector<HidInterfaceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  HidHandle Open(const std::string& path, OpenFailure* failure = nullptr) override;
  bool GetManufacturerString(HidHandle handle, std::u16string& text) override;
  bool GetProductString(HidHandle handle, std::u16string& text) override;
  bool SendFeatureReport(HidHandle handle, const CommandPacket& packet) override;
  bool GetFeatureReport(HidHandle handle, CommandPacket& packet) override;
  void Close(HidHandle handle) override;
  // As a lock on the node would: one open handle of a device at a time holds it, and never while the spec
  // says another process does.
  DeviceClaim Claim(HidHandle handle) override;
  void Unclaim(HidHandle handle) override;

 private:
  struct SimDevice {
    SimDeviceSpec spec;
    EmulatedController controller;
  };
  struct SimHandle {
    std::size_t device;
    std::uint32_t generation;  // of the controller when opened: a restart or unplug makes the handle stale
    bool claimed = false;
  };

  // One of the device's strings, unless the handle is not live or the spec makes that string fail.
  bool ReadString(HidHandle handle, std::u16string SimDeviceSpec::*text, bool SimDeviceSpec::*fails,
                  std::u16string& out);
  // The device behind a live handle, or nullptr when the handle is unknown, stale or its device absent.
  SimDevice* LiveDevice(HidHandle handle);
  // The handle's place in handles_ (end, counted as an unknown use, when it is none of ours).
  std::vector<std::unique_ptr<SimHandle>>::iterator FindHandle(HidHandle handle);
  // The handle as opened, or nullptr (counted) when it is unknown.
  SimHandle* KnownHandle(HidHandle handle);
  // Counts a report through a handle that holds no claim.
  void NoteReport(HidHandle handle);

  std::vector<SimDevice> devices_;
  std::vector<std::unique_ptr<SimHandle>> handles_;
};
