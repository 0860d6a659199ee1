#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "link/CommandPacket.h"
#include "link/LinkResult.h"

inline constexpr int kPollHoldOffTicks = 10;
inline constexpr std::uint32_t kReplyTimeoutMs = 1000;
inline constexpr std::uint32_t kImageWriteRecoveryMs = 20;
inline constexpr std::size_t kLogLineLimit = 996;
inline constexpr int kBlockAttempts = 3;

// True when byte 1 is a status byte (0xFF, 0xFE, 0xFD), with its result.
bool ReplyStatus(const CommandPacket& packet, LinkResult& result);

// The data of a reply to a read of `command` at `offset` (the request's echo and offset checked, a status
// byte taken as the controller's answer), at most `size` bytes into `destination`.
LinkResult TakeReadReply(const CommandPacket& packet, std::uint8_t command, int offset,
                         std::uint8_t* destination, std::size_t size, int* length);

// A transaction that failed on the link (a failed report, no reply, a rejected reply), as opposed to a
// refusal by the controller or a controller that cannot be found.
bool IsLinkFault(LinkResult result);

// How a run of blocks that failed stopped: how many blocks the controller acknowledged before it, whether the
// failing block was the last one, and whether its first attempt failed on the link (so that it may have
// arrived unanswered).
struct BlockRun {
  std::size_t acknowledged = 0;
  bool lastBlock = false;
  bool mayHaveArrived = false;
};

// Told the bytes of each block the controller acknowledged, in order.
using ProgressSink = std::function<void(int bytes)>;
