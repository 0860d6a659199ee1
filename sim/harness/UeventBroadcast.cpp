#include "sim/harness/UeventBroadcast.h"

#include <arpa/inet.h>
#include <glob.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// The header udev's daemon puts before the properties of an event it passes on to the monitors.
struct MonitorMessageHeader {
  char prefix[8];  // "libudev", telling udev's messages from the kernel's
  std::uint32_t magic;
  std::uint32_t headerSize;
  std::uint32_t propertiesOffset;
  std::uint32_t propertiesLength;
  // Hashes that the monitors' socket filters compare with their subsystem and device type, and a bloom
  // filter of the device's tags (none here).
  std::uint32_t subsystemHash;
  std::uint32_t devtypeHash;
  std::uint32_t tagBloomHigh;
  std::uint32_t tagBloomLow;
};

constexpr std::uint32_t kMonitorMagic = 0xfeedcafe;

// MurmurHash2, 32 bits, seed 0: the hash the monitors' filters expect.
std::uint32_t MurmurHash2(const std::string& text) {
  constexpr std::uint32_t kMix = 0x5bd1e995;
  constexpr int kShift = 24;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  std::uint32_t hash = static_cast<std::uint32_t>(left);
  for (; left >= 4; bytes += 4, left -= 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    word *= kMix;
    word ^= word >> kShift;
    word *= kMix;
    hash = hash * kMix ^ word;
  }
  switch (left) {
    case 3:
      hash ^= static_cast<std::uint32_t>(bytes[2]) << 16;
      [[fallthrough]];
    case 2:
      hash ^= static_cast<std::uint32_t>(bytes[1]) << 8;
      [[fallthrough]];
    case 1:
      hash ^= bytes[0];
      hash *= kMix;
      break;
    default:
      break;
  }
  hash ^= hash >> 13;
  hash *= kMix;
  hash ^= hash >> 15;
  return hash;
}

void AddProperty(std::string& properties, const char* name, const std::string& value) {
  properties += name;
  properties += '=';
  properties += value;
  properties += '\0';
}

void SendTo(const char* socketPath, msghdr& message) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(socketPath) >= sizeof address.sun_path) {
    return;
  }
  std::strcpy(address.sun_path, socketPath);
  const int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sender < 0) {
    return;
  }
  message.msg_name = &address;
  message.msg_namelen = sizeof address;
  // A monitor closed meanwhile refuses the message; one that reads nothing drops it when full: as udev.
  sendmsg(sender, &message, MSG_NOSIGNAL);
  close(sender);
}

}  // namespace

void BroadcastUevent(const std::string& testbedRoot, const Uevent& event) {
  static std::atomic<std::uint64_t> sequence{0};
  std::string properties;
  AddProperty(properties, "ACTION", event.action);
  AddProperty(properties, "DEVPATH", event.devpath);
  AddProperty(properties, "SUBSYSTEM", event.subsystem);
  AddProperty(properties, "DEVNAME", event.devname);
  AddProperty(properties, "MAJOR", std::to_string(event.major));
  AddProperty(properties, "MINOR", std::to_string(event.minor));
  AddProperty(properties, "SEQNUM", std::to_string(++sequence));

  MonitorMessageHeader header{};
  std::memcpy(header.prefix, "libudev", sizeof header.prefix);
  header.magic = htonl(kMonitorMagic);
  header.headerSize = sizeof header;
  header.propertiesOffset = sizeof header;
  header.propertiesLength = static_cast<std::uint32_t>(properties.size());
  header.subsystemHash = htonl(MurmurHash2(event.subsystem));
  iovec parts[2] = {{&header, sizeof header}, {properties.data(), properties.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = 2;

  glob_t monitors{};
  const std::string pattern = testbedRoot + "/event[0-9]*";
  if (glob(pattern.c_str(), GLOB_NOSORT, nullptr, &monitors) == 0) {
    for (std::size_t index = 0; index < monitors.gl_pathc; ++index) {
      SendTo(monitors.gl_pathv[index], message);
    }
  }
  globfree(&monitors);
}
