// velt4on-cli's help: the program's and each command's, their option lines made from the option table so
// that the help names exactly what the parser takes.
#include <array>

#include "cli/CliOptionTable.h"
#include "cli/CliOptions.h"
#include "cli/TerminalText.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"

namespace {

// Printed as it stands, not through WrapColumns, so its lines must be kept short enough by hand.
// The list of commands is written out here too and does not follow the parser's names by itself.
constexpr BilingualText kProgramUsage = BILINGUAL(
    "Использование: velt4on-cli КОМАНДА [ПАРАМЕТРЫ]\n"
    "               velt4on-cli help [КОМАНДА]\n"
    "\n"
    "Команды:\n"
    "  list            подключённые контроллеры\n"
    "  info            сведения о контроллере\n"
    "  check ФАЙЛ      проверка файла обновления (контроллер не нужен)\n"
    "  update ФАЙЛ     обновление прошивки; успех только после того, как контроллер\n"
    "                  снова запустил приложение новой версии\n"
    "  reset           сброс контроллера\n"
    "  help [КОМАНДА]  эта справка или справка по команде\n",
    "Usage: velt4on-cli COMMAND [OPTIONS]\n"
    "       velt4on-cli help [COMMAND]\n"
    "\n"
    "Commands:\n"
    "  list            the attached controllers\n"
    "  info            one controller's identity\n"
    "  check FILE      checks an update file (no controller needed)\n"
    "  update FILE     updates the firmware; succeeds only once the controller runs\n"
    "                  its application again with the new version\n"
    "  reset           resets the controller\n"
    "  help [COMMAND]  this help, or a command's\n");

constexpr BilingualText kOptionsHeading = BILINGUAL("Параметры:\n", "Options:\n");
// Closes both the program's and a command's option list. The parser handles "--" itself and the
// option table has no row for it, so its line is written here, aligned by hand with kOptionColumn.
constexpr BilingualText kOptionsEnd = BILINGUAL(
    "  --                     конец параметров: дальше идёт имя файла\n"
    "\n"
    "Значение пишется следующим аргументом или через \"=\" (--lang=ru).\n",
    "  --                     ends the options: what follows is a file name\n"
    "\n"
    "A value follows as the next argument or after \"=\" (--lang=ru).\n");

// Written by hand in both languages, so a change to the exit codes has to be repeated in each of
// them.
constexpr BilingualText kExitCodes = BILINGUAL(
    "Коды завершения:\n"
    "  0 выполнено, 1 ошибка в командной строке, 2 контроллер не найден, 3 файл отклонён,\n"
    "  4 обновление не для этого контроллера (код или тип), 5 отказ (такая же или более старая версия),\n"
    "  6 ошибка записи, 7 новая прошивка не подтвердилась, 8 нет прав доступа к устройству,\n"
    "  9 подключено несколько контроллеров, а --serial не указан, 10 контроллер занят другой программой\n",
    "Exit codes:\n"
    "  0 done, 1 usage error, 2 no controller, 3 file rejected,\n"
    "  4 not for this controller (device code or type), 5 declined (same or older version),\n"
    "  6 transfer failed, 7 new firmware not confirmed, 8 permission denied on the device,\n"
    "  9 several controllers attached and no --serial, 10 the controller is in use by another program\n");

// CliUsage joins these pieces into a line such as "Usage: velt4on-cli update FILE [OPTIONS]". The
// blanks at the seams belong to the pieces, so they must stay when a text is edited.
constexpr BilingualText kCommandUsage = BILINGUAL("Использование: velt4on-cli ", "Usage: velt4on-cli ");
constexpr BilingualText kFileArgument = BILINGUAL(" ФАЙЛ", " FILE");
constexpr BilingualText kOptionsArgument = BILINGUAL(" [ПАРАМЕТРЫ]\n", " [OPTIONS]\n");
constexpr BilingualText kSeeProgramHelp =
    BILINGUAL("Коды завершения и другие команды: velt4on-cli --help\n",
              "Exit codes and the other commands: velt4on-cli --help\n");

// What each command does, in the order of CliCommand; wrapped to the help's width when shown.
constexpr std::array<BilingualText, 5> kCommandDescriptions = {
    BILINGUAL("Перечисляет подключённые контроллеры: путь к устройству, работающую прошивку (приложение "
              "или загрузчик), имя, серийный номер, версии, код и тип устройства. Пустая шина — не ошибка.",
              "Lists every attached controller: its device path, the firmware it runs (application or "
              "loader), its name, serial number, versions, device code and type. An empty bus is not an "
              "error."),
    BILINGUAL("Показывает сведения об одном контроллере. Если подключено несколько, его выбирают "
              "параметром --serial.",
              "Shows one controller's identity. With several controllers attached, --serial chooses one."),
    BILINGUAL("Проверяет файл обновления без контроллера: размер, контрольную сумму и заголовок (серийный "
              "номер, версию, код и тип устройства). Отклонённый файл: код завершения 3 и причина.",
              "Checks an update file on its own, without a controller: its size, its checksum and its header "
              "(serial number, version, device code and type). A refused file ends with exit code 3 and the "
              "reason."),
    BILINGUAL("Проверяет ФАЙЛ по контроллеру (серийный номер, код и тип устройства) и спрашивает, прежде "
              "чем устанавливать такую же или более старую версию (без терминала отказывается, если "
              "параметр этого не разрешает). Переводит контроллер из приложения в загрузчик, записывает "
              "образ под индикатором хода и ждёт, пока контроллер снова запустит приложение версии из "
              "файла: только тогда код завершения 0.",
              "Checks FILE against the controller (serial number, device code and type) and asks before "
              "installing the same or an older version (without a terminal it declines unless an option "
              "allows it). It hands a controller running its application over to its loader, writes the "
              "image under a progress bar and waits for the controller to come back running the file's "
              "version: exit code 0 only then."),
    BILINGUAL("Отправляет контроллеру команду сброса.", "Sends the reset command to the controller."),
};

constexpr BilingualText kUsageHint = BILINGUAL("Попробуйте 'velt4on-cli --help'", "Try 'velt4on-cli --help'");

// The column, counted from 0, where an option's help text starts.
constexpr std::size_t kOptionColumn = 25;
// The help fits a terminal of 80 columns.
constexpr std::size_t kHelpColumns = 79;

// "  -y, --yes, --assume-yes" or "  --serial N", then the help at its column (on the next line when the
// spellings reach it). `withCommands` names the commands an option is limited to.
std::string OptionLine(const CliOptionSpec& spec, bool withCommands) {
  std::string left = "  ";
  if (spec.shortName != nullptr) {
    left += std::string(spec.shortName) + ", ";
  }
  left += spec.name;
  if (spec.alias != nullptr) {
    left += std::string(", ") + spec.alias;
  }
  if (spec.TakesValue()) {
    left += std::string(" ") + SelectText(spec.valueName);
  }
  // Measured in display columns because a Cyrillic letter takes two bytes in UTF-8: "  --timeout
  // СЕКУНДЫ" is 19 columns wide but 26 bytes long, and a byte count would push its help to the
  // next line for nothing.
  const std::size_t width = DisplayColumns(left);
  // At least two blanks must fit before the help. "  --serial N" is 12 columns wide and gets 13
  // blanks; "  -y, --yes, --assume-yes" is 25 wide, so its help starts on a new line, indented by
  // 25.
  left += width + 1 < kOptionColumn ? std::string(kOptionColumn - width, ' ')
                                    : "\n" + std::string(kOptionColumn, ' ');
  std::string commands;
  // An option that every command takes gets no prefix. For --json, which reset does not take, the
  // prefix becomes "list, info, check, update: ".
  if (withCommands && spec.commands != kEveryCommand) {
    // The index is cast to CliCommand, so this relies on the descriptions having one entry for
    // each command, in the enum's order.
    for (std::size_t i = 0; i < kCommandDescriptions.size(); ++i) {
      if (spec.AppliesTo(static_cast<CliCommand>(i))) {
        commands += (commands.empty() ? "" : ", ") + std::string(CliCommandName(static_cast<CliCommand>(i)));
      }
    }
    commands += ": ";
  }
  // The prefix is wrapped together with the help text, in the 79 - 25 = 54 columns left beside the
  // spellings, and continuation lines are indented to the same column.
  return left + WrapColumns(commands + SelectText(spec.help), kHelpColumns - kOptionColumn, kOptionColumn) +
         "\n";
}

// Without a command it lists the whole table and has each limited option name its commands. With
// one it keeps only the options that apply, and leaves the names out because they would say
// nothing new.
std::string OptionLines(std::optional<CliCommand> command) {
  std::string lines = SelectText(kOptionsHeading);
  for (const CliOptionSpec& spec : CliOptionTable()) {
    if (!command || spec.AppliesTo(*command)) {
      lines += OptionLine(spec, !command);
    }
  }
  return lines + SelectText(kOptionsEnd);
}

}  // namespace

// Texts are selected at the time of the call, so the help follows a --lang that the parser has
// already applied. Without a topic the exit codes are included; a command's help ends by pointing
// to the program's help for them.
std::string CliUsage(std::optional<CliCommand> topic) {
  if (!topic) {
    return std::string(SelectText(kProgramUsage)) + "\n" + OptionLines(std::nullopt) + "\n" +
           SelectText(kExitCodes);
  }
  std::string text = std::string(SelectText(kCommandUsage)) + CliCommandName(*topic);
  // The same two commands as in the parser's TakesFile; a new command that takes a file has to be
  // added in both places.
  if (*topic == CliCommand::Check || *topic == CliCommand::Update) {
    text += SelectText(kFileArgument);
  }
  text += SelectText(kOptionsArgument);
  // The command's number picks its description, which is wrapped at the full width without an
  // indent. The line breaks around it are added here.
  return text + "\n" +
         WrapColumns(SelectText(kCommandDescriptions[static_cast<std::size_t>(*topic)]), kHelpColumns, 0) +
         "\n\n" + OptionLines(topic) + "\n" + SelectText(kSeeProgramHelp);
}

// Returned without a line break; RunCli adds it.
std::string CliUsageHint() {
  return SelectText(kUsageHint);
}
