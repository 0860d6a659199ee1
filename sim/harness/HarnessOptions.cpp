/*
 * Turns the command line into the options of a run, or into a message that says what is wrong with
 * it. ParseHarnessOptions walks the arguments once, applies plain settings at once and collects
 * the --device entries, which are resolved at "--", when the plain settings they inherit are
 * complete. Plain options and --device entries share ApplyDeviceSetting, so a setting has the same
 * name, range and messages in both. ServedDevices then gives the controllers to emulate, and
 * ReadHarnessCommandLine wraps the parsing for a main function, with output and exit code.
 */
#include "sim/harness/HarnessOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "sim/harness/ChildProcess.h"

namespace {

// A whole argument as an unsigned number, decimal or 0x-hexadecimal, no sign, no trailing text.
bool ParseUnsigned(const std::string& text, std::uint64_t maximum, std::uint64_t& value) {
  // strtoull would skip a leading space and accept a sign, and "-1" would come back as a huge
  // positive number, so these are refused before it runs.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
    return false;
  }
  // strtoull sets errno on overflow but does not clear it on success, so an older error would look
  // like a failure here.
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the base from the prefix: "0x1F" is 31, "31" is 31, and a leading zero means
  // octal, so "010" is 8.
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0' || parsed > maximum) {
    return false;
  }
  // Written on success alone; after a failure the caller's variable keeps what it had.
  value = parsed;
  return true;
}

bool ParseSeconds(const std::string& text, double& seconds) {
  if (text.empty() || text[0] == ' ') {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  // strtod also accepts "inf" and "nan". A NaN passes both range comparisons below, because each
  // comparison with it is false, so it takes the isfinite check to refuse it.
  const double parsed = std::strtod(text.c_str(), &end);
  // A week is more than any run needs; the bound keeps the deadline arithmetic finite.
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(parsed) || parsed <= 0 ||
      parsed > 604800) {
    return false;
  }
  seconds = parsed;
  return true;
}

std::string NumberMessage(const std::string& option, std::uint64_t maximum, const std::string& text) {
  return option + " needs a number from 0 to " + std::to_string(maximum) + ", not \"" + text + "\"";
}

// The faults --fault names, in the order --help lists them; the unplugs take a time after the write number.
struct FaultKind {
  // The text before the @ in a --fault value, matched exactly and with case.
  const char* name;
  ReportFault fault;
  const char* help;
};
// Both ParseFault and FaultHelp read this table, so a new row is accepted and listed at once. A
// kind that needs a time must also be added to TakesTime.
constexpr FaultKind kFaultKinds[] = {
    {"lose-reply", ReportFault::NoReply, "the block is stored, its reply never comes"},
    {"drop-write", ReportFault::DropWrite, "neither stored nor answered"},
    {"bad-crc", ReportFault::BadChecksum, "reply with a wrong checksum"},
    {"long-reply", ReportFault::Length33, "reply claiming 33 data bytes"},
    {"wrong-offset", ReportFault::WrongOffset, "reply with another offset"},
    {"wrong-echo", ReportFault::WrongEcho, "reply echoing the command instead of a status"},
    {"refuse", ReportFault::StatusParamError, "refused with 0xFE, not stored"},
    {"fail", ReportFault::StatusResultError, "refused with 0xFD, not stored"},
    {"wrong-report-id", ReportFault::WrongReportId, "reply with another report id"},
    {"send-fails", ReportFault::FailSend, "the write's SET fails"},
    {"get-fails", ReportFault::FailGet, "stored, every GET for its reply fails"},
    {"unplug", ReportFault::UnplugBefore, "leaves the bus before the write, back after MS ms"},
    {"unplug-after", ReportFault::UnplugAfter, "stores the write, leaves unanswered, back after MS ms"},
};
constexpr std::uint64_t kMaxFaultWrite = 100000;
// Ten minutes, the upper bound for a fault's MS as well as for several of the millisecond
// settings.
constexpr std::uint64_t kMaxOptionMs = 600000;

// Decides both whether ParseFault demands the :MS part and whether the help shows it, which keeps
// the two in agreement.
bool TakesTime(ReportFault fault) {
  return fault == ReportFault::UnplugBefore || fault == ReportFault::UnplugAfter;
}

