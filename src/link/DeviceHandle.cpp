#include "link/DeviceHandle.h"

#include <chrono>
#include <thread>

#include "link/ControllerLink.h"

namespace {

// Another program of ours holds a controller for a single exchange most of the time: a moment's wait lets
// it finish. A hold that has had the claim waits longer to take it again (after the controller came back
// from a restart, another program may be asking it for its identity meanwhile, up to two reply time-outs).
constexpr std::uint32_t kClaimWaitMs = 50;
constexpr std::uint32_t kHoldClaimWaitMs = 3000;
constexpr auto kClaimRetryInterval = std::chrono::milliseconds(2);

}  // namespace

ControllerLink::ControllerLink(HidTransport& transport, LinkHooks hooks, LinkShell* shell, std::string path)
    : transport_(transport), host_(std::move(hooks)), shell_(shell), selectedPath_(std::move(path)) {}

ControllerLink::~ControllerLink() {
  CloseDevice();
}

// Reads one device string and narrows it; false when the device cannot report it.
bool ControllerLink::ReadNarrowString(bool (HidTransport::*read)(HidHandle, std::u16string&),
                                      HidHandle handle, std::string& text) {
  std::u16string wide;
  if (!(transport_.*read)(handle, wide)) {
    return false;
  }
  // Keep to the 256-unit buffer, terminator included.
  if (wide.size() >= kDeviceStringUnits) {
    wide.resize(kDeviceStringUnits - 1);
  }
  text = NarrowDeviceString(wide);
  return true;
}

