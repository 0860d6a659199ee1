/*
 * Checks that replacing the settings file either puts the whole new content in place or, when a
 * step up to the rename fails, leaves the old file untouched with nothing beside it. FaultyCalls
 * wraps the system's file calls, counts them and makes a chosen one fail; its calls member is
 * handed to ReplaceFileContent or to an IniSettingsStore, so the code under test works on real
 * files in a scratch folder. The tests then look at the folder and the counts. The directory sync
 * comes after the rename, so its failure is tested apart from the others.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "FileReplaceFixture.h"
#include "settings/FileReplace.h"

namespace {

#ifndef _WIN32
// Uses lstat, so a symbolic link would be described itself and not its target. The structure
// starts zeroed, so a failed call returns zeros and not stray memory.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}
#endif

// None is passed to no call and so makes nothing fail; Count is only the size of the counter array
// and must stay last.
enum class Step { None, Create, Write, Sync, Close, Rename, SyncDirectory, Count };

// The system's own calls, counted, with writes of at most 16 bytes each (so that every content takes several)
// and one step failing with `error` after it succeeded `successes` times, `failures` times over.
class FaultyCalls {
 public:
  // The default for failures is so large that the step goes on failing however often it is
  // retried.
  FaultyCalls(Step failing, int error, int successes = 0, int failures = 1 << 30) {
    const FileCalls system = SystemFileCalls();
    const auto fails = [this, failing, error, successes, failures](Step step) {
      const int count = ++counts_[static_cast<std::size_t>(step)];
      // The call is counted first, then checked against the window. With one success and one
      // failure, call 1 passes, call 2 fails and call 3 passes again.
      if (step == failing && count > successes && count <= successes + failures) {
        errno = error;
        return true;
      }
      return false;
    };
    calls.createNew = [=](const std::string& path) {
      // A failing step skips the system call altogether, so errno still holds the chosen error
      // when the caller reads it.
      return fails(Step::Create) ? -1 : system.createNew(path);
    };
    calls.write = [=](int fd, const char* data, std::size_t size) -> std::int64_t {
      return fails(Step::Write) ? -1 : system.write(fd, data, std::min<std::size_t>(size, 16));
    };
    calls.sync = [=](int fd) { return fails(Step::Sync) ? -1 : system.sync(fd); };
    // A close that fails has closed the file all the same, as on Linux.
    calls.close = [=](int fd) {
      const int closed = system.close(fd);
      return fails(Step::Close) ? -1 : closed;
    };
    calls.rename = [=](const std::string& from, const std::string& to) {
      return fails(Step::Rename) ? -1 : system.rename(from, to);
    };
    // Removal is neither counted nor made to fail, so the clean-up after a fault can do its work.
    calls.remove = system.remove;
    calls.syncDirectory = [=](const std::string& directory) {
      return fails(Step::SyncDirectory) ? -1 : system.syncDirectory(directory);
    };
  }
  // The lambdas hold this object's address to reach its counters; a copy would go on counting in
  // the original.
  FaultyCalls(const FaultyCalls&) = delete;
  FaultyCalls& operator=(const FaultyCalls&) = delete;

  int Count(Step step) const { return counts_[static_cast<std::size_t>(step)]; }

  FileCalls calls;

 private:
  std::array<int, static_cast<std::size_t>(Step::Count)> counts_{};
};

TEST_F(FileReplace, ASaveOfSixValuesLoadsOnceAndReplacesOnceThroughShortWrites) {
  ASSERT_TRUE(WriteBytes(settings, kSettings));
  FaultyCalls faulty(Step::None, 0);
  IniSettingsStore store(settings, faulty.calls);
  ASSERT_TRUE(store.WriteValues(kCloseValues));
  EXPECT_EQ(faulty.Count(Step::Create), 1);
  EXPECT_EQ(faulty.Count(Step::Rename), 1);
  EXPECT_EQ(faulty.Count(Step::Sync), 1);
  // The new content is 108 bytes, so at 16 bytes a call it takes at least seven writes.
  EXPECT_GT(faulty.Count(Step::Write), 1);
  // Keys already there change in place; ActivePage and Log are new and go to the end of their
  // section, before [Other].
  EXPECT_EQ(ReadBytes(settings),
            "; window\n[MainSettings]\nMainTop=30\nMainLeft=20\nLang=0\nDebug=0\nActivePage=0\nLog=0\n"
            "[Other]\nKeepMe=yes\nAndMe=1\n");
  EXPECT_EQ(Entries(directory.Path()), std::vector<std::string>{"velt4on-update.ini"});
}

TEST_F(FileReplace, ATakenNameForTheNewFileMakesItTryAnother) {
  ASSERT_TRUE(WriteBytes(settings, kSettings));
  // The first two names are reported as taken, so the third create is the one that succeeds.
  FaultyCalls faulty(Step::Create, EEXIST, 0, 2);
  EXPECT_TRUE(ReplaceFileContent(settings, "[MainSettings]\nLang=0\n", faulty.calls));
  EXPECT_EQ(faulty.Count(Step::Create), 3);
  EXPECT_EQ(ReadBytes(settings), "[MainSettings]\nLang=0\n");
}

TEST_F(FileReplace, AWriteInterruptedByASignalIsTriedAgain) {
  ASSERT_TRUE(WriteBytes(settings, kSettings));
  // The 22 bytes go out as 16, then an interrupted call, then the remaining 6: three calls, with
  // nothing lost or written twice.
  FaultyCalls faulty(Step::Write, EINTR, 1, 1);
  EXPECT_TRUE(ReplaceFileContent(settings, "[MainSettings]\nLang=0\n", faulty.calls));
  EXPECT_EQ(faulty.Count(Step::Write), 3);
  EXPECT_EQ(ReadBytes(settings), "[MainSettings]\nLang=0\n");
}

struct Fault {
  const char* name;
  Step step;
  int error;
  int successes;
};

// Takes only the parameter interface, because FileReplace already derives from testing::Test and
// TestWithParam would bring in a second one.
class FileReplaceFault : public FileReplace, public testing::WithParamInterface<Fault> {};

// Whatever step fails, the file keeps every byte and nothing is left beside it.
TEST_P(FileReplaceFault, LeavesTheFileAsItWas) {
  const Fault& fault = GetParam();
  ASSERT_TRUE(WriteBytes(settings, kSettings));
#ifndef _WIN32
  ASSERT_EQ(::chmod(settings.c_str(), 0640), 0);
  // The content alone could not tell an untouched file from one replaced by an equal copy; the
  // inode number can.
  const ino_t inode = StatOf(settings).st_ino;
#endif
  FaultyCalls faulty(fault.step, fault.error, fault.successes);
  IniSettingsStore store(settings, faulty.calls);
  EXPECT_FALSE(store.WriteValues(kCloseValues));
  EXPECT_EQ(ReadBytes(settings), kSettings);
#ifndef _WIN32
  EXPECT_EQ(StatOf(settings).st_ino, inode);
  EXPECT_EQ(StatOf(settings).st_mode & 07777, 0640u);
#endif
  EXPECT_EQ(Entries(directory.Path()), std::vector<std::string>{"velt4on-update.ini"});
  EXPECT_GT(faulty.Count(fault.step), fault.successes) << "the fault was never reached";
}

// DiskFullAfterSomeWrites lets three writes through, at most 48 of the 108 bytes, so a partly
// written new file has to be removed. The names become parts of test names and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryStep, FileReplaceFault,
                         testing::Values(Fault{"NoNewFile", Step::Create, ENOSPC, 0},
                                         Fault{"NoRoomForTheFirstWrite", Step::Write, ENOSPC, 0},
                                         Fault{"DiskFullAfterSomeWrites", Step::Write, ENOSPC, 3},
                                         Fault{"SyncFails", Step::Sync, EIO, 0},
                                         Fault{"CloseFails", Step::Close, EIO, 0},
                                         Fault{"RenameFails", Step::Rename, EXDEV, 0}),
                         [](const testing::TestParamInfo<Fault>& fault) {
                           return std::string(fault.param.name);
                         });

TEST_F(FileReplace, AFailedSyncOfTheDirectoryIsReportedAfterTheRename) {
  ASSERT_TRUE(WriteBytes(settings, kSettings));
  FaultyCalls faulty(Step::SyncDirectory, EIO);
  // False does not mean here that the old content is still there: the rename has already taken
  // effect.
  EXPECT_FALSE(ReplaceFileContent(settings, "[MainSettings]\nLang=0\n", faulty.calls));
  EXPECT_EQ(ReadBytes(settings), "[MainSettings]\nLang=0\n");
}

// Paths are UTF-8 on every system: a name outside the ANSI code page is replaced in place too.
TEST_F(FileReplace, ReplacesAFileWithACyrillicName) {
  const std::string cyrillic = Path("настройки.ini");
  ASSERT_TRUE(WriteBytes(cyrillic, kSettings));
  EXPECT_TRUE(ReplaceFileContent(cyrillic, "[MainSettings]\nLang=0\n"));
  EXPECT_EQ(ReadBytes(cyrillic), "[MainSettings]\nLang=0\n");
  EXPECT_EQ(Entries(directory.Path()), std::vector<std::string>{"настройки.ini"});
}

}  // namespace