// KIND@N, or KIND@N:MS for the unplugs; `shown` names the setting in messages.
bool ParseFault(const std::string& shown, const std::string& text, ImageWriteFault& fault,
                std::string& message) {
  // Without an @, find gives npos and kind becomes the whole text. The check after the loop must
  // therefore come before at + 1 is used, which would wrap round to 0.
  const std::size_t at = text.find('@');
  const std::string kind = text.substr(0, at);
  const FaultKind* found = nullptr;
  for (const FaultKind& candidate : kFaultKinds) {
    if (kind == candidate.name) {
      found = &candidate;
    }
  }
  if (found == nullptr || at == std::string::npos) {
    message = shown + " needs KIND@N (or unplug@N:MS) with a KIND from --help, not \"" + text + "\"";
    return false;
  }
  std::string write = text.substr(at + 1);
  std::string time;
  // For "unplug@3:500", write starts as "3:500" and is split into "3" and the time "500". Other
  // kinds keep the colon in write, so "refuse@3:500" fails as a number below.
  if (TakesTime(found->fault)) {
    const std::size_t colon = write.find(':');
    if (colon == std::string::npos) {
      message = shown + " " + kind + " needs @N:MS, not \"" + text + "\"";
      return false;
    }
    time = write.substr(colon + 1);
    write.resize(colon);
  }
  std::uint64_t number = 0;
  // Writes are counted from 1, so 0 is refused although ParseUnsigned accepts it.
  if (!ParseUnsigned(write, kMaxFaultWrite, number) || number == 0) {
    message = shown + " needs a write number from 1 to " + std::to_string(kMaxFaultWrite) + ", not \"" +
              write + "\"";
    return false;
  }
  // Kinds without a time keep this default. For the unplugs it is replaced by the parsed MS, which
  // may be 0.
  std::uint64_t milliseconds = kUnplugUntilPlug;
  if (TakesTime(found->fault) && !ParseUnsigned(time, kMaxOptionMs, milliseconds)) {
    message = NumberMessage(shown + " " + kind + " (MS)", kMaxOptionMs, time);
    return false;
  }
  // The fault is assigned after the last check, so a refused text leaves the caller's fault as it
  // was.
  fault = {static_cast<std::uint32_t>(number), found->fault, static_cast<std::uint32_t>(milliseconds)};
  return true;
}

std::string FaultHelp() {
  std::string help;
  for (const FaultKind& kind : kFaultKinds) {
    std::string name = std::string("    ") + kind.name + (TakesTime(kind.fault) ? "@N:MS" : "");
    // Pads the name to column 27, where the help text starts: "    unplug-after@N:MS" has 21
    // characters and gets 6 spaces. A name too long for the column still gets one space.
    name.resize(std::max<std::size_t>(name.size() + 1, 27), ' ');
    help += name + kind.help + "\n";
  }
  return help;
}

// Outcome of applying one setting. Invalid comes with a message; Unknown leaves the message alone,
// because the caller words it differently for a plain option and for a --device entry.
enum class Setting { Taken, Unknown, Invalid };

// The settings without a value.
bool IsFlag(const std::string& key) {
  return key == "keep-flash" || key == "node-denied";
}

