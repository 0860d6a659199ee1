// Several controllers under one velt4on-sim (--device): each behind its own node with its own record, all
// served at the same time.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "CliUnderSim.h"
#include "SimProcess.h"
#include "cli/ExitCodes.h"
#include "link/CommandPacket.h"
#include "link/DeviceHandle.h"
#include "link/HidapiTransport.h"
#include "sim/UpdateFileBuilder.h"
#include "sim/harness/ReportRecord.h"

namespace {

const std::vector<std::string> kThreeControllers = {"--device", "serial=100200",
                                                    "--device", "serial=100201,mode=loader",
                                                    "--device", "serial=100202,app-version=105"};

TEST(SeveralControllers, AreListedEachOnItsOwnNodeWithItsSerial) {
  const CliRun run = RunCliUnderSim(kThreeControllers, {"list", "--json"}, 3);
  ASSERT_EQ(run.exitCode, kExitDone) << run.err;
  const QJsonArray controllers = Json(run)["controllers"].toArray();
  std::map<std::string, std::int64_t> serials;
  for (const QJsonValue& controller : controllers) {
    serials[controller.toObject()["path"].toString().toStdString()] =
        controller.toObject()["serial"].toInteger();
  }
  EXPECT_EQ(serials, (std::map<std::string, std::int64_t>{
                         {"/dev/hidraw0", 100200}, {"/dev/hidraw1", 100201}, {"/dev/hidraw2", 100202}}));
  for (const std::vector<std::string>& record : run.records) {
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back(), "flash ");
  }
}

// The middle controller is updated through its hand-over restart (its node leaves the bus and comes back);
// its neighbours are asked who they are, nothing more.
TEST(SeveralControllers, AnUpdateOfOneLeavesTheOthersFlashUntouched) {
  TempDir dir;
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 2000);
  ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
  const CliRun run =
      RunCliUnderSim({"--device", "serial=100200", "--device",
                      "serial=100201,restart-ms=300,boot-after-ms=500", "--device", "serial=100202"},
                     {"update", dir.File("new.LDR"), "--serial", "100201", "--json"}, 3);
  ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
  EXPECT_TRUE(Json(run)["confirmed"].toBool());
  EXPECT_EQ(Json(run)["version"].toString(), "2.03");
  ASSERT_EQ(run.records.size(), 3u);
  ASSERT_FALSE(run.records[1].empty());
  EXPECT_EQ(run.records[1].back(), FlashLine(file));
  for (const std::size_t other : {0u, 2u}) {
    SCOPED_TRACE(other);
    ASSERT_FALSE(run.records[other].empty());
    EXPECT_EQ(run.records[other].back(), "flash ");
    // Every report the neighbour took is a request for its identity.
    for (std::size_t line = 0; line + 1 < run.records[other].size(); ++line) {
      EXPECT_EQ(run.records[other][line].substr(2, 2), "01") << run.records[other][line];
    }
  }
}

// One controller answers each report after seconds; meanwhile another answers at once. The slow one's report
// is sent first, so a harness that served the nodes one after another would answer the fast one only after
// it. The handles also show each node's own strings, which a program finds through the node's numbers.
TEST(SeveralControllers, ASlowOneHoldsUpNoOther) {
  if (!UnderSim()) {
    EXPECT_EQ(RunCurrentTestUnderSim(
                  {"--device", "serial=1,latency-ms=4000,product=SLOW", "--device", "serial=2,product=FAST"}),
              0);
    return;
  }
  NoteTestRanUnderSim();
  HidapiTransport hidapi;
  ASSERT_EQ(hidapi.Init(), LinkOk);
  ASSERT_EQ(hidapi.Enumerate(ControllerVendorId, ControllerProductId).size(), 2u);
  HidHandle slow = hidapi.Open("/dev/hidraw0");
  HidHandle fast = hidapi.Open("/dev/hidraw1");
  ASSERT_NE(slow, nullptr);
  ASSERT_NE(fast, nullptr);
  std::u16string slowProduct;
  std::u16string fastProduct;
  EXPECT_TRUE(hidapi.GetProductString(slow, slowProduct));
  EXPECT_TRUE(hidapi.GetProductString(fast, fastProduct));
  EXPECT_EQ(slowProduct, u"SLOW");
  EXPECT_EQ(fastProduct, u"FAST");

  CommandPacket request{};
  request[kPacketCommand] = CommandReadInfo;
  SealPacket(request);
  std::atomic<bool> slowSent = false;
  std::atomic<bool> slowAnswered = false;
  std::thread slowCaller([&] {
    slowSent = true;
    EXPECT_TRUE(hidapi.SendFeatureReport(slow, request));
    slowAnswered = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return slowSent.load(); }, 10));
  // Long enough for the slow report to reach its controller, well within its latency.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CommandPacket reply{};
  reply[kPacketReportId] = kReportId;
  EXPECT_TRUE(hidapi.SendFeatureReport(fast, request));
  EXPECT_TRUE(hidapi.GetFeatureReport(fast, reply));
  EXPECT_FALSE(slowAnswered.load()) << "the fast controller's answer waited for the slow one's";
  EXPECT_EQ(reply[kPacketCommand], CommandReadInfo | kWriteFlag);  // the identity's echo
  slowCaller.join();
  EXPECT_TRUE(slowAnswered.load());
  hidapi.Close(slow);
  hidapi.Close(fast);
}

