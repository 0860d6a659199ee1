/*
 * Turns the command line into CliOptions and settles the language of the messages. ParseCliOptions
 * looks for --lang first, then walks the arguments once: FindOption matches a spelling to its row
 * in kOptions and TakeOption stores the value. Whether an option suits the command is checked only
 * after the walk, because options may stand before the command. The same table supplies the help
 * and the lists of spellings. ChooseCliLanguage works separately, from an option, the locale
 * variables and a desktop fallback. Language index 0 is Russian and 1 is English throughout.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "cli/CliOptionTable.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"

namespace {

constexpr BilingualText kNoCommand = BILINGUAL("не указана команда (list, info, check, update, reset)",
                                               "no command given (list, info, check, update, reset)");
constexpr BilingualText kUnknownCommand = BILINGUAL("неизвестная команда \"%s\"", "unknown command \"%s\"");
constexpr BilingualText kUnknownOption = BILINGUAL("неизвестный параметр \"%s\"", "unknown option \"%s\"");
// Both translations must take their arguments in the same order, because the call passes one list
// for either language.
constexpr BilingualText kOptionNotFor =
    BILINGUAL("параметр %s не относится к команде %s", "option %s does not apply to %s");
constexpr BilingualText kNeedsValue = BILINGUAL("параметру %s нужно значение", "option %s needs a value");
constexpr BilingualText kTakesNoValue =
    BILINGUAL("параметр %s не принимает значения", "option %s takes no value");
// The upper limit is the 0xFFFFFFFF that TakeOption checks against, so the two must change
// together.
constexpr BilingualText kBadSerial =
    BILINGUAL("серийный номер \"%s\" должен быть числом от 0 до 4294967295",
              "the serial number \"%s\" must be a number from 0 to 4294967295");
constexpr BilingualText kBadTimeout =
    BILINGUAL("время ожидания \"%s\" должно быть целым числом секунд от 1 до %u",
              "the time-out \"%s\" must be a whole number of seconds from 1 to %u");
constexpr BilingualText kTimeoutWithoutWait =
    BILINGUAL("параметр --timeout не сочетается с --no-wait", "option --timeout does not go with --no-wait");
constexpr BilingualText kAllWithSerial =
    BILINGUAL("параметр --all не сочетается с --serial", "option --all does not go with --serial");
constexpr BilingualText kBadLanguage = BILINGUAL("язык \"%s\": ru или en", "language \"%s\": ru or en");
constexpr BilingualText kNeedsFile = BILINGUAL("команде %s нужен файл", "%s needs a file");
constexpr BilingualText kEmptyFile = BILINGUAL("пустое имя файла", "empty file name");
constexpr BilingualText kExtraArgument = BILINGUAL("лишний аргумент \"%s\"", "unexpected argument \"%s\"");

constexpr BilingualText kValueNumber = BILINGUAL("N", "N");
constexpr BilingualText kValueSeconds = BILINGUAL("СЕКУНДЫ", "SECONDS");
constexpr BilingualText kValueFile = BILINGUAL("ФАЙЛ", "FILE");
constexpr BilingualText kValueLanguage = BILINGUAL("ru|en", "ru|en");

constexpr unsigned kUpdateOnly = CommandBit(CliCommand::Update);
constexpr unsigned kController =
    CommandBit(CliCommand::Info) | CommandBit(CliCommand::Update) | CommandBit(CliCommand::Reset);
// All five command bits but that of reset: 0x1F without 0x10 leaves 0x0F.
constexpr unsigned kReports = kEveryCommand & ~CommandBit(CliCommand::Reset);

// One row for each option. A value name other than kNoValue makes the parser demand a value, and
// the command mask decides where the option is accepted and in which help it appears. A new row
// also needs the array size raised and a case in TakeOption.
constexpr std::array<CliOptionSpec, 12> kOptions = {{
    {CliOptionId::Serial, "--serial", nullptr, nullptr, kValueNumber, kController,
     BILINGUAL("контроллер с этим серийным номером (нужен, когда подключено несколько)",
               "the controller with this serial number (needed when several are attached)")},
    {CliOptionId::All, "--all", nullptr, nullptr, kNoValue, kUpdateOnly,
     BILINGUAL("обновить одновременно все подключённые контроллеры, которым подходит файл",
               "update every attached controller that the file fits, all at once")},
    {CliOptionId::Json, "--json", nullptr, nullptr, kNoValue, kReports,
     BILINGUAL("итог одним объектом JSON на стандартный вывод",
               "the result as one JSON object on standard output")},
    {CliOptionId::Yes, "--yes", "--assume-yes", "-y", kNoValue, kUpdateOnly,
     BILINGUAL("устанавливать такую же или более старую версию без вопроса",
               "install the same or an older version without asking")},
    {CliOptionId::AllowReinstall, "--allow-reinstall", nullptr, nullptr, kNoValue, kUpdateOnly,
     BILINGUAL("устанавливать такую же версию без вопроса", "install the same version without asking")},
    {CliOptionId::AllowOlder, "--allow-older", nullptr, nullptr, kNoValue, kUpdateOnly,
     BILINGUAL("устанавливать более старую версию без вопроса", "install an older version without asking")},
    {CliOptionId::NoWait, "--no-wait", nullptr, nullptr, kNoValue, kUpdateOnly,
     BILINGUAL("закончить после записи, не дожидаясь запуска новой прошивки (она не подтверждена)",
               "end after the transfer, without waiting for the new firmware (it is not confirmed)")},
    {CliOptionId::Timeout, "--timeout", nullptr, nullptr, kValueSeconds, kUpdateOnly,
     BILINGUAL("сколько ждать после записи, пока контроллер не запустит новую версию (по умолчанию 10)",
               "how long to wait after the transfer for the controller to run the new version (default 10)")},
    {CliOptionId::Log, "--log", nullptr, nullptr, kValueFile, kEveryCommand,
     BILINGUAL("записать журнал обмена с контроллером в ФАЙЛ (для поддержки)",
               "write the exchange with the controller to FILE (for support)")},
    {CliOptionId::Lang, "--lang", nullptr, nullptr, kValueLanguage, kEveryCommand,
     BILINGUAL("язык сообщений (по умолчанию по локали)",
               "the language of the messages (by default the locale's)")},
    {CliOptionId::Help, "--help", nullptr, "-h", kNoValue, kEveryCommand,
     BILINGUAL("эта справка; после команды — справка по команде",
               "this help; after a command, that command's")},
    {CliOptionId::Version, "--version", nullptr, "-V", kNoValue, kEveryCommand,
     BILINGUAL("версия программы", "the program's version")},
}};

// Must keep the order of CliCommand: FindCommand casts an index to the enum and CliCommandName
// goes the other way, so swapped names would run the wrong command.
constexpr std::array<const char*, 5> kCommandNames = {"list", "info", "check", "update", "reset"};
// The word that asks for help like --help does: "help" or "help COMMAND".
constexpr const char* kHelpWord = "help";

std::optional<CliCommand> FindCommand(const std::string& name) {
  for (std::size_t i = 0; i < kCommandNames.size(); ++i) {
    if (name == kCommandNames[i]) {
      return static_cast<CliCommand>(i);
    }
  }
  return std::nullopt;
}

// Matches whole spellings only, so neither "--time" nor the bundle "-yh" is found. The pointer
// leads into the constant table and stays valid, which lets GivenOption keep it.
const CliOptionSpec* FindOption(const std::string& spelling) {
  for (const CliOptionSpec& spec : kOptions) {
    if (spelling == spec.name || (spec.alias != nullptr && spelling == spec.alias) ||
        (spec.shortName != nullptr && spelling == spec.shortName)) {
      return &spec;
    }
  }
  return nullptr;
}

bool TakesFile(CliCommand command) {
  return command == CliCommand::Check || command == CliCommand::Update;
}

// A lone "-" counts as an ordinary argument. A file name such as "-fw" looks like an option and
// needs "--" before it.
bool IsOption(const std::string& argument) {
  return argument.size() > 1 && argument[0] == '-';
}

// A decimal number up to `maximum`, without sign or blanks.
bool ParseNumber(const std::string& text, unsigned long long maximum, unsigned long long& number) {
  // strtoull would skip leading blanks and accept a sign, even turning "-1" into a huge number, so
  // the first character has to be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  // strtoull reports overflow through errno and does not clear it on success, so an old error
  // would otherwise be taken for a new one.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // The three tests catch overflow, trailing text as in "12x", and a number above the caller's
  // limit. The output is written only when all of them pass.
  if (errno != 0 || *end != '\0' || value > maximum) {
    return false;
  }
  number = value;
  return true;
}

// The value --lang names, or -1.
int LanguageOf(const std::string& value) {
  return value == "ru" ? 0 : value == "en" ? 1 : -1;
}

// --lang, looked for before anything else so that every message is in its language.
int LanguageOption(const std::vector<std::string>& arguments) {
  // The last --lang counts, and one with an unknown value puts this back to -1. Reporting that
  // value is left to the main pass.
  int language = -1;
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--lang" && i + 1 < arguments.size()) {
      language = LanguageOf(arguments[++i]);
    } else if (argument.rfind("--lang=", 0) == 0) {
      language = LanguageOf(argument.substr(7));
    }
  }
  return language;
}

// One option with its value taken in; false with the message when the value is wrong.
bool TakeOption(const CliOptionSpec& spec, const std::string& value, CliOptions& options, bool& help,
                bool& version, std::string& message) {
  unsigned long long number = 0;
  switch (spec.id) {
    case CliOptionId::Serial:
      if (!ParseNumber(value, 0xFFFFFFFFull, number)) {
        message = FormatText(SelectText(kBadSerial), value.c_str());
        return false;
      }
      options.serial = static_cast<std::uint32_t>(number);
      return true;
    case CliOptionId::Timeout:
      // ParseNumber limits a number only from above, so zero has to be refused separately.
      if (!ParseNumber(value, kMaxConfirmSeconds, number) || number == 0) {
        message = FormatText(SelectText(kBadTimeout), value.c_str(), kMaxConfirmSeconds);
        return false;
      }
      options.timeoutSeconds = static_cast<unsigned>(number);
      return true;
    case CliOptionId::Log:
      // "--log=" arrives here with an empty value. It must be refused, because RunCli reads an
      // empty logPath as no log wanted.
      if (value.empty()) {
        message = FormatText(SelectText(kNeedsValue), spec.name);
        return false;
      }
      options.logPath = value;
      return true;
    case CliOptionId::Lang:
      // ParseCliOptions has already switched the language by now; this records the choice and
      // turns a bad value into an error.
      options.language = LanguageOf(value);
      if (options.language < 0) {
        message = FormatText(SelectText(kBadLanguage), value.c_str());
        return false;
      }
      return true;
    case CliOptionId::All:
      options.all = true;
      return true;
    case CliOptionId::Json:
      options.json = true;
      return true;
    case CliOptionId::Yes:
      options.yes = true;
      return true;
    case CliOptionId::AllowReinstall:
      options.allowReinstall = true;
      return true;
    case CliOptionId::AllowOlder:
      options.allowOlder = true;
      return true;
    case CliOptionId::NoWait:
      options.noWait = true;
      return true;
    // Help and version only raise flags and parsing goes on, so an unknown option after --help is
    // still an error.
    case CliOptionId::Help:
      help = true;
      return true;
    case CliOptionId::Version:
      version = true;
      return true;
  }
  return true;
}

// An option met while the command may still be unknown, kept until its command mask can be
// checked.
struct GivenOption {
  const CliOptionSpec* spec;
  std::string spelling;  // as typed, for messages
};

}  // namespace

std::span<const CliOptionSpec> CliOptionTable() {
  return kOptions;
}

// There is no range check: the value must be one of the enumerators.
const char* CliCommandName(CliCommand command) {
  return kCommandNames[static_cast<std::size_t>(command)];
}

std::vector<std::string> CliCommandNames() {
  return {kCommandNames.begin(), kCommandNames.end()};
}

// Two passes put the long spellings and aliases ahead of the short ones. For update the list
// starts with --serial and ends with -y, -h, -V.
std::vector<std::string> CliOptionSpellings(CliCommand command) {
  std::vector<std::string> spellings;
  for (const CliOptionSpec& spec : kOptions) {
    if (spec.AppliesTo(command)) {
      spellings.emplace_back(spec.name);
      if (spec.alias != nullptr) {
        spellings.emplace_back(spec.alias);
      }
    }
  }
  for (const CliOptionSpec& spec : kOptions) {
    if (spec.AppliesTo(command) && spec.shortName != nullptr) {
      spellings.emplace_back(spec.shortName);
    }
  }
  return spellings;
}

// A wrong word or option ends the walk at once with Invalid and a message, leaving options partly
// filled. After the walk, help comes first, then version, then a missing command, and last the
// checks that need the command.
CliParse ParseCliOptions(const std::vector<std::string>& arguments, CliOptions& options,
                         std::string& message) {
  options = CliOptions{};
  const int language = LanguageOption(arguments);
  // Done before any message is built. Without a valid --lang the language set by the caller stays.
  if (language >= 0) {
    SetLanguageIndex(language);
  }
  std::optional<CliCommand> command;
  bool helpWord = false;  // "help" stood where the command goes
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  std::vector<std::string> positional;
  std::vector<GivenOption> given;  // checked against the command at the end
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only the first "--" is special; a second one is an ordinary argument.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !IsOption(argument)) {
      if (command) {
        positional.push_back(argument);
        continue;
      }
      // The word counts only ahead of a command: "help update" asks for help on update, "update
      // help" names a file called help, and "help help" is an unknown command.
      if (!helpWord && argument == kHelpWord) {
        helpWord = true;
        continue;
      }
      command = FindCommand(argument);
      if (!command) {
        message = FormatText(SelectText(kUnknownCommand), argument.c_str());
        return CliParse::Invalid;
      }
      continue;
    }
    // "--name=value" carries its value; "--name value" takes the next argument.
    const std::size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    // Without a "=" the position is npos and the whole argument is the spelling. "--lang=ru" gives
    // "--lang", while "-y=1" is not split and so is unknown.
    const std::string spelling = argument.substr(0, equals);
    const CliOptionSpec* spec = FindOption(spelling);
    if (spec == nullptr) {
      message = FormatText(SelectText(kUnknownOption), spelling.c_str());
      return CliParse::Invalid;
    }
    std::string value;
    if (!spec->TakesValue()) {
      if (equals != std::string::npos) {
        message = FormatText(SelectText(kTakesNoValue), spelling.c_str());
        return CliParse::Invalid;
      }
    } else if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, and stepping past it keeps it from
      // being read as an option or a command.
      value = arguments[++i];
    } else {
      message = FormatText(SelectText(kNeedsValue), spelling.c_str());
      return CliParse::Invalid;
    }
    if (!TakeOption(*spec, value, options, help, version, message)) {
      return CliParse::Invalid;
    }
    given.push_back({spec, spelling});
  }
  // Comes before the checks below, so "reset --yes --help" shows the help of reset although --yes
  // does not apply to it.
  if (help || helpWord) {
    // After the word "help" only a command may follow. With --help, extra arguments are let
    // through, as the file name in "update FILE --help".
    if (helpWord && !positional.empty()) {
      message = FormatText(SelectText(kExtraArgument), positional.front().c_str());
      return CliParse::Invalid;
    }
    options.helpTopic = command;
    return CliParse::Help;
  }
  if (version) {
    return CliParse::Version;
  }
  if (!command) {
    message = SelectText(kNoCommand);
    return CliParse::Invalid;
  }
  options.command = *command;
  const char* commandName = CliCommandName(*command);
  // All values are in by now, so conflicts are found in either order: "--timeout 5 --no-wait" and
  // "--no-wait --timeout 5" are both refused.
  for (const GivenOption& option : given) {
    if (!option.spec->AppliesTo(*command)) {
      message = FormatText(SelectText(kOptionNotFor), option.spelling.c_str(), commandName);
      return CliParse::Invalid;
    }
    if (option.spec->id == CliOptionId::Timeout && options.noWait) {
      message = SelectText(kTimeoutWithoutWait);
      return CliParse::Invalid;
    }
    if (option.spec->id == CliOptionId::All && options.serial) {
      message = SelectText(kAllWithSerial);
      return CliParse::Invalid;
    }
  }
  // Counts the arguments the command has consumed, 1 for check and update and 0 for the others.
  // The first one beyond that is reported as unexpected, such as "foo" in "list foo".
  std::size_t used = 0;
  if (TakesFile(*command)) {
    if (positional.empty()) {
      message = FormatText(SelectText(kNeedsFile), commandName);
      return CliParse::Invalid;
    }
    options.file = positional[used++];
    // An empty name is a slip in the command line (an unset variable), not a file that is missing.
    if (options.file.empty()) {
      message = SelectText(kEmptyFile);
      return CliParse::Invalid;
    }
  }
  if (used < positional.size()) {
    message = FormatText(SelectText(kExtraArgument), positional[used].c_str());
    return CliParse::Invalid;
  }
  return CliParse::Run;
}

namespace {

// rfind from position 0 tests the beginning only, so "C.UTF-8" counts as the C locale.
bool IsCLocale(const std::string& locale) {
  return locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

}  // namespace

// A valid option wins, then the locale variables decide, and desktopLanguage is used only when
// none of the three is set. The lookup function may return null for an unset variable.
int ChooseCliLanguage(int option, const char* (*variable)(const char* name), int desktopLanguage) {
  if (option == 0 || option == 1) {
    return option;
  }
  std::string locale;
  // The first variable with a value decides; an empty one is passed over as if unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale.empty()) {
    return desktopLanguage;
  }
  // LANGUAGE lists languages by preference ("ru_RU:ru:en"); like gettext, it counts only outside the C
  // locale, and a list that names neither language leaves the untranslated texts: English.
  const char* languages = variable("LANGUAGE");
  if (languages != nullptr && *languages != '\0' && !IsCLocale(locale)) {
    const std::string list = languages;
    // The smaller of npos and the list's size ends the last entry, and the start then moves past
    // the size, which ends the loop. "de:ru" yields "de" first, then "ru" from position 3, and
    // returns 0.
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      const std::string entry = list.substr(start, end - start);
      if (entry.rfind("ru", 0) == 0) {
        return 0;
      }
      if (entry.rfind("en", 0) == 0) {
        return 1;
      }
      start = end + 1;
    }
    return 1;
  }
  // A prefix test, so "ru_RU.UTF-8" gives Russian; any other locale, "C" and "de_DE" included,
  // gives English.
  return locale.rfind("ru", 0) == 0 ? 0 : 1;
}
