#include "update/UpdateProcedure.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "link/CommandExchange.h"
#include "link/CommandPacket.h"
#include "link/ControllerLink.h"
#include "link/DeviceMonitor.h"
#include "link/LinkShell.h"
#include "update/UpdateFile.h"
#include "update/UpdateShell.h"

namespace {

constexpr BilingualText kConfigMessage =
    BILINGUAL("Ошибка чтения конфигурации устройства\n%s", "Error reading the device configuration\n%s");
constexpr BilingualText kDeviceBanner = BILINGUAL("**************** Устройство ****************",
                                                  "******************* Device *******************");
constexpr BilingualText kDeviceMessage =
    BILINGUAL("Это обновление не для данного устройства", "This update is not for this device");
constexpr BilingualText kTypeMessage =
    BILINGUAL("Это обновление не для данного типа устройства", "This update is not for this type of device");
constexpr BilingualText kSameVersionQuestion =
    BILINGUAL("Вы пытаетесь загрузить такую же версию как и в устройстве\nПродолжаем?",
              "Are you trying to download the same version as in the device\nContinue?");
constexpr BilingualText kOlderVersionQuestion =
    BILINGUAL("Вы пытаетесь загрузить более старую версию, чем в устройстве\nПродолжаем?",
              "Are you trying to download an older version than the device\nContinue?");
constexpr BilingualText kProgressText = BILINGUAL("Обновление программного обеспечения", "Firmware update");
constexpr BilingualText kFirmwareMessage =
    BILINGUAL("Ошибка обновления прошивки\n%s", "Failed to update the firmware\n%s");
constexpr BilingualText kNotConfirmedMessage = BILINGUAL(
    "Контроллер не подтвердил окончание передачи: последний блок мог не дойти.\n"
    "Повторите обновление.",
    "The controller did not confirm the end of the transfer: the last block may not have arrived.\n"
    "Repeat the update.");
constexpr BilingualText kUpdatedNotice =
    BILINGUAL("Устройство обновлено до версии %s", "The device is updated to version %s");
constexpr BilingualText kRestartedDuringTransfer =
    BILINGUAL("Контроллер перезапустился во время передачи. Повторите обновление.",
              "The controller restarted during the transfer. Repeat the update.");
constexpr BilingualText kUnitNotBack = BILINGUAL("Контроллер с серийным номером %lu не вернулся",
                                                 "The controller with serial number %lu did not come back");
constexpr BilingualText kUnitAmbiguous = BILINGUAL(
    "Подключено несколько контроллеров с серийным номером %lu, и программа не может их различить: "
    "ни один не обновлён",
    "Several controllers with serial number %lu are attached and cannot be told apart: none is "
    "updated");
constexpr BilingualText kResetMessage =
    BILINGUAL("Ошибка сброса устройства\n%s", "Failed to reset the device\n%s");

constexpr std::size_t kBlockSize = 32;
// A controller restarting into its loader, or back after an unplug, gets 50 waits of 100 ms to be seen again
// by the monitor.
constexpr int kHandoverWaits = 50;
// A transfer that failed after the loader was seen starts again from offset 0 at most this often.
constexpr int kTransferRestarts = 2;
// An application that comes back as an application after a hand-over is asked again, at most this often in a
// row before the transfer can start.
constexpr int kHandoverAttempts = 3;
constexpr std::uint32_t kHandoverWaitMs = 100;
constexpr int kNoticeClearMs = 3000;
constexpr int kNoticeBlinkMs = 250;

void ReportFailure(UpdateShell& host, BilingualText message, LinkResult result) {
  const std::string text = ResultText(result);
  MessageBoxFmt(host, kBoxError, SelectText(message), text.c_str());
}

// Asks before installing a version that is not newer than the controller's; true: go on.
bool ConfirmVersion(UpdateShell& host, std::uint16_t deviceVersion, std::uint16_t fileVersion) {
  if (deviceVersion < fileVersion) {
    return true;
  }
  const BilingualText question = deviceVersion == fileVersion ? kSameVersionQuestion : kOlderVersionQuestion;
  return MessageBoxFmt(host, kBoxWarning, "%s", SelectText(question)) == kBoxAnswerYes;
}

// Waits for a controller that left (restarting, or unplugged and put back) and reads its identity anew;
// LinkOk with `info` filled, else LinkDisconnected. A read that fails just after the monitor saw it (gone
// again) earns one more wait.
// The monitor looks for it after the waits 1 to 49 of 50; the 50th ends the look without a glance: the
// monitor's hold-off after the last command keeps it from being seen before about two seconds, and this gives
// it about five in all.
LinkResult FindControllerAgain(UpdateRun& run, AwaitedController what, DeviceInfo& info) {
  run.host.AwaitingController(what);
  for (int look = 0; look < 2; ++look) {
    if (!run.monitor.AwaitReturn(kHandoverWaits, kHandoverWaitMs)) {
      break;
    }
    if (run.link.ReadInfo(info) == LinkOk) {
      return LinkOk;
    }
  }
  return LinkDisconnected;
}

enum class AfterHandover { Transfer, TransferToApplication, AskAgain, Gone };

// After the hand-over write, whatever its answer. A controller that restarts at once may already answer as
// its loader, and an application that acknowledged the block and still answers may take the image itself;
// any other is waited for like one that left, and asked again if it comes back in its application.
AfterHandover FindLoader(UpdateRun& run, LinkResult handedOver) {
  DeviceInfo info;
  if (run.link.ReadInfo(info) == LinkOk && (!info.RunsApplication() || handedOver == LinkOk)) {
    return info.RunsApplication() ? AfterHandover::TransferToApplication : AfterHandover::Transfer;
  }
  if (FindControllerAgain(run, AwaitedController::Loader, info) != LinkOk) {
    return AfterHandover::Gone;
  }
  return info.RunsApplication() ? AfterHandover::AskAgain : AfterHandover::Transfer;
}

// What became of a pass that began at an application which had acknowledged the hand-over and still
// answered: the application may have taken the image itself, or its loader may have taken over at any
// block without leaving the bus, and then the blocks before went to the application and are missing.
enum class PassTaker { Application, Loader, Unknown, Gone };

PassTaker WhoTookThePass(UpdateRun& run) {
  DeviceInfo info;
  if (run.link.ReadInfo(info) == LinkOk) {
    return info.RunsApplication() ? PassTaker::Application : PassTaker::Loader;
  }
  // It left since. Back in its loader, it is written again; back in its application, nothing tells whether
  // its loader had the whole image.
  if (FindControllerAgain(run, AwaitedController::Return, info) != LinkOk) {
    return PassTaker::Gone;
  }
  return info.RunsApplication() ? PassTaker::Unknown : PassTaker::Loader;
}

UpdateOutcome TransferFailed(UpdateShell& host, const std::string& why) {
  MessageBoxFmt(host, kBoxError, SelectText(kFirmwareMessage), why.c_str());
  return UpdateOutcome::TransferFailed;
}

UpdateOutcome TransferFailed(UpdateShell& host, LinkResult result) {
  return TransferFailed(host, ResultText(result));
}

UpdateOutcome WrittenNotConfirmed(UpdateShell& host) {
  MessageBoxFmt(host, kBoxWarning | kBoxStatement, "%s", SelectText(kNotConfirmedMessage));
  return UpdateOutcome::WrittenNotConfirmed;
}

UpdateOutcome UnitAmbiguous(UpdateShell& host, std::uint32_t serial) {
  MessageBoxFmt(host, kBoxError, SelectText(kUnitAmbiguous), static_cast<unsigned long>(serial));
  return UpdateOutcome::UnitAmbiguous;
}

// Our controller was not seen again: the firmware message, and which controller it was. Where another one
// with its identity turned up meanwhile, the update cannot tell which is which.
UpdateOutcome UnitGone(UpdateRun& run, std::uint32_t serial, LinkResult result) {
  if (run.link.UnitAmbiguous()) {
    return UnitAmbiguous(run.host, serial);
  }
  return TransferFailed(
      run.host,
      ResultText(result) + "\n" + FormatText(SelectText(kUnitNotBack), static_cast<unsigned long>(serial)));
}

}  // namespace