// update --all: each controller that the file fits through its own link at the same time; a refusal on one
// fails that one alone, reported against its serial number, and a controller of another device code is
// skipped untouched.
TEST(SeveralControllers, UpdateAllUpdatesEveryFittingOneAndReportsEachOnItsOwn) {
  TempDir dir;
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 1000);
  ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
  const CliRun run = RunCliUnderSim(
      {"--latency-ms", "1", "--device", "serial=100200,mode=loader", "--device",
       "serial=100201,mode=loader,fault=refuse@3", "--device",
       "serial=100202,restart-ms=300,boot-after-ms=500", "--device", "serial=100203,device-code=9"},
      {"update", dir.File("new.LDR"), "--all", "--json"}, 4);
  EXPECT_EQ(run.exitCode, kExitTransferFailed) << run.out << run.err;
  ASSERT_EQ(run.records.size(), 4u);
  for (const std::size_t exact : {0u, 2u}) {
    ASSERT_FALSE(run.records[exact].empty());
    EXPECT_EQ(run.records[exact].back(), FlashLine(file)) << exact;
  }
  ASSERT_FALSE(run.records[3].empty());
  EXPECT_EQ(run.records[3].back(), "flash ");
  ASSERT_FALSE(run.records[1].empty());
  EXPECT_NE(run.records[1].back(), FlashLine(file));

  std::map<std::int64_t, std::string> results;
  for (const QJsonValue& value : Json(run)["controllers"].toArray()) {
    const QJsonObject controller = value.toObject();
    results[controller["serial"].toInteger()] = controller["result"].toString().toStdString();
  }
  EXPECT_EQ(results,
            (std::map<std::int64_t, std::string>{
                {100200, "done"}, {100201, "transfer-failed"}, {100202, "done"}, {100203, "skipped"}}));
  EXPECT_EQ(Json(run)["result"].toString(), "transfer-failed");
  // The failure's message names its controller.
  EXPECT_NE(run.err.find("100201: velt4on-cli: "), std::string::npos) << run.err;
}

