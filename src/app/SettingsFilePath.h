#pragma once

#include <string>

// The settings file of this program, as its place and its user choose it (its directory made where it is
// missing); empty when there is none.
std::string ProgramSettingsFilePath();
