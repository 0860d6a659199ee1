#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "LinkTestEnvironment.h"
#include "link/CommandPacket.h"
#include "link/ControllerLink.h"
#include "link/DeviceMonitor.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"
#include "sim/UpdateFileBuilder.h"

// The program's core against emulated controllers on the in-process bus: the fake host of
// LinkTestEnvironment (recording shell, fake clock and event loop), the bus, its controllers, a link to the
// first controller found on it with its monitor (whose poll timer the fake event loop runs), and a directory
// of the test's own for files. The controllers read the fake clock without moving it; only the link's own
// tick reads move it.
class ControllerRig {
 public:
  ControllerRig();
  ~ControllerRig();
  ControllerRig(const ControllerRig&) = delete;
  ControllerRig& operator=(const ControllerRig&) = delete;

  // A controller on the bus at spec.path, or "sim-<n>" in the order added on USB port "1-<n+1>" when the path
  // is empty.
  EmulatedController& Add(ControllerConfig config, SimDeviceSpec spec = {});

  // A folder of the test's own (named after it; a name of its own outside a test), made afresh on first use
  // and removed with the rig.
  const std::filesystem::path& Directory();
  // A file of that folder, written from `file` or as these bytes; returns its path.
  std::string Write(const std::string& name, const UpdateFileBuilder& file);
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes);

  LinkTestEnvironment env;
  SimTransport transport;
  std::deque<EmulatedController> controllers;  // in the order added; references stay valid
  ControllerLink link;
  DeviceMonitor monitor;

 private:
  std::filesystem::path directory_;  // empty until first used
};

// The image writes that reached `controller`, in order.
std::vector<CommandPacket> ImageWrites(EmulatedController& controller);

// What a controller's flash must hold after an update from a file of these bytes: the image, the file's
// checksum, and the 30 zero bytes that follow the file.
std::vector<std::uint8_t> ExpectedFlash(const std::vector<std::uint8_t>& file);
