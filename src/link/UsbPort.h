#pragma once

#include <string>

// The USB port of a hidraw node (a path such as /dev/hidraw3): the name of the USB device above it in sysfs
// ("1-1.2": bus 1, port 2 of the hub on port 1), which stays the same when the device restarts while its
// node may change. Empty when the system does not know it.
std::string UsbPortOfNode(const std::string& path);