namespace {

// Gives the update its file, checked against the controller's identity; nullopt: cancelled.
using UpdateFileLoader = std::function<std::optional<UpdateFileLoad>(const DeviceInfo& device)>;

UpdateResult RunUpdateWith(ControllerLink& link, DeviceMonitor& monitor, const UpdateFileLoader& loadFile,
                           UpdateShell& host) {
  UpdateResult update;
  const LinkResult result = ReadDeviceConfig(link, update.device);
  if (result != LinkOk) {
    ReportFailure(host, kConfigMessage, result);
    update.outcome = UpdateOutcome::NoController;
    return update;
  }
  // From here on the link keeps to the controller that has just answered, wherever its restarts take it.
  const UnitPin unit(link, link.UnitOfHeldHandle(update.device));
  if (link.UnitHasTwin()) {
    update.outcome = UnitAmbiguous(host, update.device.SerialNumber());
    return update;
  }
  const std::optional<UpdateFileLoad> load = loadFile(update.device);
  if (!load) {
    update.outcome = UpdateOutcome::Cancelled;
    return update;
  }
  update.header = load->file.Header;
  if (!load->accepted) {
    update.outcome = UpdateOutcome::FileRejected;
    return update;
  }
  UpdateRun run{link, monitor, host};
  update.outcome = FlashUpdate(run, update.device, load->file);
  return update;
}

}  // namespace

