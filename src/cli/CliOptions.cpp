#include "cli/CliOptions.h"

#include <cerrno>
#include <cstdlib>

#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"

namespace {

constexpr BilingualText kUsage = BILINGUAL(
    "Использование: velt4on-cli КОМАНДА [ПАРАМЕТРЫ]\n"
    "\n"
    "Команды:\n"
    "  list [--json]                               подключённые контроллеры\n"
    "  info [--serial N] [--json]                  сведения о контроллере\n"
    "  check ФАЙЛ [--json]                         проверка файла обновления (контроллер не нужен)\n"
    "  update ФАЙЛ [--serial N] [--yes] [--no-wait] [--json]\n"
    "                                              обновление прошивки; успех только после того, как\n"
    "                                              контроллер снова запустил приложение новой версии\n"
    "  reset [--serial N]                          сброс контроллера\n"
    "\n"
    "Параметры:\n"
    "  --serial N    контроллер с этим серийным номером (нужен, когда подключено несколько)\n"
    "  --yes         устанавливать такую же или более старую версию без вопроса\n"
    "  --no-wait     не ждать запуска новой прошивки после записи\n"
    "  --json        вывод в формате JSON\n"
    "  --log ФАЙЛ    записать журнал обмена с контроллером в ФАЙЛ\n"
    "  --lang ru|en  язык сообщений (по умолчанию по локали)\n"
    "  --help, --version\n"
    "\n"
    "Коды завершения:\n"
    "  0 выполнено, 1 ошибка в командной строке, 2 контроллер не найден, 3 файл отклонён,\n"
    "  4 обновление не для этого контроллера (код или тип), 5 отказ (такая же или более старая версия),\n"
    "  6 ошибка записи, 7 новая прошивка не подтвердилась, 8 нет прав доступа к устройству,\n"
    "  9 подключено несколько контроллеров, а --serial не указан, 10 контроллер занят другой программой\n",
    "Usage: velt4on-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  list [--json]                               the attached controllers\n"
    "  info [--serial N] [--json]                  one controller's identity\n"
    "  check FILE [--json]                         checks an update file (no controller needed)\n"
    "  update FILE [--serial N] [--yes] [--no-wait] [--json]\n"
    "                                              updates the firmware; succeeds only once the controller\n"
    "                                              runs its application again with the new version\n"
    "  reset [--serial N]                          resets the controller\n"
    "\n"
    "Options:\n"
    "  --serial N    the controller with this serial number (needed when several are attached)\n"
    "  --yes         install the same or an older version without asking\n"
    "  --no-wait     do not wait for the new firmware to start after the transfer\n"
    "  --json        output as JSON\n"
    "  --log FILE    write the exchange with the controller to FILE\n"
    "  --lang ru|en  the language of the messages (by default the locale's)\n"
    "  --help, --version\n"
    "\n"
    "Exit codes:\n"
    "  0 done, 1 usage error, 2 no controller, 3 file rejected,\n"
    "  4 not for this controller (device code or type), 5 declined (same or older version),\n"
    "  6 transfer failed, 7 new firmware not confirmed, 8 permission denied on the device,\n"
    "  9 several controllers attached and no --serial, 10 the controller is in use by another program\n");

constexpr BilingualText kNoCommand = BILINGUAL("не указана команда (list, info, check, update, reset)",
                                               "no command given (list, info, check, update, reset)");
constexpr BilingualText kUnknownCommand = BILINGUAL("неизвестная команда \"%s\"", "unknown command \"%s\"");
constexpr BilingualText kUnknownOption = BILINGUAL("неизвестный параметр \"%s\"", "unknown option \"%s\"");
constexpr BilingualText kOptionNotFor =
    BILINGUAL("параметр %s не относится к команде %s", "option %s does not apply to %s");
constexpr BilingualText kNeedsValue = BILINGUAL("параметру %s нужно значение", "option %s needs a value");
constexpr BilingualText kBadSerial =
    BILINGUAL("серийный номер \"%s\" должен быть числом от 0 до 4294967295",
              "the serial number \"%s\" must be a number from 0 to 4294967295");
constexpr BilingualText kBadLanguage = BILINGUAL("язык \"%s\": ru или en", "language \"%s\": ru or en");
constexpr BilingualText kNeedsFile = BILINGUAL("команде %s нужен файл", "%s needs a file");
constexpr BilingualText kExtraArgument = BILINGUAL("лишний аргумент \"%s\"", "unexpected argument \"%s\"");

struct CommandName {
  const char* name;
  CliCommand command;
};
constexpr CommandName kCommands[] = {{"list", CliCommand::List},
                                     {"info", CliCommand::Info},
                                     {"check", CliCommand::Check},
                                     {"update", CliCommand::Update},
                                     {"reset", CliCommand::Reset}};

bool TakesFile(CliCommand command) {
  return command == CliCommand::Check || command == CliCommand::Update;
}

// Which commands each option applies to.
bool Applies(const std::string& option, CliCommand command) {
  if (option == "--serial") {
    return command == CliCommand::Info || command == CliCommand::Update || command == CliCommand::Reset;
  }
  if (option == "--json") {
    return command != CliCommand::Reset;
  }
  if (option == "--yes" || option == "--no-wait") {
    return command == CliCommand::Update;
  }
  return true;  // --log, --lang
}

bool ParseSerial(const std::string& text, std::uint32_t& serial) {
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) {
    return false;
  }
  serial = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

CliParse ParseCliOptions(const std::vector<std::string>& arguments, CliOptions& options,
                         std::string& message) {
  options = CliOptions{};
  std::optional<CliCommand> command;
  std::vector<std::string> positional;
  // The language comes first, so that every message below is in it.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--lang" && (arguments[i + 1] == "ru" || arguments[i + 1] == "en")) {
      options.language = arguments[i + 1] == "ru" ? 0 : 1;
      SetLanguageIndex(options.language);
    }
  }
  std::vector<std::string> given;  // options seen, checked against the command at the end
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      return CliParse::Help;
    }
    if (argument == "--version") {
      return CliParse::Version;
    }
    if (argument.rfind("--", 0) != 0) {
      if (!command) {
        for (const CommandName& known : kCommands) {
          if (argument == known.name) {
            command = known.command;
          }
        }
        if (!command) {
          message = FormatText(SelectText(kUnknownCommand), argument.c_str());
          return CliParse::Invalid;
        }
      } else {
        positional.push_back(argument);
      }
      continue;
    }
    if (argument == "--json" || argument == "--yes" || argument == "--no-wait") {
      given.push_back(argument);
      (argument == "--json" ? options.json : argument == "--yes" ? options.yes : options.noWait) = true;
      continue;
    }
    if (argument != "--serial" && argument != "--log" && argument != "--lang") {
      message = FormatText(SelectText(kUnknownOption), argument.c_str());
      return CliParse::Invalid;
    }
    if (i + 1 >= arguments.size()) {
      message = FormatText(SelectText(kNeedsValue), argument.c_str());
      return CliParse::Invalid;
    }
    const std::string& value = arguments[++i];
    given.push_back(argument);
    if (argument == "--serial") {
      std::uint32_t serial = 0;
      if (!ParseSerial(value, serial)) {
        message = FormatText(SelectText(kBadSerial), value.c_str());
        return CliParse::Invalid;
      }
      options.serial = serial;
    } else if (argument == "--log") {
      if (value.empty()) {
        message = FormatText(SelectText(kNeedsValue), argument.c_str());
        return CliParse::Invalid;
      }
      options.logPath = value;
    } else if (value != "ru" && value != "en") {
      message = FormatText(SelectText(kBadLanguage), value.c_str());
      return CliParse::Invalid;
    }
  }
  if (!command) {
    message = SelectText(kNoCommand);
    return CliParse::Invalid;
  }
  options.command = *command;
  const char* commandName = kCommands[static_cast<int>(*command)].name;
  for (const std::string& option : given) {
    if (!Applies(option, *command)) {
      message = FormatText(SelectText(kOptionNotFor), option.c_str(), commandName);
      return CliParse::Invalid;
    }
  }
  std::size_t used = 0;
  if (TakesFile(*command)) {
    if (positional.empty()) {
      message = FormatText(SelectText(kNeedsFile), commandName);
      return CliParse::Invalid;
    }
    options.file = positional[used++];
  }
  if (used < positional.size()) {
    message = FormatText(SelectText(kExtraArgument), positional[used].c_str());
    return CliParse::Invalid;
  }
  return CliParse::Run;
}

int ChooseCliLanguage(int option, const char* (*variable)(const char* name)) {
  if (option == 0 || option == 1) {
    return option;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    if (value != nullptr && *value != '\0') {
      return std::string(value).rfind("ru", 0) == 0 ? 0 : 1;
    }
  }
  return 1;
}

std::string CliUsage() {
  return SelectText(kUsage);
}