// Without --json: the controllers' lines on standard error with their serial numbers, then the table.
TEST(SeveralControllers, UpdateAllEndsWithATableOfTheControllers) {
  TempDir dir;
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 300);
  ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
  const CliRun run =
      RunCliUnderSim({"--device", "serial=100200,mode=loader", "--device", "serial=100201,device-type=5"},
                     {"update", dir.File("new.LDR"), "--all", "--lang", "en"}, 2);
  EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
  EXPECT_NE(run.out.find("PATH"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/dev/hidraw0             100200       1.00 -> 2.03     done"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("skipped: device-type"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("100200: "), std::string::npos) << run.err;
}

// Every report a controller's record shows, but its flash: which of them wrote (an image write or a reset).
std::size_t WritesIn(const std::vector<std::string>& record) {
  std::size_t writes = 0;
  for (std::size_t line = 0; line + 1 < record.size(); ++line) {
    const std::string command = record[line].substr(2, 2);
    writes += command == "82" || command == "83" ? 1 : 0;
  }
  return writes;
}

// Two units on one bench: the update of the first follows its own unit through the hand-over and its
// restart, whatever the second does meanwhile; a file that fits any serial number would fit either. The
// neighbour takes nothing but questions for its identity.
struct BenchCase {
  const char* name;
  std::vector<std::string> devices;
  std::vector<std::string> options;  // after "update FILE"
  int exitCode;
  std::size_t targetWrites;  // 0: the target's flash is the file's (a complete update); else writes it took
};

void PrintTo(const BenchCase& c, std::ostream* out) {
  *out << c.name;
}

class TwoUnitBench : public testing::TestWithParam<BenchCase> {};

TEST_P(TwoUnitBench, OnlyTheTargetIsWritten) {
  const BenchCase& c = GetParam();
  TempDir dir;
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 1000);
  ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
  std::vector<std::string> arguments = {"update", dir.File("new.LDR"), "-y"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const CliRun run = RunCliUnderSim(c.devices, arguments, 2);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  ASSERT_EQ(run.records.size(), 2u);
  ASSERT_FALSE(run.records[0].empty());
  ASSERT_FALSE(run.records[1].empty());
  if (c.targetWrites == 0) {
    EXPECT_EQ(run.records[0].back(), FlashLine(file));
  } else {
    EXPECT_EQ(WritesIn(run.records[0]), c.targetWrites);
    EXPECT_NE(run.err.find("7001"), std::string::npos) << run.err;
  }
  EXPECT_EQ(WritesIn(run.records[1]), 0u);
  EXPECT_EQ(run.records[1].back(), "flash ");
}

INSTANTIATE_TEST_SUITE_P(
    Benches, TwoUnitBench,
    testing::Values(BenchCase{"NeighbourInItsLoader",
                              {"--device", "serial=7001,restart-ms=300,boot-after-ms=800", "--device",
                               "serial=7002,mode=loader,restart-ms=300,boot-after-ms=800"},
                              {"--serial", "7001"},
                              kExitDone,
                              0},
                    BenchCase{"NeighbourPluggedInDuringTheUpdate",
                              {"--device", "serial=7001,restart-ms=1500,boot-after-ms=800", "--device",
                               "serial=7002,mode=loader,plug-in-after-ms=1000"},
                              {},
                              kExitDone,
                              0},
                    // The hand-over is its one write: it came back as another unit, and is left alone.
                    BenchCase{
                        "TargetBackAsAnotherUnit",
                        {"--device", "serial=7001,restart-ms=300,change-at-restart=1,changed-serial=7099",
                         "--device", "serial=7002,mode=loader"},
                        {"--serial", "7001"},
                        kExitTransferFailed,
                        1}),
    testing::PrintToStringParamName());

// Two units with one serial number, each on its own USB port: --all updates each through a link of its own,
// which the port keeps to its unit.
TEST(SameSerial, UpdateAllWritesEachUnitOnce) {
  TempDir dir;
  const UpdateFileBuilder file = UpdateFileBuilder::ForVersion(203, 1000);
  ASSERT_TRUE(file.WriteTo(dir.File("new.LDR")));
  const CliRun run = RunCliUnderSim({"--device", "serial=7001,mode=loader,boot-after-ms=800", "--device",
                                     "serial=7001,mode=loader,boot-after-ms=800"},
                                    {"update", dir.File("new.LDR"), "-y", "--all", "--json"}, 2);
  EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
  for (const std::vector<std::string>& record : run.records) {
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back(), FlashLine(file));
    EXPECT_EQ(WritesIn(record), (1000u + 32 + 31) / 32) << "one pass, no block of the other's";
  }
}

// Two units with one serial number: --serial cannot tell which is meant, so neither is written.
TEST(SameSerial, IsRefusedWithSerialAndNamesBothNodes) {
  TempDir dir;
  ASSERT_TRUE(UpdateFileBuilder::ForVersion(203, 300).WriteTo(dir.File("new.LDR")));
  const CliRun run =
      RunCliUnderSim({"--device", "serial=7001,mode=loader", "--device", "serial=7001,mode=loader"},
                     {"update", dir.File("new.LDR"), "-y", "--serial", "7001", "--lang", "en"}, 2);
  EXPECT_EQ(run.exitCode, kExitSeveralControllers) << run.err;
  EXPECT_NE(run.err.find("/dev/hidraw0: 7001"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("/dev/hidraw1: 7001"), std::string::npos) << run.err;
  for (const std::vector<std::string>& record : run.records) {
    EXPECT_EQ(WritesIn(record), 0u);
  }
}

}  // namespace
