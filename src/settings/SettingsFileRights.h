#pragma once

#include <string>

// What the running user may do with an existing settings file (one file per platform:
// SettingsFileRightsPosix.cpp, SettingsFileRightsWindows.cpp).

// Whether the file is the running user's to read: Linux, the user owns it (a file someone else put in the
// user's folder is not the user's settings); Windows, always (the folder decides there).
bool SettingsFileIsUsers(const std::string& path);

// Whether the user has made the file read-only (mode without the owner's write bit; the read-only
// attribute): a choice to keep it as it is, which a save respects rather than replacing it.
bool SettingsFileIsFrozen(const std::string& path);
