#include "sim/usb/GadgetServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The HID function's answer to a GET_REPORT, as the kernel's <linux/usb/g_hid.h> declares it (from 6.12 on;
// older system headers lack it).
struct HidGadgetReport {
  std::uint8_t reportId;
  std::uint8_t userspaceRequest;  // 1: ask this program again for the next GET_REPORT
  std::uint16_t length;
  std::uint8_t data[64];
  std::uint8_t padding[4];
};
constexpr unsigned long kReadGetReportId = _IOR('g', 0x41, std::uint8_t);
constexpr unsigned long kWriteGetReport = _IOW('g', 0x42, HidGadgetReport);

// How often the model's clock is looked at while the host is quiet (restarts, the loader's quiet boot).
constexpr int kPollMs = 20;
// After the reply that precedes a restart: the kernel still has to put it on the wire, and leaving the UDC
// earlier would take the host's GET_REPORT down with it.
constexpr auto kReplyOnWire = std::chrono::milliseconds(50);
constexpr auto kNodeLimit = std::chrono::seconds(5);

}  // namespace

GadgetServer::GadgetServer(EmulatedController& controller, UsbGadget& gadget, std::string udc,
                           ReportRecord& record)
    : controller_(controller), gadget_(gadget), udc_(std::move(udc)), record_(record) {}

GadgetServer::~GadgetServer() {
  Stop();
}

bool GadgetServer::Start(std::string& error) {
  if (!FollowController(error)) {
    return false;
  }
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void GadgetServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) {
    thread_.join();
  }
  Unplug();
}

bool GadgetServer::Plug(std::string& error) {
  if (!gadget_.Bind(udc_, error)) {
    return false;
  }
  // The node appears with the bind; wait briefly in case udev or devtmpfs is slow.
  std::string node;
  const auto end = std::chrono::steady_clock::now() + kNodeLimit;
  while (fd_ < 0) {
    if (gadget_.DeviceNode(node, error)) {
      fd_ = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0) {
        error = "cannot open " + node + ": " + std::strerror(errno);
      }
    }
    if (fd_ < 0) {
      if (std::chrono::steady_clock::now() >= end) {
        gadget_.Unbind();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return true;
}

void GadgetServer::Unplug() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  gadget_.Unbind();
}

bool GadgetServer::FollowController(std::string& error) {
  const bool present = controller_.IsPresent();
  const std::uint32_t generation = controller_.Generation();
  // A restart that went and came back between two looks is still an unplug and a replug.
  if (gadget_.Bound() && (!present || generation != pluggedGeneration_)) {
    Unplug();
  }
  pluggedGeneration_ = generation;
  if (present && !gadget_.Bound()) {
    return Plug(error);
  }
  return true;
}

void GadgetServer::Serve() {
  bool bindFailing = false;
  while (!stop_) {
    std::string error;
    const bool followed = FollowController(error);
    // Said once for a run of failed binds, which are tried again meanwhile.
    if (!followed && !bindFailing) {
      std::fprintf(stderr, "velt4on-usb: %s\n", error.c_str());
    }
    bindFailing = !followed;
    if (fd_ < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      continue;
    }
    pollfd entry{fd_, POLLIN | POLLPRI, 0};
    if (poll(&entry, 1, kPollMs) <= 0) {
      continue;
    }
    // A SET_REPORT is taken before a GET_REPORT that came behind it.
    if ((entry.revents & POLLIN) != 0) {
      ServeSetReport();
    }
    if ((entry.revents & POLLPRI) != 0 && fd_ >= 0) {
      ServeGetReport();
    }
  }
}

void GadgetServer::ServeSetReport() {
  std::uint8_t data[64];
  const ssize_t count = read(fd_, data, sizeof data);
  // Only whole reports reach the model, which refuses a wrong report id itself.
  if (count != static_cast<ssize_t>(kPacketSize)) {
    return;
  }
  CommandPacket report{};
  std::copy_n(data, kPacketSize, report.begin());
  if (controller_.HandleSetFeature(report)) {
    record_.Append(report);
  }
  // A request the controller leaves the bus on (a dropped hand-over) has no reply to wait for.
  std::string error;
  FollowController(error);
}

void GadgetServer::ServeGetReport() {
  std::uint8_t reportId = 0;
  if (ioctl(fd_, kReadGetReportId, &reportId) != 0) {
    return;
  }
  CommandPacket report{};
  report[kPacketReportId] = reportId;
  HidGadgetReport answer{};
  answer.reportId = reportId;
  answer.userspaceRequest = 1;
  answer.length = static_cast<std::uint16_t>(kPacketSize);
  // The gadget cannot make a GET_REPORT fail: a report the controller refuses goes out as zeros, which the
  // host reads as a report with the wrong id.
  if (reportId == kReportId && controller_.HandleGetFeature(report)) {
    std::copy(report.begin(), report.end(), answer.data);
  }
  ioctl(fd_, kWriteGetReport, &answer);
  if (!controller_.IsPresent()) {
    std::this_thread::sleep_for(kReplyOnWire);
  }
}
