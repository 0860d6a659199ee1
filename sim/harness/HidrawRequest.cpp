/*
 * Splits an ioctl request number into its fields to find the hidraw command and argument size.
 * Whatever does not match comes back as Unknown with size 0, which Serve answers with ENOTTY.
 */
#include "sim/harness/HidrawRequest.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>

HidrawRequest DecodeHidrawRequest(unsigned long request) {
  if (_IOC_TYPE(request) != 'H') {
    return {};
  }
  const std::size_t size = _IOC_SIZE(request);
  const unsigned direction = _IOC_DIR(request);
  switch (_IOC_NR(request)) {
    case _IOC_NR(HIDIOCGRDESCSIZE):
      // The case matched the command number alone; comparing the whole request also checks
      // direction and size.
      return request == HIDIOCGRDESCSIZE ? HidrawRequest{HidrawRequestKind::DescriptorSize, size}
                                         : HidrawRequest{};
    case _IOC_NR(HIDIOCGRDESC):
      return request == HIDIOCGRDESC ? HidrawRequest{HidrawRequestKind::Descriptor, size} : HidrawRequest{};
    case _IOC_NR(HIDIOCGRAWINFO):
      return request == HIDIOCGRAWINFO ? HidrawRequest{HidrawRequestKind::RawInfo, size} : HidrawRequest{};
    // The caller's length is part of the request, so HIDIOCSFEATURE(38) also lands here and yields
    // size 38. Zero is refused because ServeFeature reads byte 0.
    case _IOC_NR(HIDIOCSFEATURE(1)):
      if (direction == (_IOC_READ | _IOC_WRITE) && size > 0) {
        return {HidrawRequestKind::SetFeature, size};
      }
      return {};
    case _IOC_NR(HIDIOCGFEATURE(1)):
      if (direction == (_IOC_READ | _IOC_WRITE) && size > 0) {
        return {HidrawRequestKind::GetFeature, size};
      }
      return {};
    default:
      return {};
  }
}
