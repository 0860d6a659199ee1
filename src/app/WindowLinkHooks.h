#pragma once

#include "link/LinkHooks.h"

class TMainForm;

// The link's host services on Qt: the window's event loop, the steady clock, its log pane, its exchange-log
// item and its progress gauge.
LinkHooks WindowLinkHooks(TMainForm& form);

// Blocks in the event loop until an event arrives or `maxMilliseconds` pass, and handles what arrived.
void WaitForEvents(std::uint32_t maxMilliseconds);
