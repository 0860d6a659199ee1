/*
 * Builds a USB HID device as a directory tree in configfs and attaches it to a UDC or detaches it
 * by writing the tree's UDC attribute. Create() has to succeed before Bind(), and DeviceNode()
 * finds the node through which reports are then exchanged. The name of the bound UDC doubles as
 * the bound state, while a separate flag says whether there is a tree to take down. Failures come
 * back as false with a message, except in teardown, which carries on past them.
 */
#include "sim/usb/UsbGadget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kGadgetRoot = "/sys/kernel/config/usb_gadget/";
constexpr const char* kFunction = "functions/hid.0";
constexpr const char* kConfig = "configs/c.1";
constexpr const char* kEnglish = "0x409";

// The whole value in one write(), as configfs takes an attribute.
bool WriteAttribute(const std::string& path, const std::string& value, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const ssize_t written = write(fd, value.data(), value.size());
  // Kept before close(), which may overwrite errno.
  const int writeError = errno;
  close(fd);
  if (written != static_cast<ssize_t>(value.size())) {
    // A short write sets no errno, so it is reported as EIO.
    error = "cannot write " + path + ": " + std::strerror(written < 0 ? writeError : EIO);
    return false;
  }
  return true;
}

// A directory that already exists counts as made.
bool MakeDirectory(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool MakeLink(const std::string& target, const std::string& link, std::string& error) {
  if (symlink(target.c_str(), link.c_str()) != 0 && errno != EEXIST) {
    error = "cannot link " + link + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// A file that cannot be opened gives an empty string, which DeviceNode() takes as "no device
// number".
std::string ReadFirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

}  // namespace

// root_ is built from name_, which works because name_ is declared first and so initialised first.
UsbGadget::UsbGadget(std::string name) : name_(std::move(name)), root_(kGadgetRoot + name_) {}

UsbGadget::~UsbGadget() {
  Remove();
}

std::string UsbGadget::Path(const std::string& relative) const {
  return root_ + "/" + relative;
}

bool UsbGadget::Create(const std::string& manufacturer, const std::string& product,
                       const std::vector<std::uint8_t>& reportDescriptor, std::string& error) {
  if (access(kGadgetRoot, F_OK) != 0) {
    error = std::string(kGadgetRoot) + " is missing: configfs and libcomposite are needed";
    return false;
  }
  // A tree of this name that a killed run left behind goes first.
  created_ = access(root_.c_str(), F_OK) == 0;
  // Remove() does nothing unless created_ is set, hence the check for an existing tree just above.
  Remove();
  // Set before the first directory is made, so that Remove() also clears a tree that a failing
  // step leaves half built.
  created_ = true;
  const std::string strings = std::string("strings/") + kEnglish;
  const std::string configStrings = std::string(kConfig) + "/strings/" + kEnglish;
  // Descriptor bytes may be zero; the string carries its length, so write() gets them all.
  const std::string descriptor(reportDescriptor.begin(), reportDescriptor.end());
  // The report carries its id in front of the 37 bytes the descriptor declares.
  const std::string reportLength = "38";
  // The chain stops at the first failing step, whose message stays in error. Directories come
  // before the attributes inside them, and the link comes last, since the HID function refuses
  // changes to its attributes once a configuration uses it.
  return MakeDirectory(root_, error) && WriteAttribute(Path("idVendor"), "0xffff", error) &&
         WriteAttribute(Path("idProduct"), "0x2016", error) &&
         WriteAttribute(Path("bcdDevice"), "0x0100", error) &&
         WriteAttribute(Path("bcdUSB"), "0x0200", error) && MakeDirectory(Path(strings), error) &&
         WriteAttribute(Path(strings + "/manufacturer"), manufacturer, error) &&
         WriteAttribute(Path(strings + "/product"), product, error) && MakeDirectory(Path(kConfig), error) &&
         MakeDirectory(Path(configStrings), error) &&
         WriteAttribute(Path(configStrings + "/configuration"), "HID", error) &&
         WriteAttribute(Path(std::string(kConfig) + "/MaxPower"), "100", error) &&
         MakeDirectory(Path(kFunction), error) &&
         WriteAttribute(Path(std::string(kFunction) + "/protocol"), "0", error) &&
         WriteAttribute(Path(std::string(kFunction) + "/subclass"), "0", error) &&
         WriteAttribute(Path(std::string(kFunction) + "/report_length"), reportLength, error) &&
         // SET_REPORT data then reaches read() on the node instead of an interrupt OUT endpoint.
         WriteAttribute(Path(std::string(kFunction) + "/no_out_endpoint"), "1", error) &&
         WriteAttribute(Path(std::string(kFunction) + "/report_desc"), descriptor, error) &&
         MakeLink(Path(kFunction), Path(std::string(kConfig) + "/hid.0"), error);
}

bool UsbGadget::Bind(const std::string& udc, std::string& error) {
  if (!WriteAttribute(Path("UDC"), udc, error)) {
    return false;
  }
  // Recorded only after the kernel took the name, so Bound() stays false after a failure and
  // GadgetServer tries again.
  udc_ = udc;
  return true;
}

void UsbGadget::Unbind() {
  if (udc_.empty()) {
    return;
  }
  std::string ignored;
  // configfs takes a lone newline as "no UDC".
  WriteAttribute(Path("UDC"), "\n", ignored);
  udc_.clear();
}

// Goes from device number to name: "236:0" in the function's dev attribute leads to
// /sys/dev/char/236:0/uevent, where the line DEVNAME=hidg0 gives /dev/hidg0.
bool UsbGadget::DeviceNode(std::string& path, std::string& error) const {
  const std::string numbers = ReadFirstLine(Path(std::string(kFunction) + "/dev"));
  if (numbers.empty()) {
    error = "the HID function of " + name_ + " has no device number";
    return false;
  }
  std::ifstream uevent("/sys/dev/char/" + numbers + "/uevent");
  for (std::string line; std::getline(uevent, line);) {
    if (line.rfind("DEVNAME=", 0) == 0) {
      path = "/dev/" + line.substr(std::strlen("DEVNAME="));
      return true;
    }
  }
  error = "no device node for " + numbers + " (" + name_ + ")";
  return false;
}

void UsbGadget::Remove() {
  if (!created_) {
    return;
  }
  // Detached even when a killed run left it bound.
  std::string ignored;
  WriteAttribute(Path("UDC"), "\n", ignored);
  udc_.clear();
  // Innermost first: configfs removes nothing recursively.
  unlink(Path(std::string(kConfig) + "/hid.0").c_str());
  // The configs, functions and strings directories themselves are made by the kernel and go with
  // the root.
  for (const std::string& relative : {std::string(kConfig) + "/strings/" + kEnglish, std::string(kConfig),
                                      std::string(kFunction), std::string("strings/") + kEnglish}) {
    rmdir(Path(relative).c_str());
  }
  rmdir(root_.c_str());
  created_ = false;
}

std::vector<std::string> ListUdcs() {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a missing directory gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/udc", error)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, and main() picks UDCs by position.
  std::sort(names.begin(), names.end());
  return names;
}
