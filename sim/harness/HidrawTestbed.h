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
#include "sim/harness/SerialWorker.h"

using UMockdevTestbed = struct _UMockdevTestbed;
using UMockdevIoctlBase = struct _UMockdevIoctlBase;
using UMockdevIoctlClient = struct _UMockdevIoctlClient;

// What the testbed serves of one emulated controller: the model, its record, how the bus shows it.
struct ServedController {
  EmulatedController* controller = nullptr;
  ReportRecord* record = nullptr;
  std::string manufacturer;
  std::string product;
  bool nodeDenied = false;
  bool stringsForWine = false;  // the strings also where Wine's HID bus reads them
};

// Emulated controllers behind fake /dev/hidraw0, 1, ... in a umockdev testbed: the sysfs trees that hidapi
// enumerates, and each node's ioctls answered by its device model. A tree follows its model: when the
// controller restarts it is removed, and added again when the controller is back, as an unplug and re-plug,
// each announced to the udev monitors of the programs under the preload, as udev would.
//
// umockdev takes the ioctls on its own worker thread and hands each node's to a thread of that node, so that
// every controller is served at the same time and one that takes its time holds up no other. The models are
// thread-safe, and the trees are changed under one mutex, from the nodes' threads and from FollowController()
// on the harness' thread.
class HidrawTestbed {
 public:
  HidrawTestbed(std::vector<ServedController> controllers, DecoyDevice decoy);
  ~HidrawTestbed();
  HidrawTestbed(const HidrawTestbed&) = delete;
  HidrawTestbed& operator=(const HidrawTestbed&) = delete;

  // Creates the testbed (which sets UMOCKDEV_DIR for the programs started after it) and attaches the devices.
  bool Start(std::string& error);
  // Adds or removes the controllers' trees to match the models; call it often (their timers run on its
  // clock).
  void FollowController();

 private:
  struct Node {
    HidrawTestbed* owner = nullptr;
    HidrawDeviceTree tree;
    ServedController served;  // no controller: the decoy
    UMockdevIoctlBase* handler = nullptr;
    bool plugged = false;
    std::uint32_t pluggedGeneration = 0;
    std::unique_ptr<SerialWorker> worker;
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
  static bool ClientIsCurrent(const Node& node, UMockdevIoctlClient* client);
  bool Plug(Node& node, std::string& error);
  void Unplug(Node& node);
  // A uevent for the node's hidraw device: "add" or "remove".
  void Announce(Node& node, const char* action);
  void FollowLocked(Node& node);

  std::vector<ServedController> controllers_;
  DecoyDevice decoy_;
  UMockdevTestbed* testbed_ = nullptr;
  std::string rootDir_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::mutex treeMutex_;
};