// One setting of one controller: `key` without dashes, `shown` as the user wrote it (for messages), `value`
// nullopt for a flag. The same settings serve the plain options (--serial 5) and a --device (serial=5).
Setting ApplyDeviceSetting(const std::string& key, const std::string& shown,
                           const std::optional<std::string>& value, DeviceOptions& device,
                           std::string& message) {
  // A reference into the caller's device: settings take effect one by one, and those applied
  // before a failing one stay applied.
  ControllerConfig& controller = device.controller;
  if (IsFlag(key)) {
    // "--keep-flash=1" ends up here: with its "=1" it does not match as a flag in
    // ParseHarnessOptions, so it is split like any option with a value. An empty value, as in
    // "--keep-flash=", is refused too.
    if (value) {
      message = shown + " takes no value";
      return Setting::Invalid;
    }
    if (key == "keep-flash") {
      controller.eraseOnTransferStart = false;
    } else {
      device.nodeDenied = true;
    }
    return Setting::Taken;
  }

  // Each numeric setting: its upper bound and where the value goes.
  struct NumberSetting {
    std::uint64_t maximum;
    std::function<void(std::uint64_t)> store;
  };
  // The lambdas hold references to this call's controller, so the map is built anew for each call
  // and must not outlive it. Each maximum fits the field its lambda casts to, so no cast loses
  // bits once the bound is checked. Latency and jitter are given in milliseconds and stored in
  // microseconds: the largest, 10000, becomes 10000000, which still fits 32 bits.
  const std::map<std::string, NumberSetting> numbers = {
      {"serial",
       {0xFFFFFFFFu, [&](std::uint64_t v) { controller.serialNumber = static_cast<std::uint32_t>(v); }}},
      {"app-version",
       {0xFFFF, [&](std::uint64_t v) { controller.applicationVersion = static_cast<std::uint16_t>(v); }}},
      {"loader-version",
       {0xFFFF, [&](std::uint64_t v) { controller.loaderVersion = static_cast<std::uint16_t>(v); }}},
      {"device-code", {0xFF, [&](std::uint64_t v) { controller.deviceCode = static_cast<std::uint8_t>(v); }}},
      {"device-type", {0xFF, [&](std::uint64_t v) { controller.deviceType = static_cast<std::uint8_t>(v); }}},
      // Time values stay below ten minutes: longer ones only hide a mistyped option.
      {"restart-ms",
       {kMaxOptionMs, [&](std::uint64_t v) { controller.restartAwayMs = static_cast<std::uint32_t>(v); }}},
      {"boot-after-ms",
       {kMaxOptionMs, [&](std::uint64_t v) { controller.quietBootMs = static_cast<std::uint32_t>(v); }}},
      {"empty-replies",
       {1000, [&](std::uint64_t v) { controller.emptyRepliesBeforeReady = static_cast<std::uint32_t>(v); }}},
      {"latency-ms",
       {10000, [&](std::uint64_t v) { controller.reportLatencyUs = static_cast<std::uint32_t>(v * 1000); }}},
      {"jitter-ms",
       {10000, [&](std::uint64_t v) { controller.reportJitterUs = static_cast<std::uint32_t>(v * 1000); }}},
      {"plug-in-after-ms",
       {kMaxOptionMs, [&](std::uint64_t v) { controller.plugInAfterMs = static_cast<std::uint32_t>(v); }}},
      {"handover-in-place-after",
       {1000, [&](std::uint64_t v) { controller.handoverInPlaceAfter = static_cast<std::uint32_t>(v); }}},
      {"change-at-restart",
       {1000, [&](std::uint64_t v) { controller.changeOnRestart.restart = static_cast<std::uint32_t>(v); }}},
      {"changed-serial",
       {0xFFFFFFFFu,
        [&](std::uint64_t v) { controller.changeOnRestart.serialNumber = static_cast<std::uint32_t>(v); }}},
      {"changed-device-code",
       {0xFF,
        [&](std::uint64_t v) { controller.changeOnRestart.deviceCode = static_cast<std::uint8_t>(v); }}},
      {"changed-device-type",
       {0xFF,
        [&](std::uint64_t v) { controller.changeOnRestart.deviceType = static_cast<std::uint8_t>(v); }}},
  };
  const auto number = numbers.find(key);
  // Has to name each key that the chain below handles. The chain's last branch takes whatever
  // remains as a fault, so a key added here without a branch of its own would be parsed as KIND@N.
  const bool known = number != numbers.end() || key == "mode" || key == "changed-mode" || key == "handover" ||
                     key == "boot-check" || key == "manufacturer" || key == "product" || key == "record" ||
                     key == "fault";
  // Tested before the missing value, so that a mistyped key is reported as unknown even when it
  // has no value.
  if (!known) {
    return Setting::Unknown;
  }
  // Reached from a --device entry such as "serial" without "="; for plain options,
  // ParseHarnessOptions has already made sure of a value.
  if (!value) {
    message = shown + " needs a value";
    return Setting::Invalid;
  }
  const std::string& text = *value;

  if (number != numbers.end()) {
    std::uint64_t parsed = 0;
    if (!ParseUnsigned(text, number->second.maximum, parsed)) {
      message = NumberMessage(shown, number->second.maximum, text);
      return Setting::Invalid;
    }
    number->second.store(parsed);
  } else if (key == "mode" || key == "changed-mode") {
    // "app" needs no branch of its own: it keeps this start value, and the else-if below refuses
    // any text other than the two names.
    ControllerMode mode = ControllerMode::Application;
    if (text == "loader") {
      mode = ControllerMode::Loader;
    } else if (text != "app") {
      message = shown + " is app or loader, not \"" + text + "\"";
      return Setting::Invalid;
    }
    if (key == "mode") {
      controller.mode = mode;
    } else {
      controller.changeOnRestart.mode = mode;
    }
  } else if (key == "handover") {
    if (text == "ack") {
      controller.handover = HandoverStyle::Acknowledge;
    } else if (text == "refuse") {
      controller.handover = HandoverStyle::Refuse;
    } else if (text == "drop") {
      controller.handover = HandoverStyle::Drop;
    } else {
      message = shown + " is ack, refuse or drop, not \"" + text + "\"";
      return Setting::Invalid;
    }
  } else if (key == "boot-check") {
    if (text == "none") {
      controller.bootCheck = BootCheck::None;
    } else if (text == "checksum") {
      controller.bootCheck = BootCheck::Checksum;
    } else {
      message = shown + " is none or checksum, not \"" + text + "\"";
      return Setting::Invalid;
    }
  } else if (key == "manufacturer") {
    // Taken as it is, the empty text included, which gives the controller an empty string.
    device.manufacturer = text;
  } else if (key == "product") {
    device.product = text;
  } else if (key == "record") {
    // ParseDevice reads an empty path as "no record given" and may fill in a default, so an empty
    // name must not get through as a choice.
    if (text.empty()) {
      message = shown + " needs a file name";
      return Setting::Invalid;
    }
    device.recordPath = text;
  } else {
    ImageWriteFault fault;
    if (!ParseFault(shown, text, fault, message)) {
      return Setting::Invalid;
    }
    std::vector<ImageWriteFault>& faults = controller.imageWriteFaults;
    // A write can have one fault at most. A --device starts with the plain faults, so "--fault
    // refuse@3" together with "--device fault=bad-crc@3" is refused here as well, not overridden.
    if (std::any_of(faults.begin(), faults.end(),
                    [&](const ImageWriteFault& other) { return other.write == fault.write; })) {
      message = shown + ": write " + std::to_string(fault.write) + " already has a fault";
      return Setting::Invalid;
    }
    faults.push_back(fault);
  }
  return Setting::Taken;
}

