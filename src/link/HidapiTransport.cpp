#include "link/HidapiTransport.h"

#include <hidapi.h>

#include <cerrno>

#include "link/DeviceHandle.h"
#include "link/NodeLock.h"
#include "link/UsbPort.h"

// What a handle stands for: hidapi's device and the lock on its node.
struct HidapiInterface {
  hid_device* device;
  NodeLock lock;
};

namespace {

HidapiInterface* Interface(HidHandle handle) {
  return reinterpret_cast<HidapiInterface*>(handle);
}

hid_device* Device(HidHandle handle) {
  return Interface(handle)->device;
}

// hidapi hands out wchar_t text: UTF-32 on Linux, UTF-16 on Windows. Either way the result is UTF-16.
std::u16string ToUtf16(const wchar_t* text) {
  std::u16string out;
  for (; *text != 0; ++text) {
    const auto unit = static_cast<std::uint32_t>(*text);
    if (unit > 0xFFFF) {
      const std::uint32_t rest = unit - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (rest >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (rest & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(unit));
    }
  }
  return out;
}

OpenFailure OpenFailureOf(int error) {
  return error == EACCES || error == EPERM ? OpenFailure::Denied : OpenFailure::Unavailable;
}

bool ReadString(int (*read)(hid_device*, wchar_t*, size_t), HidHandle handle, std::u16string& text) {
  wchar_t buffer[kDeviceStringUnits] = {};
  if (read(Device(handle), buffer, kDeviceStringUnits) != 0) {
    return false;
  }
  buffer[kDeviceStringUnits - 1] = 0;
  text = ToUtf16(buffer);
  return true;
}

}  // namespace

HidapiTransport::~HidapiTransport() {
  if (initialised_) {
    hid_exit();
  }
}

LinkResult HidapiTransport::Init() {
  if (!initialised_ && hid_init() != 0) {
    return LinkNoLibrary;
  }
  initialised_ = true;
  return LinkOk;
}

std::vector<HidInterfaceEntry> HidapiTransport::Enumerate(std::uint16_t vendorId, std::uint16_t productId) {
  std::vector<HidInterfaceEntry> entries;
  hid_device_info* list = hid_enumerate(vendorId, productId);
  for (const hid_device_info* info = list; info != nullptr; info = info->next) {
    if (info->path != nullptr) {
      entries.push_back({info->path, info->vendor_id, info->product_id, UsbPortOfNode(info->path)});
    }
  }
  hid_free_enumeration(list);
  return entries;
}

HidHandle HidapiTransport::Open(const std::string& path, OpenFailure* failure) {
  errno = 0;
  hid_device* device = hid_open_path(path.c_str());
  if (device == nullptr) {
    // hidapi keeps no errno of its own, but its hidraw backend fails right after its open() of the node:
    // the errno left tells a node this user may not open (no access rule installed) from one that is gone
    // or busy.
    const int error = errno;
    if (failure != nullptr) {
      *failure = OpenFailureOf(error);
    }
    return nullptr;
  }
  if (failure != nullptr) {
    *failure = OpenFailure::None;
  }
  return reinterpret_cast<HidHandle>(new HidapiInterface{device, NodeLock(path)});
}

bool HidapiTransport::GetManufacturerString(HidHandle handle, std::u16string& text) {
  return ReadString(hid_get_manufacturer_string, handle, text);
}

bool HidapiTransport::GetProductString(HidHandle handle, std::u16string& text) {
  return ReadString(hid_get_product_string, handle, text);
}

bool HidapiTransport::SendFeatureReport(HidHandle handle, const CommandPacket& packet) {
  return hid_send_feature_report(Device(handle), packet.data(), packet.size()) >= 0;
}

bool HidapiTransport::GetFeatureReport(HidHandle handle, CommandPacket& packet) {
  CommandPacket received{};
  received[kPacketReportId] = packet[kPacketReportId];
  const int count = hid_get_feature_report(Device(handle), received.data(), received.size());
  if (count <= 0) {
    return false;
  }
  // A short report leaves the bytes it did not carry zero.
  packet = received;
  return true;
}

void HidapiTransport::Close(HidHandle handle) {
  HidapiInterface* opened = Interface(handle);
  hid_close(opened->device);
  delete opened;
}

DeviceClaim HidapiTransport::Claim(HidHandle handle) {
  return Interface(handle)->lock.TryLock();
}

void HidapiTransport::Unclaim(HidHandle handle) {
  Interface(handle)->lock.Unlock();
}
