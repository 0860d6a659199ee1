/*
 * Lists, opens and talks to HID interfaces through SetupAPI and functions looked up in hid.dll at
 * run time. Init must have returned LinkOk before the string and report calls, which go straight
 * through the resolved pointers; Enumerate gives an empty list until then. Paths leave Enumerate
 * as UTF-8 and are turned back into wide text by Open. The file handle Open obtains is itself the
 * HidHandle, so nothing is kept per device and Close only has to close it.
 */
#include "link/HidTransportWindows.h"

#include "lang/WindowsApi.h"
// After windows.h.
#include <hidsdi.h>
#include <setupapi.h>

#include "lang/Utf8Path.h"
#include "link/DeviceHandle.h"

// HID.DLL's operations, resolved by name. decltype only names their types: nothing links against HID.DLL.
struct HidTransportWindows::Library {
  // Stays null when loading fails, and the destructor then has nothing to free.
  HMODULE module = nullptr;
  decltype(&::HidD_GetHidGuid) getHidGuid = nullptr;
  decltype(&::HidD_GetAttributes) getAttributes = nullptr;
  decltype(&::HidD_GetManufacturerString) getManufacturerString = nullptr;
  decltype(&::HidD_GetProductString) getProductString = nullptr;
  decltype(&::HidD_SetFeature) setFeature = nullptr;
  decltype(&::HidD_GetFeature) getFeature = nullptr;

  // Also runs when Init gives up on a partly resolved library, so a failed Init does not keep the
  // DLL loaded.
  ~Library() {
    if (module != nullptr) {
      ::FreeLibrary(module);
    }
  }
};

namespace {

// A HidHandle is the Win32 file handle under another type: the cast allocates nothing and is
// undone by Open's cast.
HANDLE File(HidHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// The pointer type is deduced from the field passed in. A missing export leaves the field null and
// gives false.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function& function) {
  // Through void* so that the compiler accepts the cast between unrelated function types.
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  return function != nullptr;
}

// Opens an interface for its attributes only (no access asked), or for the exchange.
HANDLE OpenInterface(const std::wstring& path, DWORD access) {
  // Sharing both reading and writing lets the open succeed beside other handles that already read
  // or write the interface.
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// Gives the device path of each present interface of the class. One whose detail cannot be read is
// left out, and a failed device set gives an empty list.
std::vector<std::wstring> InterfacePaths(const GUID& hidClass) {
  std::vector<std::wstring> paths;
  const HDEVINFO set =
      ::SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) {
    return paths;
  }
  SP_DEVICE_INTERFACE_DATA entry{};
  entry.cbSize = sizeof(entry);
  for (DWORD index = 0; ::SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, &entry); ++index) {
    // The first call passes no buffer and is expected to fail; it is made only for the byte count
    // it leaves here.
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailW(set, &entry, nullptr, 0, &required, nullptr);
    // A count still at 0, or below the header size, means the query gave nothing usable, and the
    // header written below would not fit.
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
      continue;
    }
    // The detail is a header followed by the path; a vector of its size keeps it aligned enough.
    std::vector<std::uint64_t> storage((required + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    // The size was rounded up to whole 8-byte units: 90 bytes give (90 + 7) / 8 = 12 units, or 96
    // bytes.
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    // SetupAPI wants the size of the fixed structure here, not that of the whole buffer, and
    // refuses the call otherwise.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (::SetupDiGetDeviceInterfaceDetailW(set, &entry, detail, required, nullptr, nullptr)) {
      paths.emplace_back(detail->DevicePath);
    }
  }
  ::SetupDiDestroyDeviceInfoList(set);
  return paths;
}

// Shared by both string getters, which differ only in the HID.DLL function they pass. On failure
// the text keeps its old value.
bool ReadString(BOOLEAN(__stdcall* read)(HANDLE, PVOID, ULONG), HidHandle handle, std::u16string& text) {
  wchar_t buffer[kDeviceStringUnits] = {};
  if (!read(File(handle), buffer, static_cast<ULONG>(sizeof(buffer)))) {
    return false;
  }
  // Ends the text even if the device filled the whole buffer, so the loop below cannot run past
  // it.
  buffer[kDeviceStringUnits - 1] = 0;
  text.clear();
  // wchar_t is 16 bits wide on Windows, so units are copied one to one and surrogate pairs stay
  // intact.
  for (const wchar_t* unit = buffer; *unit != 0; ++unit) {
    text.push_back(static_cast<char16_t>(*unit));
  }
  return true;
}

}  // namespace

