#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/CommandPacket.h"
#include "link/DeviceInfo.h"

// A model of the controller written from its protocol, shared by the in-process transport (unit and
// integration tests) and the umockdev harness (the real binary over hidraw). Plain C++; thread-safe, since
// the harness serves ioctls on a worker thread. Copies share one controller.
//
// How it answers:
// - A read of CommandReadInfo at offset 0 echoes 0x81 with the first 32 bytes of the current DeviceInfo.
// - Writes are answered with a status byte, echoing the request's offset.
// - A request with a report id other than 1, a wrong checksum, a length above 32, an unknown command, a
//   read-info at another offset, or an image write the current mode cannot take is refused with 0xFE.
// - A reply becomes available `emptyRepliesBeforeReady` GETs after its request; until then, and whenever no
//   request is pending, a GET gives the empty reply (report id 1, all other bytes 0). A reply is given once.
// - Image writes in the loader are stored at SET time. A restart that follows a reply (hand-over, reset)
//   happens once the host has fetched that reply, or at the latest when the next request arrives (which
//   then fails).
// - The loader erases its flash when a transfer starts at offset 0 (unless told to keep it). The transfer
//   ends with the file's checksum and 30 more bytes, so the checksum sits 32 bytes before the end of what was
//   written; with BootCheck::Checksum the loader starts the application only when it matches.
// - Time moves only with the injected clock: restarts and the loader's quiet boot happen when a call sees
//   that their moment has passed.

enum class ControllerMode { Application, Loader };

// When the loader starts the application it holds.
enum class BootCheck {
  None,      // after its quiet time (or on a reset), whatever arrived
  Checksum,  // only when the transfer's trailing checksum matches the image; else it stays in its loader
};

// How the application reacts to the first image write (offset 0), which asks it to restart into its loader.
enum class HandoverStyle {
  Acknowledge,  // answers 0xFF, then restarts into the loader
  Refuse,       // answers a refusal status (0xFD), then restarts into the loader
  Drop,         // leaves the bus at once without answering
};

// Per-request faults, applied to the Nth feature report the controller receives (SET, counted from 1, only
// those that arrive while it is on the bus), or to its Nth image write.
enum class ReportFault {
  NoReply,            // only empty replies from then on for this request: the host times out
  BadChecksum,        // reply with a wrong byte 37
  Length33,           // reply claiming 33 data bytes (checksum correct)
  WrongOffset,        // reply with another offset
  WrongEcho,          // a write echoes its own command, a read another command
  StatusParamError,   // refuses with 0xFE
  StatusResultError,  // refuses with 0xFD
  WrongReportId,      // reply whose byte 0 is not 1
  FailSend,           // the SET itself fails (the request is not taken)
  FailGet,            // every GET for this request fails
  UnplugBefore,       // the controller leaves the bus before taking this request
  UnplugAfter,        // the controller takes this request and leaves the bus without answering
  StatusDone,         // answers 0xFF whatever was asked
  DropWrite,          // the request is taken but neither acted on nor answered: the host times out
};
// The enumerator's name, for test output.
const char* ReportFaultName(ReportFault fault);

// Faults change only what goes on the wire: the controller still acts on a request it has taken (stores the
// block, restarts), except that it does not act on a request it refuses (0xFE, 0xFD) or drops. An unplug
// lasts until Plug(), or as long as the fault says; the controller then comes back in the firmware it had
// (a loader cut off mid-transfer has no complete application to start).

// A fault on the controller's Nth image write (CommandWriteImage), counted from 1 over the image writes it
// receives while on the bus, the hand-over write included.
inline constexpr std::uint32_t kUnplugUntilPlug = 0xFFFFFFFF;
struct ImageWriteFault {
  std::uint32_t write = 1;
  ReportFault fault = ReportFault::NoReply;
  std::uint32_t unplugMs = kUnplugUntilPlug;  // the unplug faults: back on the bus after this long
};

