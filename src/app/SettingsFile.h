#pragma once

#include <memory>

#include "link/ShellServices.h"

// Section and keys of the settings file.
inline constexpr const char* kMainSettings = "MainSettings";
inline constexpr const char* kDirectoryProg = "DirectoryProg";
inline constexpr const char* kKeyProg = "PROG";

// The settings file for one operation, or nullptr after an error box when it exists but cannot be read.
std::unique_ptr<SettingsStore> OpenSettingsFile();
