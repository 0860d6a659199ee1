#include "link/DeviceHandle.h"

#include <chrono>
#include <thread>

#include "link/LinkHooks.h"

namespace {

struct DeviceHandleState {
  HidTransport* transport = nullptr;
  bool bound = false;
  HidHandle handle = nullptr;
  std::string selectedPath;   // empty: the first controller found
  bool claimed = false;       // the handle's claim is taken (or the transport offers none)
  int holds = 0;              // ControllerHolds alive
  bool holdClaimed = false;   // the present hold has had the claim: it waits longer to take it again
  bool claimRefused = false;  // the last claim found another program holding the controller
};

DeviceHandleState state;

// Another program of ours holds a controller for a single exchange most of the time: a moment's wait lets
// it finish. A hold that has had the claim waits longer to take it again (after the controller came back
// from a restart, another program may be asking it for its identity meanwhile, up to two reply time-outs).
constexpr std::uint32_t kClaimWaitMs = 50;
constexpr std::uint32_t kHoldClaimWaitMs = 3000;
constexpr auto kClaimRetryInterval = std::chrono::milliseconds(2);

// Reads one device string and narrows it; false when the device cannot report it.
bool ReadNarrowString(bool (HidTransport::*read)(HidHandle, std::u16string&), HidHandle handle,
                      std::string& text) {
  std::u16string wide;
  if (!(state.transport->*read)(handle, wide)) {
    return false;
  }
  // Keep to the 256-unit buffer, terminator included.
  if (wide.size() >= kDeviceStringUnits) {
    wide.resize(kDeviceStringUnits - 1);
  }
  text = NarrowDeviceString(wide);
  return true;
}

}  // namespace

void SetHidTransport(HidTransport* transport) {
  CloseDevice();
  state.transport = transport;
  state.bound = false;
}

HidTransport* CurrentHidTransport() {
  return state.transport;
}

LinkResult BindHidLibrary() {
  if (state.bound) {
    return LinkOk;
  }
  if (state.transport == nullptr) {
    return LinkNoLibrary;
  }
  const LinkResult result = state.transport->Init();
  if (result == LinkOk) {
    state.bound = true;
  }
  return result;
}

std::string NarrowDeviceString(std::u16string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t unit : text) {
    if (unit == 0) {
      break;
    }
    narrow.push_back(unit < 256 ? static_cast<char>(unit) : '?');
  }
  return narrow;
}

LinkResult FindHidDevice(std::uint16_t vendorId, const char* manufacturer, std::uint16_t productId,
                         const char* product) {
  LinkResult result = LinkDisconnected;
  // An interface with the right ids that this user may not open could be the controller: when nothing else
  // matches, that is what the user has to hear, rather than that no controller is there.
  bool denied = false;
  for (const HidInterfaceEntry& entry : state.transport->Enumerate(vendorId, productId)) {
    if (entry.vendorId != vendorId || entry.productId != productId ||
        (!state.selectedPath.empty() && entry.path != state.selectedPath)) {
      continue;
    }
    HidHandle handle = state.transport->Open(entry.path);
    if (handle == nullptr) {
      denied = denied || state.transport->OpenDenied(entry.path);
      continue;
    }
    result = LinkDisconnected;
    if (manufacturer == nullptr || product == nullptr) {
      state.handle = handle;
      return LinkOk;
    }
    std::string text;
    if (!ReadNarrowString(&HidTransport::GetManufacturerString, handle, text)) {
      result = LinkExchangeFailed;
      state.transport->Close(handle);
      continue;
    }
    if (text != manufacturer) {
      state.transport->Close(handle);
      continue;
    }
    if (!ReadNarrowString(&HidTransport::GetProductString, handle, text)) {
      result = LinkExchangeFailed;
      state.transport->Close(handle);
      continue;
    }
    if (text == product) {
      state.handle = handle;
      return LinkOk;
    }
    state.transport->Close(handle);
  }
  return denied ? LinkNoPermission : result;
}

