/*
 * Plays the device end of a feature-report link: a set report is checked, acted on and answered
 * with a reply that is parked until a get report fetches it, and a restart announced by that reply
 * waits for the fetch. No timer runs here; Advance catches the state up with the given clock, so
 * it comes before any look at presence, mode or generation. The public methods hold one mutex
 * around the state and sleep out the modelled latency before taking it. Injected faults are looked
 * up by number as requests arrive and are used up when they strike.
 */
#include "sim/EmulatedController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "sim/UpdateFileBuilder.h"

namespace {

constexpr std::size_t kFlashLimit = 0x10000;  // offsets are 16-bit
// A transfer ends with the file's 2-byte checksum and 30 more bytes.
constexpr std::size_t kTransferTrailer = 32;
constexpr std::uint8_t kReadInfoEcho = CommandReadInfo | kWriteFlag;
constexpr std::uint8_t kImageWriteByte = CommandWriteImage | kWriteFlag;
constexpr std::uint8_t kResetByte = CommandReset | kWriteFlag;

// What the controller does once the host has fetched a reply.
enum class AfterReply { Nothing, RestartIntoLoader, RestartApplication, BootApplication };

// The one answer waiting for the host. The next set report discards it, fetched or not.
struct PendingReply {
  CommandPacket packet{};
  // Gets still to be met with an empty reply: with 2, the third get receives the packet.
  std::uint32_t emptyLeft = 0;
  bool neverReady = false;
  bool getFails = false;
  AfterReply after = AfterReply::Nothing;
};

// The request's offset is copied back even into a refusal, so the host can tell which block the
// status belongs to.
CommandPacket StatusReply(const CommandPacket& request, std::uint8_t status) {
  CommandPacket reply{};
  reply[kPacketCommand] = status;
  reply[kPacketOffset] = request[kPacketOffset];
  reply[kPacketOffset + 1] = request[kPacketOffset + 1];
  SealPacket(reply);
  return reply;
}

CommandPacket EmptyReply() {
  CommandPacket reply{};
  reply[kPacketReportId] = kReportId;
  return reply;
}

// Faults under which the controller does not act on the request it takes.
bool IgnoresRequest(ReportFault fault) {
  // The two refusals must leave the flash as it was. With a fault such as BadChecksum the write is
  // carried out and only its answer is spoiled, so the host cannot tell that the block went in.
  return fault == ReportFault::DropWrite || fault == ReportFault::StatusParamError ||
         fault == ReportFault::StatusResultError;
}

}  // namespace

// Apart from SleepLatency, the methods expect the caller to hold the mutex and must not lock it
// themselves, as it is not recursive.
struct EmulatedController::Impl {
  Impl(ControllerConfig initial, std::function<std::uint32_t()> clockSource)
      : config(std::move(initial)), clock(std::move(clockSource)) {
    for (const ImageWriteFault& fault : config.imageWriteFaults) {
      // Two faults for the same write number do not add up: the later one in the list replaces the
      // earlier.
      imageWriteFaults[fault.write] = fault;
    }
    // Zero means present from the start; otherwise the controller begins unplugged and Advance
    // plugs it in once the time has passed.
    if (config.plugInAfterMs != 0) {
      unplugged = true;
      unpluggedAt = clock();
      unplugMs = config.plugInAfterMs;
    }
    jitterState = config.serialNumber | 1u;
  }

  std::mutex mutex;
  ControllerConfig config;  // mode and application version follow what the controller does
  std::function<std::uint32_t()> clock;

  bool unplugged = false;
  std::uint32_t unpluggedAt = 0;
  std::uint32_t unplugMs = kUnplugUntilPlug;
  // Independent of unplugged: a restart keeps running while the cable is out, and the controller
  // is present only when both flags are clear.
  bool away = false;
  std::uint32_t leftAt = 0;
  // Raised at each departure and each return, so a full restart adds two. A loader taking over in
  // place leaves it unchanged.
  std::uint32_t generation = 1;
  // Empty means that no quiet boot is counting down, so a loader that has taken no write stays a
  // loader.
  std::optional<std::uint32_t> lastWriteAt;  // loader: the quiet boot counts from here
  std::optional<PendingReply> pending;
  std::uint32_t reportsTaken = 0;  // numbering for faults
  std::map<std::uint32_t, ReportFault> faults;
  std::uint32_t imageWritesTaken = 0;
  std::map<std::uint32_t, ImageWriteFault> imageWriteFaults;
  // Its size is the end of the furthest write, and the boot check measures back from there. It
  // survives restarts and unplugging; only a transfer start with eraseOnTransferStart empties it.
  std::vector<std::uint8_t> flash;
  std::vector<CommandPacket> received;
  ControllerTraffic traffic;
  std::uint32_t restarts = 0;
  std::optional<std::uint32_t> inPlaceLeft;  // requests the application still answers after its hand-over
  std::atomic<std::uint32_t> jitterState{1};