// The `number`th --device (from 1): the plain options with the entry's settings on top. Its record is its
// own record= or, without one, the plain --record's file for the first device and FILE.N for the Nth.
bool ParseDevice(const std::string& entry, std::size_t number, const HarnessOptions& defaults,
                 DeviceOptions& device, std::string& message) {
  const std::string prefix = "--device " + std::to_string(number) + ": ";
  // Copies just the DeviceOptions part of the run's options, so the entry's settings change this
  // device and not the defaults the next entry starts from.
  device = static_cast<const DeviceOptions&>(defaults);
  // Cleared so that a path still empty after the loop means the entry had no record= of its own.
  device.recordPath.clear();
  if (entry.empty()) {
    message = prefix + "needs KEY=VALUE[,KEY=VALUE...]";
    return false;
  }
  std::size_t start = 0;
  // The <= makes a trailing comma count as an empty setting. In "serial=5," the first item ends at
  // 8 and start becomes 9, equal to the size, so one more round finds the empty item. Without that
  // comma start becomes 9 with a size of 8, and the loop ends.
  while (start <= entry.size()) {
    // After the last comma find gives npos; the minimum turns it into the end of the entry and
    // keeps comma + 1 from wrapping.
    const std::size_t comma = std::min(entry.find(',', start), entry.size());
    const std::string item = entry.substr(start, comma - start);
    start = comma + 1;
    if (item.empty()) {
      message = prefix + "an empty setting in \"" + entry + "\"";
      return false;
    }
    // Split at the first "=", so a value may itself contain one. Without any "=", the key is the
    // whole item and the value is nullopt, as the flags require.
    const std::size_t equals = item.find('=');
    const std::string key = item.substr(0, equals);
    const std::optional<std::string> value =
        equals == std::string::npos ? std::nullopt : std::optional<std::string>(item.substr(equals + 1));
    std::string problem;
    // The key is also passed as the name for messages, since inside an entry the user writes it
    // without dashes.
    switch (ApplyDeviceSetting(key, key, value, device, problem)) {
      case Setting::Taken:
        break;
      case Setting::Unknown:
        message = prefix + "\"" + key + "\" is not a setting of one controller (see --help)";
        return false;
      case Setting::Invalid:
        message = prefix + problem;
        return false;
    }
  }
  // With --record out.txt, device 1 records to out.txt and device 3 to out.txt.3, whether or not
  // device 2 names a file of its own.
  if (device.recordPath.empty() && !defaults.recordPath.empty()) {
    device.recordPath =
        number == 1 ? defaults.recordPath : defaults.recordPath + "." + std::to_string(number);
  }
  return true;
}

