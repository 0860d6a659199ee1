/*
 * Supplies the settings paragraph of the help and writes the finished text to standard output.
 */
#include <cstdio>

#include "app/InformationPlatform.h"

const char* SettingsHelpText() {
  return "Settings are kept in the user's configuration directory ($XDG_CONFIG_HOME/velt4on-update.ini,\n"
         "usually ~/.config/velt4on-update.ini), or in velt4on-update.ini beside the program when the\n"
         "program's directory belongs to the user.\n"
         "On Linux the udev rule 70-velt4on.rules (installed with the package) lets the user at the desktop "
         "open\n"
         "the controller.\n";
}

bool WriteInformation(const std::string& text) {
  // Output may be buffered, so a write error can surface only at the flush; both results are
  // needed.
  return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}
