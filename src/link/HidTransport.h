#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/CommandPacket.h"
#include "link/LinkResult.h"

// An opened HID interface, as the transport hands it out. Opaque to everything but the transport.
struct HidDeviceTag;
using HidHandle = HidDeviceTag*;

// What a claim on an opened interface found.
enum class DeviceClaim {
  Taken,          // this program holds the controller until it lets go, closes the handle or ends
  HeldElsewhere,  // another process holds it: nothing may be sent now
  Unavailable,    // the system offers no claim on it; the exchange goes ahead unguarded
};

// Why Open gave no handle.
enum class OpenFailure {
  None,
  Unavailable,  // busy, gone or broken
  Denied,       // the interface is there, but this user lacks the permission to open it
};

struct HidInterfaceEntry {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  // The USB port the device hangs on, as the system names it ("1-1.2" on Linux); it stays when the device
  // leaves the bus and comes back (a restart), while the path may change. Empty when the system does not say.
  std::string port{};
};

// Exactly the operations the device handle needs from a HID stack. The hidapi adapter is the real one; the
// emulated controller offers another. All calls block; none processes window events.
class HidTransport {
 public:
  virtual ~HidTransport() = default;

  // Brings the HID service up: LinkOk, LinkNoLibrary (unavailable) or LinkNoFunction (lacks an operation).
  virtual LinkResult Init() = 0;
  // The present HID interfaces with these ids, in the system's enumeration order.
  virtual std::vector<HidInterfaceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
  // Opens one of the paths that Enumerate has just listed, for reading and writing, in one attempt; nullptr
  // when it cannot, with the reason in `failure` when one is given.
  virtual HidHandle Open(const std::string& path, OpenFailure* failure = nullptr) = 0;
  // The device's strings as UTF-16; false when the device cannot report them.
  virtual bool GetManufacturerString(HidHandle handle, std::u16string& text) = 0;
  virtual bool GetProductString(HidHandle handle, std::u16string& text) = 0;
  // Sends the 38 bytes (byte 0 the report id) as a feature report.
  virtual bool SendFeatureReport(HidHandle handle, const CommandPacket& packet) = 0;
  // Gets the feature report whose id is in byte 0 into all 38 bytes, report id included. On failure the
  // packet is left as it was.
  virtual bool GetFeatureReport(HidHandle handle, CommandPacket& packet) = 0;
  // Closing also ends the handle's claim.
  virtual void Close(HidHandle handle) = 0;

  // The controller's lock, shared by every program of ours on this machine whoever runs it: one of them at a
  // time exchanges reports with a controller. Claim does not wait, and taking a claim already taken through
  // the same handle succeeds. A transport whose devices no other process can reach has nothing to guard.
  virtual DeviceClaim Claim(HidHandle /*handle*/) { return DeviceClaim::Unavailable; }
  virtual void Unclaim(HidHandle /*handle*/) {}
};
