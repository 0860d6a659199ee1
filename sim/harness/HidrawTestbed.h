#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/EmulatedController.h"
#include "sim/harness/HarnessOptions.h"
#include "sim/harness/HidrawDeviceTree.h"
#include "sim/harness/ReportRecord.h"

using UMockdevTestbed = struct _UMockdevTestbed;
using UMockdevIoctlBase = struct _UMockdevIoctlBase;
using UMockdevIoctlClient = struct _UMockdevIoctlClient;

// The emulated controller behind a fake /dev/hidraw0 in a umockdev testbed: the sysfs tree that hidapi
// enumerates, and the node's ioctls answered by the device model. The tree follows the model: when the
// controller restarts it is removed, and added again when the controller is back, as an unplug and re-plug.
//
// umockdev serves the ioctls on its own worker thread; the model is thread-safe, and the tree is changed
// under one mutex, both from there and from FollowController() on the harness' thread.
class HidrawTestbed {
 public:
  HidrawTestbed(EmulatedController& controller, const HarnessOptions& options, ReportRecord& record);
  ~HidrawTestbed();
  HidrawTestbed(const HidrawTestbed&) = delete;
  HidrawTestbed& operator=(const HidrawTestbed&) = delete;

  // Creates the testbed (which sets UMOCKDEV_DIR for the programs started after it) and attaches the devices.
  bool Start(std::string& error);
  // Adds or removes the controller's tree to match the model; call it often (its timers run on its clock).
  void FollowController();

 private:
  struct Node {
    HidrawTestbed* owner = nullptr;
    HidrawDeviceTree tree;
    bool isController = false;
    UMockdevIoctlBase* handler = nullptr;
    bool plugged = false;
  };
  struct Answer {
    long result;
    int error;
  };

  static int HandleIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* node);
  static void ClientConnected(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* node);

  Answer Serve(Node& node, UMockdevIoctlClient* client);
  Answer ServeFeature(Node& node, UMockdevIoctlClient* client, bool set, std::uint8_t* data,
                      std::size_t size);
  bool ClientIsCurrent(UMockdevIoctlClient* client);
  bool Plug(Node& node, std::string& error);
  void Unplug(Node& node);
  void FollowControllerLocked();

  EmulatedController& controller_;
  const HarnessOptions& options_;
  ReportRecord& record_;
  UMockdevTestbed* testbed_ = nullptr;
  std::string rootDir_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::mutex treeMutex_;
  std::uint32_t pluggedGeneration_ = 0;
};
