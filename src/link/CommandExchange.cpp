#include "link/CommandExchange.h"

#include <algorithm>
#include <cstring>

#include "lang/TextFormat.h"
#include "link/ControllerLink.h"

namespace {
constexpr std::uint8_t kImageWriteByte = CommandWriteImage | kWriteFlag;
}  // namespace

// The reply wait: asks again at once while the controller has nothing to say, up to the time-out.
LinkResult ControllerLink::AwaitReply(CommandPacket& packet) {
  packet.fill(0);
  const std::uint32_t start = host_.TickCount();
  for (;;) {
    packet[kPacketReportId] = kReportId;
    const LinkResult received = ReceiveReport(packet);
    if (received != LinkOk) {
      host_.ProcessEvents(/*deferUserInput=*/true);
      return received;
    }
    if (packet[kPacketCommand] == 0) {
      if (host_.TickCount() - start >= kReplyTimeoutMs) {
        return LinkTimeout;
      }
      continue;
    }
    LogPacket("<", packet);
    if (packet[kPacketLength] > kPacketDataSize || PacketChecksum(packet) != packet[kPacketChecksum]) {
      return LinkExchangeFailed;
    }
    return LinkOk;
  }
}

LinkResult ControllerLink::Transact(CommandPacket& packet) {
  if (LinkBusy) {
    return LinkExchangeFailed;
  }
  LinkBusy = true;
  SealPacket(packet);
  const bool imageWrite = packet[kPacketCommand] == kImageWriteByte;
  LogPacket(">", packet);

  // Opening first tells "no controller at all" (nothing went out) from a request that reached one. Another
  // program of ours talking to the controller now would take this one's replies, or give it its own.
  LinkResult result = OpenDevice();
  if (result == LinkOk) {
    result = ClaimDevice();
  }
  const bool requestLeft = result == LinkOk;
  if (requestLeft) {
    result = SendReport(packet);
    if (result == LinkOk) {
      result = AwaitReply(packet);
    }
  }
  ReleaseDeviceClaim();
  LinkBusy = false;

  // An image write that failed after its request went out gives a controller that is restarting a moment
  // before the next attempt; the failure itself stands: only an acknowledged block counts as written.
  if (imageWrite && requestLeft && result != LinkOk) {
    host_.PumpDelay(kImageWriteRecoveryMs);
    LinkShell& shell = Shell();
    if (shell.ExchangeLogEnabled()) {
      shell.LogLine("Correct error");
    }
  }
  return result;
}

bool ReplyStatus(const CommandPacket& packet, LinkResult& result) {
  switch (packet[kPacketCommand]) {
    case kStatusDone:
      result = LinkOk;
      return true;
    case kStatusParamError:
      result = LinkParamError;
      return true;
    case kStatusResultError:
      result = LinkResultError;
      return true;
    default:
      return false;
  }
}

LinkResult ControllerLink::ReadTransfer(std::uint8_t command, int offset, std::uint8_t* destination,
                                        std::size_t size, int* length) {
  std::fill_n(destination, size, std::uint8_t{0});
  CommandPacket packet{};
  packet[kPacketCommand] = command;
  SetPacketOffset(packet, static_cast<std::uint16_t>(offset));
  const LinkResult result = Transact(packet);
  if (result != LinkOk) {
    return result;
  }
  return TakeReadReply(packet, command, offset, destination, size, length);
}

LinkResult TakeReadReply(const CommandPacket& packet, std::uint8_t command, int offset,
                         std::uint8_t* destination, std::size_t size, int* length) {
  LinkResult status = LinkOk;
  if (ReplyStatus(packet, status)) {
    return status;
  }
  if (packet[kPacketCommand] != (command | kWriteFlag) || PacketOffset(packet) != offset) {
    return LinkExchangeFailed;
  }
  const std::size_t received = packet[kPacketLength];
  std::memcpy(destination, packet.data() + kPacketData, std::min(size, received));
  if (length != nullptr) {
    *length = static_cast<int>(received);
  }
  return LinkOk;
}

