#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "link/SystemHotplugWatch.h"

namespace {

// Set up while udevd runs: where it does not (a container without it), udev's monitor would wait for
// events that never come.
constexpr const char* kUdevControl = "/run/udev/control";

class UdevHotplugWatch final : public HotplugWatch {
 public:
  UdevHotplugWatch(udev* context, udev_monitor* monitor) : context_(context), monitor_(monitor) {}
  ~UdevHotplugWatch() override {
    udev_monitor_unref(monitor_);
    udev_unref(context_);
  }
  UdevHotplugWatch(const UdevHotplugWatch&) = delete;
  UdevHotplugWatch& operator=(const UdevHotplugWatch&) = delete;

  int Descriptor() const override { return udev_monitor_get_fd(monitor_); }

  void Wait(std::uint32_t maxMilliseconds) override {
    pollfd readable{Descriptor(), POLLIN, 0};
    poll(&readable, 1, static_cast<int>(maxMilliseconds));
  }

 protected:
  bool DrainEvents() override {
    // The monitor's socket does not block: it answers nullptr once nothing is pending.
    bool any = false;
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      udev_device_unref(device);
      any = true;
    }
    return any;
  }

 private:
  udev* context_;
  udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<HotplugWatch> OpenSystemHotplugWatch() {
  const char* chosen = std::getenv("VELT4ON_HOTPLUG_EVENTS");
  if (chosen != nullptr && std::strcmp(chosen, "0") == 0) {
    return nullptr;
  }
  const bool forced = chosen != nullptr && std::strcmp(chosen, "1") == 0;
  if (!forced && access(kUdevControl, F_OK) != 0) {
    return nullptr;
  }
  udev* context = udev_new();
  if (context == nullptr) {
    return nullptr;
  }
  // Events from udev rather than the kernel: udev sends them once it has made the node and applied its
  // rules, so that an interface announced can be opened by whoever the rules let.
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
    udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevHotplugWatch>(context, monitor);
}
