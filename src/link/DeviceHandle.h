#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/CommandPacket.h"
#include "link/HidTransport.h"
#include "link/LinkResult.h"

// The controller's USB identity.
inline constexpr std::uint16_t ControllerVendorId = 0xFFFF;
inline constexpr std::uint16_t ControllerProductId = 0x2016;
inline constexpr const char* ControllerManufacturer = "QOR";
inline constexpr const char* ControllerProduct = "VELT4ON";

// Device strings are read into 256 UTF-16 units, terminator included.
inline constexpr std::size_t kDeviceStringUnits = 256;

// The transport every report goes through; the program installs the hidapi adapter, tests the emulation.
// Installing a transport drops any handle held on the previous one.
void SetHidTransport(HidTransport* transport);
HidTransport* CurrentHidTransport();

// Brings the HID service up once; LinkOk, LinkNoLibrary or LinkNoFunction. A failure is tried again next
// time.
LinkResult BindHidLibrary();

// Looks for the first present interface with these ids whose strings equal the wanted ones byte for byte
// (a null string matches anything). LinkOk with the handle held; else LinkNoPermission when an interface with
// these ids could not be opened for lack of permission, LinkExchangeFailed when the last candidate with the
// right ids could not report a string, LinkDisconnected otherwise.
LinkResult FindHidDevice(std::uint16_t vendorId, const char* manufacturer, std::uint16_t productId,
                         const char* product);

// UTF-16 to 8-bit, one byte per unit: units below 256 keep their value, others become '?'. Stops at the
// first zero unit.
std::string NarrowDeviceString(std::u16string_view text);

// Which of several controllers the link talks to: the interface at `path`, or, with an empty path (the
// default), the first one found. Choosing another drops the handle held.
void SelectDevicePath(const std::string& path);
const std::string& SelectedDevicePath();

// The paths of every present interface that has the controller's ids and strings, in enumeration order.
// Opens each for its strings and closes it again, and the handle held too. Binds the HID service
// first: `result` gets LinkOk, what the binding answered, or LinkNoPermission when none could be listed but
// an interface with the controller's ids could not be opened for lack of permission (the list is then empty).
std::vector<std::string> FindControllerPaths(LinkResult& result);

// Opens the controller unless a handle is held (which is not checked again).
LinkResult OpenDevice();
void CloseDevice();
bool DeviceHandleHeld();

// The claim on the controller that every program of ours takes for an exchange (HidTransport::Claim), on
// the handle held: LinkOk (also when the transport offers no claim), LinkInUse when another program holds
// it beyond a moment's wait, LinkDisconnected without a handle. The claim ends with the handle.
LinkResult ClaimDevice();
// Lets go of the claim after an exchange, unless a hold keeps it.
void ReleaseDeviceClaim();
bool DeviceClaimed();
// Opens the controller and claims it.
LinkResult ClaimController();

// While one lives, a claim once taken is kept from one exchange to the next, and when the handle is opened
// anew (the controller came back from a restart) the next exchange takes it again, waiting out another
// program's exchange: a whole update or reset goes to the controller with no other program's report in
// between. Holds nest; the last one to end lets go.
class ControllerHold {
 public:
  ControllerHold();
  ~ControllerHold();
  ControllerHold(const ControllerHold&) = delete;
  ControllerHold& operator=(const ControllerHold&) = delete;
};

// One feature report each way, opening the controller on demand; a failed report closes the handle
// (LinkExchangeFailed). A received report whose id is not 1 counts as failed.
LinkResult SendReport(const CommandPacket& packet);
LinkResult ReceiveReport(CommandPacket& packet);

// Forgets the binding and the handle (closing it): for test fixtures.
void ResetDeviceHandleState();