LinkResult ControllerLink::WriteTransfer(std::uint8_t command, int offset, const std::uint8_t* data,
                                         std::size_t length) {
  if (length > kPacketDataSize) {
    return LinkParamError;
  }
  CommandPacket packet{};
  packet[kPacketCommand] = command | kWriteFlag;
  SetPacketOffset(packet, static_cast<std::uint16_t>(offset));
  packet[kPacketLength] = static_cast<std::uint8_t>(length);
  if (data != nullptr && length > 0) {
    std::memcpy(packet.data() + kPacketData, data, length);
  }
  const LinkResult result = Transact(packet);
  if (result != LinkOk) {
    return result;
  }
  if (PacketOffset(packet) != offset) {
    return LinkExchangeFailed;
  }
  LinkResult status = LinkOk;
  return ReplyStatus(packet, status) ? status : LinkExchangeFailed;
}

void ControllerLink::BeginCommand() {
  PollHoldOff = kPollHoldOffTicks;
}

LinkResult ControllerLink::ReadCommand(std::uint8_t command, int offset, std::uint8_t* destination,
                                       std::size_t size, int* length) {
  BeginCommand();
  LinkResult result = ReadTransfer(command, offset, destination, size, length);
  if (result != LinkOk) {
    result = ReadTransfer(command, offset, destination, size, length);
  }
  return result;
}

LinkResult ControllerLink::WriteCommand(std::uint8_t command, int offset, const std::uint8_t* data,
                                        std::size_t length) {
  BeginCommand();
  return WriteTransfer(command, offset, data, length);
}

LinkResult ControllerLink::ReadInfo(DeviceInfo& info) {
  int received = 0;
  return ReadCommand(CommandReadInfo, 0, info.bytes.data(), info.bytes.size(), &received);
}

bool IsLinkFault(LinkResult result) {
  return result == LinkExchangeFailed || result == LinkTimeout;
}

LinkResult ControllerLink::WriteBlocks(std::uint8_t command, int start, const std::uint8_t* data,
                                       std::size_t size, std::size_t blockSize, const ProgressSink& progress,
                                       BlockRun* run) {
  if (run != nullptr) {
    *run = BlockRun{};
  }
  if (blockSize == 0 || blockSize > kPacketDataSize || start < 0 || start + size > 0xFFFF) {
    return LinkParamError;
  }
  std::size_t done = 0;
  std::size_t rest = size;
  do {
    const std::size_t n = std::min(rest, blockSize);
    LinkResult result = WriteCommand(command, start + static_cast<int>(done), data + done, n);
    const bool mayHaveArrived = IsLinkFault(result);
    for (int attempt = 2; attempt <= kBlockAttempts && IsLinkFault(result); ++attempt) {
      const LinkResult again = WriteCommand(command, start + static_cast<int>(done), data + done, n);
      // A refusal of a repeat may come from a controller that restarted after the first attempt (a loader
      // that started its application on the block): whether the block arrived stays unknown.
      if (again == LinkParamError || again == LinkResultError) {
        break;
      }
      result = again;
    }
    if (result != LinkOk) {
      if (run != nullptr) {
        *run = BlockRun{done / blockSize, n == rest, mayHaveArrived};
      }
      return result;
    }
    if (progress) {
      progress(static_cast<int>(n));
    }
    done += n;
    rest -= n;
  } while (rest > 0);
  return LinkOk;
}

void ControllerLink::LogPacket(const char* label, const CommandPacket& packet) {
  const std::uint8_t command = packet[kPacketCommand];
  LinkShell& shell = Shell();
  if (command == CommandReadInfo || command == (CommandReadInfo | kWriteFlag) ||
      !shell.ExchangeLogEnabled()) {
    return;
  }
  const std::uint32_t now = host_.TickCount();
  if (LogTimeBase == 0) {
    LogTimeBase = now != 0 ? now : 1;
  }
  // Tick 0 is kept as 1 (0 means unset): its own line would otherwise show the counter's full range.
  const std::uint32_t elapsed = now == 0 && LogTimeBase == 1 ? 0 : now - LogTimeBase;
  const unsigned length = packet[kPacketLength];
  std::string line = FormatText("%6u.%03u %s CMD:%02X OFFSET:%04u LEN:%02u", elapsed / 1000, elapsed % 1000,
                                label, command, static_cast<unsigned>(PacketOffset(packet)), length);
  if (length != 0) {
    line += " [";
    // A rejected reply may claim more than 32 bytes: dump only what the packet holds.
    const std::size_t shown = std::min<std::size_t>(length, kPacketDataSize);
    for (std::size_t i = 0; i < shown && line.size() < kLogLineLimit; ++i) {
      line += FormatText(" %02X", static_cast<unsigned>(packet[kPacketData + i]));
    }
    line += " ]";
  }
  shell.LogLine(line);
}
