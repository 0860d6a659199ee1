#pragma once

#include <cstddef>
#include <cstdint>

#include "link/CommandPacket.h"
#include "link/LinkResult.h"

struct LinkState {
  // Set while a transaction is on the wire, from before its request is logged until its reply wait ends.
  bool LinkBusy = false;
  // Device-monitor ticks still to skip; every command sets it to 10.
  int PollHoldOff = 0;
  // Tick of the first packet logged; 0 means not yet (a tick of 0 is stored as 1). Never reset while running.
  std::uint32_t LogTimeBase = 0;
};

LinkState& Link();
void ResetLinkState();

inline constexpr int kPollHoldOffTicks = 10;
inline constexpr std::uint32_t kReplyTimeoutMs = 1000;
inline constexpr std::uint32_t kImageWriteRecoveryMs = 20;
inline constexpr std::size_t kLogLineLimit = 996;
inline constexpr int kBlockAttempts = 3;

// True when no transaction is on the wire. Everything runs on one thread, and the holder of LinkBusy
// processes events only in its one pass after a failed receive; code that finds the link busy therefore runs
// inside that pass, with the holder waiting below it, and the flag cannot clear before that code returns.
// Waiting would hang, so this answers at once; a transaction that finds the link busy sends nothing and
// fails. That pass keeps user input queued, so clicks that start commands run once the transaction has ended.
bool WaitLinkIdle();

// Sends the packet (report id and checksum set here) and waits up to 1000 ms for a non-empty reply, which is
// left in the packet. An image write that fails after its request went out pauses 20 ms (and says "Correct
// error" in the exchange log) before it returns its failure.
LinkResult Transact(CommandPacket& packet);

// True when byte 1 is a status byte (0xFF, 0xFE, 0xFD), with its result.
bool ReplyStatus(const CommandPacket& packet, LinkResult& result);

// One attempt of a read or a write.
LinkResult ReadTransfer(std::uint8_t command, int offset, std::uint8_t* destination, std::size_t size,
                        int* length);
LinkResult WriteTransfer(std::uint8_t command, int offset, const std::uint8_t* data, std::size_t length);

// The entry points: each sets PollHoldOff to 10. A read is tried twice; a write once.
LinkResult ReadCommand(std::uint8_t command, int offset, std::uint8_t* destination, std::size_t size,
                       int* length);
LinkResult WriteCommand(std::uint8_t command, int offset, const std::uint8_t* data, std::size_t length);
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

// Writes `size` bytes as consecutive commands of at most `blockSize` (1 to 32) bytes from offset `start`,
// stepping the progress gauge after each acknowledged block. A block that fails on the link is sent again,
// the device found afresh, up to kBlockAttempts in all; a refusal of such a repeat leaves the link fault as
// the result (the controller may have restarted in between). Any other failure, or the attempts used up,
// stops the run with that result and says where in `run`. A size of 0 makes one empty write.
LinkResult WriteBlocks(std::uint8_t command, int start, const std::uint8_t* data, std::size_t size,
                       std::size_t blockSize, BlockRun* run = nullptr);

// One exchange-log line for a packet, when the log is ticked and the packet is not a read-info poll.
void LogPacket(const char* label, const CommandPacket& packet);
