#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "link/CommandExchange.h"
#include "link/CommandPacket.h"
#include "link/DeviceInfo.h"
#include "link/HidTransport.h"
#include "link/HotplugWatch.h"
#include "link/LinkHooks.h"
#include "link/LinkResult.h"
#include "link/LinkShell.h"
#include "link/UnitIdentity.h"

// One controller's link: the handle on its interface, the claim that keeps other programs of ours off it, and
// the command exchange over them. It takes the transport, the host's clock and event pump, and the shell that
// shows what it does (none: a silent one). Everything runs on the thread that owns the link; links to
// different controllers are independent of each other.
class ControllerLink {
 public:
  // `path` chooses the interface; empty: the first controller found.
  explicit ControllerLink(HidTransport& transport, LinkHooks hooks = {}, LinkShell* shell = nullptr,
                          std::string path = {});
  ~ControllerLink();
  ControllerLink(const ControllerLink&) = delete;
  ControllerLink& operator=(const ControllerLink&) = delete;

  HidTransport& Transport() { return transport_; }
  const LinkHost& Host() const { return host_; }
  LinkShell& Shell() { return shell_ != nullptr ? *shell_ : silentShell_; }
  void SetShell(LinkShell* shell) { shell_ = shell; }

  // --- the handle ---

  // Brings the HID service up once; LinkOk, LinkNoLibrary or LinkNoFunction. A failure is tried again next
  // time.
  LinkResult BindHidLibrary();
  // Which interface the link talks to: the one at `path`, or, with an empty path, the first controller
  // found. Choosing another drops the handle held.
  void SelectDevicePath(const std::string& path);
  // Opens the controller unless a handle is held (which is not checked again). With a hotplug watch, a look
  // at the bus that found no controller (none there, or none this user may open) stands until the watch
  // reports a change: until then the answer is the same without a look.
  LinkResult OpenDevice();
  // The next OpenDevice without a handle looks at the bus even if the watch reported no change.
  void LookAtTheBusAgain() { lookAgain_ = true; }
  void CloseDevice();
  bool DeviceHandleHeld() const { return handle_ != nullptr; }

  // The watch that tells when the bus may have changed (owned by the face); none: the bus is looked at
  // whenever no handle is held. Used on the link's thread only.
  void SetHotplugWatch(HotplugWatch* watch);
  HotplugWatch* Hotplug() const { return watch_; }
  // The watch's count of changes (HotplugWatch::Changes), 0 without a watch.
  std::uint64_t HotplugChanges() const { return watch_ != nullptr ? watch_->Changes() : 0; }

  // The claim on the controller that every program of ours takes for an exchange (HidTransport::Claim), on
  // the handle held: LinkOk (also when the transport offers no claim), LinkInUse when another program holds
  // it beyond a moment's wait, LinkDisconnected without a handle. The claim ends with the handle.
  LinkResult ClaimDevice();
  // Lets go of the claim after an exchange, unless a hold keeps it.
  void ReleaseDeviceClaim();
  bool DeviceClaimed() const { return claimed_; }
  // Opens the controller and claims it.
  LinkResult ClaimController();

  // One feature report each way, opening the controller on demand; a failed report closes the handle
  // (LinkExchangeFailed). A received report whose id is not 1 counts as failed.
  LinkResult SendReport(const CommandPacket& packet);
  LinkResult ReceiveReport(CommandPacket& packet);

  // --- the unit ---

  // While a unit is bound, the link talks to that controller alone, wherever it turns up on the bus: each
  // handle it opens is first asked for the controller's identity record, and an interface that is another
  // unit (another serial number, device code or type, or another USB port where the system names ports) is
  // closed again and the next one tried. Where ports are not named, an identity found on two interfaces can
  // belong to either unit: the link then takes neither (UnitAmbiguous). The handle held when a unit is bound
  // is taken to be that unit: bind what was just read through it.
  void BindUnit(UnitIdentity unit);
  // Lets the bound unit go, unless a UnitPin holds it.
  void ReleaseUnit();
  const std::optional<UnitIdentity>& BoundUnit() const { return unit_; }
  // The unit bound to the record just read through the held handle, on the port that handle is on.
  UnitIdentity UnitOfHeldHandle(const DeviceInfo& info) const { return UnitIdentity::Of(info, heldPort_); }
  // The last look at the bus found the bound unit's identity on several interfaces it cannot tell apart.
  bool UnitAmbiguous() const { return unitAmbiguous_; }
  // Whether another interface on the bus than the one held carries the bound unit's identity where no port
  // tells them apart (each asked once); false when ports tell every unit apart.
  bool UnitHasTwin();
  // Interfaces with the controller's ids at the last look at the bus.
  std::size_t ControllersSeen() const { return controllersSeen_; }

  // --- the exchange ---

  // Sends the packet (report id and checksum set here) and waits up to 1000 ms for a non-empty reply, which
  // is left in the packet. An image write that fails after its request went out pauses 20 ms (and says
  // "Correct error" in the exchange log) before it returns its failure. A transaction that finds the link
  // busy (the holder processes events once after a failed receive, and that pass keeps user input queued)
  // sends nothing and fails.
  LinkResult Transact(CommandPacket& packet);

