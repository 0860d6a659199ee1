/*
 * Serves HID calls in memory by finding the addressed device and passing feature reports on to its
 * emulated controller. Opening a path records the device's index and the controller's current
 * generation in a handle record; string and report calls go back through that record and fail once
 * the controller is absent or its generation has moved on. Claims are kept on the handle record,
 * while the settings that refuse them sit in the device's spec. Since handles find devices by
 * index, the order of devices_ must not change while handles are open.
 */
#include "sim/SimTransport.h"

#include <algorithm>

void SimTransport::AddDevice(SimDeviceSpec spec, EmulatedController controller) {
  devices_.push_back({std::move(spec), std::move(controller)});
}

LinkResult SimTransport::Init() {
  ++initCalls;
  return initResult;
}

std::vector<HidInterfaceEntry> SimTransport::Enumerate(std::uint16_t vendorId, std::uint16_t productId) {
  ++enumerateCalls;
  std::vector<HidInterfaceEntry> entries;
  for (SimDevice& device : devices_) {
    if (device.spec.vendorId == vendorId && device.spec.productId == productId &&
        device.controller.IsPresent()) {
      entries.push_back({device.spec.path, device.spec.vendorId, device.spec.productId, device.spec.port});
    }
  }
  return entries;
}

HidHandle SimTransport::Open(const std::string& path, OpenFailure* failure) {
  ++openCalls;
  // Stays the answer both when no present device has this path and when the spec makes the open
  // fail.
  OpenFailure why = OpenFailure::Unavailable;
  HidHandle handle = nullptr;
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    SimDevice& device = devices_[i];
    // An absent device is passed over, so a later entry with the same path can still match; the
    // first present match decides the result.
    if (device.spec.path != path || !device.controller.IsPresent()) {
      continue;
    }
    if (device.spec.openDenied) {
      why = OpenFailure::Denied;
    } else if (!device.spec.openFails) {
      // The record's address serves as the HidHandle, so each record has its own allocation:
      // growing handles_ moves the pointers, not the records.
      handles_.push_back(std::make_unique<SimHandle>(SimHandle{i, device.controller.Generation()}));
      handle = reinterpret_cast<HidHandle>(handles_.back().get());
      why = OpenFailure::None;
    }
    break;
  }
  if (failure != nullptr) {
    *failure = why;
  }
  return handle;
}

SimTransport::SimDevice* SimTransport::LiveDevice(HidHandle handle) {
  const SimHandle* held = KnownHandle(handle);
  if (held == nullptr) {
    return nullptr;
  }
  SimDevice& device = devices_[held->device];
  // Presence alone is not enough: a handle opened at generation 3 stays dead when the controller
  // is back on the bus at generation 5.
  if (!device.controller.IsPresent() || device.controller.Generation() != held->generation) {
    return nullptr;
  }
  return &device;
}

bool SimTransport::ReadString(HidHandle handle, std::u16string SimDeviceSpec::*text,
                              bool SimDeviceSpec::*fails, std::u16string& out) {
  SimDevice* device = LiveDevice(handle);
  if (device == nullptr || device->spec.*fails) {
    return false;
  }
  out = device->spec.*text;
  return true;
}

bool SimTransport::GetManufacturerString(HidHandle handle, std::u16string& text) {
  return ReadString(handle, &SimDeviceSpec::manufacturer, &SimDeviceSpec::manufacturerFails, text);
}

bool SimTransport::GetProductString(HidHandle handle, std::u16string& text) {
  return ReadString(handle, &SimDeviceSpec::product, &SimDeviceSpec::productFails, text);
}

std::vector<std::unique_ptr<SimTransport::SimHandle>>::iterator SimTransport::FindHandle(HidHandle handle) {
  const auto* wanted = reinterpret_cast<const SimHandle*>(handle);
  const auto found =
      std::find_if(handles_.begin(), handles_.end(),
                   [wanted](const std::unique_ptr<SimHandle>& held) { return held.get() == wanted; });
  if (found == handles_.end()) {
    ++unknownHandleUses;
  }
  return found;
}

SimTransport::SimHandle* SimTransport::KnownHandle(HidHandle handle) {
  const auto found = FindHandle(handle);
  return found == handles_.end() ? nullptr : found->get();
}

// Searches handles_ itself instead of calling FindHandle, so that a report through an unknown
// handle adds one to unknownHandleUses, not two.
void SimTransport::NoteReport(HidHandle handle) {
  const auto* used = reinterpret_cast<const SimHandle*>(handle);
  for (const std::unique_ptr<SimHandle>& held : handles_) {
    if (held.get() == used && !held->claimed) {
      ++unclaimedReports;
    }
  }
}

DeviceClaim SimTransport::Claim(HidHandle handle) {
  SimHandle* claiming = KnownHandle(handle);
  if (claiming == nullptr) {
    return DeviceClaim::Unavailable;
  }
  // Claiming again through the same handle succeeds without using up a refusal or raising
  // claimsTaken.
  if (claiming->claimed) {
    return DeviceClaim::Taken;
  }
  SimDeviceSpec& spec = devices_[claiming->device].spec;
  // With claimRefusals at 2, two claims on this device are turned away, through whichever handles,
  // and the third reaches the checks below.
  if (spec.claimRefusals > 0) {
    --spec.claimRefusals;
    return DeviceClaim::HeldElsewhere;
  }
  // A claim left on a handle from an earlier generation does not block one opened after the
  // controller came back.
  const bool heldHere = std::any_of(handles_.begin(), handles_.end(), [claiming](const auto& other) {
    return other->claimed && other->device == claiming->device && other->generation == claiming->generation;
  });
  if (spec.claimedElsewhere || heldHere) {
    return DeviceClaim::HeldElsewhere;
  }
  claiming->claimed = true;
  ++claimsTaken;
  return DeviceClaim::Taken;
}

void SimTransport::Unclaim(HidHandle handle) {
  // Needs only a known handle, not a live one, so a claim can be let go after an unplug.
  SimHandle* claimed = KnownHandle(handle);
  if (claimed != nullptr && claimed->claimed) {
    claimed->claimed = false;
    ++claimsLetGo;
  }
}

bool SimTransport::SendFeatureReport(HidHandle handle, const CommandPacket& packet) {
  NoteReport(handle);
  SimDevice* device = LiveDevice(handle);
  return device != nullptr && device->controller.HandleSetFeature(packet);
}

bool SimTransport::GetFeatureReport(HidHandle handle, CommandPacket& packet) {
  NoteReport(handle);
  SimDevice* device = LiveDevice(handle);
  if (device == nullptr) {
    return false;
  }
  // A failed request leaves the caller's packet as it was.
  CommandPacket report = packet;
  if (!device->controller.HandleGetFeature(report)) {
    return false;
  }
  packet = report;
  return true;
}

void SimTransport::Close(HidHandle handle) {
  const auto found = FindHandle(handle);
  if (found != handles_.end()) {
    // Destroys the record and its claim with it; a second close finds nothing and only counts as
    // an unknown use.
    handles_.erase(found);
  }
}
