#pragma once

#include <cstddef>

// The hidraw ioctls a HID library issues on an open node, decoded from the request number.
enum class HidrawRequestKind {
  DescriptorSize,  // HIDIOCGRDESCSIZE: int
  Descriptor,      // HIDIOCGRDESC: struct hidraw_report_descriptor
  RawInfo,         // HIDIOCGRAWINFO: struct hidraw_devinfo
  SetFeature,      // HIDIOCSFEATURE(len): the report, id in byte 0
  GetFeature,      // HIDIOCGFEATURE(len): byte 0 the id asked for; the report comes back in place
  Unknown,
};

struct HidrawRequest {
  HidrawRequestKind kind = HidrawRequestKind::Unknown;
  std::size_t size = 0;  // bytes of the argument the caller passed
};

HidrawRequest DecodeHidrawRequest(unsigned long request);
