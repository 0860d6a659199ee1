#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the link needs from its host. The window fills these with Qt; tests fill them with fakes (a fake tick
// makes the reply time-out instant). Unset hooks fall back to harmless defaults: no events, the steady clock,
// no log, exchange log off, no progress.
struct LinkHooks {
  // One pass over the pending events. With deferUserInput, clicks and keys stay queued for a later pass.
  std::function<void(bool deferUserInput)> processEvents;
  // Blocks until an event arrives or `maxMilliseconds` pass, then processes what arrived.
  std::function<void(std::uint32_t maxMilliseconds)> waitForEvents;
  // A 32-bit millisecond tick, compared by unsigned difference.
  std::function<std::uint32_t()> tickCount;
  // One line appended to the log pane.
  std::function<void(const std::string& line)> logLine;
  // Whether the exchange-log menu item is ticked.
  std::function<bool()> exchangeLogEnabled;
  // Advances the progress gauge after a block written.
  std::function<void(int amount)> progressStep;
};

void SetLinkHooks(LinkHooks hooks);
const LinkHooks& CurrentLinkHooks();

// The 32-bit millisecond tick of the steady clock: the real tick, and the default when no hook is set.
std::uint32_t SteadyTickCount();

// The host services as the link uses them; each falls back to its default when the hook is unset.
void HostProcessEvents(bool deferUserInput = false);
std::uint32_t HostTickCount();
void HostLogLine(const std::string& line);
bool HostExchangeLogEnabled();
void HostProgressStep(int amount);

// Waits `milliseconds` by the tick count, processing events all the while without spinning the CPU; right
// across the tick's wrap-around. 0 returns at once. Returns the milliseconds that passed.
std::uint32_t PumpDelay(std::uint32_t milliseconds);
