#include "sim/harness/HidrawTestbed.h"

#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sim/harness/HidrawRequest.h"
#include "sim/harness/UeventBroadcast.h"

namespace {

constexpr const char* kGenerationKey = "velt4on-generation";

// A node of its own with the numbers of `target`, a character device, where the system lets us make one
// (root): the programs' lock on the controller's node then belongs to this testbed alone, as on a machine
// with one controller, and a node plugged in again is a new one whose lock starts free, as the kernel's is.
// Elsewhere the node is a link to `target`, and every testbed run at the same time shares that one lock.
bool MakeOwnNode(const std::string& target, const std::string& nodePath) {
  struct stat device {};
  if (stat(target.c_str(), &device) != 0 || !S_ISCHR(device.st_mode) ||
      mknod(nodePath.c_str(), S_IFCHR | 0666, device.st_rdev) != 0) {
    return false;
  }
  // As open to everyone as the target is, whatever the umask.
  chmod(nodePath.c_str(), device.st_mode & 07777);
  return true;
}

std::string TakeGError(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

}  // namespace

HidrawTestbed::HidrawTestbed(std::vector<ServedController> controllers, DecoyDevice decoy)
    : controllers_(std::move(controllers)), decoy_(std::move(decoy)) {}

HidrawTestbed::~HidrawTestbed() {
  // The requests still queued are answered first; any that come after are answered on umockdev's thread.
  for (auto& node : nodes_) {
    if (node->worker) {
      node->worker->Stop();
    }
  }
  for (auto& node : nodes_) {
    if (node->handler != nullptr) {
      GError* error = nullptr;
      umockdev_testbed_detach_ioctl(testbed_, DeviceNodePath(node->tree).c_str(), &error);
      g_clear_error(&error);
      g_object_unref(node->handler);
    }
  }
  // Dropping the testbed removes its temporary directory.
  if (testbed_ != nullptr) {
    g_object_unref(testbed_);
  }
}

bool HidrawTestbed::Start(std::string& error) {
  testbed_ = umockdev_testbed_new();
  if (testbed_ == nullptr) {
    error = "cannot create the umockdev testbed";
    return false;
  }
  gchar* root = umockdev_testbed_get_root_dir(testbed_);
  rootDir_ = root;
  g_free(root);

  if (decoy_.present) {
    auto decoy = std::make_unique<Node>();
    decoy->tree = DecoyTree(decoy_.manufacturer, decoy_.product, static_cast<unsigned>(controllers_.size()));
    nodes_.push_back(std::move(decoy));
  }
  for (std::size_t index = 0; index < controllers_.size(); ++index) {
    const ServedController& served = controllers_[index];
    auto device = std::make_unique<Node>();
    device->tree = ControllerTree(served.manufacturer, served.product, static_cast<unsigned>(index));
    device->tree.stringsWhereWineLooks = served.stringsForWine;
    if (served.nodeDenied) {
      // A read-only sysfs attribute refuses a read-write open with EACCES, root included: what a hidraw
      // node without an access rule gives a user.
      device->tree.nodeTarget = "/sys/kernel/uevent_seqnum";
    }
    device->served = served;
    nodes_.push_back(std::move(device));
  }

  const std::lock_guard lock(treeMutex_);
  for (auto& node : nodes_) {
    node->owner = this;
    node->worker = std::make_unique<SerialWorker>();
    node->handler = umockdev_ioctl_base_new();
    g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(&HidrawTestbed::HandleIoctl), node.get());
    g_signal_connect(node->handler, "client-connected", G_CALLBACK(&HidrawTestbed::ClientConnected),
                     node.get());
    EmulatedController* controller = node->served.controller;
    if (controller != nullptr) {
      node->pluggedGeneration = controller->Generation();
    }
    if ((controller == nullptr || controller->IsPresent()) && !Plug(*node, error)) {
      return false;
    }
  }
  // The handlers must be in place before the program opens a node: descriptors opened earlier bypass them.
  for (auto& node : nodes_) {
    GError* attachError = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, DeviceNodePath(node->tree).c_str(), node->handler,
                                       &attachError)) {
      error =
          "cannot attach the ioctl handler to " + DeviceNodePath(node->tree) + ": " + TakeGError(attachError);
      return false;
    }
  }
  return true;
}

