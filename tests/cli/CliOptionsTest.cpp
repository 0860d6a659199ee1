/*
 * Drives the command-line parser, the help text and the choice of language directly, without
 * running a command. Argument lists go through ParseCliOptions, which returns Run, Help, Version
 * or Invalid and fills the options, or a message on refusal. CliUsage is then compared with the
 * option table in both languages, and ChooseCliLanguage is asked with a made-up environment in
 * place of the real one. Languages are numbers throughout: 0 is Russian, 1 is English. The
 * language set by SetLanguageIndex outlives a test, so a test that depends on the wording sets it
 * itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "cli/CliOptionTable.h"
#include "cli/CliOptions.h"
#include "lang/Language.h"

namespace {

struct UsageCase {
  // Also becomes the last part of the test's name, so it must be unique within its suite and made
  // of letters, digits and underscores.
  const char* name;
  // The words after the program's name, which is not passed.
  std::vector<std::string> arguments;
  // A part of the expected message, enough to tell which check refused the arguments.
  const char* message;
};

// googletest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const UsageCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliUsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageErrors, AreRefusedWithAMessage) {
  // The expected messages are English, whatever language an earlier test in the same process left
  // set.
  SetLanguageIndex(1);
  CliOptions options;
  std::string message;
  EXPECT_EQ(ParseCliOptions(GetParam().arguments, options, message), CliParse::Invalid);
  EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
}

// Several rows sit just outside a limit: 4294967296 is one more than 32 bits hold, and 0 and 3601
// lie on either side of the time-outs from 1 to 3600. "--serial" at the end has no value at all,
// while "--serial=" has an empty one, which is refused as not being a number; the two get
// different messages. A refused option is quoted as it was typed, "-y" rather than "--yes", but
// without its value: "--force=1" is reported as "--force".
INSTANTIATE_TEST_SUITE_P(
    Cli, CliUsageErrors,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"UnknownCommand", {"flash"}, "unknown command \"flash\""},
        UsageCase{"UnknownOption", {"list", "--force"}, "unknown option \"--force\""},
        UsageCase{"UnknownShortOption", {"list", "-x"}, "unknown option \"-x\""},
        UsageCase{"UnknownOptionWithValue", {"list", "--force=1"}, "unknown option \"--force\""},
        UsageCase{"UpdateWithoutFile", {"update"}, "update needs a file"},
        UsageCase{"CheckWithoutFile", {"check", "--json"}, "check needs a file"},
        UsageCase{"UpdateWithAnEmptyFileName", {"update", "", "-y"}, "empty file name"},
        UsageCase{"CheckWithAnEmptyFileName", {"check", ""}, "empty file name"},
        UsageCase{"ExtraArgument", {"list", "x"}, "unexpected argument \"x\""},
        UsageCase{"SerialWithoutValue", {"info", "--serial"}, "--serial needs a value"},
        UsageCase{"SerialNotANumber", {"info", "--serial", "12a"}, "must be a number"},
        UsageCase{"SerialNegative", {"info", "--serial", "-1"}, "must be a number"},
        UsageCase{"SerialTooLarge", {"info", "--serial", "4294967296"}, "must be a number"},
        UsageCase{"SerialEmptyAfterEquals", {"info", "--serial="}, "the serial number \"\" must be a number"},
        UsageCase{"YesOnList", {"list", "--yes"}, "--yes does not apply to list"},
        UsageCase{"ShortYesOnInfo", {"info", "-y"}, "-y does not apply to info"},
        UsageCase{"AllowOlderOnReset", {"reset", "--allow-older"}, "--allow-older does not apply to reset"},
        UsageCase{"SerialOnCheck", {"check", "f", "--serial", "1"}, "--serial does not apply"},
        UsageCase{"JsonOnReset", {"reset", "--json"}, "--json does not apply to reset"},
        UsageCase{"JsonWithValue", {"list", "--json=yes"}, "--json takes no value"},
        UsageCase{"OtherLanguage", {"list", "--lang", "de"}, "language \"de\""},
        UsageCase{"OtherLanguageAfterEquals", {"list", "--lang=de"}, "language \"de\""},
        UsageCase{"TimeoutOnList", {"list", "--timeout", "5"}, "--timeout does not apply to list"},
        UsageCase{"TimeoutNotANumber", {"update", "f", "--timeout", "5s"}, "the time-out \"5s\" must be"},
        UsageCase{"TimeoutZero", {"update", "f", "--timeout=0"}, "from 1 to 3600"},
        UsageCase{"TimeoutTooLong", {"update", "f", "--timeout", "3601"}, "from 1 to 3600"},
        UsageCase{"TimeoutWithoutWait", {"update", "f", "--no-wait", "--timeout", "5"}, "does not go with"},
        UsageCase{"HelpForUnknownCommand", {"help", "flash"}, "unknown command \"flash\""},
        UsageCase{"HelpWithTwoCommands", {"help", "update", "list"}, "unexpected argument \"list\""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Spellings people type, each landing in the field it sets.
struct SpellingCase {
  const char* name;
  std::vector<std::string> arguments;
  // Looks at the parsed options and may also demand that neighbouring fields stayed unset, as the
  // rows for --allow-reinstall and --allow-older do.
  std::function<bool(const CliOptions&)> holds;
};

void PrintTo(const SpellingCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliSpellings : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(CliSpellings, SetTheirOption) {
  CliOptions options;
  std::string message;
  // An assertion, since the options mean nothing to the predicate below when the parse was
  // refused.
  ASSERT_EQ(ParseCliOptions(GetParam().arguments, options, message), CliParse::Run) << message;
  EXPECT_TRUE(GetParam().holds(options));
}

// A value given after an equals sign begins after the first one, so "--log=x=y.log" yields the
// path "x=y.log". After "--" a word is no longer an option even with a dash in front: "--json"
// becomes the file and the json flag stays off. The command itself may also follow "--", as in "--
// check -f.LDR". Without --timeout an update gets 10 seconds, and 3600 is the longest accepted,
// one below the refused 3601.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliSpellings,
    ::testing::Values(
        SpellingCase{"Yes", {"update", "f", "--yes"}, [](const CliOptions& o) { return o.yes; }},
        SpellingCase{"AssumeYes", {"update", "f", "--assume-yes"}, [](const CliOptions& o) { return o.yes; }},
        SpellingCase{"ShortYes", {"update", "-y", "f"}, [](const CliOptions& o) { return o.yes; }},
        SpellingCase{"AllowReinstallAlone",
                     {"update", "f", "--allow-reinstall"},
                     [](const CliOptions& o) { return o.allowReinstall && !o.allowOlder && !o.yes; }},
        SpellingCase{"AllowOlderAlone",
                     {"update", "f", "--allow-older"},
                     [](const CliOptions& o) { return o.allowOlder && !o.allowReinstall && !o.yes; }},
        SpellingCase{"SerialAfterEquals",
                     {"info", "--serial=42"},
                     [](const CliOptions& o) { return o.serial == 42u; }},
        SpellingCase{
            "LangAfterEquals", {"list", "--lang=ru"}, [](const CliOptions& o) { return o.language == 0; }},
        SpellingCase{"LogAfterEquals",
                     {"list", "--log=x=y.log"},
                     [](const CliOptions& o) { return o.logPath == "x=y.log"; }},
        SpellingCase{"DoubleDashEndsTheOptions",
                     {"check", "--", "--json"},
                     [](const CliOptions& o) { return o.file == "--json" && !o.json; }},
        SpellingCase{
            "CommandAfterDoubleDash",
            {"--", "check", "-f.LDR"},
            [](const CliOptions& o) { return o.command == CliCommand::Check && o.file == "-f.LDR"; }},
        SpellingCase{
            "TimeoutDefault", {"update", "f"}, [](const CliOptions& o) { return o.timeoutSeconds == 10u; }},
        SpellingCase{"Timeout",
                     {"update", "f", "--timeout", "30"},
                     [](const CliOptions& o) { return o.timeoutSeconds == 30u; }},
        SpellingCase{"TimeoutLongest",
                     {"update", "f", "--timeout=3600"},
                     [](const CliOptions& o) { return o.timeoutSeconds == 3600u; }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CliOptions, TakesEachOptionOfUpdate) {
  CliOptions options;
  std::string message;
  // The file stands between options on purpose: its place among them must not matter.
  ASSERT_EQ(ParseCliOptions({"update", "--yes", "fw.LDR", "--serial", "4294967295", "--no-wait", "--json",
                             "--log", "x.log", "--lang", "ru"},
                            options, message),
            CliParse::Run)
      << message;
  EXPECT_EQ(options.command, CliCommand::Update);
  EXPECT_EQ(options.file, "fw.LDR");
  // The largest serial number that fits 32 bits; one more is refused among the usage errors.
  EXPECT_EQ(options.serial, 4294967295u);
  EXPECT_TRUE(options.yes && options.noWait && options.json);
  EXPECT_EQ(options.logPath, "x.log");
  EXPECT_EQ(options.language, 0);
  // The same options are parsed into again, so fields of the first parse may linger; from here on
  // the return value alone is checked.
  EXPECT_EQ(ParseCliOptions({"list", "--help"}, options, message), CliParse::Help);
  EXPECT_EQ(ParseCliOptions({"--version"}, options, message), CliParse::Version);
}

// Help asked for in every way, with the command it is about.
struct HelpCase {
  const char* name;
  std::vector<std::string> arguments;
  CliParse expected;
  // Empty when the help is about the program as a whole.
  std::optional<CliCommand> topic;
};

void PrintTo(const HelpCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliHelpRequests : public ::testing::TestWithParam<HelpCase> {};

TEST_P(CliHelpRequests, NameTheirTopic) {
  CliOptions options;
  std::string message;
  ASSERT_EQ(ParseCliOptions(GetParam().arguments, options, message), GetParam().expected) << message;
  // The topic has a meaning for help alone, so the version rows skip it.
  if (GetParam().expected == CliParse::Help) {
    EXPECT_EQ(options.helpTopic, GetParam().topic);
  }
}

// A request for help wins over mistakes that would otherwise be refused: "check" without a file
// and "list --yes" are both usage errors, yet with -h or --help they give help on that command.
// The parser also has to read on after the help option, since "-h check" takes its topic from the
// word that follows.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliHelpRequests,
    ::testing::Values(
        HelpCase{"LongHelp", {"--help"}, CliParse::Help, std::nullopt},
        HelpCase{"ShortHelp", {"-h"}, CliParse::Help, std::nullopt},
        HelpCase{"HelpWord", {"help"}, CliParse::Help, std::nullopt},
        HelpCase{"HelpWordWithCommand", {"help", "update"}, CliParse::Help, CliCommand::Update},
        HelpCase{"CommandThenHelp", {"update", "--help"}, CliParse::Help, CliCommand::Update},
        HelpCase{"HelpThenCommand", {"-h", "check"}, CliParse::Help, CliCommand::Check},
        HelpCase{"HelpBeatsAMissingFile", {"check", "-h"}, CliParse::Help, CliCommand::Check},
        HelpCase{"HelpBeatsAnOptionOfAnother", {"list", "--yes", "--help"}, CliParse::Help, CliCommand::List},
        HelpCase{"LongVersion", {"--version"}, CliParse::Version, std::nullopt},
        HelpCase{"ShortVersion", {"-V"}, CliParse::Version, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The help names every option a command takes, and none it does not, in both languages.
TEST(CliHelp, ListsExactlyTheOptionsEachCommandTakes) {
  for (const int language : {0, 1}) {
    SetLanguageIndex(language);
    const std::string program = CliUsage();
    for (const CliOptionSpec& spec : CliOptionTable()) {
      EXPECT_NE(program.find(std::string(spec.name)), std::string::npos) << spec.name;
    }
    // The index doubles as the enum's value, so CliCommandNames must keep the order of CliCommand.
    for (std::size_t i = 0; i < CliCommandNames().size(); ++i) {
      const auto command = static_cast<CliCommand>(i);
      const std::string help = CliUsage(command);
      SCOPED_TRACE(CliCommandName(command));
      EXPECT_NE(help.find(std::string("velt4on-cli ") + CliCommandName(command)), std::string::npos) << help;
      // The table is walked in full, so an option that does not apply is checked for absence too.
      // An option with a value must have a space after its name as well, which keeps a longer name
      // with the same beginning from counting; a flag has no such guard.
      for (const CliOptionSpec& spec : CliOptionTable()) {
        // "  --name" begins the option's line; --yes is also the start of no other option's name.
        const bool listed =
            help.find(std::string(" ") + spec.name + (spec.TakesValue() ? " " : "")) != std::string::npos;
        EXPECT_EQ(listed, spec.AppliesTo(command)) << spec.name << "\n" << help;
      }
    }
  }
  // Puts English back for tests that run later in the same process.
  SetLanguageIndex(1);
}

TEST(CliOptions, LanguageFromOptionThenLocaleThenEnglish) {
  // Static, so that the lambda can read it without a capture and stays convertible to a plain
  // function pointer.
  static std::map<std::string, std::string> environment;
  // Answers as getenv does, with null for a variable that is not set. The pointer belongs to the
  // map and lasts until the next assignment to it.
  const auto variable = [](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  environment = {};
  // -1 stands for no --lang given; with no variable set either, English is the fallback.
  EXPECT_EQ(ChooseCliLanguage(-1, variable), 1);
  environment = {{"LANG", "ru_RU.UTF-8"}};
  EXPECT_EQ(ChooseCliLanguage(-1, variable), 0);
  EXPECT_EQ(ChooseCliLanguage(1, variable), 1);
  // LC_ALL outranks LANG, so the C locale gives English despite the Russian LANG.
  environment = {{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "C"}};
  EXPECT_EQ(ChooseCliLanguage(-1, variable), 1);
  // LC_MESSAGES outranks LANG too, and the region does not matter: ru_UA is Russian as much as
  // ru_RU.
  environment = {{"LANG", "C"}, {"LC_MESSAGES", "ru_UA"}};
  EXPECT_EQ(ChooseCliLanguage(-1, variable), 0);
}

// Windows sets no locale variable: the desktop's language speaks there, and any locale variable outranks it.
TEST(CliOptions, DesktopLanguageOnlyWithoutALocaleVariable) {
  static std::map<std::string, std::string> environment;
  const auto variable = [](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  for (const int desktop : {0, 1}) {
    SCOPED_TRACE(desktop == 0 ? "Russian desktop" : "English desktop");
    environment = {};
    EXPECT_EQ(ChooseCliLanguage(-1, variable, desktop), desktop);
    environment = {{"LANG", ""}, {"LANGUAGE", "en"}};
    EXPECT_EQ(ChooseCliLanguage(-1, variable, desktop), desktop)
        << "empty is not set; LANGUAGE needs a locale";
    // C is a locale that was set, so it gives English even on a Russian desktop.
    environment = {{"LANG", "C"}};
    EXPECT_EQ(ChooseCliLanguage(-1, variable, desktop), 1);
    environment = {{"LC_MESSAGES", "ru_RU.UTF-8"}};
    EXPECT_EQ(ChooseCliLanguage(-1, variable, desktop), 0);
    // 1 - desktop is the other language, so the answer cannot have come from the desktop. With the
    // Russian desktop it also goes against LC_MESSAGES, still set from above.
    EXPECT_EQ(ChooseCliLanguage(1 - desktop, variable, desktop), 1 - desktop) << "--lang comes first";
  }
}

// LANGUAGE as gettext reads it: a list by preference, before the other variables, outside the C locale.
struct LanguageCase {
  const char* name;
  std::map<std::string, std::string> environment;
  int expected;
};

void PrintTo(const LanguageCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliLanguageVariable : public ::testing::TestWithParam<LanguageCase> {};

// At namespace scope for the same reason as the static maps above; each test replaces it whole, so
// nothing carries over from the case before.
std::map<std::string, std::string> languageEnvironment;

TEST_P(CliLanguageVariable, ChoosesTheLanguage) {
  languageEnvironment = GetParam().environment;
  const auto variable = [](const char* name) -> const char* {
    const auto found = languageEnvironment.find(name);
    return found == languageEnvironment.end() ? nullptr : found->second.c_str();
  };
  EXPECT_EQ(ChooseCliLanguage(-1, variable), GetParam().expected);
  // Tells something in the rows that expect 0, where the option has to override the environment.
  EXPECT_EQ(ChooseCliLanguage(1, variable), 1) << "--lang comes first";
}

// In "de:ru:en" the unknown de is skipped and ru, the first known entry, decides. In "de:fr"
// nothing is known, and the answer is English rather than the Russian of LANG: a list that is set
// is not passed over. An empty list is, so LANG decides there. The last four rows have LANGUAGE
// ask for Russian and still expect English, because the locale in force is C, C.UTF-8 or POSIX, or
// none is set.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliLanguageVariable,
    ::testing::Values(
        LanguageCase{"RussianBeforeAnEnglishLocale", {{"LANGUAGE", "ru"}, {"LANG", "en_US.UTF-8"}}, 0},
        LanguageCase{"EnglishBeforeARussianLocale", {{"LANGUAGE", "en_GB:en"}, {"LANG", "ru_RU.UTF-8"}}, 1},
        LanguageCase{"FirstKnownEntryCounts", {{"LANGUAGE", "de:ru:en"}, {"LANG", "en_US.UTF-8"}}, 0},
        LanguageCase{"NoKnownEntryIsEnglish", {{"LANGUAGE", "de:fr"}, {"LANG", "ru_RU.UTF-8"}}, 1},
        LanguageCase{"EmptyIsNotSet", {{"LANGUAGE", ""}, {"LANG", "ru_RU.UTF-8"}}, 0},
        LanguageCase{
            "IgnoredInTheCLocale", {{"LANGUAGE", "ru"}, {"LC_ALL", "C"}, {"LANG", "ru_RU.UTF-8"}}, 1},
        LanguageCase{"IgnoredInCUtf8", {{"LANGUAGE", "ru"}, {"LANG", "C.UTF-8"}}, 1},
        LanguageCase{"IgnoredInPosix", {{"LANGUAGE", "ru"}, {"LC_MESSAGES", "POSIX"}}, 1},
        LanguageCase{"IgnoredWithoutALocale", {{"LANGUAGE", "ru"}}, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
