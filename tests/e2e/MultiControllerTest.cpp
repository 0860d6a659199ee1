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

}  // namespace
