#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "sim/EmulatedController.h"
#include "sim/harness/ReportRecord.h"
#include "sim/usb/UsbGadget.h"

// Serves the emulated controller through a HID gadget on its own thread: a SET_REPORT from the host goes to
// the model, a GET_REPORT is answered from it. The gadget follows the model: when the controller restarts it
// leaves its UDC for the restart time and binds again, so the host sees a real unplug and replug.
class GadgetServer {
 public:
  GadgetServer(EmulatedController& controller, UsbGadget& gadget, std::string udc, ReportRecord& record);
  ~GadgetServer();
  GadgetServer(const GadgetServer&) = delete;
  GadgetServer& operator=(const GadgetServer&) = delete;

  // Binds the gadget (if the controller is on the bus) and starts serving.
  bool Start(std::string& error);
  void Stop();

 private:
  void Serve();
  void ServeSetReport();
  void ServeGetReport();
  // Binds or unbinds to match the model; false when a bind failed.
  bool FollowController(std::string& error);
  bool Plug(std::string& error);
  void Unplug();

  EmulatedController& controller_;
  UsbGadget& gadget_;
  std::string udc_;
  ReportRecord& record_;
  int fd_ = -1;
  std::uint32_t pluggedGeneration_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
