#pragma once

#include <string>

// The settings file of this program, chosen once per run (its directory made where it is missing). A path
// given to UseSettingsFile takes its place (an empty path restores the choice).
std::string SettingsFilePath();
void UseSettingsFile(const std::string& path);