UpdateResult RunUpdate(ControllerLink& link, DeviceMonitor& monitor, const UpdateFileSource& chooseFile,
                       UpdateShell& host) {
  return RunUpdateWith(
      link, monitor,
      [&](const DeviceInfo& device) -> std::optional<UpdateFileLoad> {
        const std::string path = chooseFile();
        if (path.empty()) {
          return std::nullopt;
        }
        return LoadUpdateFile(path, device, link.Shell(), host);
      },
      host);
}

UpdateResult RunUpdate(ControllerLink& link, DeviceMonitor& monitor, const std::string& path,
                       UpdateShell& host) {
  return RunUpdate(
      link, monitor, [&path] { return path; }, host);
}

UpdateResult RunUpdate(ControllerLink& link, DeviceMonitor& monitor, const UpdateState& contents,
                       const std::string& path, UpdateShell& host) {
  return RunUpdateWith(
      link, monitor,
      [&](const DeviceInfo& device) -> std::optional<UpdateFileLoad> {
        return AcceptUpdateFile(path, contents, device, link.Shell(), host);
      },
      host);
}

LinkResult RunReset(ControllerLink& link, UpdateShell& host) {
  const LinkResult result = ResetDevice(link);
  if (result != LinkOk) {
    ReportFailure(host, kResetMessage, result);
  }
  return result;
}

LinkResult ReadDeviceConfig(ControllerLink& link, DeviceInfo& record) {
  const LinkResult result = link.ReadInfo(record);
  if (result != LinkOk) {
    return result;
  }
  LinkShell& shell = link.Shell();
  shell.NewLog();
  LogLine(shell, "%s", SelectText(kDeviceBanner));
  PrintDeviceInfo(shell, record);
  return LinkOk;
}

