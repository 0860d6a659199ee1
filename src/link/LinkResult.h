#pragma once

#include <string>

// The result of every device-link operation: 0 is success, 1 to 7 failures of the HID access and the
// exchange, -254 and -253 refusals by the controller.
using LinkResult = int;

inline constexpr LinkResult LinkOk = 0;
inline constexpr LinkResult LinkNoLibrary = 1;   // the HID service cannot be initialised
inline constexpr LinkResult LinkNoFunction = 2;  // the HID service lacks an operation
inline constexpr LinkResult LinkExchangeFailed =
    3;  // a report failed, a reply was rejected, a string unreadable
inline constexpr LinkResult LinkDisconnected = 4;    // no attached device has the controller's identity
inline constexpr LinkResult LinkTimeout = 5;         // no reply within 1000 ms
inline constexpr LinkResult LinkNoPermission = 6;    // the controller is there, but this user may not open it
inline constexpr LinkResult LinkInUse = 7;           // another program of ours holds the controller
inline constexpr LinkResult LinkParamError = -254;   // write longer than 32 bytes, or status 0xFE
inline constexpr LinkResult LinkResultError = -253;  // status 0xFD

// The text of a code in the current language; unknown codes give the "Unknown error USB: %d" pattern.
std::string ResultText(LinkResult code);