LinkResult ControllerLink::BindHidLibrary() {
  if (bound_) {
    return LinkOk;
  }
  const LinkResult result = transport_.Init();
  if (result == LinkOk) {
    bound_ = true;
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

LinkResult ControllerLink::FindHidDevice(std::uint16_t vendorId, const char* manufacturer,
                                         std::uint16_t productId, const char* product) {
  LinkResult result = LinkDisconnected;
  // An interface with the right ids that this user may not open could be the controller: when nothing else
  // matches, that is what the user has to hear, rather than that no controller is there.
  bool denied = false;
  for (const HidInterfaceEntry& entry : transport_.Enumerate(vendorId, productId)) {
    if (entry.vendorId != vendorId || entry.productId != productId ||
        (!selectedPath_.empty() && entry.path != selectedPath_)) {
      continue;
    }
    OpenFailure failure = OpenFailure::None;
    HidHandle handle = transport_.Open(entry.path, &failure);
    if (handle == nullptr) {
      denied = denied || failure == OpenFailure::Denied;
      continue;
    }
    result = LinkDisconnected;
    if (manufacturer == nullptr || product == nullptr) {
      handle_ = handle;
      return LinkOk;
    }
    std::string text;
    if (!ReadNarrowString(&HidTransport::GetManufacturerString, handle, text)) {
      result = LinkExchangeFailed;
      transport_.Close(handle);
      continue;
    }
    if (text != manufacturer) {
      transport_.Close(handle);
      continue;
    }
    if (!ReadNarrowString(&HidTransport::GetProductString, handle, text)) {
      result = LinkExchangeFailed;
      transport_.Close(handle);
      continue;
    }
    if (text == product) {
      handle_ = handle;
      return LinkOk;
    }
    transport_.Close(handle);
  }
  return denied ? LinkNoPermission : result;
}

LinkResult ControllerLink::OpenDevice() {
  if (handle_ != nullptr) {
    return LinkOk;
  }
  const LinkResult bound = BindHidLibrary();
  if (bound != LinkOk) {
    return bound;
  }
  std::uint64_t changes = 0;
  if (watch_ != nullptr) {
    changes = watch_->Changes();
    if (!lookAgain_ && changes == lookedAtChanges_) {
      return lastLook_;
    }
  }
  const LinkResult found =
      FindHidDevice(ControllerVendorId, ControllerManufacturer, ControllerProductId, ControllerProduct);
  // Nothing there, or nothing this user may open, stays so until the bus changes; any other failure (a
  // device that did not answer its strings) is looked at again.
  lookAgain_ = found != LinkDisconnected && found != LinkNoPermission;
  lookedAtChanges_ = changes;
  lastLook_ = found;
  return found;
}

void ControllerLink::SetHotplugWatch(HotplugWatch* watch) {
  watch_ = watch;
  lookAgain_ = true;
}

void ControllerLink::SelectDevicePath(const std::string& path) {
  if (path != selectedPath_) {
    CloseDevice();
    selectedPath_ = path;
  }
}

std::vector<std::string> FindControllerPaths(HidTransport& transport, LinkResult& result) {
  std::vector<std::string> paths;
  result = transport.Init();
  if (result != LinkOk) {
    return paths;
  }
  // Each interface is tried as the only selectable one, so that the same checks decide as for a transaction.
  bool denied = false;
  for (const HidInterfaceEntry& entry : transport.Enumerate(ControllerVendorId, ControllerProductId)) {
    ControllerLink probe(transport, {}, nullptr, entry.path);
    const LinkResult opened = probe.OpenDevice();
    if (opened == LinkOk) {
      paths.push_back(entry.path);
    }
    denied = denied || opened == LinkNoPermission;
  }
  // No controller to be seen, but one that this user may not open: that is what the user has to hear.
  if (paths.empty() && denied) {
    result = LinkNoPermission;
  }
  return paths;
}

void ControllerLink::CloseDevice() {
  lookAgain_ = true;
  if (handle_ != nullptr) {
    transport_.Close(handle_);
    handle_ = nullptr;
  }
  claimed_ = false;
}

LinkResult ControllerLink::ClaimDevice() {
  if (claimed_) {
    return LinkOk;
  }
  if (handle_ == nullptr) {
    return LinkDisconnected;
  }
  // Waits by the steady clock, not the host's tick: the other program lives in real time.
  std::uint32_t patience = claimRefused_ ? 0 : kClaimWaitMs;
  if (holds_ > 0 && holdClaimed_) {
    patience = kHoldClaimWaitMs;
  }
  const std::uint32_t start = SteadyTickCount();
  DeviceClaim claim = transport_.Claim(handle_);
  while (claim == DeviceClaim::HeldElsewhere && SteadyTickCount() - start < patience) {
    std::this_thread::sleep_for(kClaimRetryInterval);
    claim = transport_.Claim(handle_);
  }
  claimRefused_ = claim == DeviceClaim::HeldElsewhere;
  if (claimRefused_) {
    return LinkInUse;
  }
  claimed_ = true;
  holdClaimed_ = holds_ > 0;
  return LinkOk;
}

void ControllerLink::ReleaseDeviceClaim() {
  if (claimed_ && holds_ == 0) {
    transport_.Unclaim(handle_);
    claimed_ = false;
  }
}

LinkResult ControllerLink::ClaimController() {
  const LinkResult opened = OpenDevice();
  return opened == LinkOk ? ClaimDevice() : opened;
}

ControllerHold::ControllerHold(ControllerLink& link) : link_(link) {
  ++link_.holds_;
}

ControllerHold::~ControllerHold() {
  if (--link_.holds_ == 0) {
    link_.holdClaimed_ = false;
    link_.ReleaseDeviceClaim();
  }
}

LinkResult ControllerLink::SendReport(const CommandPacket& packet) {
  const LinkResult opened = OpenDevice();
  if (opened != LinkOk) {
    return opened;
  }
  if (!transport_.SendFeatureReport(handle_, packet)) {
    CloseDevice();
    return LinkExchangeFailed;
  }
  return LinkOk;
}

LinkResult ControllerLink::ReceiveReport(CommandPacket& packet) {
  const LinkResult opened = OpenDevice();
  if (opened != LinkOk) {
    return opened;
  }
  if (!transport_.GetFeatureReport(handle_, packet) || packet[kPacketReportId] != kReportId) {
    CloseDevice();
    return LinkExchangeFailed;
  }
  return LinkOk;
}
