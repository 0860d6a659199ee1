#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CliCommand { List, Info, Check, Update, Reset };

// The wait after the transfer for the controller to come back running the new version, unless --timeout says
// otherwise.
inline constexpr unsigned kDefaultConfirmSeconds = 10;
inline constexpr unsigned kMaxConfirmSeconds = 3600;

// Everything velt4on-cli is told on its command line.
struct CliOptions {
  CliCommand command = CliCommand::List;
  std::string file;                     // check and update
  std::optional<std::uint32_t> serial;  // info, update and reset: the controller with this serial number
  bool all = false;                     // update: every attached controller that the file fits
  bool json = false;
  bool yes = false;             // update: install the same or an older version without asking
  bool allowReinstall = false;  // update: install the same version without asking
  bool allowOlder = false;      // update: install an older version without asking
  bool noWait = false;  // update: end after the transfer, without waiting for the new firmware to start
  unsigned timeoutSeconds = kDefaultConfirmSeconds;  // update: how long to wait for it
  std::string logPath;                               // the exchange log, for support; empty: none
  int language = -1;                                 // 0 Russian, 1 English; -1: from the locale
  // With CliParse::Help: the command whose help is asked for; none: the program's.
  std::optional<CliCommand> helpTopic;
};

enum class CliParse { Run, Help, Version, Invalid };

// Reads the arguments after the program name. Invalid leaves in `message` what is wrong, in the current
// language (set from --lang first, when it is given).
CliParse ParseCliOptions(const std::vector<std::string>& arguments, CliOptions& options,
                         std::string& message);

// The options a command takes, in their long spellings (then the short ones), as the parser knows them.
std::vector<std::string> CliOptionSpellings(CliCommand command);
// The commands' names, in the order of CliCommand.
std::vector<std::string> CliCommandNames();

// The language the program speaks: the option if given, else the locale's as gettext reads it (LANGUAGE,
// unless the locale is C or POSIX, then LC_ALL, LC_MESSAGES, LANG, the first that is set; Russian when it
// begins with "ru"), else, when none of these is set, `desktopLanguage` (English on Linux, the user interface
// language on Windows). `variable` reads the environment.
int ChooseCliLanguage(int option, const char* (*variable)(const char* name), int desktopLanguage = 1);

// The help text in the current language: the program's, or one command's.
std::string CliUsage(std::optional<CliCommand> topic = std::nullopt);
// The line under a usage error.
std::string CliUsageHint();