  bool Present() const { return !unplugged && !away; }

  void SleepLatency() {
    std::uint32_t delayUs = config.reportLatencyUs;
    if (config.reportJitterUs != 0) {
      // A small linear congruential generator: repeatable for a serial number, shared by the threads.
      const std::uint32_t next = jitterState.load() * 1664525u + 1013904223u;
      jitterState.store(next);
      // The low bits of such a generator repeat quickly, so they are shifted out. The remainder
      // includes the upper bound: a reportJitterUs of 250 adds 0 to 250 microseconds.
      delayUs += (next >> 8) % (config.reportJitterUs + 1);
    }
    if (delayUs != 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    }
  }

  // Leaves the bus at `at` to come back in `mode` restartAwayMs later.
  void Leave(std::uint32_t at, ControllerMode mode, bool bootFromFlash) {
    away = true;
    leftAt = at;
    // The parked reply and the quiet-boot count belong to the run that ends here; kept, they would
    // act on the next one.
    pending.reset();
    lastWriteAt.reset();
    ++generation;
    config.mode = mode;
    if (bootFromFlash) {
      // The version is the image's first two bytes, low byte first: 0x02 0x01 gives 0x0102. A
      // flash too short to hold it gives 0.
      config.applicationVersion =
          flash.size() >= 2 ? static_cast<std::uint16_t>(flash[0] | (flash[1] << 8)) : std::uint16_t{0};
    }
    const IdentityChange& change = config.changeOnRestart;
    // The count is raised before the comparison, so the first restart is number 1 and a
    // change.restart of 0 asks for no change. This follows the mode assignment above because the
    // change may override the mode; the new identity then stays.
    if (++restarts == change.restart) {
      config.serialNumber = change.serialNumber.value_or(config.serialNumber);
      config.deviceCode = change.deviceCode.value_or(config.deviceCode);
      config.deviceType = change.deviceType.value_or(config.deviceType);
      config.mode = change.mode.value_or(config.mode);
    }
  }

  void Restart(AfterReply after, std::uint32_t now) {
    switch (after) {
      case AfterReply::Nothing:
        return;
      case AfterReply::RestartIntoLoader:
        Leave(now, ControllerMode::Loader, false);
        return;
      case AfterReply::RestartApplication:
        Leave(now, ControllerMode::Application, false);
        return;
      case AfterReply::BootApplication: {
        // Decided before Leave, which may replace the serial number and device code that the
        // checksum is tested against.
        const bool boots = MayBoot();
        Leave(now, boots ? ControllerMode::Application : ControllerMode::Loader, boots);
        return;
      }
    }
  }

  // Brings the state up to the clock: the loader's quiet boot, the end of a restart.
  std::uint32_t Advance() {
    const std::uint32_t now = clock();
    // Unsigned subtraction keeps elapsed times right when the clock wraps: 0x10 - 0xFFFFFFF0 is
    // 0x20, or 32 ms.
    if (unplugged && unplugMs != kUnplugUntilPlug && now - unpluggedAt >= unplugMs) {
      unplugged = false;
      ++generation;
    }
    if (!away && config.mode == ControllerMode::Loader && lastWriteAt &&
        now - *lastWriteAt >= config.quietBootMs) {
      if (MayBoot()) {
        // The departure is dated to when the boot was due, not to this call. With the last write
        // at 5000, a quiet time of 1000 and 300 ms away, a first call at 6400 finds the controller
        // gone at 6000 and, through the check below, already back.
        Leave(*lastWriteAt + config.quietBootMs, ControllerMode::Application, true);
      } else {
        // A flash that fails the check stops the count, so the loader stays and tests again only
        // after another write.
        lastWriteAt.reset();
      }
    }
    if (away && now - leftAt >= config.restartAwayMs) {
      away = false;
      ++generation;
    }
    return now;
  }