  // One attempt of a read or a write.
  LinkResult ReadTransfer(std::uint8_t command, int offset, std::uint8_t* destination, std::size_t size,
                          int* length);
  LinkResult WriteTransfer(std::uint8_t command, int offset, const std::uint8_t* data, std::size_t length);

  // The entry points: each sets PollHoldOff to 10. A read is tried twice; a write once.
  LinkResult ReadCommand(std::uint8_t command, int offset, std::uint8_t* destination, std::size_t size,
                         int* length);
  LinkResult WriteCommand(std::uint8_t command, int offset, const std::uint8_t* data, std::size_t length);

  // The controller's identity record.
  LinkResult ReadInfo(DeviceInfo& info);

  // Writes `size` bytes as consecutive commands of at most `blockSize` (1 to 32) bytes from offset `start`,
  // telling `progress` after each acknowledged block. A block that fails on the link is sent again, the
  // device found afresh, up to kBlockAttempts in all; a refusal of such a repeat leaves the link fault as the
  // result (the controller may have restarted in between). Any other failure, or the attempts used up, stops
  // the run with that result and says where in `run`. A size of 0 makes one empty write.
  LinkResult WriteBlocks(std::uint8_t command, int start, const std::uint8_t* data, std::size_t size,
                         std::size_t blockSize, const ProgressSink& progress, BlockRun* run = nullptr);

  // One exchange-log line for a packet, when the log is ticked and the packet is not a read-info poll.
  void LogPacket(const char* label, const CommandPacket& packet);

  // Set while a transaction is on the wire, from before its request is logged until its reply wait ends.
  bool LinkBusy = false;
  // Device-monitor ticks still to skip; every command sets it to 10.
  int PollHoldOff = 0;
  // Tick of the first packet logged; 0 means not yet (a tick of 0 is stored as 1). Never reset while running.
  std::uint32_t LogTimeBase = 0;

 private:
  friend class ControllerHold;
  friend class UnitPin;

  LinkResult FindHidDevice(std::uint16_t vendorId, const char* manufacturer, std::uint16_t productId,
                           const char* product);
  bool ReadNarrowString(bool (HidTransport::*read)(HidHandle, std::u16string&), HidHandle handle,
                        std::string& text);
  LinkResult AwaitReply(CommandPacket& packet);
  // The identity record of the controller behind `handle` (opened, not yet the link's), in one exchange
  // under its claim, waiting at most `claimWaitMs` for another program's exchange. True with the claim kept;
  // false with the handle closed when it did not answer or another program held it (`inUse`).
  bool ReadIdentityOn(HidHandle handle, std::uint32_t claimWaitMs, DeviceInfo& info, bool& inUse);
  // Whether the interface just opened is the bound unit (with no unit bound: any controller); true with the
  // handle claimed when a unit is bound, false with it closed.
  bool IsBoundUnit(HidHandle handle, const HidInterfaceEntry& entry, bool& inUse);
  // Opens `entry` and checks its strings: the handle, or nullptr with `result`/`denied` updated.
  HidHandle OpenController(const HidInterfaceEntry& entry, const char* manufacturer, const char* product,
                           LinkResult& result, bool& denied);
  void BeginCommand();

  HidTransport& transport_;
  LinkHost host_;
  LinkShell* shell_;
  SilentLinkShell silentShell_;
  std::string selectedPath_;  // empty: the first controller found
  bool bound_ = false;
  HidHandle handle_ = nullptr;
  bool claimed_ = false;       // the handle's claim is taken (or the transport offers none)
  int holds_ = 0;              // ControllerHolds alive
  bool holdClaimed_ = false;   // the present hold has had the claim: it waits longer to take it again
  bool claimRefused_ = false;  // the last claim found another program holding the controller
  HotplugWatch* watch_ = nullptr;
  bool lookAgain_ = true;              // the last look at the bus is no answer for the next
  std::uint64_t lookedAtChanges_ = 0;  // the watch's count when the bus was last looked at
  LinkResult lastLook_ = LinkDisconnected;
  std::optional<UnitIdentity> unit_;  // the controller this link keeps to, if any
  int unitPins_ = 0;                  // UnitPins alive
  bool unitAmbiguous_ = false;
  std::string heldPath_;  // the interface of the handle held
  std::string heldPort_;  // and its USB port
  std::size_t controllersSeen_ = 0;
};

// Binds a unit to a link for as long as it lives (an update, from reading the controller's identity to the
// confirmation of its new version), and keeps it bound against ReleaseUnit. Pins nest; when the last one
// ends the unit stays bound until released.
class UnitPin {
 public:
  UnitPin(ControllerLink& link, UnitIdentity unit);
  ~UnitPin();
  UnitPin(const UnitPin&) = delete;
  UnitPin& operator=(const UnitPin&) = delete;

 private:
  ControllerLink& link_;
};

// While one lives, a claim once taken is kept from one exchange to the next, and when the handle is opened
// anew (the controller came back from a restart) the next exchange takes it again, waiting out another
// program's exchange: a whole update or reset goes to the controller with no other program's report in
// between. Holds nest; the last one to end lets go.
class ControllerHold {
 public:
  explicit ControllerHold(ControllerLink& link);
  ~ControllerHold();
  ControllerHold(const ControllerHold&) = delete;
  ControllerHold& operator=(const ControllerHold&) = delete;

 private:
  ControllerLink& link_;
};