bool HidrawTestbed::Plug(Node& node, std::string& error) {
  GError* addError = nullptr;
  if (!umockdev_testbed_add_from_string(testbed_, DeviceTreeRecord(node.tree).c_str(), &addError)) {
    error = "cannot add the device tree: " + TakeGError(addError);
    return false;
  }
  // The node is a real character device that opens as its target does, because hidapi calls fstat() on it,
  // which umockdev's preload does not redirect: the first controller's has the tree's own numbers, the
  // others' are shown theirs by NodeNumbers.cpp.
  const std::string devDir = rootDir_ + "/dev";
  const std::string nodePath = rootDir_ + DeviceNodePath(node.tree);
  g_mkdir_with_parents(devDir.c_str(), 0755);
  unlink(nodePath.c_str());
  if (MakeOwnNode(node.tree.nodeTarget, nodePath)) {
    node.plugged = true;
    Announce(node, "add");
    return true;
  }
  const int makeError = errno;
  // A link shows the target's numbers to fstat(), and NodeNumbers.cpp cannot tell whose node it was opened
  // as: it serves only a tree with the target's own numbers.
  struct stat target {};
  if (stat(node.tree.nodeTarget.c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
      target.st_rdev != makedev(node.tree.major, node.tree.minor)) {
    error = "cannot make " + nodePath + " (" + std::strerror(makeError) +
            "): a second controller needs a device node of its own, which only root can make";
    return false;
  }
  if (symlink(node.tree.nodeTarget.c_str(), nodePath.c_str()) != 0) {
    error = "cannot create " + nodePath + ": " + std::strerror(errno);
    return false;
  }
  node.plugged = true;
  Announce(node, "add");
  return true;
}

void HidrawTestbed::Announce(Node& node, const char* action) {
  // As udev would once the node is made, or when it is gone.
  const std::string sysPath = DeviceTreeSysPaths(node.tree).front();
  BroadcastUevent(rootDir_, {action, sysPath.substr(std::strlen("/sys")), "hidraw", DeviceNodePath(node.tree),
                             node.tree.major, node.tree.minor});
}

void HidrawTestbed::Unplug(Node& node) {
  // umockdev removes no children with a device, so the deepest goes first.
  for (const std::string& path : DeviceTreeSysPaths(node.tree)) {
    umockdev_testbed_remove_device(testbed_, path.c_str());
  }
  unlink((rootDir_ + DeviceNodePath(node.tree)).c_str());
  node.plugged = false;
  Announce(node, "remove");
}

void HidrawTestbed::FollowController() {
  const std::lock_guard lock(treeMutex_);
  for (auto& node : nodes_) {
    FollowLocked(*node);
  }
}

void HidrawTestbed::FollowLocked(Node& node) {
  EmulatedController* controller = node.served.controller;
  if (controller == nullptr) {
    return;
  }
  const bool present = controller->IsPresent();
  const std::uint32_t generation = controller->Generation();
  // A restart that went and came back between two looks is still an unplug and a re-plug.
  if (node.plugged && (!present || generation != node.pluggedGeneration)) {
    Unplug(node);
  }
  if (present && !node.plugged) {
    std::string error;
    if (!Plug(node, error)) {
      std::fprintf(stderr, "velt4on-sim: %s\n", error.c_str());
    }
  }
  node.pluggedGeneration = generation;
}

void HidrawTestbed::ClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* data) {
  const auto& node = *static_cast<Node*>(data);
  if (node.served.controller == nullptr) {
    return;
  }
  // A descriptor belongs to the controller's life in which it was opened; after a re-plug it is stale.
  auto* generation = g_new(std::uint32_t, 1);
  *generation = node.served.controller->Generation();
  g_object_set_data_full(G_OBJECT(client), kGenerationKey, generation, g_free);
}

bool HidrawTestbed::ClientIsCurrent(const Node& node, UMockdevIoctlClient* client) {
  const auto* generation =
      static_cast<const std::uint32_t*>(g_object_get_data(G_OBJECT(client), kGenerationKey));
  EmulatedController& controller = *node.served.controller;
  return generation != nullptr && controller.IsPresent() && *generation == controller.Generation();
}

