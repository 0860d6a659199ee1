#include <gtest/gtest.h>

#include <map>

#include "cli/CliOptions.h"
#include "lang/Language.h"

namespace {

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;
};

void PrintTo(const UsageCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliUsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageErrors, AreRefusedWithAMessage) {
  SetLanguageIndex(1);
  CliOptions options;
  std::string message;
  EXPECT_EQ(ParseCliOptions(GetParam().arguments, options, message), CliParse::Invalid);
  EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliUsageErrors,
    ::testing::Values(UsageCase{"NoCommand", {}, "no command given"},
                      UsageCase{"UnknownCommand", {"flash"}, "unknown command \"flash\""},
                      UsageCase{"UnknownOption", {"list", "--force"}, "unknown option \"--force\""},
                      UsageCase{"UpdateWithoutFile", {"update"}, "update needs a file"},
                      UsageCase{"ExtraArgument", {"list", "x"}, "unexpected argument \"x\""},
                      UsageCase{"SerialWithoutValue", {"info", "--serial"}, "--serial needs a value"},
                      UsageCase{"SerialNotANumber", {"info", "--serial", "12a"}, "must be a number"},
                      UsageCase{"SerialNegative", {"info", "--serial", "-1"}, "must be a number"},
                      UsageCase{"SerialTooLarge", {"info", "--serial", "4294967296"}, "must be a number"},
                      UsageCase{"YesOnList", {"list", "--yes"}, "--yes does not apply to list"},
                      UsageCase{"SerialOnCheck", {"check", "f", "--serial", "1"}, "--serial does not apply"},
                      UsageCase{"JsonOnReset", {"reset", "--json"}, "--json does not apply to reset"},
                      UsageCase{"OtherLanguage", {"list", "--lang", "de"}, "language \"de\""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CliOptions, TakesEachOptionOfUpdate) {
  CliOptions options;
  std::string message;
  ASSERT_EQ(ParseCliOptions({"update", "--yes", "fw.LDR", "--serial", "4294967295", "--no-wait", "--json",
                             "--log", "x.log", "--lang", "ru"},
                            options, message),
            CliParse::Run)
      << message;
  EXPECT_EQ(options.command, CliCommand::Update);
  EXPECT_EQ(options.file, "fw.LDR");
  EXPECT_EQ(options.serial, 4294967295u);
  EXPECT_TRUE(options.yes && options.noWait && options.json);
  EXPECT_EQ(options.logPath, "x.log");
  EXPECT_EQ(options.language, 0);
  EXPECT_EQ(ParseCliOptions({"list", "--help"}, options, message), CliParse::Help);
  EXPECT_EQ(ParseCliOptions({"--version"}, options, message), CliParse::Version);
}

TEST(CliOptions, LanguageFromOptionThenLocaleThenEnglish) {
  static std::map<std::string, std::string> environment;
  const auto variable = [](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  environment = {};
  EXPECT_EQ(ChooseCliLanguage(-1, variable), 1);
  environment = {{"LANG", "ru_RU.UTF-8"}};
  EXPECT_EQ(ChooseCliLanguage(-1, variable), 0);
  EXPECT_EQ(ChooseCliLanguage(1, variable), 1);
  environment = {{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "C"}};
  EXPECT_EQ(ChooseCliLanguage(-1, variable), 1);
  environment = {{"LANG", "C"}, {"LC_MESSAGES", "ru_UA"}};
  EXPECT_EQ(ChooseCliLanguage(-1, variable), 0);
}

}  // namespace
