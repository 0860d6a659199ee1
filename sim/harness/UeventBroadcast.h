#pragma once

#include <string>

// A device event as udev's daemon announces it to the udev monitors of programs.
struct Uevent {
  std::string action;     // "add", "remove", "change"
  std::string devpath;    // below /sys: "/devices/..."
  std::string subsystem;  // "hidraw"
  std::string devname;    // "/dev/hidraw0"
  unsigned major = 0;
  unsigned minor = 0;
};

// Sends `event` to every udev monitor of the programs running under umockdev's preload in the testbed at
// `testbedRoot`: umockdev's preload binds each monitor's socket to <testbedRoot>/event<N>, which ours then
// moves to a name of that program's own (OwnEventStream.cpp), and makes what arrives there look as if udev's
// daemon had sent it. umockdev's own sender cannot serve here: it describes the
// device from /sys as the calling process sees it, and the harness is not under the preload.
void BroadcastUevent(const std::string& testbedRoot, const Uevent& event);
