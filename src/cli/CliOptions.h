#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CliCommand { List, Info, Check, Update, Reset };

// Everything velt4on-cli is told on its command line.
struct CliOptions {
  CliCommand command = CliCommand::List;
  std::string file;                     // check and update
  std::optional<std::uint32_t> serial;  // info, update and reset: the controller with this serial number
  bool json = false;
  bool yes = false;     // update: install the same or an older version without asking
  bool noWait = false;  // update: end after the transfer, without waiting for the new firmware to start
  std::string logPath;  // the exchange log, for support; empty: none
  int language = -1;    // 0 Russian, 1 English; -1: from the locale
};

enum class CliParse { Run, Help, Version, Invalid };

// Reads the arguments after the program name. Invalid leaves in `message` what is wrong, in the current
// language.
CliParse ParseCliOptions(const std::vector<std::string>& arguments, CliOptions& options,
                         std::string& message);

// The language the program speaks: the option if given, else the locale's (LC_ALL, LC_MESSAGES, LANG, the
// first that is set; Russian when it begins with "ru"), else English. `variable` reads the environment.
int ChooseCliLanguage(int option, const char* (*variable)(const char* name));

// The help text in the current language.
std::string CliUsage();