// Turns the --device entries into the run's devices, once every plain option is known.
bool ResolveDevices(const std::vector<std::string>& entries, HarnessOptions& options, std::string& message) {
  // Leaves options.devices empty, from which ServedDevices knows to serve the single controller of
  // the plain options.
  if (entries.empty()) {
    return true;
  }
  // Checked here and not while parsing, because --no-device may come before or after the --device
  // entries.
  if (!options.devicePresent) {
    message = "--device and --no-device exclude each other";
    return false;
  }
  if (entries.size() > kMaxDevices) {
    message = "--device is given " + std::to_string(entries.size()) + " times, at most " +
              std::to_string(kMaxDevices) + " controllers are served";
    return false;
  }
  // Filled apart from the options, which get the devices only when all entries are valid.
  std::vector<DeviceOptions> devices(entries.size());
  for (std::size_t index = 0; index < entries.size(); ++index) {
    if (!ParseDevice(entries[index], index + 1, options, devices[index], message)) {
      return false;
    }
    // Compares with the earlier devices, whose paths are final by now. With "--record a --device
    // serial=1 --device record=a" the first device takes "a" by default, so the second is refused.
    // Devices without a record never clash.
    for (std::size_t other = 0; other < index; ++other) {
      if (!devices[index].recordPath.empty() && devices[index].recordPath == devices[other].recordPath) {
        message = "--device " + std::to_string(index + 1) + ": its record \"" + devices[index].recordPath +
                  "\" is already device " + std::to_string(other + 1) + "'s";
        return false;
      }
    }
  }
  options.devices = std::move(devices);
  return true;
}

}  // namespace

// Meant for options that have been parsed: --no-device gives an empty list, --device entries give
// theirs in the order written, and otherwise the plain options describe the one controller. The
// caller gets copies.
std::vector<DeviceOptions> ServedDevices(const HarnessOptions& options) {
  if (!options.devicePresent) {
    return {};
  }
  if (!options.devices.empty()) {
    return options.devices;
  }
  return {static_cast<const DeviceOptions&>(options)};
}