  // Whether the loader starts the application it holds.
  bool MayBoot() const { return config.bootCheck == BootCheck::None || TrailingChecksumMatches(); }

  // The checksum 32 bytes before the end of what was written covers the file's header too. The loader
  // rebuilds that header from what it knows: its serial number (or 0, a file for any controller), the version
  // in the image's first two bytes, its device code and type.
  bool TrailingChecksumMatches() const {
    // Two image bytes are the least that can be checked, as the rebuilt header takes the version
    // from them; with the trailer that makes 34 bytes.
    if (flash.size() < kTransferTrailer + 2) {
      return false;
    }
    // For an image of 100 bytes the flash holds 132, and the checksum lies at 100 and 101, low
    // byte first.
    const std::size_t imageLength = flash.size() - kTransferTrailer;
    const auto stored = static_cast<std::uint16_t>(flash[imageLength] | (flash[imageLength + 1] << 8));
    for (const std::uint32_t serial : {config.serialNumber, std::uint32_t{0}}) {
      // These eight header bytes go into the checksum ahead of the image, so an intact image made
      // for another device code or type does not match.
      std::vector<std::uint8_t> file = {static_cast<std::uint8_t>(serial),
                                        static_cast<std::uint8_t>(serial >> 8),
                                        static_cast<std::uint8_t>(serial >> 16),
                                        static_cast<std::uint8_t>(serial >> 24),
                                        flash[0],
                                        flash[1],
                                        config.deviceCode,
                                        config.deviceType};
      file.insert(file.end(), flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(imageLength));
      if (ReferenceCrc16Xmodem(file.data(), file.size()) == stored) {
        return true;
      }
    }
    return false;
  }

  DeviceInfo Info() const {
    DeviceInfo info;
    info.SetApplicationVersion(config.applicationVersion);
    info.SetSerialNumber(config.serialNumber);
    info.SetLoaderVersion(config.loaderVersion);
    info.SetDeviceCode(config.deviceCode);
    info.SetDeviceType(config.deviceType);
    // The name follows the mode, so an identity read shows whether the application or the loader
    // is answering.
    info.SetName(config.mode == ControllerMode::Application ? config.applicationName : config.loaderName);
    return info;
  }

  PendingReply Respond(const CommandPacket& request, std::uint32_t now) {
    PendingReply reply;
    reply.emptyLeft = config.emptyRepliesBeforeReady;
    const std::uint8_t length = request[kPacketLength];
    // A malformed request is still taken and gets a refusal as its reply; the send itself does not
    // fail. Testing the length here also keeps the copy in ImageWrite within the packet's data.
    if (request[kPacketReportId] != kReportId || PacketChecksum(request) != request[kPacketChecksum] ||
        length > kPacketDataSize) {
      reply.packet = StatusReply(request, kStatusParamError);
      return reply;
    }
    const std::uint16_t offset = PacketOffset(request);
    switch (request[kPacketCommand]) {
      case CommandReadInfo: {
        if (offset != 0) {
          reply.packet = StatusReply(request, kStatusParamError);
          return reply;
        }
        const DeviceInfo info = Info();
        reply.packet[kPacketCommand] = kReadInfoEcho;
        reply.packet[kPacketLength] = static_cast<std::uint8_t>(kPacketDataSize);
        std::copy_n(info.bytes.begin(), kPacketDataSize, reply.packet.begin() + kPacketData);
        SealPacket(reply.packet);
        return reply;
      }
      case kImageWriteByte:
        return ImageWrite(request, offset, length, now, reply);
      case kResetByte:
        reply.packet = StatusReply(request, kStatusDone);
        // A loader told to reset tries to start what is in its flash, subject to the boot check.
        // An application just restarts and keeps its version, whatever the flash holds.
        reply.after = config.mode == ControllerMode::Loader ? AfterReply::BootApplication
                                                            : AfterReply::RestartApplication;
        return reply;
      default:
        reply.packet = StatusReply(request, kStatusParamError);
        return reply;
    }
  }

