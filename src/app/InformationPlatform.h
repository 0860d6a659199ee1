#pragma once

#include <string>

// What `--help` and `--version` take from the platform, one source file per platform.

// The help's last paragraph: where the settings are kept and what the controller needs.
const char* SettingsHelpText();

// Writes the text where the user who asked will read it; false when it could not be written.
bool WriteInformation(const std::string& text);
