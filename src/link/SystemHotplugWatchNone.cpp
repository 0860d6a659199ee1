#include "link/SystemHotplugWatch.h"

// No hotplug events on this platform: the link looks at the bus on every poll.
std::unique_ptr<HotplugWatch> OpenSystemHotplugWatch() {
  return nullptr;
}