  PendingReply ImageWrite(const CommandPacket& request, std::uint16_t offset, std::uint8_t length,
                          std::uint32_t now, PendingReply reply) {
    if (config.mode == ControllerMode::Application) {
      // The application takes no image; a write at offset 0 asks it to hand over to its loader.
      if (offset != 0) {
        reply.packet = StatusReply(request, kStatusParamError);
        return reply;
      }
      // The style changes the status alone: a refused hand-over is still followed by the restart
      // into the loader.
      reply.packet =
          StatusReply(request, config.handover == HandoverStyle::Refuse ? kStatusResultError : kStatusDone);
      if (config.handoverInPlaceAfter != 0 && config.handover == HandoverStyle::Acknowledge) {
        // A repeated hand-over request does not start the count again.
        if (!inPlaceLeft) {
          inPlaceLeft = config.handoverInPlaceAfter;
        }
        return reply;
      }
      reply.after = AfterReply::RestartIntoLoader;
      return reply;
    }
    // Summed in a wider type because 16 bits would wrap: offset 0xFFF0 with 32 bytes ends at
    // 0x10010 and is refused, where a wrapped 0x0010 would pass.
    const std::size_t end = static_cast<std::size_t>(offset) + length;
    if (end > kFlashLimit) {
      reply.packet = StatusReply(request, kStatusParamError);
      return reply;
    }
    if (offset == 0 && config.eraseOnTransferStart) {
      flash.clear();
    }
    // Blocks may arrive in any order; a first write at offset 64 leaves zeros in bytes 0 to 63.
    if (flash.size() < end) {
      flash.resize(end, 0);
    }
    std::copy_n(request.begin() + kPacketData, length, flash.begin() + offset);
    // Every accepted write restarts the quiet time, so the loader does not boot in the middle of a
    // steady transfer.
    lastWriteAt = now;
    reply.packet = StatusReply(request, kStatusDone);
    return reply;
  }

  static void ApplyFault(const CommandPacket& request, ReportFault fault, PendingReply& reply) {
    // Cases that break are sealed again below, so the host meets a sound checksum and just the
    // intended wrong field. BadChecksum and WrongReportId return early to keep their damage as
    // made.
    CommandPacket& packet = reply.packet;
    switch (fault) {
      case ReportFault::NoReply:
        reply.neverReady = true;
        return;
      case ReportFault::BadChecksum:
        packet[kPacketChecksum] ^= 0x5A;
        return;
      case ReportFault::Length33:
        packet[kPacketLength] = static_cast<std::uint8_t>(kPacketDataSize + 1);
        break;
      case ReportFault::WrongOffset:
        SetPacketOffset(packet, static_cast<std::uint16_t>(PacketOffset(packet) + 1));
        break;
      case ReportFault::WrongEcho:
        // A write echoes its own command instead of a status; a read echoes another command.
        packet[kPacketCommand] = (request[kPacketCommand] & kWriteFlag) != 0
                                     ? request[kPacketCommand]
                                     : static_cast<std::uint8_t>((request[kPacketCommand] + 1) | kWriteFlag);
        break;
      case ReportFault::StatusParamError:
        packet = StatusReply(request, kStatusParamError);
        break;
      case ReportFault::StatusResultError:
        packet = StatusReply(request, kStatusResultError);
        break;
      case ReportFault::StatusDone:
        // Unlike the two refusals above, the request has been carried out as usual; only its
        // answer is replaced.
        packet = StatusReply(request, kStatusDone);
        break;
      case ReportFault::WrongReportId:
        packet[kPacketReportId] = kReportId + 1;
        return;
      case ReportFault::FailGet:
        reply.getFails = true;
        return;
      case ReportFault::DropWrite:
        reply.neverReady = true;
        return;
      // SetFeature deals with these itself, as they concern the send or the presence and not the
      // packet.
      case ReportFault::FailSend:
      case ReportFault::UnplugBefore:
      case ReportFault::UnplugAfter:
        return;
    }
    SealPacket(packet);
  }

  void UnplugLocked(std::uint32_t now, std::uint32_t forMs) {
    // Unplugging twice keeps the first time and duration, so a second call cannot prolong the
    // absence.
    if (!unplugged) {
      unplugged = true;
      unpluggedAt = now;
      unplugMs = forMs;
      pending.reset();
      lastWriteAt.reset();
      ++generation;
    }
  }

