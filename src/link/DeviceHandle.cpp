#include "link/DeviceHandle.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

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

HidHandle ControllerLink::OpenController(const HidInterfaceEntry& entry, const char* manufacturer,
                                         const char* product, LinkResult& result, bool& denied) {
  OpenFailure failure = OpenFailure::None;
  HidHandle handle = transport_.Open(entry.path, &failure);
  if (handle == nullptr) {
    denied = denied || failure == OpenFailure::Denied;
    return nullptr;
  }
  result = LinkDisconnected;
  if (manufacturer == nullptr || product == nullptr) {
    return handle;
  }
  std::string text;
  bool readable = ReadNarrowString(&HidTransport::GetManufacturerString, handle, text);
  const bool manufacturerFits = readable && text == manufacturer;
  if (manufacturerFits) {
    readable = ReadNarrowString(&HidTransport::GetProductString, handle, text);
  }
  if (!readable) {
    result = LinkExchangeFailed;
  }
  if (manufacturerFits && readable && text == product) {
    return handle;
  }
  transport_.Close(handle);
  return nullptr;
}

bool ControllerLink::ReadIdentityOn(HidHandle handle, std::uint32_t claimWaitMs, DeviceInfo& info,
                                    bool& inUse) {
  const std::uint32_t start = SteadyTickCount();
  DeviceClaim claim = transport_.Claim(handle);
  while (claim == DeviceClaim::HeldElsewhere && SteadyTickCount() - start < claimWaitMs) {
    std::this_thread::sleep_for(kClaimRetryInterval);
    claim = transport_.Claim(handle);
  }
  if (claim == DeviceClaim::HeldElsewhere) {
    transport_.Close(handle);
    inUse = true;
    return false;
  }
  // The exchange runs on `handle` in place of the one held, if any; both are put back afterwards. Busy and
  // held off, so that a poll run by the events the reply wait processes stays off the link meanwhile.
  const HidHandle held = handle_;
  const bool heldClaimed = claimed_;
  const bool busy = LinkBusy;
  handle_ = handle;
  LinkBusy = true;
  BeginCommand();
  CommandPacket packet{};
  packet[kPacketCommand] = CommandReadInfo;
  SealPacket(packet);
  LinkResult result = SendReport(packet);
  if (result == LinkOk) {
    result = AwaitReply(packet);
  }
  if (result == LinkOk) {
    int received = 0;
    result = TakeReadReply(packet, CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &received);
  }
  // A failed report closed the handle already; a handle that answered keeps its claim for the caller.
  if (handle_ != nullptr && result != LinkOk) {
    transport_.Close(handle);
  }
  handle_ = held;
  claimed_ = heldClaimed;
  LinkBusy = busy;
  return result == LinkOk;
}

bool ControllerLink::IsBoundUnit(HidHandle handle, const HidInterfaceEntry& entry, bool& inUse) {
  if (!unit_) {
    return true;
  }
  // Our own port holds our unit unless it has been replaced: that one is waited for as the claim of a held
  // controller is; any other interface is asked only if nobody holds it.
  const bool ownPort = !unit_->port.empty() && entry.port == unit_->port;
  const std::uint32_t patience = ownPort && holds_ > 0 && holdClaimed_ ? kHoldClaimWaitMs : kClaimWaitMs;
  DeviceInfo info;
  if (!ReadIdentityOn(handle, patience, info, inUse)) {
    return false;
  }
  if (!unit_->Describes(info)) {
    transport_.Close(handle);
    return false;
  }
  return true;
}

LinkResult ControllerLink::FindHidDevice(std::uint16_t vendorId, const char* manufacturer,
                                         std::uint16_t productId, const char* product) {
  LinkResult result = LinkDisconnected;
  // An interface with the right ids that this user may not open could be the controller: when nothing else
  // matches, that is what the user has to hear, rather than that no controller is there.
  bool denied = false;
  bool inUse = false;
  unitAmbiguous_ = false;
  std::vector<HidInterfaceEntry> entries;
  controllersSeen_ = 0;
  for (HidInterfaceEntry& entry : transport_.Enumerate(vendorId, productId)) {
    if (entry.vendorId != vendorId || entry.productId != productId) {
      continue;
    }
    ++controllersSeen_;
    const bool selected = selectedPath_.empty() || entry.path == selectedPath_;
    if (selected && (!unit_ || unit_->MayHangOn(entry.port))) {
      entries.push_back(std::move(entry));
    }
  }
  // The bound unit is looked for on its own port first.
  if (unit_ && !unit_->port.empty()) {
    std::stable_partition(entries.begin(), entries.end(),
                          [this](const HidInterfaceEntry& entry) { return entry.port == unit_->port; });
  }
  HidHandle found = nullptr;
  const HidInterfaceEntry* foundEntry = nullptr;
  for (const HidInterfaceEntry& entry : entries) {
    HidHandle handle = OpenController(entry, manufacturer, product, result, denied);
    bool held = false;
    if (handle == nullptr || !IsBoundUnit(handle, entry, held)) {
      // Another program holding an interface says our unit is in use only where the port says it is ours.
      inUse = inUse || (held && !entry.port.empty() && entry.port == unit_->port);
      continue;
    }
    if (found == nullptr) {
      found = handle;
      foundEntry = &entry;
      // Ports tell units apart: no other interface can be this one.
      if (!unit_ || (!unit_->port.empty() && !entry.port.empty())) {
        break;
      }
      continue;
    }
    // The same identity twice, and nothing to tell which is ours.
    transport_.Close(handle);
    transport_.Close(found);
    unitAmbiguous_ = true;
    return LinkDisconnected;
  }
  if (found != nullptr) {
    handle_ = found;
    heldPath_ = foundEntry->path;
    heldPort_ = foundEntry->port;
    // The claim taken to ask who it is stays for a hold, which goes on with the controller found.
    if (unit_ && holds_ > 0) {
      claimed_ = true;
      holdClaimed_ = true;
    } else if (unit_) {
      transport_.Unclaim(found);
    }
    return LinkOk;
  }
  if (inUse) {
    return LinkInUse;
  }
  return denied ? LinkNoPermission : result;
}

bool ControllerLink::UnitHasTwin() {
  if (!unit_ || handle_ == nullptr) {
    return false;
  }
  LinkResult result = LinkDisconnected;
  bool denied = false;
  bool inUse = false;
  for (const HidInterfaceEntry& entry : transport_.Enumerate(ControllerVendorId, ControllerProductId)) {
    if (entry.path == heldPath_ || (!heldPort_.empty() && !entry.port.empty())) {
      continue;
    }
    HidHandle handle = OpenController(entry, ControllerManufacturer, ControllerProduct, result, denied);
    if (handle != nullptr && IsBoundUnit(handle, entry, inUse)) {
      transport_.Close(handle);
      return true;
    }
  }
  return false;
}

void ControllerLink::BindUnit(UnitIdentity unit) {
  unit_ = std::move(unit);
  // The unit is followed wherever it turns up: its path may change when it restarts.
  selectedPath_.clear();
}

void ControllerLink::ReleaseUnit() {
  if (unitPins_ == 0) {
    unit_.reset();
  }
}

UnitPin::UnitPin(ControllerLink& link, UnitIdentity unit) : link_(link) {
  link_.BindUnit(std::move(unit));
  ++link_.unitPins_;
}

UnitPin::~UnitPin() {
  --link_.unitPins_;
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