LinkResult OpenDevice() {
  if (state.handle != nullptr) {
    return LinkOk;
  }
  const LinkResult bound = BindHidLibrary();
  if (bound != LinkOk) {
    return bound;
  }
  return FindHidDevice(ControllerVendorId, ControllerManufacturer, ControllerProductId, ControllerProduct);
}

void SelectDevicePath(const std::string& path) {
  if (path != state.selectedPath) {
    CloseDevice();
    state.selectedPath = path;
  }
}

const std::string& SelectedDevicePath() {
  return state.selectedPath;
}

std::vector<std::string> FindControllerPaths(LinkResult& result) {
  std::vector<std::string> paths;
  result = BindHidLibrary();
  if (result != LinkOk) {
    return paths;
  }
  // Each interface is tried as the only selectable one, so that the same checks decide as for a transaction.
  const std::string selected = state.selectedPath;
  bool denied = false;
  for (const HidInterfaceEntry& entry : state.transport->Enumerate(ControllerVendorId, ControllerProductId)) {
    SelectDevicePath(entry.path);
    const LinkResult opened = OpenDevice();
    if (opened == LinkOk) {
      paths.push_back(entry.path);
    }
    denied = denied || opened == LinkNoPermission;
  }
  SelectDevicePath(selected);
  CloseDevice();
  // No controller to be seen, but one that this user may not open: that is what the user has to hear.
  if (paths.empty() && denied) {
    result = LinkNoPermission;
  }
  return paths;
}

void CloseDevice() {
  if (state.handle != nullptr) {
    state.transport->Close(state.handle);
    state.handle = nullptr;
  }
  state.claimed = false;
}

LinkResult ClaimDevice() {
  if (state.claimed) {
    return LinkOk;
  }
  if (state.handle == nullptr) {
    return LinkDisconnected;
  }
  // Waits by the steady clock, not the host's tick: the other program lives in real time.
  std::uint32_t patience = state.claimRefused ? 0 : kClaimWaitMs;
  if (state.holds > 0 && state.holdClaimed) {
    patience = kHoldClaimWaitMs;
  }
  const std::uint32_t start = SteadyTickCount();
  DeviceClaim claim = state.transport->Claim(state.handle);
  while (claim == DeviceClaim::HeldElsewhere && SteadyTickCount() - start < patience) {
    std::this_thread::sleep_for(kClaimRetryInterval);
    claim = state.transport->Claim(state.handle);
  }
  state.claimRefused = claim == DeviceClaim::HeldElsewhere;
  if (state.claimRefused) {
    return LinkInUse;
  }
  state.claimed = true;
  state.holdClaimed = state.holds > 0;
  return LinkOk;
}

void ReleaseDeviceClaim() {
  if (state.claimed && state.holds == 0) {
    state.transport->Unclaim(state.handle);
    state.claimed = false;
  }
}

LinkResult ClaimController() {
  const LinkResult opened = OpenDevice();
  return opened == LinkOk ? ClaimDevice() : opened;
}

bool DeviceClaimed() {
  return state.claimed;
}

ControllerHold::ControllerHold() {
  ++state.holds;
}

ControllerHold::~ControllerHold() {
  if (--state.holds == 0) {
    state.holdClaimed = false;
    ReleaseDeviceClaim();
  }
}

bool DeviceHandleHeld() {
  return state.handle != nullptr;
}

LinkResult SendReport(const CommandPacket& packet) {
  const LinkResult opened = OpenDevice();
  if (opened != LinkOk) {
    return opened;
  }
  if (!state.transport->SendFeatureReport(state.handle, packet)) {
    CloseDevice();
    return LinkExchangeFailed;
  }
  return LinkOk;
}

LinkResult ReceiveReport(CommandPacket& packet) {
  const LinkResult opened = OpenDevice();
  if (opened != LinkOk) {
    return opened;
  }
  if (!state.transport->GetFeatureReport(state.handle, packet) || packet[kPacketReportId] != kReportId) {
    CloseDevice();
    return LinkExchangeFailed;
  }
  return LinkOk;
}

void ResetDeviceHandleState() {
  CloseDevice();
  state.bound = false;
  state.selectedPath.clear();
  state.claimRefused = false;
}