// The fault list and the device limit are inserted from the code. The rest is fixed text, so the
// defaults shown in parentheses and the setting names must be kept in step by hand.
std::string HarnessUsage() {
  return "usage: velt4on-sim [options] -- PROGRAM [ARGS...]\n"
         "Runs PROGRAM under the umockdev preload with one emulated controller behind /dev/hidraw0\n"
         "(USB ids ffff:2016), or one per --device behind /dev/hidraw0, 1, 2 ... Exits with PROGRAM's\n"
         "exit code.\n"
         "\n"
         "Settings of a controller:\n"
         "  --mode app|loader        firmware the controller runs at start (app)\n"
         "  --serial N               serial number\n"
         "  --app-version N          application version in hundredths (0: none loaded)\n"
         "  --loader-version N       loader version in hundredths\n"
         "  --device-code N          device code\n"
         "  --device-type N          device type\n"
         "  --handover ack|refuse|drop\n"
         "                           how the application answers the first image write before it\n"
         "                           restarts into its loader (ack)\n"
         "  --restart-ms N           how long the controller is off the bus while it restarts\n"
         "  --boot-after-ms N        quiet time after the last write before the loader starts the "
         "application\n"
         "  --boot-check none|checksum\n"
         "                           none: the loader starts the application after its quiet time or on a\n"
         "                           reset, whatever arrived; checksum: only when the transfer's trailing\n"
         "                           checksum matches, else it stays in its loader (none)\n"
         "  --keep-flash             the loader keeps every byte ever written instead of erasing its flash\n"
         "                           when a transfer starts at offset 0\n"
         "  --empty-replies N        empty replies the controller gives before each real one (0)\n"
         "  --latency-ms N           delay added to every feature report (0)\n"
         "  --jitter-ms N            up to N ms more on every feature report, at random (0)\n"
         "  --plug-in-after-ms N     the controller is plugged in N ms after the start (0: from the start)\n"
         "  --handover-in-place-after N\n"
         "                           after acknowledging the hand-over the application answers N more\n"
         "                           requests itself, then its loader takes over without leaving the bus\n"
         "                           (0: it restarts into its loader)\n"
         "  --change-at-restart K    the controller comes back from its Kth restart (from 1) changed, as\n"
         "                           another unit or in another mode, by the settings below (0: never)\n"
         "  --changed-serial N, --changed-device-code N, --changed-device-type N, --changed-mode app|loader\n"
         "                           what it comes back as from that restart\n"
         "  --manufacturer TEXT      USB manufacturer string (QOR)\n"
         "  --product TEXT           USB product string (VELT4ON)\n"
         "  --node-denied            the controller's node cannot be opened (permission denied)\n"
         "  --record FILE            write every report the controller receives (hex, one per line) and,\n"
         "                           at the end, \"flash \" and the flash image in hex\n"
         "  --fault KIND@N           a fault on the controller's Nth image write (from 1, the hand-over\n"
         "                           write included); repeatable, one per write. KIND is one of:\n" +
         FaultHelp() +
         "\n"
         "Several controllers:\n"
         "  --device KEY=VALUE[,KEY=VALUE...]\n"
         "                           one more controller, served at the same time as the others, each on\n"
         "                           its own node in the order given; repeatable, up to " +
         std::to_string(kMaxDevices) +
         ". The keys are the\n"
         "                           settings above without their dashes (serial=100200,mode=loader,\n"
         "                           app-version=102,fault=refuse@3,fault=bad-crc@5,keep-flash,\n"
         "                           record=FILE ...); a value holds no comma. The settings given outside\n"
         "                           --device apply to every device, the keys on top (faults add up). A\n"
         "                           device without record= records to --record's FILE if it is the\n"
         "                           first, else to FILE.N for the Nth\n"
         "\n"
         "The run:\n"
         "  --decoy MANUFACTURER,PRODUCT\n"
         "                           also attach a device with the same ids and these strings, found first\n"
         "  --no-device              attach nothing: an empty bus\n"
         "  --strings-for-wine       the USB strings also where Wine's HID bus reads them: the manufacturer\n"
         "                           on the hidraw node, the product alone as the kernel's HID name\n"
         "  --timeout S              kill PROGRAM and fail after S seconds\n"
         "  --help                   show this text\n";
}

