#pragma once

#include <memory>

#include "link/HotplugWatch.h"

// The system's watch on HID interfaces coming and going: udev's monitor on Linux, when udev runs to send
// its events. nullptr where there is none (Windows, a system without udev, a monitor that cannot be had):
// the link then looks at the bus on every poll.
//
// VELT4ON_HOTPLUG_EVENTS=0 never opens one; =1 opens one even when no udev daemon is seen, for a bus whose
// events come from elsewhere (velt4on-sim's emulated bus sends its own).
std::unique_ptr<HotplugWatch> OpenSystemHotplugWatch();
