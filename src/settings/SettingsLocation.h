#pragma once

#include <string>

// The settings file of a program file: the same directory and base name with the extension ".ini". Only the
// part after the last dot of the file name is the extension; a name without one gets ".ini" appended.
std::string SettingsPathFor(const std::string& programPath);

// The file beside the program when the program's directory belongs to the user running it and to nobody
// else (a build tree, a copy unpacked into the user's own folder; DirectoryIsUsers); otherwise the file of
// the same name in `configDirectory`, the user's configuration directory, for root too. A file left beside a
// program installed system-wide is thus never read, and nobody's settings land in a system directory. Empty
// when the file belongs in the configuration directory and there is none.
std::string ChooseSettingsPath(const std::string& programPath, const std::string& configDirectory,
                               bool programDirectoryIsUsers);

// The settings file of the program at `programPath` (an absolute path) for the user running this process.
std::string SettingsPathForProgram(const std::string& programPath);

// Makes the directory that will hold the settings file `path`, with its parents, where it is missing (the
// configuration directory of a fresh account); false when it is missing still.
bool MakeSettingsDirectory(const std::string& path);

// A folder where installed programs live (/usr and below, /bin, /sbin, /opt, /snap): a copy there belongs to
// the system, whoever owns the folder.
bool IsSystemProgramDirectory(const std::string& directory);

// Platform half (SettingsLocationPosix.cpp, SettingsLocationWindows.cpp).

// Linux: the directory is owned by the user the process runs as, nobody else may write it (neither group nor
// others), that user can write it (not a read-only mount), and it is not a system program folder. Windows:
// the user can create files in it.
bool DirectoryIsUsers(const std::string& directory);

// Linux: $XDG_CONFIG_HOME where it is an absolute path, else .config in the home directory ($HOME, or the
// account's). Windows: the user's application-data folder. Empty when there is none.
std::string UserConfigDirectory();
