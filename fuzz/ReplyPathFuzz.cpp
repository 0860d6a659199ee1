// The reply path fed arbitrary replies: an emulated controller whose configuration and image-write faults
// come from the input, behind a transport that lets the input replace the replies it gives. The monitor
// polls, then a whole update runs (identity read, hand-over, block writes, the looks for a controller that
// left). Nothing may crash, hang or read out of bounds, and the update's outcome must match the flash: the
// notice only for the image, its checksum and the 30 zero bytes exactly; an error only for a flash that lacks
// them. Replies the input forged are the exception they must be: a forged acknowledgement or identity may
// earn a notice, a forged refusal an error; and several faults may use up the transfer's restarts after the
// last block went in unanswered.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ControllerRig.h"
#include "FuzzSupport.h"
#include "lang/Language.h"
#include "link/DeviceHandle.h"
#include "link/DeviceMonitor.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"
#include "sim/UpdateFileBuilder.h"
#include "update/UpdateFile.h"
#include "update/UpdateProcedure.h"

namespace {

// Passes everything to the emulated bus; a reply the controller gave may be replaced by bytes of the input.
class TamperingTransport final : public HidTransport {
 public:
  TamperingTransport(SimTransport& bus, FuzzedDataProvider& input) : bus_(bus), input_(input) {}

  bool forgedAck = false;
  bool forgedInfo = false;
  bool forgedRefusal = false;

  LinkResult Init() override { return bus_.Init(); }
  std::vector<HidInterfaceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    return bus_.Enumerate(vendorId, productId);
  }
  HidHandle Open(const std::string& path, OpenFailure* failure = nullptr) override {
    return bus_.Open(path, failure);
  }
  bool GetManufacturerString(HidHandle handle, std::u16string& text) override {
    return bus_.GetManufacturerString(handle, text);
  }
  bool GetProductString(HidHandle handle, std::u16string& text) override {
    return bus_.GetProductString(handle, text);
  }
  bool SendFeatureReport(HidHandle handle, const CommandPacket& packet) override {
    return bus_.SendFeatureReport(handle, packet);
  }
  void Close(HidHandle handle) override { bus_.Close(handle); }

  bool GetFeatureReport(HidHandle handle, CommandPacket& packet) override {
    if (!bus_.GetFeatureReport(handle, packet)) {
      return false;
    }
    if (packet[kPacketCommand] == 0) {
      return true;
    }
    // An exhausted input gives 0: the controller's own reply.
    const std::uint8_t choice = input_.ConsumeIntegral<std::uint8_t>();
    if (choice < 0xE0) {
      return true;
    }
    const std::uint8_t real = packet[kPacketCommand];
    CommandPacket forged{};
    const std::vector<std::uint8_t> bytes = input_.ConsumeBytes<std::uint8_t>(kPacketSize);
    std::copy(bytes.begin(), bytes.end(), forged.begin());
    if ((choice & 1) != 0) {
      forged[kPacketOffset] = packet[kPacketOffset];
      forged[kPacketOffset + 1] = packet[kPacketOffset + 1];
    }
    if ((choice & 2) != 0) {
      forged[kPacketLength] = static_cast<std::uint8_t>(forged[kPacketLength] % (kPacketDataSize + 1));
    }
    if ((choice & 4) != 0) {
      SealPacket(forged);
    }
    const std::uint8_t given = forged[kPacketCommand];
    forgedAck = forgedAck || (given == kStatusDone && real != kStatusDone);
    forgedInfo = forgedInfo || given == (CommandReadInfo | kWriteFlag);
    forgedRefusal = forgedRefusal || given == kStatusParamError || given == kStatusResultError;
    packet = forged;
    return true;
  }

 private:
  SimTransport& bus_;
  FuzzedDataProvider& input_;
};

