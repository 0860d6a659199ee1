#pragma once

#include <memory>

#include "link/HidTransport.h"

// The transport that reaches real controllers on this platform: hidapi's hidraw backend on Linux, SetupAPI
// and HID.DLL on Windows.
std::unique_ptr<HidTransport> MakeSystemHidTransport();