// What a controller is when it comes back from one of its restarts: another unit answering where it was (a
// serial number, device code or type of its own), or the same one in another mode. Unset fields stay.
struct IdentityChange {
  std::uint32_t restart = 0;  // the restart it comes back changed from, counted from 1; 0: never
  std::optional<std::uint32_t> serialNumber;
  std::optional<std::uint8_t> deviceCode;
  std::optional<std::uint8_t> deviceType;
  std::optional<ControllerMode> mode;
};

struct ControllerConfig {
  ControllerMode mode = ControllerMode::Application;
  std::uint32_t serialNumber = 100200;
  std::uint16_t applicationVersion = 100;  // 0: no application loaded
  std::uint16_t loaderVersion = 105;
  std::uint8_t deviceCode = 7;
  std::uint8_t deviceType = 2;
  std::string applicationName{kApplicationFirmwareName};
  std::string loaderName = "QOR-NOVRA-BOOT";
  HandoverStyle handover = HandoverStyle::Acknowledge;
  std::uint32_t restartAwayMs = 2500;  // how long it is off the bus while restarting
  std::uint32_t quietBootMs = 3000;    // loader boots the application this long after the last write
  BootCheck bootCheck = BootCheck::None;
  // A real loader erases its application area when a transfer starts at offset 0; false keeps every byte
  // ever written (the union of all transfers), for tests that look at several transfers at once.
  bool eraseOnTransferStart = true;
  std::uint32_t emptyRepliesBeforeReady = 0;  // empty GETs answered before each reply is ready
  std::uint32_t reportLatencyUs = 0;          // real time each feature report takes (SET and GET alike)
  std::uint32_t reportJitterUs = 0;           // and up to this much more, at random, on each
  std::uint32_t plugInAfterMs =
      0;  // off the bus at first, plugged in this long after it is made (0: at once)
  IdentityChange changeOnRestart;
  // After acknowledging the hand-over, the application answers this many further requests itself, and then
  // its loader takes over without leaving the bus (0: it restarts into its loader as ever).
  std::uint32_t handoverInPlaceAfter = 0;
  std::vector<ImageWriteFault> imageWriteFaults;
};

// Feature reports the controller has been asked for, failed ones included (not those refused while away).
struct ControllerTraffic {
  std::uint64_t sets = 0;
  std::uint64_t gets = 0;
  // Image writes and resets taken after it came back changed (IdentityChange): as another unit.
  std::uint64_t writesWhileChanged = 0;
};

class EmulatedController {
 public:
  // `clock` gives milliseconds (a fake tick in tests, the steady clock in the harness).
  EmulatedController(ControllerConfig config, std::function<std::uint32_t()> clock);

  // One feature report from the host (38 bytes, byte 0 the report id). False: the report was not taken.
  bool HandleSetFeature(const CommandPacket& report);
  // The host asks for feature report 1. False: the request fails.
  bool HandleGetFeature(CommandPacket& report);

  // On the bus now? Changes with restarts and unplugs as the clock moves.
  bool IsPresent();
  // Bumped on every unplug and re-plug: a handle opened under another generation is stale.
  std::uint32_t Generation();

  void InjectFault(std::uint32_t reportNumber, ReportFault fault);
  void InjectImageWriteFault(ImageWriteFault fault);
  // Image-write faults injected or configured whose write has not come yet.
  std::size_t PendingImageWriteFaults();
  void Unplug();
  void Plug();

  // While restarting: the mode it comes back in.
  ControllerMode Mode();
  DeviceInfo CurrentInfo();
  // The loader's flash image as written since the last erase (offset -> byte), and every report received, in
  // order. An application booted by the loader takes its version from the image's first two bytes
  // (little-endian).
  std::vector<std::uint8_t> FlashImage();
  std::vector<CommandPacket> ReceivedReports();
  void ClearReceivedReports();
  ControllerTraffic Traffic();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};
