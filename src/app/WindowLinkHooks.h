#pragma once

#include "link/LinkHooks.h"

// The link's host services on Qt: the window's event loop and the steady clock.
LinkHooks WindowLinkHooks();

// Blocks in the event loop until an event arrives or `maxMilliseconds` pass, and handles what arrived.
void WaitForEvents(std::uint32_t maxMilliseconds);
