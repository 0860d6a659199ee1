// velt4on-samples: writes a set of update files for an emulated controller, one per case the program tells
// apart: a newer version, the same version, an older version, a broken checksum, another serial number.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/DeviceInfo.h"
#include "sim/EmulatedController.h"
#include "sim/UpdateFileBuilder.h"

namespace {

// Every sample is built with this size, so the files differ in version, checksum or serial number
// only.
constexpr std::size_t kImageSize = 4096;

const char* const kUsage =
    "usage: velt4on-samples [--serial N] [--app-version N] [--device-code N] [--device-type N] DIRECTORY\n"
    "Writes sample update files for a controller with this identity (the emulated controller's defaults\n"
    "when not given) into DIRECTORY, which must exist.\n";

// Takes the whole of `text` as one number up to `maximum`. Base 0 lets the prefix choose the base:
// "0x10" gives 16, "010" gives 8. `value` is written only on success.
bool ParseNumber(const char* text, unsigned long maximum, unsigned long& value) {
  // strtoul accepts a sign and negates in unsigned arithmetic. Null arrives when an option is the
  // last argument and has no value.
  if (text == nullptr || *text == '\0' || *text == '-' || *text == '+') {
    return false;
  }
  // strtoul reports overflow through errno and doesn't reset it on success, so an earlier error
  // would reject a good number.
  errno = 0;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text, &end, 0);
  if (errno != 0 || *end != '\0' || parsed > maximum) {
    return false;
  }
  value = parsed;
  return true;
}

// One file to write. `meaning` is only printed beside the name; nothing here tests it.
struct Sample {
  std::string name;
  UpdateFileBuilder builder;
  std::string meaning;
};

}  // namespace

int main(int argc, char** argv) {
  ControllerConfig controller;
  std::string directory;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    unsigned long value = 0;
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--serial" && ParseNumber(next, 0xFFFFFFFFul, value)) {
      controller.serialNumber = static_cast<std::uint32_t>(value);
    } else if (option == "--app-version" && ParseNumber(next, 0xFFFF, value)) {
      controller.applicationVersion = static_cast<std::uint16_t>(value);
    } else if (option == "--device-code" && ParseNumber(next, 0xFF, value)) {
      controller.deviceCode = static_cast<std::uint8_t>(value);
    } else if (option == "--device-type" && ParseNumber(next, 0xFF, value)) {
      controller.deviceType = static_cast<std::uint8_t>(value);
    } else if (option.rfind("--", 0) != 0 && directory.empty()) {
      directory = option;
      // The directory is a single argument, so this skips the extra increment below, which steps
      // over an option's value.
      continue;
    } else {
      // An option whose value fails to parse falls through the chain to here, as do an unknown
      // option and a second directory.
      std::fprintf(stderr, "velt4on-samples: bad argument \"%s\"%s\n%s", option.c_str(),
                   option.rfind("--", 0) == 0 ? " (or its value)" : "", kUsage);
      return 2;
    }
    ++i;
  }
  if (directory.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const std::uint16_t current = controller.applicationVersion;
  // Gives each sample the controller's own identity; a case that needs another value changes the
  // builder afterwards.
  const auto forVersion = [&](std::uint16_t version) {
    UpdateFileBuilder builder = UpdateFileBuilder::ForVersion(version, kImageSize);
    builder.serialNumber = controller.serialNumber;
    builder.deviceCode = controller.deviceCode;
    builder.deviceType = controller.deviceType;
    return builder;
  };

  std::vector<Sample> samples;
  // A version above 655.35 or below 0.00 does not exist: those two cases are left out at the ends.
  if (current < 0xFFFF) {
    // With current 123 the samples are 124, 123 and 122; at 65535 the cast would wrap to 0.
    const auto newer = static_cast<std::uint16_t>(current + 1);
    samples.push_back(
        {"newer-" + VersionText(newer) + ".LDR", forVersion(newer), "installs without a question"});
  }
  samples.push_back({"same-" + VersionText(current) + ".LDR", forVersion(current), "asks before installing"});
  if (current > 0) {
    const auto older = static_cast<std::uint16_t>(current - 1);
    samples.push_back({"older-" + VersionText(older) + ".LDR", forVersion(older), "asks before installing"});
  }
  // The two rejected files would otherwise install: a newer version where one exists.
  const std::uint16_t wanted = current < 0xFFFF ? static_cast<std::uint16_t>(current + 1) : current;
  Sample broken{"broken-checksum.LDR", forVersion(wanted), "rejected: checksum"};
  // Version and identity still fit, which leaves the checksum as the one reason to reject the
  // file.
  broken.builder.breakChecksum = true;
  samples.push_back(broken);
  // Serial number 41 becomes 42 here, while 0xFFFFFFFF becomes 1 because adding one would wrap to
  // 0.
  Sample stranger{"other-serial.LDR", forVersion(wanted), "rejected: serial number"};
  // Serial number 0 would fit every controller.
  stranger.builder.serialNumber = controller.serialNumber == 0xFFFFFFFFu ? 1 : controller.serialNumber + 1;
  samples.push_back(stranger);

  // Stops at the first file that fails, leaving those already written in place. Exit code 1 means
  // a failed write, 2 a bad command line.
  for (const Sample& sample : samples) {
    const std::string path = directory + "/" + sample.name;
    if (!sample.builder.WriteTo(path)) {
      std::fprintf(stderr, "velt4on-samples: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    std::printf("%-24s %s\n", sample.name.c_str(), sample.meaning.c_str());
  }
  return 0;
}
