#include "sim/harness/HidrawDeviceTree.h"

#include <cstdio>

#include "link/DeviceHandle.h"

namespace {

std::string Hex(unsigned value, int digits, bool upper) {
  char text[16];
  std::snprintf(text, sizeof text, upper ? "%0*X" : "%0*x", digits, value);
  return text;
}

// An `A:` value: umockdev unescapes C escapes, so backslashes and control characters go in as octal escapes.
std::string AttributeValue(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

// An `E:` value has no escapes: control characters would break the line, so they become blanks.
std::string PropertyValue(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = ' ';
    }
  }
  return out;
}

std::string UsbPath(const HidrawDeviceTree& tree) {
  return "/devices/pci0000:00/" + tree.pciSlot + "/usb" + std::to_string(tree.busNumber) + "/" +
         std::to_string(tree.busNumber) + "-" + std::to_string(tree.port);
}

std::string InterfacePath(const HidrawDeviceTree& tree) {
  return UsbPath(tree) + "/" + std::to_string(tree.busNumber) + "-" + std::to_string(tree.port) + ":1.0";
}

std::string HidName(const HidrawDeviceTree& tree) {
  return "0003:" + Hex(tree.vendorId, 4, true) + ":" + Hex(tree.productId, 4, true) + "." +
         Hex(tree.hidSequence, 4, true);
}

std::string HidPath(const HidrawDeviceTree& tree) {
  return InterfacePath(tree) + "/" + HidName(tree);
}

std::string HidrawName(const HidrawDeviceTree& tree) {
  return "hidraw" + std::to_string(tree.hidrawNumber);
}

std::string HidrawPath(const HidrawDeviceTree& tree) {
  return HidPath(tree) + "/hidraw/" + HidrawName(tree);
}

}  // namespace

HidrawDeviceTree ControllerTree(const std::string& manufacturer, const std::string& product, unsigned index) {
  HidrawDeviceTree tree;
  tree.pciSlot = "0000:00:14.0";
  tree.busNumber = 1;
  tree.port = index + 1;
  tree.hidSequence = index + 1;
  tree.hidrawNumber = index;
  tree.nodeTarget = "/dev/null";
  tree.major = 1;
  tree.minor = 3;
  if (index > 0) {
    // The node opens as /dev/null does, but the tree needs numbers of its own, from the range kept for
    // local use: the preloaded NodeNumbers.cpp shows them to fstat().
    tree.major = kLocalNodeMajor;
    tree.minor = index;
  }
  tree.vendorId = ControllerVendorId;
  tree.productId = ControllerProductId;
  tree.manufacturer = manufacturer;
  tree.product = product;
  return tree;
}

HidrawDeviceTree DecoyTree(const std::string& manufacturer, const std::string& product,
                           unsigned controllers) {
  // libudev lists devices sorted by path, so a lower host controller slot puts the decoy first.
  HidrawDeviceTree tree = ControllerTree(manufacturer, product);
  const unsigned number = controllers > 1 ? controllers : 1;
  tree.pciSlot = "0000:00:12.0";
  tree.busNumber = 2;
  tree.hidSequence = number + 1;
  tree.hidrawNumber = number;
  tree.nodeTarget = "/dev/zero";
  tree.minor = 5;
  return tree;
}

std::string DeviceTreeRecord(const HidrawDeviceTree& tree) {
  const std::string vendor = Hex(tree.vendorId, 4, false);
  const std::string product = Hex(tree.productId, 4, false);
  std::string descriptor;
  for (const std::uint8_t byte : ControllerReportDescriptor()) {
    descriptor += Hex(byte, 2, true);
  }
  // Without DEVTYPE=usb_device hidapi reads no manufacturer; without HID_ID, HID_NAME, HID_UNIQ or the
  // hidraw node's device link it skips the device. `dev` has no newline: umockdev uses it verbatim as a file
  // name below /sys/dev/char when the device is removed.
  std::string record;
  record += "P: " + UsbPath(tree) + "\n";
  record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
  record += "E: PRODUCT=" + Hex(tree.vendorId, 1, false) + "/" + Hex(tree.productId, 1, false) + "/100\n";
  record += "A: idVendor=" + vendor + "\\n\n";
  record += "A: idProduct=" + product + "\\n\n";
  record += "A: bcdDevice=0100\\n\n";
  record += "A: manufacturer=" + AttributeValue(tree.manufacturer) + "\\n\n";
  record += "A: product=" + AttributeValue(tree.product) + "\\n\n\n";

  record += "P: " + InterfacePath(tree) + "\n";
  record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n";
  record += "A: bInterfaceNumber=00\\n\nA: bInterfaceClass=03\\n\n\n";

  record += "P: " + HidPath(tree) + "\n";
  record += "E: SUBSYSTEM=hid\n";
  record +=
      "E: HID_ID=0003:0000" + Hex(tree.vendorId, 4, true) + ":0000" + Hex(tree.productId, 4, true) + "\n";
  const std::string hidName =
      tree.stringsWhereWineLooks ? tree.product : tree.manufacturer + " " + tree.product;
  record += "E: HID_NAME=" + PropertyValue(hidName) + "\n";
  record += "E: HID_PHYS=usb-" + tree.pciSlot + "-" + std::to_string(tree.port) + "/input0\n";
  record += "E: HID_UNIQ=\n";
  record += "H: report_descriptor=" + descriptor + "\n\n";

  record += "P: " + HidrawPath(tree) + "\n";
  record += "E: SUBSYSTEM=hidraw\n";
  record += "E: DEVNAME=" + DeviceNodePath(tree) + "\n";
  record += "E: MAJOR=" + std::to_string(tree.major) + "\nE: MINOR=" + std::to_string(tree.minor) + "\n";
  record += "A: dev=" + std::to_string(tree.major) + ":" + std::to_string(tree.minor) + "\n";
  if (tree.stringsWhereWineLooks) {
    record += "A: manufacturer=" + AttributeValue(tree.manufacturer) + "\\n\n";
  }
  record += "L: device=../../../" + HidName(tree) + "\n";
  return record;
}

std::vector<std::string> DeviceTreeSysPaths(const HidrawDeviceTree& tree) {
  return {"/sys" + HidrawPath(tree), "/sys" + HidPath(tree), "/sys" + InterfacePath(tree),
          "/sys" + UsbPath(tree)};
}

std::string DeviceNodePath(const HidrawDeviceTree& tree) {
  return "/dev/" + HidrawName(tree);
}

const std::vector<std::uint8_t>& ControllerReportDescriptor() {
  // Vendor page 0xFF00, usage 1, collection; report id 1: 37 bytes of 8 bits, logical 0..255, a feature.
  static const std::vector<std::uint8_t> descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85,
                                                       0x01, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                                       0x75, 0x08, 0x95, 0x25, 0xB1, 0x02, 0xC0};
  return descriptor;
}
