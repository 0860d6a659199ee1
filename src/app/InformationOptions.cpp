#include "app/InformationOptions.h"

#include <cstdio>
#include <string_view>

namespace {

// Printed before any settings are read, so the language is not known yet: English, as the single-instance
// box.
constexpr std::string_view kHelpText =
    "Usage: velt4on-update [--help | --version]\n"
    "\n"
    "Updates the firmware of QOR VELT4ON controllers over USB HID and resets them. Starts the window;\n"
    "only one copy runs at a time.\n"
    "\n"
    "  -h, --help  print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Settings are kept in the user's configuration directory ($XDG_CONFIG_HOME/velt4on-update.ini,\n"
    "usually ~/.config/velt4on-update.ini), or in velt4on-update.ini beside the program when the\n"
    "program's directory belongs to the user.\n"
    "On Linux the udev rule 70-velt4on.rules (installed with the package) lets the user at the desktop open\n"
    "the controller.\n";

}  // namespace

std::optional<std::string> InformationOptionText(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      return std::string(kHelpText);
    }
    if (argument == "--version") {
      return std::string("velt4on-update " VELT4ON_VERSION "\n");
    }
  }
  return std::nullopt;
}

std::optional<int> PrintInformationOption(int argc, const char* const* argv) {
  const std::optional<std::string> text = InformationOptionText(argc, argv);
  if (!text) {
    return std::nullopt;
  }
  const bool written = std::fputs(text->c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}