  bool SetFeature(const CommandPacket& report) {
    const std::uint32_t now = Advance();
    if (!Present()) {
      return false;
    }
    ++traffic.sets;
    // The restart happens now and this request is lost with it. It counts in the traffic but takes
    // no fault number.
    if (pending && pending->after != AfterReply::Nothing) {
      // The host never fetched the reply that announced the restart.
      Restart(pending->after, now);
      return false;
    }
    pending.reset();
    // With handoverInPlaceAfter at 2, the next two requests find 2 and 1 here and go to the
    // application; the third finds 0 and is the loader's first.
    if (inPlaceLeft && (*inPlaceLeft)-- == 0) {
      // The loader takes over where the application answered: the host's handle stays valid.
      inPlaceLeft.reset();
      config.mode = ControllerMode::Loader;
      lastWriteAt.reset();
    }
    std::optional<ReportFault> fault;
    std::uint32_t unplugFor = kUnplugUntilPlug;
    // Numbers start at 1 and are used up even by a send that then fails, so a retry has the next
    // number. Erasing the entry makes the fault strike once.
    if (const auto found = faults.find(++reportsTaken); found != faults.end()) {
      fault = found->second;
      faults.erase(found);
    }
    if (report[kPacketCommand] == kImageWriteByte) {
      if (const auto found = imageWriteFaults.find(++imageWritesTaken); found != imageWriteFaults.end()) {
        // A fault tied to an image write overrides one tied to the report number, and it alone
        // brings an unplug duration; otherwise the controller stays out until Plug.
        fault = found->second.fault;
        unplugFor = found->second.unplugMs;
        imageWriteFaults.erase(found);
      }
    }
    if (fault == ReportFault::UnplugBefore) {
      UnplugLocked(now, unplugFor);
      return false;
    }
    if (fault == ReportFault::FailSend) {
      return false;
    }
    // Recorded from here on, so sends that failed above are missing from the list, while a request
    // about to be ignored is in it.
    received.push_back(report);
    const IdentityChange& change = config.changeOnRestart;
    if (change.restart != 0 && restarts >= change.restart &&
        (report[kPacketCommand] == kImageWriteByte || report[kPacketCommand] == kResetByte)) {
      ++traffic.writesWhileChanged;
    }
    PendingReply reply;
    if (fault && IgnoresRequest(*fault)) {
      reply.emptyLeft = config.emptyRepliesBeforeReady;
    } else {
      reply = Respond(report, now);
    }
    if (fault) {
      ApplyFault(report, *fault, reply);
    }
    // Tested after Respond so that the write stays in the flash although its answer is lost.
    // Unplugging also clears the quiet-boot count.
    if (fault == ReportFault::UnplugAfter) {
      UnplugLocked(now, unplugFor);
      return true;
    }
    // The send succeeds but no reply is parked: the host notices the hand-over when its get fails,
    // or by the changed generation.
    if (reply.after == AfterReply::RestartIntoLoader && config.handover == HandoverStyle::Drop) {
      Leave(now, ControllerMode::Loader, false);
      return true;
    }
    pending = reply;
    return true;
  }

  bool GetFeature(CommandPacket& report) {
    const std::uint32_t now = Advance();
    if (!Present()) {
      return false;
    }
    ++traffic.gets;
    // The packet is input as well: the caller must put the report number in before asking. A wrong
    // one fails but still counts as a get.
    if (report[kPacketReportId] != kReportId) {
      return false;
    }
    if (!pending) {
      report = EmptyReply();
      return true;
    }
    // The reply stays parked, so further gets fail too until the next set report clears it.
    if (pending->getFails) {
      return false;
    }
    if (pending->neverReady || pending->emptyLeft > 0) {
      if (pending->emptyLeft > 0) {
        --pending->emptyLeft;
      }
      report = EmptyReply();
      return true;
    }
    report = pending->packet;
    // Copied out before the reset destroys it. The host has its packet by the time the controller
    // leaves, so it can see the acknowledgement of its own reset.
    const AfterReply after = pending->after;
    pending.reset();
    Restart(after, now);
    return true;
  }
};

