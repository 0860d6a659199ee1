#include <gtest/gtest.h>

#include "sim/harness/HarnessOptions.h"

namespace {

int Parse(std::vector<std::string> arguments, HarnessOptions& options, std::string& message) {
  return ParseHarnessOptions(arguments, options, message);
}

TEST(HarnessOptions, FillsTheControllerAndKeepsTheProgramsArgumentsAsGiven) {
  HarnessOptions options;
  std::string message;
  ASSERT_EQ(Parse({"--mode",
                   "loader",
                   "--serial",
                   "4294967295",
                   "--app-version=0x0102",
                   "--loader-version",
                   "7",
                   "--device-code",
                   "255",
                   "--device-type",
                   "0",
                   "--handover",
                   "drop",
                   "--restart-ms",
                   "150",
                   "--boot-after-ms",
                   "400",
                   "--latency-ms",
                   "2",
                   "--manufacturer",
                   "qor",
                   "--product",
                   "X,Y",
                   "--decoy",
                   "A,B,C",
                   "--record",
                   "r.txt",
                   "--timeout",
                   "1.5",
                   "--",
                   "prog",
                   "--serial",
                   "--",
                   "x"},
                  options, message),
            kOptionsRun)
      << message;
  const ControllerConfig& controller = options.controller;
  EXPECT_EQ(controller.mode, ControllerMode::Loader);
  EXPECT_EQ(controller.serialNumber, 4294967295u);
  EXPECT_EQ(controller.applicationVersion, 0x0102);
  EXPECT_EQ(controller.loaderVersion, 7);
  EXPECT_EQ(controller.deviceCode, 255);
  EXPECT_EQ(controller.deviceType, 0);
  EXPECT_EQ(controller.handover, HandoverStyle::Drop);
  EXPECT_EQ(controller.restartAwayMs, 150u);
  EXPECT_EQ(controller.quietBootMs, 400u);
  EXPECT_EQ(controller.reportLatencyUs, 2000u);
  EXPECT_EQ(options.manufacturer, "qor");
  EXPECT_EQ(options.product, "X,Y");
  EXPECT_TRUE(options.decoy.present);
  EXPECT_EQ(options.decoy.manufacturer, "A");
  EXPECT_EQ(options.decoy.product, "B,C");
  EXPECT_EQ(options.recordPath, "r.txt");
  EXPECT_DOUBLE_EQ(options.timeoutSeconds, 1.5);
  EXPECT_TRUE(options.devicePresent);
  EXPECT_EQ(options.program, (std::vector<std::string>{"prog", "--serial", "--", "x"}));
}

TEST(HarnessOptions, DefaultsAreAnApplicationWithTheControllersStrings) {
  HarnessOptions options;
  std::string message;
  ASSERT_EQ(Parse({"--", "prog"}, options, message), kOptionsRun);
  EXPECT_EQ(options.controller.mode, ControllerMode::Application);
  EXPECT_EQ(options.manufacturer, "QOR");
  EXPECT_EQ(options.product, "VELT4ON");
  EXPECT_FALSE(options.decoy.present);
  EXPECT_EQ(options.timeoutSeconds, 0);
  ASSERT_EQ(Parse({"--no-device", "--", "prog"}, options, message), kOptionsRun);
  EXPECT_FALSE(options.devicePresent);
  EXPECT_EQ(Parse({"--help"}, options, message), kOptionsHelp);
}

struct InvalidCase {
  std::vector<std::string> arguments;
  std::string named;  // what the message must mention
};

class HarnessOptionsInvalid : public testing::TestWithParam<InvalidCase> {};

TEST_P(HarnessOptionsInvalid, AreRejectedWithAMessage) {
  HarnessOptions options;
  std::string message;
  EXPECT_EQ(Parse(GetParam().arguments, options, message), kOptionsInvalid);
  EXPECT_NE(message.find(GetParam().named), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HarnessOptionsInvalid,
    testing::Values(InvalidCase{{}, "no program"}, InvalidCase{{"--mode", "app"}, "no program"},
                    InvalidCase{{"--"}, "no program"}, InvalidCase{{"--", ""}, "no program"},
                    InvalidCase{{"--serial", "4294967296", "--", "p"}, "--serial"},
                    InvalidCase{{"--serial", "-1", "--", "p"}, "--serial"},
                    InvalidCase{{"--app-version", "65536", "--", "p"}, "--app-version"},
                    InvalidCase{{"--device-code", "256", "--", "p"}, "--device-code"},
                    InvalidCase{{"--device-type", "1x", "--", "p"}, "--device-type"},
                    InvalidCase{{"--loader-version", "", "--", "p"}, "--loader-version"},
                    InvalidCase{{"--latency-ms", "99999999999999999999", "--", "p"}, "--latency-ms"},
                    InvalidCase{{"--mode", "boot", "--", "p"}, "--mode"},
                    InvalidCase{{"--handover", "ACK", "--", "p"}, "--handover"},
                    InvalidCase{{"--decoy", "nocomma", "--", "p"}, "--decoy"},
                    InvalidCase{{"--timeout", "0", "--", "p"}, "--timeout"},
                    InvalidCase{{"--timeout", "nan", "--", "p"}, "--timeout"},
                    InvalidCase{{"--timeout", "1e300", "--", "p"}, "--timeout"},
                    InvalidCase{{"--record", "", "--", "p"}, "--record"},
                    InvalidCase{{"--serial"}, "--serial needs a value"},
                    InvalidCase{{"--colour", "red", "--", "p"}, "--colour"}, InvalidCase{{"prog"}, "prog"}));

}  // namespace
