#pragma once

// Every key the program keeps in its settings file, for the tests and the fuzz target that read and write
// them all.
struct ProgramSettingsKey {
  const char* section;
  const char* name;
};

inline constexpr ProgramSettingsKey kProgramSettingsKeys[] = {
    {"MainSettings", "MainTop"}, {"MainSettings", "MainLeft"}, {"MainSettings", "ActivePage"},
    {"MainSettings", "Lang"},    {"MainSettings", "Log"},      {"MainSettings", "Debug"},
    {"DirectoryProg", "PROG"},
};
