// Why an update file is turned away, as velt4on-cli says it: the reason's code, its text with the full path,
// and what was learnt of the file on the way.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "ControllerRig.h"
#include "cli/UpdateRefusal.h"
#include "lang/Language.h"
#include "sim/UpdateFileBuilder.h"

namespace {

// Puts a path of each kind in front of ExamineUpdateFile and checks the facts it returns, then the
// sentence FileRefusalText makes of them. Two tables drive most of it: one of ordinary files,
// whose cases build the file and the expected text together, and one of special paths on systems
// other than Windows. The remaining tests cover the Russian texts, system errors, quoting of names
// and Windows device paths. The language is shared by the whole process, so tests that compare
// texts set it themselves.
std::string Hex(std::uint16_t value) {
  // "0x", four digits and the terminator take 7 of the 8 bytes.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
  return text;
}

// One path and what examining it must give. The maker fills in the expected text because a
// checksum message depends on the bytes it has just written. The size is absent when there is no
// file to measure, as for a missing path or a directory, and zero for an empty file. The header
// counts as read even when the checksum then fails, but not when the size alone turns the file
// away.
struct FileCase {
  const char* name;
  // Makes the file in the folder and returns its path, and the text expected after "PATH: ".
  std::function<std::string(ControllerRig& rig, std::string& expected)> make;
  Refusal refusal;
  std::optional<std::int64_t> size;
  bool headerRead;
};

void PrintTo(const FileCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliFileRefusal : public ::testing::TestWithParam<FileCase> {};

// The maker has to run first, since it creates the file and sets the expected text. The full path
// is compared with a purely textual normalisation, which resolves dots without looking at the
// disk. An accepted file has no refusal text, so the last check is left out for it.
TEST_P(CliFileRefusal, NamesTheReasonWithTheFullPath) {
  ControllerRig rig;
  SetLanguageIndex(1);
  std::string expected;
  const std::string path = GetParam().make(rig, expected);
  const UpdateFileFacts facts = ExamineUpdateFile(path);
  EXPECT_EQ(facts.refusal, GetParam().refusal);
  EXPECT_EQ(facts.fullPath, std::filesystem::path(path).lexically_normal().string());
  EXPECT_EQ(facts.size, GetParam().size);
  EXPECT_EQ(facts.header.has_value(), GetParam().headerRead);
  if (GetParam().refusal != Refusal::None) {
    EXPECT_EQ(FileRefusalText(facts), facts.fullPath + ": " + expected);
  }
}

// Writes a file of the given size filled with one repeated byte, for cases where the size alone
// decides and the contents must not matter.
std::string WriteBytes(ControllerRig& rig, const char* name, std::size_t size) {
  return rig.Write(name, std::vector<std::uint8_t>(size, 0x5A));
}

// The sizes sit on both sides of each limit: 10 and 11 bytes at the bottom, 8192 and 8193 at the
// top. The builder adds 10 bytes to the length it is given, so 100 makes a file of 110.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliFileRefusal,
    ::testing::Values(FileCase{"Missing",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "no such file";
                                 return (rig.Directory() / "missing.LDR").string();
                               },
                               Refusal::Missing, std::nullopt, false},
                      FileCase{"InAMissingFolder",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "no such file";
                                 return (rig.Directory() / "nowhere" / "fw.LDR").string();
                               },
                               Refusal::Missing, std::nullopt, false},
                      FileCase{"Directory",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "is a directory";
                                 return rig.Directory().string();
                               },
                               Refusal::Directory, std::nullopt, false},
                      FileCase{"Empty",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "size 0 is below the minimum of 11 bytes";
                                 return WriteBytes(rig, "empty.LDR", 0);
                               },
                               Refusal::TooSmall, 0, false},
                      FileCase{"HeaderAndChecksumOnly",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "size 10 is below the minimum of 11 bytes";
                                 return WriteBytes(rig, "ten.LDR", 10);
                               },
                               Refusal::TooSmall, 10, false},
                      FileCase{"OneByteTooLarge",
                               [](ControllerRig& rig, std::string& expected) {
                                 expected = "size 8193 is above the maximum of 8192 bytes";
                                 return WriteBytes(rig, "large.LDR", 8193);
                               },
                               Refusal::TooLarge, 8193, false},
                      FileCase{"ChecksumMismatch",
                               [](ControllerRig& rig, std::string& expected) {
                                 UpdateFileBuilder file = UpdateFileBuilder::ForVersion(101, 100);
                                 file.breakChecksum = true;
                                 const std::vector<std::uint8_t> bytes = file.Build();
                                 // The checksum is the last two bytes, low byte first: an ending
                                 // of 0x34 0x12 reads as 0x1234. The CRC is taken over everything
                                 // before them.
                                 const auto stored =
                                     static_cast<std::uint16_t>(bytes[bytes.size() - 2] | bytes.back() << 8);
                                 expected = "checksum mismatch: file says " + Hex(stored) +
                                            ", contents give " +
                                            Hex(ReferenceCrc16Xmodem(bytes.data(), bytes.size() - 2));
                                 // The expected text was worked out from the bytes built above, so
                                 // the file written here must hold the same ones.
                                 return rig.Write("broken.LDR", file);
                               },
                               Refusal::Checksum, 110, true},
                      FileCase{"PathWithDotDot",
                               [](ControllerRig& rig, std::string& expected) {
                                 // Nine filler bytes are followed by a stored checksum of zero, 11
                                 // in all, which just passes the size limit and so gets as far as
                                 // the checksum. The temporary vector lives until the end of this
                                 // whole expression, so its data pointer is still valid during the
                                 // CRC call.
                                 expected =
                                     "checksum mismatch: file says 0x0000, contents give " +
                                     Hex(ReferenceCrc16Xmodem(std::vector<std::uint8_t>(9, 0x5A).data(), 9));
                                 // The path goes through "sub" and back out, and the system
                                 // follows it literally, so the folder has to exist for the file
                                 // to be found. The reported path no longer mentions it.
                                 std::filesystem::create_directory(rig.Directory() / "sub");
                                 std::vector<std::uint8_t> bytes(9, 0x5A);
                                 bytes.push_back(0);
                                 bytes.push_back(0);
                                 rig.Write("eleven.LDR", bytes);
                                 return (rig.Directory() / "sub" / ".." / "eleven.LDR").string();
                               },
                               Refusal::Checksum, 11, true},
                      FileCase{"Accepted",
                               [](ControllerRig& rig, std::string&) {
                                 // 8182 and the 10 added bytes make 8192, the largest size
                                 // accepted.
                                 return rig.Write("good.LDR", UpdateFileBuilder::ForVersion(101, 8182));
                               },
                               Refusal::None, 8192, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Checks the same kinds of text in the other language. Versions are passed in hundredths: 99 is
// shown as 0.99 and 100 as 1.00.
TEST(CliFileRefusalText, InRussianToo) {
  ControllerRig rig;
  const std::string path = rig.Write("empty.LDR", std::vector<std::uint8_t>{});
  SetLanguageIndex(0);
  EXPECT_EQ(FileRefusalText(ExamineUpdateFile(path)),
            path + ": размер 0 меньше наименьшего допустимого, 11 байт");
  EXPECT_EQ(DeclineText(Refusal::OlderVersion, 99, 100),
            "отказ: версия файла 0.99 старее, чем у контроллера (1.00)");
  // Puts English back, because the setting outlives this test.
  SetLanguageIndex(1);
}

// The facts are filled in by hand, so the texts can be checked without provoking real system
// errors. A denied permission has wording of its own, while an I/O error falls back on the
// system's description after "cannot be opened".
TEST(CliFileRefusalText, AnUnreadableFileSaysWhatTheSystemSaid) {
  SetLanguageIndex(1);
  UpdateFileFacts facts;
  facts.fullPath = "/srv/fw/main.LDR";
  facts.refusal = Refusal::Unreadable;
  facts.systemError = EACCES;
  EXPECT_EQ(FileRefusalText(facts), "/srv/fw/main.LDR: permission denied");
  facts.systemError = EIO;
  EXPECT_EQ(FileRefusalText(facts), std::string("/srv/fw/main.LDR: cannot be opened: ") + std::strerror(EIO));
}

TEST(CliFileRefusalText, AFileThisUserMayNotReadIsUnreadable) {
  ControllerRig rig;
  const std::string path = rig.Write("locked.LDR", UpdateFileBuilder::ForVersion(101, 100));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  const UpdateFileFacts facts = ExamineUpdateFile(path);
  // Permissions are restored before any check, so the file is not left locked whichever way the
  // test ends.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  // Root is not bound by permission bits, so for that user the file opens and there is no refusal
  // to check.
  if (facts.refusal == Refusal::None) {
    GTEST_SKIP() << "this user reads files without permission (root)";
  }
  // Setting the language after the examination is enough: the facts hold a reason and an error
  // number, and the words are chosen only when the text is made.
  SetLanguageIndex(1);
  EXPECT_EQ(facts.refusal, Refusal::Unreadable);
  EXPECT_EQ(FileRefusalText(facts), path + ": permission denied");
}

#ifndef _WIN32
// What is not a file of bytes is named so before anything is read from it: a pipe (which could hang a
// read), a device (endless), a socket (which cannot be opened), a file the kernel makes up (size 0). A
// circle of links is named as such.
struct SpecialPathCase {
  // One path that is not an ordinary file. The maker returns an empty string when the system would
  // not create it, which the test reports as a failure of the setup and not as a wrong refusal.
  // The text is what follows the path and the colon.
  const char* name;
  std::function<std::string(const std::filesystem::path& folder)> make;
  Refusal refusal;
  const char* text;
};

void PrintTo(const SpecialPathCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class CliSpecialPathRefusal : public ::testing::TestWithParam<SpecialPathCase> {};

// The path is expected in the message exactly as it was made, so makers must return one that needs
// neither normalising nor quoting. A missing header shows that the contents were not taken for an
// update file.
TEST_P(CliSpecialPathRefusal, IsNamedBeforeAnythingIsRead) {
  ControllerRig rig;
  SetLanguageIndex(1);
  const std::string path = GetParam().make(rig.Directory());
  ASSERT_FALSE(path.empty());
  const UpdateFileFacts facts = ExamineUpdateFile(path);
  EXPECT_EQ(facts.refusal, GetParam().refusal);
  EXPECT_FALSE(facts.header.has_value());
  EXPECT_EQ(FileRefusalText(facts), path + ": " + GetParam().text);
}

// The file under /proc is the subtle case: the system reports it as a regular file of size 0, yet
// it has contents. It must be refused as not regular, while the truly empty file in the earlier
// table is refused as too small, so type and size alone cannot tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliSpecialPathRefusal,
    ::testing::Values(
        SpecialPathCase{"NamedPipe",
                        [](const std::filesystem::path& folder) {
                          // No process opens the writing end, so an ordinary blocking open for
                          // reading would wait here without end and the test would hang instead of
                          // failing.
                          const std::string path = (folder / "pipe.LDR").string();
                          return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
                        },
                        Refusal::NotRegular, "not a regular file"},
        SpecialPathCase{"Device", [](const std::filesystem::path&) { return std::string("/dev/zero"); },
                        Refusal::NotRegular, "not a regular file"},
        SpecialPathCase{"Socket",
                        [](const std::filesystem::path& folder) {
                          const std::string path = (folder / "socket.LDR").string();
                          sockaddr_un address{};
                          address.sun_family = AF_UNIX;
                          // The address was zeroed, and copying at most one byte less than the
                          // array holds keeps a terminator at its end. The array is short, so the
                          // rig's folder must have a path that fits it.
                          std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                          const int bound = ::socket(AF_UNIX, SOCK_STREAM, 0);
                          const bool made =
                              ::bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
                          ::close(bound);
                          // Closing the descriptor does not remove the name that bind created, so
                          // the socket is still in the folder to be examined.
                          return made ? path : std::string();
                        },
                        Refusal::NotRegular, "not a regular file"},
        SpecialPathCase{"KernelMadeFile",
                        [](const std::filesystem::path&) { return std::string("/proc/version"); },
                        Refusal::NotRegular, "not a regular file"},
        SpecialPathCase{"CircleOfLinks",
                        [](const std::filesystem::path& folder) {
                          // A link may be made before its target exists, and a relative target is
                          // looked up from the link's own folder. The two names therefore lead to
                          // each other for ever, and the system gives up with an error that counts
                          // as unreadable, not as missing.
                          std::filesystem::create_symlink("b.LDR", folder / "a.LDR");
                          std::filesystem::create_symlink("a.LDR", folder / "b.LDR");
                          return (folder / "a.LDR").string();
                        },
                        Refusal::Unreadable, "too many levels of symbolic links"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// An escape or a line break in a name would act on the terminal: it is shown quoted as ls quotes it, in
// the message about the file and in the one about its serial number.
TEST(CliFileRefusalText, ControlCharactersInANameAreShownEscaped) {
  ControllerRig rig;
  SetLanguageIndex(1);
  const std::string folder = rig.Directory().string();
  const std::string path = rig.Write("a\033[2J\nit's.LDR", std::vector<std::uint8_t>{});
  // The quoting closes the single quotes before each special character, writes it as $'\033' or
  // $'\n', and opens them again. The apostrophe in "it's" becomes '\'' in the same way. Pasted
  // into a shell such as bash, the result names the same file.
  const std::string quoted = "'" + folder + "/a'$'\\033''[2J'$'\\n''it'\\''s.LDR'";
  EXPECT_EQ(FileRefusalText(ExamineUpdateFile(path)), quoted + ": size 0 is below the minimum of 11 bytes");
  EXPECT_EQ(SerialRefusalText(path, 1, 2),
            quoted + ": the file is for serial number 1, the controller's is 2");
  // A name without such characters stays as it is, with no quotes. The first number is the file's
  // serial and the second the controller's.
  EXPECT_EQ(SerialRefusalText("/fw/plain.LDR", 1, 2),
            "/fw/plain.LDR: the file is for serial number 1, the controller's is 2");
}
#else
// A device or pipe path is named as it was given, not as a file on the current drive.
TEST(CliFileRefusalText, AWindowsDevicePathIsNamedAsGiven) {
  SetLanguageIndex(1);
  // Each backslash is doubled for the C++ literal; the path itself starts with two backslashes, a
  // dot and one more.
  const std::string pipe = "\\\\.\\pipe\\velt4on-no-such-pipe";
  const UpdateFileFacts facts = ExamineUpdateFile(pipe);
  // No pipe of this name is expected to exist, so the refusal is the usual one for a missing file,
  // and the path must come back character for character.
  EXPECT_EQ(facts.fullPath, pipe);
  EXPECT_EQ(FileRefusalText(facts), pipe + ": no such file");
}
#endif

}  // namespace
