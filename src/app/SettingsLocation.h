#pragma once

#include <string>

// The settings file of a program file: the same directory and base name with the extension ".ini". Only the
// part after the last dot of the file name is the extension; a name without one gets ".ini" appended.
std::string SettingsPathFor(const std::string& programPath);

// The file beside the program when it exists there or when the program's directory can be written; otherwise
// the file of the same name in `configDirectory` (a program installed system-wide keeps its settings per
// user).
std::string ChooseSettingsPath(const std::string& programPath, const std::string& configDirectory,
                               bool fileBesideProgram, bool programDirectoryWritable);

// The settings file of this program, chosen once per run. A path given to UseSettingsFile takes its place
// (an empty path restores the choice).
std::string SettingsFilePath();
void UseSettingsFile(const std::string& path);
