#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The device numbers of the second and later controllers' nodes: a major number the kernel keeps for local
// use, so that no driver owns it; the minor number is the controller's index.
inline constexpr unsigned kLocalNodeMajor = 240;

// One USB HID device as the kernel shows it in sysfs: the USB device, its interface, the HID device and its
// hidraw node. hidapi's hidraw backend reads exactly these entries through libudev.
struct HidrawDeviceTree {
  std::string pciSlot;     // host controller, e.g. 0000:00:14.0
  unsigned busNumber = 1;  // USB bus behind it
  unsigned port = 1;       // root-hub port the device is plugged into
  unsigned hidSequence = 1;
  unsigned hidrawNumber = 0;
  std::string nodeTarget;  // the real character device the node points at, for fstat(): /dev/null ...
  unsigned major = 1;      // ... and its numbers, which lead libudev from the node back to this tree
  unsigned minor = 3;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string manufacturer;
  std::string product;
  // Wine's HID bus reads the manufacturer from the hidraw node's own attributes (none on a real kernel, so
  // it says "hidraw") and the product from the kernel's HID name ("manufacturer product"). True: the node
  // carries the manufacturer and the HID name is the product alone, so a Windows program under Wine reads
  // the USB strings a real Windows reports.
  bool stringsWhereWineLooks = false;
};

// The `index`th controller's tree (from 0) behind /dev/hidraw<index>, on port index + 1 of one hub; and a
// decoy's on another host controller, which enumerates first, on the node after the `controllers`
// controllers' (hidraw1 with none or one).
HidrawDeviceTree ControllerTree(const std::string& manufacturer, const std::string& product,
                                unsigned index = 0);
HidrawDeviceTree DecoyTree(const std::string& manufacturer, const std::string& product,
                           unsigned controllers = 1);

// The tree in umockdev's device-description format.
std::string DeviceTreeRecord(const HidrawDeviceTree& tree);

// The sysfs paths of the tree's four devices, deepest first: the order to remove them in.
std::vector<std::string> DeviceTreeSysPaths(const HidrawDeviceTree& tree);

// "/dev/hidrawN".
std::string DeviceNodePath(const HidrawDeviceTree& tree);

// The vendor-defined report descriptor: report id 1 with 37 feature bytes.
const std::vector<std::uint8_t>& ControllerReportDescriptor();
