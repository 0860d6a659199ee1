// The controller's udev rule under a real systemd-udevd in the guest kernel, on the node the kernel made
// for the USB device. The daemon and its rules belong to the copy outside velt4on-usb; the copy inside it
// looks at the node once udev has settled. Granting through the uaccess tag needs logind and an active seat,
// which the guest has not: the tag itself is what is checked.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "SimProcess.h"
#include "app/MainForm.h"
#include "link/DeviceHandle.h"
#include "link/HidapiTransport.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kProjectRule = std::string(VELT4ON_SOURCE_DIR) + "/dist/linux/70-velt4on.rules";
const std::string kRulesDir = "/run/udev/rules.d";
const std::string kNode = "/dev/hidraw0";
const std::string kGroupRule =
    "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"2016\", GROUP=\"4321\", "
    "MODE=\"0660\"\n";
constexpr gid_t kGrantedGroup = 4321;
constexpr uid_t kMember = 4321;
constexpr uid_t kStranger = 4322;

std::string UdevRoot() {
  const char* root = std::getenv("VELT4ON_VM_UDEV");
  return root != nullptr ? root : "";
}

// The guest's root is the host's, entered by chroot; udev's tools ignore requests in a chroot unless told.
std::string Udevadm() {
  return "SYSTEMD_IGNORE_CHROOT=1 " + UdevRoot() + "/bin/udevadm";
}

// A command's standard output.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    for (std::size_t count; (count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
      text.append(buffer.data(), count);
    }
    pclose(pipe);
  }
  return text;
}

void Settle() {
  ASSERT_EQ(std::system((Udevadm() + " settle --timeout=30").c_str()), 0);
}

// open() of the node by a process of `uid` whose only group is `gid`: 0, or the errno.
int OpenAs(uid_t uid, gid_t gid) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(1, &gid) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) {
      _exit(255);
    }
    const int fd = open(kNode.c_str(), O_RDWR);
    _exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

// systemd-udevd from the unpacked package, with the given rules in /run/udev/rules.d, for one test.
class UdevDaemon {
 public:
  explicit UdevDaemon(const std::vector<std::pair<std::string, std::string>>& rules) {
    std::filesystem::create_directories(kRulesDir);
    for (const auto& [name, text] : rules) {
      std::ofstream(kRulesDir + "/" + name) << text;
      written_.push_back(kRulesDir + "/" + name);
    }
    pid_ = StartProcess({UdevRoot() + "/lib/systemd/systemd-udevd"}, {"SYSTEMD_IGNORE_CHROOT=1"});
    running_ = pid_ > 0 && WaitUntil([] { return std::filesystem::exists("/run/udev/control"); }, 30);
  }
  ~UdevDaemon() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitProcess(pid_, 10);
    }
    for (const std::string& path : written_) {
      std::filesystem::remove(path);
    }
    std::error_code ignored;
    std::filesystem::remove("/run/udev/control", ignored);
  }
  bool Running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
  std::vector<std::string> written_;
};

std::string ProjectRuleText() {
  return ReadTextFile(kProjectRule);
}

class UdevRule : public testing::Test {
 protected:
  void SetUp() override {
    if (UnderSim()) {
      NoteTestRanUnderSim();
      return;
    }
    ASSERT_FALSE(UdevRoot().empty()) << "runs in the guest kernel: scripts/vm";
  }

  // Starts udevd with `rules`, then runs this test again under velt4on-usb.
  void RunWithRules(const std::vector<std::pair<std::string, std::string>>& rules) {
    UdevDaemon daemon(rules);
    ASSERT_TRUE(daemon.Running());
    EXPECT_EQ(RunCurrentTestUnderSim({}), 0);
  }
};

TEST_F(UdevRule, TagsTheControllerNodeForTheSeatUserAndOpensItToNobodyElse) {
  if (!UnderSim()) {
    if (!std::filesystem::exists(kProjectRule)) {
      GTEST_SKIP() << kProjectRule << " is not in the source tree";
    }
    RunWithRules({{"70-velt4on.rules", ProjectRuleText()}});
    return;
  }
  Settle();
  const std::string properties = Output(Udevadm() + " info --query=property --name=" + kNode);
  EXPECT_THAT(properties, HasSubstr(":uaccess:")) << properties;
  struct stat node {};
  ASSERT_EQ(stat(kNode.c_str(), &node), 0);
  EXPECT_EQ(node.st_mode & 0007, 0u) << std::oct << node.st_mode;
  EXPECT_EQ(OpenAs(kStranger, kStranger), EACCES);
}

TEST_F(UdevRule, AGroupRuleLetsItsMembersOpenTheNode) {
  if (!UnderSim()) {
    std::vector<std::pair<std::string, std::string>> rules = {{"71-velt4on-group.rules", kGroupRule}};
    if (std::filesystem::exists(kProjectRule)) {
      rules.emplace_back("70-velt4on.rules", ProjectRuleText());
    }
    RunWithRules(rules);
    return;
  }
  Settle();
  struct stat node {};
  ASSERT_EQ(stat(kNode.c_str(), &node), 0);
  EXPECT_EQ(node.st_gid, kGrantedGroup);
  EXPECT_EQ(node.st_mode & 0777, 0660u) << std::oct << node.st_mode;
  EXPECT_EQ(OpenAs(kMember, kGrantedGroup), 0);
  EXPECT_EQ(OpenAs(kStranger, kStranger), EACCES);
}

// Without a rule that grants this user the node, the window run by that user finds the controller but cannot
// open it: it stays disconnected, whatever its status bar says about why.
TEST_F(UdevRule, WithoutAGrantTheWindowSaysSoAndNamesTheRule) {
  if (!UnderSim()) {
    std::vector<std::pair<std::string, std::string>> rules;
    if (std::filesystem::exists(kProjectRule)) {
      rules.emplace_back("70-velt4on.rules", ProjectRuleText());
    }
    RunWithRules(rules);
    return;
  }
  Settle();
  ASSERT_EQ(OpenAs(kStranger, kStranger), EACCES);
  ASSERT_EQ(setgroups(0, nullptr), 0);
  ASSERT_EQ(setresgid(kStranger, kStranger, kStranger), 0);
  ASSERT_EQ(setresuid(kStranger, kStranger, kStranger), 0);

  TempDir dir;
  const std::string settings = dir.File("velt4on-update.ini");
  std::ofstream(settings) << "[MainSettings]\nLang=1\n";
  HidapiTransport hidapi;
  {
    TMainForm form(hidapi, settings);
    form.show();
    // The monitor polls every 200 ms: a few seconds give it many chances to connect.
    QTest::qWait(3000);
    const std::string status = form.StatusText();
    std::cout << "status: " << status << "\nlog: " << form.Memo->toPlainText().toStdString() << "\n";
    EXPECT_EQ(status, "No permission to access the controller: install the udev rule 70-velt4on.rules");
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    EXPECT_THAT(form.Memo->toPlainText().toStdString(), Not(HasSubstr("Controller is connected")));
    EXPECT_THAT(form.Memo->toPlainText().toStdString(), HasSubstr("70-velt4on.rules"));
  }
}

}  // namespace