UpdateOutcome FlashUpdate(UpdateRun& run, const DeviceInfo& device, const UpdateState& update) {
  UpdateShell& host = run.host;
  ControllerLink& link = run.link;
  const UpdateHeader& header = update.Header;
  // Only an accepted file with an image is written; its length bounds every read from the buffer below.
  const std::int32_t fileLength = update.UpdateFileLength;
  if (fileLength <= static_cast<std::int32_t>(kUpdateFileMinSize) ||
      fileLength > static_cast<std::int32_t>(kUpdateFileMaxSize)) {
    return UpdateOutcome::FileRejected;
  }
  if (device.DeviceCode() != header.deviceCode) {
    MessageBoxFmt(host, kBoxError, "%s", SelectText(kDeviceMessage));
    return UpdateOutcome::NotForDevice;
  }
  if (device.DeviceType() != header.deviceType) {
    MessageBoxFmt(host, kBoxError, "%s", SelectText(kTypeMessage));
    return UpdateOutcome::NotForDevice;
  }
  if (!ConfirmVersion(host, device.ApplicationVersion(), header.applicationVersion)) {
    return UpdateOutcome::Declined;
  }

  const int imageLength = fileLength - static_cast<int>(kUpdateFileMinSize);
  const std::uint8_t* image = update.UpdateFileBuffer.data() + kUpdateHeaderSize;
  // L + 32 bytes: the image, then the file's checksum and the 30 zero bytes that the buffer holds behind it.
  const std::size_t transferSize = static_cast<std::size_t>(imageLength) + kBlockSize;
  bool application = device.RunsApplication();
  const std::uint32_t serial = device.SerialNumber();
  int handovers = 0;
  LinkResult handedOver = LinkOk;
  int restarts = 0;
  // A pass ended with every block but the last acknowledged, and nothing has reached the loader since.
  bool writtenUnconfirmed = false;
  const auto stopped = [&writtenUnconfirmed, &host](LinkResult result) {
    return writtenUnconfirmed ? WrittenNotConfirmed(host) : TransferFailed(host, result);
  };
  const auto gone = [&writtenUnconfirmed, &host, &run, serial](LinkResult result) {
    return writtenUnconfirmed ? WrittenNotConfirmed(host) : UnitGone(run, serial, result);
  };
  LinkShell& shell = link.Shell();
  const ProgressSink progress = [&shell](int bytes) { shell.BytesWritten(bytes); };
  for (;;) {
    shell.TransferStarted(imageLength, SelectText(kProgressText));
    // The pass starts at an application that acknowledged the hand-over and still answers.
    bool passAtApplication = false;
    if (application) {
      // The image's first block asks the application to restart into its loader. Whether it acknowledges,
      // refuses or does not answer, the transfer waits until the loader answers; an application seen again
      // is asked again.
      if (handovers++ == kHandoverAttempts) {
        return stopped(handedOver != LinkOk ? handedOver : LinkResultError);
      }
      handedOver = link.WriteCommand(CommandWriteImage, 0, image, kBlockSize);
      switch (FindLoader(run, handedOver)) {
        case AfterHandover::Transfer:
          break;
        case AfterHandover::TransferToApplication:
          passAtApplication = true;
          break;
        case AfterHandover::AskAgain:
          continue;
        case AfterHandover::Gone:
          return gone(handedOver != LinkOk ? handedOver : LinkDisconnected);
      }
    }
    handovers = 0;

    // Success needs the controller's acknowledgement of every block, the last one included.
    BlockRun blocks;
    const LinkResult result =
        link.WriteBlocks(CommandWriteImage, 0, image, transferSize, kBlockSize, progress, &blocks);
    if (result == LinkOk) {
      if (!passAtApplication) {
        break;
      }
      // Its loader may have taken over in the middle of the pass without leaving the bus: then it lacks
      // the blocks before, and gets the image again from the first block, now without a hand-over.
      const PassTaker taker = WhoTookThePass(run);
      if (taker == PassTaker::Application) {
        break;
      }
      if (taker == PassTaker::Gone) {
        return gone(LinkDisconnected);
      }
      if (taker == PassTaker::Unknown || restarts++ == kTransferRestarts) {
        return TransferFailed(host, SelectText(kRestartedDuringTransfer));
      }
      application = false;
      continue;
    }
    // Every block but the last acknowledged, and the last one sent without an answer: it may have arrived. A
    // pass of which nothing reached the controller leaves an earlier one standing.
    const bool nothingReached = blocks.acknowledged == 0 && !blocks.mayHaveArrived;
    // A refusal is the controller's answer; anything else means it may have left: restarting, or unplugged
    // and put back. A refusal of the first block after a pass whose last block may have arrived is judged as
    // that pass: the controller may hold the whole image.
    if (!IsLinkFault(result) && result != LinkDisconnected && !(writtenUnconfirmed && nothingReached)) {
      return TransferFailed(host, result);
    }
    writtenUnconfirmed =
        (blocks.lastBlock && blocks.mayHaveArrived) || (writtenUnconfirmed && nothingReached);
    DeviceInfo again;
    if (FindControllerAgain(run, AwaitedController::Return, again) != LinkOk) {
      return gone(LinkDisconnected);
    }
    if (restarts++ == kTransferRestarts) {
      return stopped(result);
    }
    application = again.RunsApplication();
  }

  host.ShowNotice(kNoticeClearMs, kNoticeBlinkMs,
                  FormatText(SelectText(kUpdatedNotice), VersionText(header.applicationVersion).c_str()));
  return UpdateOutcome::Done;
}

LinkResult ResetDevice(ControllerLink& link) {
  return link.WriteCommand(CommandReset, 0, nullptr, 0);
}
