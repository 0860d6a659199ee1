/*
 * Answers the information options from the raw arguments, before a toolkit object is needed. One
 * function picks the text and the other writes it and turns the result into an exit code.
 */
#include "app/InformationOptions.h"

#include <string_view>

#include "app/InformationPlatform.h"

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
    "\n";

}  // namespace

std::optional<std::string> InformationOptionText(int argc, const char* const* argv) {
  // Starts past the program's name and stops at the first match: "--version --help" prints the
  // version alone.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      return std::string(kHelpText) + SettingsHelpText();
    }
    if (argument == "--version") {
      // VELT4ON_VERSION must be a string literal, since it is joined to its neighbours at compile
      // time.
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
  return WriteInformation(*text) ? 0 : 1;
}