// Both are defined here because unique_ptr needs the complete Library type to delete it.
HidTransportWindows::HidTransportWindows() = default;
HidTransportWindows::~HidTransportWindows() = default;

LinkResult HidTransportWindows::Init() {
  // A repeated Init keeps the library already loaded.
  if (library_) {
    return LinkOk;
  }
  auto library = std::make_unique<Library>();
  library->module = ::LoadLibraryW(L"hid.dll");
  if (library->module == nullptr) {
    return LinkNoLibrary;
  }
  const HMODULE module = library->module;
  const bool complete = Resolve(module, "HidD_GetHidGuid", library->getHidGuid) &&
                        Resolve(module, "HidD_GetAttributes", library->getAttributes) &&
                        Resolve(module, "HidD_GetManufacturerString", library->getManufacturerString) &&
                        Resolve(module, "HidD_GetProductString", library->getProductString) &&
                        Resolve(module, "HidD_SetFeature", library->setFeature) &&
                        Resolve(module, "HidD_GetFeature", library->getFeature);
  if (!complete) {
    return LinkNoFunction;
  }
  // Stored only once complete, so a non-null library_ means that all its function pointers are
  // set.
  library_ = std::move(library);
  return LinkOk;
}

std::vector<HidInterfaceEntry> HidTransportWindows::Enumerate(std::uint16_t vendorId,
                                                              std::uint16_t productId) {
  std::vector<HidInterfaceEntry> entries;
  if (!library_) {
    return entries;
  }
  GUID hidClass{};
  library_->getHidGuid(&hidClass);
  for (const std::wstring& path : InterfacePaths(hidClass)) {
    // Asking for no access is enough to read the attributes, and works even for interfaces the
    // system keeps to itself, such as keyboards and mice.
    const HANDLE file = OpenInterface(path, 0);
    if (file == INVALID_HANDLE_VALUE) {
      continue;
    }
    HIDD_ATTRIBUTES attributes{};
    // HID.DLL expects the structure's size to be filled in before the call.
    attributes.Size = sizeof(attributes);
    const bool known = library_->getAttributes(file, &attributes);
    ::CloseHandle(file);
    if (known && attributes.VendorID == vendorId && attributes.ProductID == productId) {
      // The port is not looked up: units are told apart by their identity records alone.
      entries.push_back({Utf8FromWide(path), attributes.VendorID, attributes.ProductID, {}});
    }
  }
  return entries;
}

HidHandle HidTransportWindows::Open(const std::string& path, OpenFailure* failure) {
  const HANDLE file = OpenInterface(WideFromUtf8(path), GENERIC_READ | GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) {
    // The error of this one attempt tells an interface this user may not open from one that is gone.
    const DWORD error = ::GetLastError();
    if (failure != nullptr) {
      *failure = error == ERROR_ACCESS_DENIED ? OpenFailure::Denied : OpenFailure::Unavailable;
    }
    return nullptr;
  }
  if (failure != nullptr) {
    *failure = OpenFailure::None;
  }
  return reinterpret_cast<HidHandle>(file);
}

bool HidTransportWindows::GetManufacturerString(HidHandle handle, std::u16string& text) {
  return ReadString(library_->getManufacturerString, handle, text);
}

bool HidTransportWindows::GetProductString(HidHandle handle, std::u16string& text) {
  return ReadString(library_->getProductString, handle, text);
}

bool HidTransportWindows::SendFeatureReport(HidHandle handle, const CommandPacket& packet) {
  CommandPacket sent = packet;  // the call takes a buffer it may write to
  // The length covers the whole packet, report id included.
  return library_->setFeature(File(handle), sent.data(), static_cast<ULONG>(sent.size()));
}

bool HidTransportWindows::GetFeatureReport(HidHandle handle, CommandPacket& packet) {
  // Received into a packet of its own, so that a failure leaves the caller's untouched. Only the
  // report id is carried over, since it selects the report to get.
  CommandPacket received{};
  received[kPacketReportId] = packet[kPacketReportId];
  if (!library_->getFeature(File(handle), received.data(), static_cast<ULONG>(received.size()))) {
    return false;
  }
  packet = received;
  return true;
}

void HidTransportWindows::Close(HidHandle handle) {
  ::CloseHandle(File(handle));
}
