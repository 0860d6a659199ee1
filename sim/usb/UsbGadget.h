#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One USB HID device made in configfs with the HID gadget function: the controller's ids, the given strings
// and a report descriptor, bound to a UDC so that the kernel's own USB host stack enumerates it (on a
// dummy_hcd UDC, the same kernel). Everything it created is removed again by Remove() or the destructor.
class UsbGadget {
 public:
  explicit UsbGadget(std::string name);
  ~UsbGadget();
  UsbGadget(const UsbGadget&) = delete;
  UsbGadget& operator=(const UsbGadget&) = delete;

  // Makes the gadget's configfs tree (removing one of the same name that a killed run left behind).
  bool Create(const std::string& manufacturer, const std::string& product,
              const std::vector<std::uint8_t>& reportDescriptor, std::string& error);
  // Attaching to a UDC is a plug into the host, detaching an unplug.
  bool Bind(const std::string& udc, std::string& error);
  void Unbind();
  bool Bound() const { return !udc_.empty(); }
  // The character device that serves the function's reports (/dev/hidgN); it exists while bound.
  bool DeviceNode(std::string& path, std::string& error) const;
  void Remove();

 private:
  std::string Path(const std::string& relative) const;

  std::string name_;
  std::string root_;
  std::string udc_;
  bool created_ = false;
};

// The UDCs of this kernel, sorted by name (dummy_udc.0, dummy_udc.1, ...).
std::vector<std::string> ListUdcs();