const char* ReportFaultName(ReportFault fault) {
  switch (fault) {
    case ReportFault::NoReply:
      return "NoReply";
    case ReportFault::BadChecksum:
      return "BadChecksum";
    case ReportFault::Length33:
      return "Length33";
    case ReportFault::WrongOffset:
      return "WrongOffset";
    case ReportFault::WrongEcho:
      return "WrongEcho";
    case ReportFault::StatusParamError:
      return "StatusParamError";
    case ReportFault::StatusResultError:
      return "StatusResultError";
    case ReportFault::WrongReportId:
      return "WrongReportId";
    case ReportFault::FailSend:
      return "FailSend";
    case ReportFault::FailGet:
      return "FailGet";
    case ReportFault::UnplugBefore:
      return "UnplugBefore";
    case ReportFault::UnplugAfter:
      return "UnplugAfter";
    case ReportFault::StatusDone:
      return "StatusDone";
    case ReportFault::DropWrite:
      return "DropWrite";
  }
  return "?";
}

EmulatedController::EmulatedController(ControllerConfig config, std::function<std::uint32_t()> clock)
    : impl_(std::make_shared<Impl>(std::move(config), std::move(clock))) {}

bool EmulatedController::HandleSetFeature(const CommandPacket& report) {
  // Slept before locking, so other threads can query or unplug the controller while a report is on
  // its way.
  impl_->SleepLatency();
  std::lock_guard lock(impl_->mutex);
  return impl_->SetFeature(report);
}

bool EmulatedController::HandleGetFeature(CommandPacket& report) {
  impl_->SleepLatency();
  std::lock_guard lock(impl_->mutex);
  return impl_->GetFeature(report);
}

bool EmulatedController::IsPresent() {
  std::lock_guard lock(impl_->mutex);
  // Even a query can move the state on, for instance by carrying out a quiet boot that has fallen
  // due.
  impl_->Advance();
  return impl_->Present();
}

std::uint32_t EmulatedController::Generation() {
  std::lock_guard lock(impl_->mutex);
  impl_->Advance();
  return impl_->generation;
}

void EmulatedController::InjectFault(std::uint32_t reportNumber, ReportFault fault) {
  std::lock_guard lock(impl_->mutex);
  // The number counts from the controller's creation, not from this call; one that has already
  // passed does not strike.
  impl_->faults[reportNumber] = fault;
}

void EmulatedController::InjectImageWriteFault(ImageWriteFault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->imageWriteFaults[fault.write] = fault;
}

std::size_t EmulatedController::PendingImageWriteFaults() {
  std::lock_guard lock(impl_->mutex);
  // Faults that have struck are erased, so a remainder after a transfer shows that some were not
  // reached.
  return impl_->imageWriteFaults.size();
}

void EmulatedController::Unplug() {
  std::lock_guard lock(impl_->mutex);
  // A quiet boot already due takes place first; unplugging would otherwise cancel it.
  const std::uint32_t now = impl_->Advance();
  impl_->UnplugLocked(now, kUnplugUntilPlug);
}

void EmulatedController::Plug() {
  std::lock_guard lock(impl_->mutex);
  impl_->Advance();
  // Advance may just have ended a timed unplug, and the test avoids counting that return twice. A
  // restart still under way keeps the controller absent after this.
  if (impl_->unplugged) {
    impl_->unplugged = false;
    ++impl_->generation;
  }
}

ControllerMode EmulatedController::Mode() {
  std::lock_guard lock(impl_->mutex);
  impl_->Advance();
  return impl_->config.mode;
}

DeviceInfo EmulatedController::CurrentInfo() {
  std::lock_guard lock(impl_->mutex);
  impl_->Advance();
  return impl_->Info();
}

std::vector<std::uint8_t> EmulatedController::FlashImage() {
  std::lock_guard lock(impl_->mutex);
  // Needs no Advance, since passing time does not alter the flash.
  return impl_->flash;
}

std::vector<CommandPacket> EmulatedController::ReceivedReports() {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

void EmulatedController::ClearReceivedReports() {
  std::lock_guard lock(impl_->mutex);
  // The fault numbering and the traffic counts run on; only the recorded packets go.
  impl_->received.clear();
}

ControllerTraffic EmulatedController::Traffic() {
  std::lock_guard lock(impl_->mutex);
  return impl_->traffic;
}