int HidrawTestbed::HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* data) {
  auto& node = *static_cast<Node*>(data);
  // Served on the node's thread: the model takes its configured latency there, so one node's reports are
  // served one at a time, as a device's control endpoint serves them, and other nodes' meanwhile. The
  // caller waits for its answer; umockdev takes it from any thread.
  g_object_ref(client);
  node.worker->Post([&node, client] {
    const Answer answer = node.owner->Serve(node, client);
    umockdev_ioctl_client_complete(client, answer.result, answer.error);
    g_object_unref(client);
  });
  return TRUE;
}

HidrawTestbed::Answer HidrawTestbed::Serve(Node& node, UMockdevIoctlClient* client) {
  const HidrawRequest request = DecodeHidrawRequest(umockdev_ioctl_client_get_request(client));
  if (request.kind == HidrawRequestKind::Unknown) {
    return {-1, ENOTTY};
  }
  GError* error = nullptr;
  UMockdevIoctlData* argument =
      umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, request.size, &error);
  if (argument == nullptr) {
    g_clear_error(&error);
    return {-1, EFAULT};
  }
  auto* bytes = static_cast<std::uint8_t*>(static_cast<void*>(argument->data));
  const std::size_t size = std::min(request.size, static_cast<std::size_t>(std::max(argument->data_len, 0)));
  const auto& descriptor = ControllerReportDescriptor();
  Answer answer{-1, EINVAL};

  switch (request.kind) {
    case HidrawRequestKind::DescriptorSize:
      // Always answered, also for a stale descriptor: the HID library in use frees its handle twice when
      // this first ioctl after open() fails.
      if (size >= sizeof(int)) {
        const int descriptorSize = static_cast<int>(descriptor.size());
        std::memcpy(bytes, &descriptorSize, sizeof descriptorSize);
        answer = {0, 0};
      }
      break;
    case HidrawRequestKind::Descriptor:
      if (size >= sizeof(hidraw_report_descriptor)) {
        hidraw_report_descriptor reply{};
        std::memcpy(&reply, bytes, sizeof reply);
        if (reply.size <= HID_MAX_DESCRIPTOR_SIZE) {
          reply.size = std::min(reply.size, static_cast<std::uint32_t>(descriptor.size()));
          std::copy_n(descriptor.begin(), reply.size, reply.value);
          std::memcpy(bytes, &reply, sizeof reply);
          answer = {0, 0};
        }
      }
      break;
    case HidrawRequestKind::RawInfo:
      if (size >= sizeof(hidraw_devinfo)) {
        hidraw_devinfo info{};
        info.bustype = BUS_USB;
        info.vendor = static_cast<__s16>(node.tree.vendorId);
        info.product = static_cast<__s16>(node.tree.productId);
        std::memcpy(bytes, &info, sizeof info);
        answer = {0, 0};
      }
      break;
    case HidrawRequestKind::SetFeature:
    case HidrawRequestKind::GetFeature:
      answer = ServeFeature(node, client, request.kind == HidrawRequestKind::SetFeature, bytes, size);
      break;
    case HidrawRequestKind::Unknown:
      break;
  }
  umockdev_ioctl_data_unref(argument);
  return answer;
}

HidrawTestbed::Answer HidrawTestbed::ServeFeature(Node& node, UMockdevIoctlClient* client, bool set,
                                                  std::uint8_t* data, std::size_t size) {
  // A device that does not know the report stalls the control transfer.
  EmulatedController* controller = node.served.controller;
  if (controller == nullptr || data[0] != kReportId) {
    return {-1, EPIPE};
  }
  if (!ClientIsCurrent(node, client)) {
    return {-1, ENODEV};
  }
  Answer answer{-1, EPIPE};
  CommandPacket report{};
  if (set) {
    if (size != kPacketSize) {
      return {-1, EINVAL};
    }
    std::copy_n(data, kPacketSize, report.begin());
    if (controller->HandleSetFeature(report)) {
      node.served.record->Append(report);
      answer = {static_cast<long>(kPacketSize), 0};
    }
  } else {
    report[kPacketReportId] = data[0];
    if (controller->HandleGetFeature(report)) {
      // A shorter buffer takes the start of the report, as the kernel truncates it.
      const std::size_t count = std::min(size, kPacketSize);
      std::copy_n(report.begin(), count, data);
      answer = {static_cast<long>(count), 0};
    }
  }
  // The report may have sent the controller off the bus (a restart into its loader): hidapi sees it at once.
  const std::lock_guard lock(treeMutex_);
  FollowLocked(node);
  return answer;
}