constexpr ReportFault kFaults[] = {
    ReportFault::NoReply,           ReportFault::BadChecksum,   ReportFault::Length33,
    ReportFault::WrongOffset,       ReportFault::WrongEcho,     ReportFault::StatusParamError,
    ReportFault::StatusResultError, ReportFault::WrongReportId, ReportFault::FailSend,
    ReportFault::FailGet,           ReportFault::UnplugBefore,  ReportFault::UnplugAfter,
    ReportFault::DropWrite,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  ControllerRig rig;
  LinkTestEnvironment& env = rig.env;

  ControllerConfig config;
  config.mode = input.ConsumeBool() ? ControllerMode::Application : ControllerMode::Loader;
  config.handover =
      input.PickValueInArray({HandoverStyle::Acknowledge, HandoverStyle::Refuse, HandoverStyle::Drop});
  config.restartAwayMs = input.PickValueInArray({0u, 20u, 300u, 1500u, 2500u});
  // Success rests on acknowledgements alone, so the loader may start its application from an unfinished
  // flash at any time, or only with the checksum right.
  config.quietBootMs = input.PickValueInArray({50u, 300u, 800u, 1000u, 3000u, 600000u});
  config.bootCheck = input.ConsumeBool() ? BootCheck::Checksum : BootCheck::None;
  config.emptyRepliesBeforeReady = input.ConsumeIntegralInRange<std::uint32_t>(0, 2);
  const int faultCount = input.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < faultCount; ++i) {
    ImageWriteFault fault;
    fault.write = input.ConsumeIntegralInRange<std::uint32_t>(1, 16);
    fault.fault = input.PickValueInArray(kFaults);
    fault.unplugMs = input.PickValueInArray({0u, 300u, 1500u, 4000u, kUnplugUntilPlug});
    config.imageWriteFaults.push_back(fault);
  }
  const auto imageSize = input.ConsumeIntegralInRange<std::size_t>(1, 200);

  EmulatedController& controller = rig.Add(config);
  TamperingTransport transport(rig.transport, input);
  ControllerLink link(transport, env.Hooks(), &env.shell);
  DeviceMonitor monitor(link);
  env.monitor = &monitor;
  SetLanguageIndex(1);
  monitor.SetPollTimerEnabled(true);

  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(300, imageSize);
  const std::string path = (rig.Directory() / "update.LDR").string();
  Require(file.WriteTo(path), "the update file can be written");

  env.RunFor(400);
  const UpdateOutcome outcome = RunUpdate(link, monitor, path, env.shell).outcome;

  const bool complete = controller.FlashImage() == ExpectedFlash(file.Build());
  const bool noticed = !env.shell.notices.empty();
  if (std::getenv("VELT4ON_FUZZ_VERBOSE") != nullptr) {
    std::fprintf(stderr, "mode %d handover %d restart %u image %zu outcome %d complete %d forged %d%d%d\n",
                 static_cast<int>(config.mode), static_cast<int>(config.handover), config.restartAwayMs,
                 imageSize, static_cast<int>(outcome), complete, transport.forgedAck, transport.forgedInfo,
                 transport.forgedRefusal);
    for (const ImageWriteFault& fault : config.imageWriteFaults) {
      std::fprintf(stderr, "  fault %s at write %u (%u ms)\n", ReportFaultName(fault.fault), fault.write,
                   fault.unplugMs);
    }
    for (const auto& box : env.shell.boxes) {
      std::fprintf(stderr, "  box: %s\n", box.text.c_str());
    }
  }
  Require(noticed == (outcome == UpdateOutcome::Done), "the notice shows exactly when the update is done");
  if (noticed && !transport.forgedAck && !transport.forgedInfo) {
    Require(complete, "a notice only for a complete flash");
  }
  if (outcome == UpdateOutcome::WrittenNotConfirmed && !transport.forgedAck && !transport.forgedInfo) {
    const std::vector<std::uint8_t> expected = ExpectedFlash(file.Build());
    const std::vector<std::uint8_t> flash = controller.FlashImage();
    const std::size_t lastBlockStart = (expected.size() - 1) / 32 * 32;
    Require(flash.size() >= lastBlockStart &&
                std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(lastBlockStart),
                           flash.begin()),
            "written but not confirmed only with every block but the last in the flash");
  }
  // With one fault at most, and nothing forged, a failed update has a flash that lacks something. With more,
  // the restarts may run out while the last block went in unanswered; and a controller that took the last
  // block and left for good cannot confirm it either: the error stands then.
  if (outcome == UpdateOutcome::TransferFailed && faultCount <= 1 && !transport.forgedRefusal &&
      !transport.forgedAck && !transport.forgedInfo && controller.IsPresent()) {
    Require(!complete, "an error only for an incomplete flash");
  }
  env.monitor = &rig.monitor;
  return 0;
}
