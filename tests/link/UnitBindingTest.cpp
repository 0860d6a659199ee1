// A link bound to one unit talks to that controller alone, however the bus is laid out: it passes over
// neighbours found first, units of the same serial number on other ports, and a unit that came back as
// another; where no port tells two units of one identity apart, it takes neither.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ControllerRig.h"
#include "link/ControllerLink.h"
#include "link/UnitIdentity.h"
#include "sim/EmulatedController.h"
#include "sim/SimTransport.h"

namespace {

struct BusUnit {
  std::uint32_t serial;
  std::string port;
};

struct BindingCase {
  const char* name;
  std::vector<BusUnit> bus;  // in enumeration order
  UnitIdentity bound;
  int answers;  // index of the unit the link must reach; -1: none
  bool ambiguous;
};

void PrintTo(const BindingCase& c, std::ostream* out) {
  *out << c.name;
}

UnitIdentity Unit(std::uint32_t serial, std::string port) {
  ControllerConfig defaults;
  return UnitIdentity{serial, defaults.deviceCode, defaults.deviceType, std::move(port)};
}

class BoundLink : public testing::TestWithParam<BindingCase> {};

TEST_P(BoundLink, ReachesItsUnitAndNoOther) {
  const BindingCase& c = GetParam();
  ControllerRig rig;
  for (std::size_t i = 0; i < c.bus.size(); ++i) {
    ControllerConfig config;
    config.mode = ControllerMode::Loader;
    config.serialNumber = c.bus[i].serial;
    SimDeviceSpec spec;
    spec.path = "sim-" + std::to_string(i);
    spec.port = c.bus[i].port;
    rig.Add(config, spec);
  }
  rig.link.BindUnit(c.bound);

  const std::uint8_t block[32] = {1, 2, 3};
  const LinkResult wrote = rig.link.WriteCommand(CommandWriteImage, 0, block, sizeof block);

  EXPECT_EQ(rig.link.UnitAmbiguous(), c.ambiguous);
  EXPECT_EQ(wrote, c.answers >= 0 ? LinkOk : LinkDisconnected);
  for (std::size_t i = 0; i < rig.controllers.size(); ++i) {
    const bool reached = static_cast<int>(i) == c.answers;
    EXPECT_EQ(ImageWrites(rig.controllers[i]).size(), reached ? 1u : 0u) << "unit " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buses, BoundLink,
    testing::Values(
        BindingCase{"NeighbourFoundFirst", {{7002, "1-1"}, {7001, "1-2"}}, Unit(7001, "1-2"), 1, false},
        BindingCase{"SameSerialOnAnotherPort", {{5, "1-1"}, {5, "1-2"}}, Unit(5, "1-2"), 1, false},
        BindingCase{"OwnPortNowHoldsAnotherUnit", {{9, "1-1"}}, Unit(5, "1-1"), -1, false},
        BindingCase{"OwnSerialOnAnotherPortOnly", {{5, "1-2"}}, Unit(5, "1-1"), -1, false},
        BindingCase{"NoPortsOneMatch", {{1, ""}, {5, ""}}, Unit(5, ""), 1, false},
        BindingCase{"NoPortsTwoMatches", {{5, ""}, {5, ""}}, Unit(5, ""), -1, true}),
    testing::PrintToStringParamName());

// Another device code or type is another unit, whatever its serial number.
TEST(UnitIdentity, SerialCodeAndTypeAllCount) {
  DeviceInfo info;
  info.SetSerialNumber(5);
  info.SetDeviceCode(7);
  info.SetDeviceType(2);
  const UnitIdentity unit = UnitIdentity::Of(info, "1-1");
  EXPECT_TRUE(unit.Describes(info));
  for (const auto& change :
       {+[](DeviceInfo& i) { i.SetSerialNumber(6); }, +[](DeviceInfo& i) { i.SetDeviceCode(8); },
        +[](DeviceInfo& i) { i.SetDeviceType(3); }}) {
    DeviceInfo other = info;
    change(other);
    EXPECT_FALSE(unit.Describes(other));
  }
}

// A unit that comes back from its restart as another is not followed: nothing is written to it.
TEST(BoundLinkRestart, AUnitBackAsAnotherIsNotTheUnit) {
  ControllerRig rig;
  ControllerConfig config;
  config.mode = ControllerMode::Loader;
  config.restartAwayMs = 100;
  config.changeOnRestart.restart = 1;
  config.changeOnRestart.serialNumber = 7099;
  EmulatedController& controller = rig.Add(config);
  DeviceInfo info;
  ASSERT_EQ(rig.link.ReadInfo(info), LinkOk);
  rig.link.BindUnit(rig.link.UnitOfHeldHandle(info));

  ASSERT_EQ(rig.link.WriteCommand(CommandReset, 0, nullptr, 0), LinkOk);
  rig.env.RunFor(500);
  EXPECT_EQ(rig.link.ReadInfo(info), LinkDisconnected);
  const std::uint8_t block[32] = {};
  EXPECT_EQ(rig.link.WriteCommand(CommandWriteImage, 0, block, sizeof block), LinkDisconnected);

  EXPECT_EQ(controller.Traffic().writesWhileChanged, 0u);
  rig.link.ReleaseUnit();
  EXPECT_EQ(rig.link.WriteCommand(CommandWriteImage, 0, block, sizeof block), LinkOk)
      << "unbound, the link takes the controller there";
}

// Where ports name every unit no other interface is asked; without them, a twin is found.
TEST(BoundLinkTwins, FoundOnlyWhereNoPortTellsThemApart) {
  for (const bool ports : {true, false}) {
    ControllerRig rig;
    SimDeviceSpec first;
    first.path = "a";
    first.port = ports ? "1-1" : "";
    SimDeviceSpec second = first;
    second.path = "b";
    second.port = ports ? "1-2" : "";
    EmulatedController& own = rig.Add({}, first);
    EmulatedController& twin = rig.Add({}, second);
    DeviceInfo info;
    ASSERT_EQ(rig.link.ReadInfo(info), LinkOk);
    const UnitPin pin(rig.link, rig.link.UnitOfHeldHandle(info));
    const std::uint64_t ownReads = own.Traffic().sets;

    EXPECT_EQ(rig.link.UnitHasTwin(), !ports) << (ports ? "with ports" : "without ports");
    EXPECT_EQ(twin.Traffic().sets, ports ? 0u : 1u);
    EXPECT_EQ(own.Traffic().sets, ownReads) << "the unit held is not asked again";
  }
}

}  // namespace
