/*
 * Asks udev for the USB device above a hidraw node; a failed lookup gives an empty string.
 */
#include <libudev.h>

#include <memory>

#include "link/UsbPort.h"

std::string UsbPortOfNode(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
  // Searching back from position 0 tests the prefix alone: "/dev/hidraw3" passes as "hidraw3".
  if (node.rfind("hidraw", 0) != 0) {
    return {};
  }
  const std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), udev_unref);
  if (!context) {
    return {};
  }
  const std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(
      udev_device_new_from_subsystem_sysname(context.get(), "hidraw", node.c_str()), udev_device_unref);
  if (!device) {
    return {};
  }
  // The parent belongs to the child: it is not unreferenced.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device");
  const char* name = usb != nullptr ? udev_device_get_sysname(usb) : nullptr;
  // The name is copied into the result before device is released, which frees it.
  return name != nullptr ? name : std::string();
}