// Returns kOptionsRun, kOptionsHelp or kOptionsInvalid, and sets the message in the invalid case.
// Options are filled in while the arguments are read, so after an invalid result they may be
// partly changed and should not be used. When a plain setting is repeated the later one wins,
// except for faults, which add up.
int ParseHarnessOptions(const std::vector<std::string>& arguments, HarnessOptions& options,
                        std::string& message) {
  std::vector<std::string> deviceEntries;
  std::size_t index = 0;
  while (index < arguments.size()) {
    // index now points behind the option, at what may be its value.
    std::string option = arguments[index++];
    if (option == "--") {
      // Everything after the first "--" belongs to the program, even text that looks like an
      // option of this tool.
      options.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(index), arguments.end());
      if (options.program.empty() || options.program[0].empty()) {
        message = "no program given after --";
        return kOptionsInvalid;
      }
      // The one way to kOptionsRun. The entries wait until here because a plain option applies to
      // each device even when it is written after the --device.
      return ResolveDevices(deviceEntries, options, message) ? kOptionsRun : kOptionsInvalid;
    }
    // Ends the parsing at once, so help needs no program and later mistakes go unreported; a
    // mistake before it is still reported first.
    if (option == "--help" || option == "-h") {
      return kOptionsHelp;
    }
    if (option == "--no-device") {
      options.devicePresent = false;
      continue;
    }
    if (option == "--strings-for-wine") {
      options.stringsForWine = true;
      continue;
    }
    // The prefix is tested first because substr(2) throws on an argument shorter than two
    // characters.
    if (option.rfind("--", 0) == 0 && IsFlag(option.substr(2))) {
      if (ApplyDeviceSetting(option.substr(2), option, std::nullopt, options, message) != Setting::Taken) {
        return kOptionsInvalid;
      }
      continue;
    }

    // Every other option takes a value, either "--name value" or "--name=value".
    std::string value;
    // The first "=" ends the name: "--product=A=B" gives the option "--product" and the value
    // "A=B".
    if (const std::size_t equals = option.find('=');
        option.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    } else if (index < arguments.size() && option.rfind("--", 0) == 0) {
      // The next argument is taken whatever it looks like. In "--serial --mode", "--mode" becomes
      // the serial's value and is refused as a number, and a "--" in this place would be a value,
      // not the start of the program.
      value = arguments[index++];
    } else {
      message =
          option.rfind("--", 0) == 0 ? option + " needs a value" : "unknown argument \"" + option + "\"";
      return kOptionsInvalid;
    }

    if (option == "--decoy") {
      // The first comma separates the strings, so the product may contain commas and the
      // manufacturer may not. Either of them may be empty.
      const std::size_t comma = value.find(',');
      if (comma == std::string::npos) {
        message = "--decoy needs MANUFACTURER,PRODUCT, not \"" + value + "\"";
        return kOptionsInvalid;
      }
      options.decoy = {true, value.substr(0, comma), value.substr(comma + 1)};
    } else if (option == "--timeout") {
      if (!ParseSeconds(value, options.timeoutSeconds)) {
        message = "--timeout needs a number of seconds above 0, not \"" + value + "\"";
        return kOptionsInvalid;
      }
    } else if (option == "--device") {
      // Kept as text for now; mistakes inside an entry are reported at "--", after those in the
      // plain options.
      deviceEntries.push_back(value);
    } else {
      const Setting setting = option.rfind("--", 0) == 0
                                  ? ApplyDeviceSetting(option.substr(2), option, value, options, message)
                                  : Setting::Unknown;
      // ApplyDeviceSetting sets no message for an unknown key, so it is worded here before both
      // failures leave by the same return.
      if (setting == Setting::Unknown) {
        message = "unknown option \"" + option + "\"";
      }
      if (setting != Setting::Taken) {
        return kOptionsInvalid;
      }
    }
  }
  // Reached when the arguments run out without a "--", also when there were none at all.
  message = "no program given: velt4on-sim [options] -- PROGRAM [ARGS...]";
  return kOptionsInvalid;
}

// Returns the exit code with which the process should end now, or nullopt when the options are
// complete and the run can start. Help goes to stdout with code 0, a mistake to stderr with
// kExitUsage.
std::optional<int> ReadHarnessCommandLine(int argc, char** argv, const char* program,
                                          const std::string& usage, HarnessOptions& options) {
  std::string message;
  // Skips argv[0], the program's own name, so argc must be at least 1 for the range to be valid.
  const int parsed = ParseHarnessOptions(std::vector<std::string>(argv + 1, argv + argc), options, message);
  if (parsed == kOptionsHelp) {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  if (parsed != kOptionsRun) {
    std::fprintf(stderr, "%s: %s\nTry %s --help.\n", program, message.c_str(), program);
    return kExitUsage;
  }
  return std::nullopt;
}
