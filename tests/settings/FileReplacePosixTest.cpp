#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileReplaceFixture.h"
#include "SmallFilesystem.h"
#include "settings/FileReplace.h"

// What only a POSIX system has: modes and owners, symbolic links, named pipes, a full file system.
namespace {

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST_F(FileReplace, TheFileKeepsItsModeAndANewFileTakesTheUsualOne) {
  ASSERT_TRUE(WriteBytes(settings, kSettings));
  ASSERT_EQ(::chmod(settings.c_str(), 0604), 0);
  ASSERT_TRUE(ReplaceFileContent(settings, "new"));
  EXPECT_EQ(StatOf(settings).st_mode & 07777, 0604u);

  const std::string fresh = Path("fresh.ini");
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
    ScratchDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const auto in = [&](const char* name) { return folder.FilePath(name); };
    ASSERT_TRUE(std::filesystem::create_directory(in("dots")));
    for (const auto& [link, target] : c.links) {
      const std::string holds = target[0] == '@' ? in(target + 2) : std::string(target);
      ASSERT_EQ(::symlink(holds.c_str(), in(link).c_str()), 0);
    }
    if (c.file != nullptr) {
      ASSERT_TRUE(WriteBytes(in(c.file), kSettings));
      ASSERT_EQ(::chmod(in(c.file).c_str(), 0600), 0);
    }
    const auto everything = [&] {
      std::vector<std::string> names = Entries(folder.Path());
      for (const std::string& name : Entries(in("dots"))) {
        names.push_back("dots/" + name);
      }
      return names;
    };
    const std::vector<std::string> before = everything();

    EXPECT_EQ(ReplaceFileContent(in("settings.ini"), "[MainSettings]\nLang=0\n"), c.written);
    EXPECT_TRUE(S_ISLNK(StatOf(in("settings.ini")).st_mode));
    EXPECT_EQ(everything(), before);
    if (c.file != nullptr) {
      EXPECT_EQ(ReadBytes(in(c.file)), c.written ? "[MainSettings]\nLang=0\n" : kSettings);
      EXPECT_EQ(StatOf(in(c.file)).st_mode & 07777, 0600u);
    }
  }
}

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
  ASSERT_TRUE(WriteBytes(theirs, kSettings));
  ASSERT_TRUE(WriteBytes(mine, kSettings));
  ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 0640), 0);

  struct Case {
    const char* name;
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
    const std::string link = Path("link.ini");
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
    if (c.linkIsTheirs) {
      ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
    }
    EXPECT_FALSE(ReplaceFileContent(link, "[MainSettings]\nLang=0\n"));
    EXPECT_EQ(ReadBytes(theirs), kSettings);
    EXPECT_EQ(ReadBytes(mine), kSettings);
    EXPECT_EQ(StatOf(theirs).st_uid, kOther);
  }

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
    bool fill;
    std::string content;
  };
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
      GTEST_SKIP() << "no file system of the test's own: " << disk.Error();
    }
    const std::string settings = disk.Path("velt4on-update.ini");
    ASSERT_TRUE(WriteBytes(settings, c.content));
    ASSERT_EQ(ReadBytes(settings).size(), c.content.size());
    if (c.fill) {
      ASSERT_TRUE(disk.Fill());
    }
    const std::vector<std::string> before = Entries(disk.Path(""));

    IniSettingsStore store(settings);
    EXPECT_FALSE(store.WriteValues(kCloseValues));
    EXPECT_EQ(ReadBytes(settings), c.content);
    EXPECT_EQ(Entries(disk.Path("")), before);
  }
}

}  // namespace
