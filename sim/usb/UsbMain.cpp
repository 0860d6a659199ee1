// velt4on-usb: runs a program against an emulated controller that is a real USB HID device of this kernel,
// made with configfs and the HID gadget on dummy_hcd. Takes velt4on-sim's options.
#include <glob.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/LinkHooks.h"
#include "sim/EmulatedController.h"
#include "sim/harness/ChildProcess.h"
#include "sim/harness/HarnessOptions.h"
#include "sim/harness/HidrawDeviceTree.h"
#include "sim/harness/ReportRecord.h"
#include "sim/usb/GadgetServer.h"
#include "sim/usb/UsbGadget.h"

extern char** environ;

namespace {

// Set for the program, so that a test knows it runs against the gadget.
constexpr const char* kMarker = "VELT4ON_USB_GADGET=1";
constexpr auto kEnumerationLimit = std::chrono::seconds(30);

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "velt4on-usb: %s\n", message.c_str());
  return code;
}

// The controller's descriptor with an input report of the same size: the HID function always has an
// interrupt IN endpoint, and a descriptor that declares no input leaves the host's driver nothing to read.
std::vector<std::uint8_t> GadgetReportDescriptor() {
  std::vector<std::uint8_t> descriptor = ControllerReportDescriptor();
  // Before the closing End Collection: usage 1, 37 bytes, Input (data, variable, absolute).
  descriptor.insert(descriptor.end() - 1, {0x09, 0x01, 0x95, 0x25, 0x81, 0x02});
  return descriptor;
}

// The hidraw node the host made for the device on `udc`'s twin host controller (dummy_udc.N pairs with
// dummy_hcd.N), once it has enumerated it.
bool HostSawDevice(const std::string& udc) {
  std::string host = udc;
  if (const std::size_t at = host.find("_udc"); at != std::string::npos) {
    host.replace(at, 4, "_hcd");
  }
  const std::string pattern = "/sys/devices/platform/" + host + "/usb*/*-1/*-1:1.0/*/hidraw/hidraw*";
  glob_t found{};
  const bool seen = glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  std::string node;
  if (seen) {
    const std::string path = found.gl_pathv[0];
    node = "/dev/" + path.substr(path.rfind('/') + 1);
  }
  globfree(&found);
  return seen && access(node.c_str(), F_OK) == 0;
}

bool WaitForHost(const std::string& udc, std::string& error) {
  const auto end = std::chrono::steady_clock::now() + kEnumerationLimit;
  while (!HostSawDevice(udc)) {
    if (std::chrono::steady_clock::now() >= end) {
      error = "the host did not enumerate the device on " + udc;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string Usage() {
  return "velt4on-usb: the same as velt4on-sim, but the controller is a USB HID gadget of this kernel\n"
         "(configfs, usb_f_hid, dummy_hcd; run as root). With --decoy it needs two UDCs (dummy_hcd num=2):\n"
         "the controller takes the last, the decoy the first, so the decoy is enumerated first. Several\n"
         "--device controllers (no decoy then) take one UDC each, in order, and are enumerated in that "
         "order.\n\n" +
         HarnessUsage();
}

}  // namespace

int main(int argc, char** argv) {
  HarnessOptions options;
  if (const std::optional<int> exitCode =
          ReadHarnessCommandLine(argc, argv, "velt4on-usb", Usage(), options)) {
    return *exitCode;
  }
  std::string message;

  // Before the server's thread starts, so that it inherits the mask.
  BlockSupervisedSignals();

  const std::vector<std::string> udcs = ListUdcs();
  if (udcs.empty() || (options.decoy.present && udcs.size() < 2)) {
    return Fail(options.decoy.present ? "--decoy needs two UDCs (load dummy_hcd with num=2)"
                                      : "no UDC: load dummy_hcd",
                kExitHarnessFailed);
  }
  // One controller takes the last UDC (a decoy the first); several take one each, in order.
  std::vector<DeviceOptions> devices = ServedDevices(options);
  // Without a device the plain options' record still tells what arrived: nothing.
  const bool served = !devices.empty();
  if (!served) {
    devices.push_back(static_cast<const DeviceOptions&>(options));
  }
  if (devices.size() > 1 && (options.decoy.present || devices.size() > udcs.size())) {
    return Fail("--device " + std::to_string(devices.size()) + " times needs as many UDCs (dummy_hcd num=" +
                    std::to_string(devices.size()) + ") and no --decoy",
                kExitUsage);
  }
  const auto udcOf = [&udcs, &devices](std::size_t index) {
    return devices.size() > 1 ? udcs[index] : udcs.back();
  };

  std::deque<ReportRecord> records;
  std::deque<EmulatedController> controllers;
  for (const DeviceOptions& device : devices) {
    if (!records.emplace_back().Open(device.recordPath, message)) {
      return Fail(message, kExitHarnessFailed);
    }
    controllers.emplace_back(device.controller, SteadyTickCount);
  }

  int exitCode = 0;
  {
    std::deque<UsbGadget> gadgets;
    std::deque<GadgetServer> servers;
    for (std::size_t index = 0; served && index < devices.size(); ++index) {
      UsbGadget& gadget =
          gadgets.emplace_back(index == 0 ? "velt4on" : "velt4on-" + std::to_string(index + 1));
      if (!gadget.Create(devices[index].manufacturer, devices[index].product, GadgetReportDescriptor(),
                         message)) {
        return Fail(message, kExitHarnessFailed);
      }
      GadgetServer& server = servers.emplace_back(controllers[index], gadget, udcOf(index), records[index]);
      // A controller plugged in later is waited for by the program, not here.
      if (!server.Start(message) || (controllers[index].IsPresent() && !WaitForHost(udcOf(index), message))) {
        return Fail(message, kExitHarnessFailed);
      }
    }
    UsbGadget decoyGadget("velt4on-decoy");
    // Plugged after the controller, on the first host controller: enumerated first, on the next hidraw.
    if (options.decoy.present) {
      if (!decoyGadget.Create(options.decoy.manufacturer, options.decoy.product, GadgetReportDescriptor(),
                              message) ||
          !decoyGadget.Bind(udcs.front(), message) || !WaitForHost(udcs.front(), message)) {
        return Fail(message, kExitHarnessFailed);
      }
    }

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      environment.emplace_back(*entry);
    }
    environment.emplace_back(kMarker);
    ChildProcess child;
    if (!child.Start(options.program, environment, message, exitCode)) {
      return Fail(message, exitCode);
    }
    exitCode = child.Supervise(options.timeoutSeconds, [] {});
  }
  for (std::size_t index = 0; index < controllers.size(); ++index) {
    records[index].Finish(controllers[index].FlashImage());
  }
  return exitCode;
}
