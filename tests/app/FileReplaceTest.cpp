/*
 * Checks what a replaced file looks like after success and after failure. The tests call
 * ReplaceFileContent directly or through IniSettingsStore, then look at the real directory: bytes,
 * mode, owner, inode and entries left behind. FaultyCalls wraps the system's calls so that a
 * chosen step fails with a chosen errno, and its counters show how often each step ran. The
 * remaining tests use real links, a named pipe, another user's files and a small file system
 * without room.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>

#include "SmallFilesystem.h"
#include "app/FileReplace.h"
#include "app/IniSettingsStore.h"

namespace {

// The settings file of the fault reports: a comment, four keys and a section of another program.
const std::string kSettings =
    "; window\n[MainSettings]\nMainTop=120\nMainLeft=80\nLang=1\nDebug=1\n[Other]\nKeepMe=yes\nAndMe=1\n";

// A file that cannot be opened yields a marker text, so a comparison does not take it for an empty
// file.
std::string ReadBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(unreadable)");
}

// A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
void WriteBytes(const std::string& path, const std::string& content) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(content.data(), static_cast<qint64>(content.size())),
            static_cast<qint64>(content.size()));
}

// Hidden and system entries are listed too, so a leftover with a leading dot, a pipe or a dangling
// link also shows up.
QStringList Entries(const std::string& directory) {
  return QDir(QString::fromStdString(directory))
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// lstat does not follow a link, so the result describes the link itself; the tests on links rely
// on that.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The six values a close saves.
const std::vector<SettingValue> kCloseValues = {
    {"MainSettings", "MainTop", "30"},   {"MainSettings", "MainLeft", "20"},
    {"MainSettings", "ActivePage", "0"}, {"MainSettings", "Lang", "0"},
    {"MainSettings", "Log", "0"},        {"MainSettings", "Debug", "0"},
};

// None is passed by no call, so choosing it means no fault. Count is not a step: it sizes the
// array of counters.
enum class Step { None, Create, Write, Sync, Close, Rename, SyncDirectory, Count };

// The system's own calls, counted, with writes of at most 16 bytes each (so that every content takes several)
// and one step failing with `error` after it succeeded `successes` times, `failures` times over.
class FaultyCalls {
 public:
  // With successes 1 and failures 1, the first call of the step works, the second fails and the
  // third works again. The default for failures amounts to failing from then on.
  FaultyCalls(Step failing, int error, int successes = 0, int failures = 1 << 30) {
    const FileCalls system = SystemFileCalls();
    const auto fails = [this, failing, error, successes, failures](Step step) {
      // Failed calls are counted as well, so a count above `successes` proves that the fault was
      // reached.
      const int count = ++counts_[static_cast<std::size_t>(step)];
      if (step == failing && count > successes && count <= successes + failures) {
        // The code under test reads errno as it would after a real system call.
        errno = error;
        return true;
      }
      return false;
    };
    calls.createNew = [=](const std::string& path) {
      return fails(Step::Create) ? -1 : system.createNew(path);
    };
    calls.write = [=](int fd, const char* data, std::size_t size) -> std::int64_t {
      return fails(Step::Write) ? -1 : system.write(fd, data, std::min<std::size_t>(size, 16));
    };
    calls.sync = [=](int fd) { return fails(Step::Sync) ? -1 : system.sync(fd); };
    // A close that fails has closed the file all the same, as on Linux.
    calls.close = [=](int fd) {
      // The real close comes first: the descriptor is not leaked, and errno keeps the injected
      // value.
      const int closed = system.close(fd);
      return fails(Step::Close) ? -1 : closed;
    };
    calls.rename = [=](const std::string& from, const std::string& to) {
      return fails(Step::Rename) ? -1 : system.rename(from, to);
    };
    // Removal is neither counted nor made to fail, so the cleanup after a fault can do its work.
    calls.remove = system.remove;
    calls.syncDirectory = [=](const std::string& directory) {
      return fails(Step::SyncDirectory) ? -1 : system.syncDirectory(directory);
    };
  }
  // The lambdas in `calls` hold this object's address; those of a copy would still count in the
  // original.
  FaultyCalls(const FaultyCalls&) = delete;
  FaultyCalls& operator=(const FaultyCalls&) = delete;

  int Count(Step step) const { return counts_[static_cast<std::size_t>(step)]; }

  // Whoever takes these calls must not outlive this object, which is why the tests declare it
  // before the store.
  FileCalls calls;

 private:
  std::array<int, static_cast<std::size_t>(Step::Count)> counts_{};
};

class FileReplace : public testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here keeps the test body from running without a directory.
    ASSERT_TRUE(directory.isValid());
    settings = Path("velt4on-update.ini");
  }
  std::string Path(const char* name) const { return directory.filePath(name).toStdString(); }

  // Each test has its own directory, deleted with everything in it when the fixture is destroyed.
  QTemporaryDir directory;
  std::string settings;
};

TEST_F(FileReplace, ASaveOfSixValuesLoadsOnceAndReplacesOnceThroughShortWrites) {
  WriteBytes(settings, kSettings);
  FaultyCalls faulty(Step::None, 0);
  IniSettingsStore store(settings, faulty.calls);
  ASSERT_TRUE(store.WriteValues(kCloseValues));
  // One creation, one sync and one rename for six values: they are saved together, not one by one.
  EXPECT_EQ(faulty.Count(Step::Create), 1);
  EXPECT_EQ(faulty.Count(Step::Rename), 1);
  EXPECT_EQ(faulty.Count(Step::Sync), 1);
  // The new content has 108 bytes, which takes at least seven writes of up to 16.
  EXPECT_GT(faulty.Count(Step::Write), 1);
  // Keys already there are changed in place; ActivePage and Log are new and go to the end of their
  // section, before [Other].
  EXPECT_EQ(ReadBytes(settings),
            "; window\n[MainSettings]\nMainTop=30\nMainLeft=20\nLang=0\nDebug=0\nActivePage=0\nLog=0\n"
            "[Other]\nKeepMe=yes\nAndMe=1\n");
  EXPECT_EQ(Entries(directory.path().toStdString()), QStringList{"velt4on-update.ini"});
}

TEST_F(FileReplace, ATakenNameForTheNewFileMakesItTryAnother) {
  WriteBytes(settings, kSettings);
  FaultyCalls faulty(Step::Create, EEXIST, 0, 2);
  EXPECT_TRUE(ReplaceFileContent(settings, "[MainSettings]\nLang=0\n", faulty.calls));
  // Two names are refused with EEXIST and the third is accepted.
  EXPECT_EQ(faulty.Count(Step::Create), 3);
  EXPECT_EQ(ReadBytes(settings), "[MainSettings]\nLang=0\n");
}

TEST_F(FileReplace, AWriteInterruptedByASignalIsTriedAgain) {
  WriteBytes(settings, kSettings);
  FaultyCalls faulty(Step::Write, EINTR, 1, 1);
  EXPECT_TRUE(ReplaceFileContent(settings, "[MainSettings]\nLang=0\n", faulty.calls));
  // The content has 22 bytes: 16 go out first, the second call is interrupted, and the third
  // writes the remaining 6.
  EXPECT_EQ(faulty.Count(Step::Write), 3);
  EXPECT_EQ(ReadBytes(settings), "[MainSettings]\nLang=0\n");
}

// One row of the fault table. The name becomes part of the test's name, so it must be unique and
// hold only characters that GoogleTest accepts there.
struct Fault {
  const char* name;
  Step step;
  int error;
  // How many calls of the step work before it starts to fail.
  int successes;
};

class FileReplaceFault : public FileReplace, public testing::WithParamInterface<Fault> {};

// Whatever step fails, the file keeps every byte and nothing is left beside it.
TEST_P(FileReplaceFault, LeavesTheFileAsItWas) {
  const Fault& fault = GetParam();
  WriteBytes(settings, kSettings);
  ASSERT_EQ(::chmod(settings.c_str(), 0640), 0);
  // An unchanged inode shows that the old file itself is still in place, not a copy with the same
  // bytes.
  const ino_t inode = StatOf(settings).st_ino;
  FaultyCalls faulty(fault.step, fault.error, fault.successes);
  IniSettingsStore store(settings, faulty.calls);
  EXPECT_FALSE(store.WriteValues(kCloseValues));
  EXPECT_EQ(ReadBytes(settings), kSettings);
  EXPECT_EQ(StatOf(settings).st_ino, inode);
  EXPECT_EQ(StatOf(settings).st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(directory.path().toStdString()), QStringList{"velt4on-update.ini"});
  // Without this the test would pass on a fault that never struck. For DiskFullAfterSomeWrites,
  // three writes pass 48 bytes and the count must reach at least four.
  EXPECT_GT(faulty.Count(fault.step), fault.successes) << "the fault was never reached";
}

// The directory sync is not in this table: it comes after the rename, when the old content is
// already gone, so it has a test of its own.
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
  WriteBytes(settings, kSettings);
  FaultyCalls faulty(Step::SyncDirectory, EIO);
  // False does not always mean that the old content is still there: here the new content is in
  // place, but the directory's sync failed.
  EXPECT_FALSE(ReplaceFileContent(settings, "[MainSettings]\nLang=0\n", faulty.calls));
  EXPECT_EQ(ReadBytes(settings), "[MainSettings]\nLang=0\n");
}

TEST_F(FileReplace, TheFileKeepsItsModeAndANewFileTakesTheUsualOne) {
  WriteBytes(settings, kSettings);
  // An uncommon mode, so that a file created with default permissions could not pass for one that
  // kept its mode.
  ASSERT_EQ(::chmod(settings.c_str(), 0604), 0);
  ASSERT_TRUE(ReplaceFileContent(settings, "new"));
  EXPECT_EQ(StatOf(settings).st_mode & 07777, 0604u);

  const std::string fresh = Path("fresh.ini");
  // The umask belongs to the whole process, so it is set for a known result and put back
  // afterwards: 0666 without the bits of 022 is 0644.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(ReplaceFileContent(fresh, "new"));
  ::umask(mask);
  EXPECT_EQ(StatOf(fresh).st_mode & 07777, 0644u);
  EXPECT_EQ(ReadBytes(fresh), "new");
}

// The user's own links are followed to the user's own files: the file is replaced and the link stays. A link
// that leads nowhere, or to anything but a file, is refused and nothing is written anywhere.
TEST_F(FileReplace, FollowsTheUsersLinksToFilesOnly) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link, what it holds (relative to the folder)
    const char* file;                                        // the file to be written, if any
    bool written;
  };
  // In the second case settings.ini leads to dots/link.ini, whose ../real.ini counts from dots,
  // not from the folder of the first link, and so ends at real.ini.
  const Case cases[] = {
      {"a link to a file", {{"settings.ini", "@/dots/real.ini"}}, "dots/real.ini", true},
      {"a relative link through a second one",
       {{"settings.ini", "dots/link.ini"}, {"dots/link.ini", "../real.ini"}},
       "real.ini",
       true},
      {"a link that leads nowhere", {{"settings.ini", "missing.ini"}}, nullptr, false},
      {"a link to a folder", {{"settings.ini", "dots"}}, nullptr, false},
      {"a loop of links", {{"settings.ini", "other.ini"}, {"other.ini", "settings.ini"}}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto in = [&](const char* name) { return folder.filePath(name).toStdString(); };
    ASSERT_TRUE(QDir(folder.path()).mkdir("dots"));
    for (const auto& [link, target] : c.links) {
      // A leading "@/" stands for the case's own folder and makes the link absolute; other targets
      // are stored as they are, relative to the link.
      const std::string holds = target[0] == '@' ? in(target + 2) : std::string(target);
      // symlink does not need its target to exist, so loops, dead ends and links made before their
      // files can all be set up.
      ASSERT_EQ(::symlink(holds.c_str(), in(link).c_str()), 0);
    }
    if (c.file != nullptr) {
      WriteBytes(in(c.file), kSettings);
      ASSERT_EQ(::chmod(in(c.file).c_str(), 0600), 0);
    }
    // Both folders are listed, because a new file could be left beside the link or beside the file
    // it leads to.
    const QStringList before = Entries(folder.path().toStdString()) + Entries(in("dots"));

    EXPECT_EQ(ReplaceFileContent(in("settings.ini"), "[MainSettings]\nLang=0\n"), c.written);
    // Renaming onto the link's own name would have put a plain file here.
    EXPECT_TRUE(S_ISLNK(StatOf(in("settings.ini")).st_mode));
    EXPECT_EQ(Entries(folder.path().toStdString()) + Entries(in("dots")), before);
    if (c.file != nullptr) {
      EXPECT_EQ(ReadBytes(in(c.file)), c.written ? "[MainSettings]\nLang=0\n" : kSettings);
      EXPECT_EQ(StatOf(in(c.file)).st_mode & 07777, 0600u);
    }
  }
}

// A plain open of a pipe blocks until its other end is opened, and nobody does that here: code
// that opened it so would hang instead of failing.
TEST_F(FileReplace, ANamedPipeIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  EXPECT_FALSE(ReplaceFileContent(settings, "[MainSettings]\nLang=0\n"));
  EXPECT_TRUE(S_ISFIFO(StatOf(settings).st_mode));
}

// Root's saves never write into another user's file through a link, whoever planted it; a file of another
// user that is the settings file itself keeps its owner.
TEST_F(FileReplace, AsRootOtherUsersLinksAndFilesAreNeverWrittenThrough) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving files to another user takes root";
  }
  constexpr uid_t kOther = 65534;
  const std::string theirs = Path("theirs.ini");
  const std::string mine = Path("mine.ini");
  WriteBytes(theirs, kSettings);
  WriteBytes(mine, kSettings);
  ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 0640), 0);

  struct Case {
    const char* name;
    // A reference to one of the two paths above, which outlive the table.
    const std::string& target;
    bool linkIsTheirs;
  };
  const Case links[] = {
      {"root's link to another user's file", theirs, false},
      {"another user's link to root's file", mine, true},
      {"another user's link to their file", theirs, true},
  };
  for (const Case& c : links) {
    SCOPED_TRACE(c.name);
    // The cases share one link name, so the previous link is removed first; in the first round
    // there is none, and the result is ignored.
    const std::string link = Path("link.ini");
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
    if (c.linkIsTheirs) {
      // lchown changes the owner of the link itself; chown would follow it and change the target.
      ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
    }
    EXPECT_FALSE(ReplaceFileContent(link, "[MainSettings]\nLang=0\n"));
    // Both files are checked in each case, not just the one the link leads to.
    EXPECT_EQ(ReadBytes(theirs), kSettings);
    EXPECT_EQ(ReadBytes(mine), kSettings);
    EXPECT_EQ(StatOf(theirs).st_uid, kOther);
  }

  // Named directly, the same file is replaced. A file newly created by root would belong to root,
  // so owner, group and mode must be carried over.
  ASSERT_TRUE(ReplaceFileContent(theirs, "[MainSettings]\nLang=0\n"));
  const struct stat replaced = StatOf(theirs);
  EXPECT_EQ(replaced.st_uid, kOther);
  EXPECT_EQ(replaced.st_gid, kOther);
  EXPECT_EQ(replaced.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(theirs), "[MainSettings]\nLang=0\n");
}

// A real file system that runs out: of room for data (the new file's first write fails), or of room for
// another file (the new file cannot be created).
TEST(FileReplaceOnAFullDisk, TheSaveFailsAndTheFileKeepsEveryByte) {
  struct Case {
    const char* name;
    const char* options;
    // Whether the room left after writing the settings file is used up before the save.
    bool fill;
    std::string content;
  };
  // The settings take 90 bytes, so 4000 semicolons follow in the second case, as one long comment
  // line. With nr_inodes=2 the root folder and the settings file leave no inode for another file.
  const Case cases[] = {
      {"no room for data", "size=64k", true, kSettings},
      {"no room for data, a file of 4090 bytes", "size=64k", true,
       kSettings + std::string(4090 - kSettings.size(), ';')},
      {"no room for another file", "size=64k,nr_inodes=2", false, kSettings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallFilesystem disk(c.options);
    if (!disk.Mounted()) {
      // The skip leaves the whole test, so the cases after this one are not run either.
      GTEST_SKIP() << "no file system of the test's own: " << disk.Error();
    }
    const std::string settings = disk.Path("velt4on-update.ini");
    WriteBytes(settings, c.content);
    // Makes sure that the starting content fitted on the disk; otherwise the comparison after the
    // save would mean nothing.
    ASSERT_EQ(ReadBytes(settings).size(), c.content.size());
    if (c.fill) {
      ASSERT_TRUE(disk.Fill());
    }
    // Listed after the filling, so that whatever the filling added is not taken for a leftover of
    // the save.
    const QStringList before = Entries(disk.Path(""));

    // No calls are passed in, so the errors come from the file system and not from FaultyCalls.
    IniSettingsStore store(settings);
    EXPECT_FALSE(store.WriteValues(kCloseValues));
    EXPECT_EQ(ReadBytes(settings), c.content);
    EXPECT_EQ(Entries(disk.Path("")), before);
  }
}

}  // namespace
