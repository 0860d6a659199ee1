/*
 * Judges an update file on its own and words the result for the user. ExamineUpdateFile goes from
 * the cheapest question to the dearest (kind of path, opening, size, reading, checksum) and stops
 * at the first refusal, leaving in UpdateFileFacts what it learned so far. FileRefusalText later
 * turns those facts into one line, while RefusalCode gives the fixed word for scripts. Serial
 * number and version need the controller's values, so they are compared in separate functions that
 * take both sides as arguments.
 */
#include "cli/UpdateRefusal.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/ControllerRecord.h"
#include "cli/QuotedName.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "lang/Utf8Path.h"
#include "update/FileReader.h"

namespace {

// Both languages of a text are filled from the same argument list, so their format specifiers must
// agree in number, order and type.
constexpr BilingualText kMissing = BILINGUAL("%s: нет такого файла", "%s: no such file");
constexpr BilingualText kDirectory = BILINGUAL("%s: это каталог", "%s: is a directory");
constexpr BilingualText kNotRegular = BILINGUAL("%s: не обычный файл", "%s: not a regular file");
constexpr BilingualText kLinkLoop =
    BILINGUAL("%s: слишком много уровней символических ссылок", "%s: too many levels of symbolic links");
constexpr BilingualText kPermissionDenied = BILINGUAL("%s: нет прав на чтение", "%s: permission denied");
constexpr BilingualText kCannotOpen = BILINGUAL("%s: не открывается: %s", "%s: cannot be opened: %s");
constexpr BilingualText kTooSmall = BILINGUAL("%s: размер %lld меньше наименьшего допустимого, %u байт",
                                              "%s: size %lld is below the minimum of %u bytes");
constexpr BilingualText kTooLarge = BILINGUAL("%s: размер %lld больше наибольшего допустимого, %u байт",
                                              "%s: size %lld is above the maximum of %u bytes");
constexpr BilingualText kReadFailed = BILINGUAL("%s: не читается целиком", "%s: cannot be read whole");
constexpr BilingualText kChecksum =
    BILINGUAL("%s: контрольная сумма не сходится: в файле 0x%04x, по содержимому 0x%04x",
              "%s: checksum mismatch: file says 0x%04x, contents give 0x%04x");
constexpr BilingualText kSerial = BILINGUAL("%s: файл для серийного номера %lu, а у контроллера %lu",
                                            "%s: the file is for serial number %lu, the controller's is %lu");
constexpr BilingualText kSameVersion =
    BILINGUAL("отказ: версия файла %s такая же, как у контроллера",
              "declined: the file's version %s is the same as the controller's");
constexpr BilingualText kOlderVersion =
    BILINGUAL("отказ: версия файла %s старее, чем у контроллера (%s)",
              "declined: the file's version %s is older than the controller's %s");

// The smallest file with an image: header, one byte, checksum.
constexpr unsigned kSmallestFile = kUpdateFileMinSize + 1;

// The links a path may pass through before the system gives up, as Linux counts them.
constexpr int kMostLinks = 40;

// Makes a relative path absolute for messages and folds "." and ".." as text:
// "/srv/fw/../main.LDR" is shown as "/srv/main.LDR". A system device path is returned untouched,
// and if the absolute path cannot be had, the path is shown as it was given.
std::string FullPath(const std::string& path) {
  if (IsSystemDevicePath(path)) {
    return path;
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(path), error);
  return error ? path : Utf8FromPath(absolute.lexically_normal());
}

// Whether `path` is a symbolic link that leads round in a circle (or further than the system follows). The
// system says so itself where it can (ELOOP); Windows reports such a path as an invalid argument.
bool IsLinkLoop(const std::string& path, int systemError) {
  if (systemError == ELOOP) {
    return true;
  }
  std::filesystem::path at = PathFromUtf8(path);
  // Follows the links one at a time. A chain that reaches something other than a link, or a name
  // that is missing, returns false; with a -> b -> a every step finds another link, so the count
  // runs out and the answer is true.
  for (int step = 0; step < kMostLinks; ++step) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error)) || error) {
      return false;
    }
    const std::filesystem::path target = std::filesystem::read_symlink(at, error);
    if (error) {
      return false;
    }
    // A relative target counts from the directory of the link, not from the working directory:
    // /srv/fw/a pointing to "b" leads to /srv/fw/b.
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return true;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a new Refusal
// without a code. The return after it serves only values outside the enum.
const char* RefusalCode(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return "none";
    case Refusal::Missing:
      return "missing";
    case Refusal::Directory:
      return "directory";
    case Refusal::NotRegular:
      return "not-regular";
    case Refusal::Unreadable:
      return "unreadable";
    case Refusal::TooSmall:
      return "too-small";
    case Refusal::TooLarge:
      return "too-large";
    case Refusal::ReadFailed:
      return "read-failed";
    case Refusal::Checksum:
      return "checksum";
    case Refusal::Serial:
      return "serial";
    case Refusal::DeviceCode:
      return "device-code";
    case Refusal::DeviceType:
      return "device-type";
    case Refusal::SameVersion:
      return "same-version";
    case Refusal::OlderVersion:
      return "older-version";
  }
  return "none";
}

UpdateFileFacts ExamineUpdateFile(const std::string& path) {
  UpdateFileFacts facts;
  facts.fullPath = FullPath(path);
  std::error_code error;
  // This status follows symbolic links, so a link to a directory is refused as a directory. A
  // missing file passes both tests below, and the failed open then supplies its cause.
  const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), error);
  if (std::filesystem::is_directory(status)) {
    facts.refusal = Refusal::Directory;
    return facts;
  }
  // A socket cannot even be opened; a pipe or a device is not opened at all.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    facts.refusal = Refusal::NotRegular;
    return facts;
  }
  // Cleared so that an error left by an earlier call is not taken for the cause of a failed open.
  errno = 0;
  const FileReader file(path);
  if (!file.IsOpen()) {
    facts.systemError = errno;
    // Stored as ELOOP whatever the system reported, because FileRefusalText picks the link text by
    // that value.
    if (IsLinkLoop(path, facts.systemError)) {
      facts.systemError = ELOOP;
    }
    // ENOTDIR means that a part of the path before the last is not a directory, as in
    // "main.LDR/x", so no such file can exist there.
    facts.refusal =
        facts.systemError == ENOENT || facts.systemError == ENOTDIR ? Refusal::Missing : Refusal::Unreadable;
    return facts;
  }
  // Asked again of the file that was opened, since the earlier test only looked at the path.
  if (!file.IsRegularFile()) {
    facts.refusal = Refusal::NotRegular;
    return facts;
  }
  const std::int64_t size = file.Length();
  if (size >= 0) {
    facts.size = size;
  }
  // A negative length also lands here, being below the minimum, which is why the refusal is chosen
  // by sign.
  if (size < static_cast<std::int64_t>(kSmallestFile)) {
    // A length the system cannot tell counts as too large, as for the update itself.
    facts.refusal = size < 0 ? Refusal::TooLarge : Refusal::TooSmall;
    return facts;
  }
  // Both size limits must be checked before ReadAll, which puts this many bytes into the buffer,
  // and before the checksum is taken from the last two bytes.
  if (size > static_cast<std::int64_t>(kUpdateFileMaxSize)) {
    facts.refusal = Refusal::TooLarge;
    return facts;
  }
  const auto length = static_cast<std::size_t>(size);
  std::uint8_t* bytes = facts.contents.UpdateFileBuffer.data();
  if (!file.ReadAll(bytes, length)) {
    facts.refusal = Refusal::ReadFailed;
    return facts;
  }
  facts.contents.UpdateFileLength = static_cast<std::int32_t>(length);
  facts.header = ParseUpdateHeader(bytes);
  // The checksum is stored low byte first: final bytes 0x34 0x12 give 0x34 | 0x1200 = 0x1234.
  facts.storedChecksum = static_cast<std::uint16_t>(bytes[length - 2] | (bytes[length - 1] << 8));
  // The stored checksum is left out of its own calculation. On a mismatch the contents, header and
  // both values stay in the facts, and only the refusal marks the file as bad.
  facts.computedChecksum = Crc16(bytes, length - kUpdateChecksumSize);
  if (facts.storedChecksum != facts.computedChecksum) {
    facts.refusal = Refusal::Checksum;
  }
  return facts;
}

// Words only the refusals that ExamineUpdateFile sets. None and those that depend on a controller
// give an empty string.
std::string FileRefusalText(const UpdateFileFacts& facts) {
  const std::string shown = QuotedName(facts.fullPath);
  // Points into `shown`, which therefore has to live until the text is formatted.
  const char* path = shown.c_str();
  const long long size = facts.size.value_or(-1);
  switch (facts.refusal) {
    case Refusal::Missing:
      return FormatText(SelectText(kMissing), path);
    case Refusal::Directory:
      return FormatText(SelectText(kDirectory), path);
    case Refusal::NotRegular:
      return FormatText(SelectText(kNotRegular), path);
    case Refusal::Unreadable:
      // The system error splits Unreadable into three texts: no permission, a link loop, and for
      // the rest the system's own description.
      if (facts.systemError == EACCES || facts.systemError == EPERM) {
        return FormatText(SelectText(kPermissionDenied), path);
      }
      if (facts.systemError == ELOOP) {
        return FormatText(SelectText(kLinkLoop), path);
      }
      return FormatText(SelectText(kCannotOpen), path, std::strerror(facts.systemError));
    case Refusal::TooSmall:
      return FormatText(SelectText(kTooSmall), path, size, kSmallestFile);
    case Refusal::TooLarge:
      return FormatText(SelectText(kTooLarge), path, size, static_cast<unsigned>(kUpdateFileMaxSize));
    case Refusal::ReadFailed:
      return FormatText(SelectText(kReadFailed), path);
    case Refusal::Checksum:
      return FormatText(SelectText(kChecksum), path, static_cast<unsigned>(facts.storedChecksum),
                        static_cast<unsigned>(facts.computedChecksum));
    default:
      return {};
  }
}

std::string SerialRefusalText(const std::string& fullPath, std::uint32_t fileSerial,
                              std::uint32_t controllerSerial) {
  // The casts match %lu, as std::uint32_t is not unsigned long on every platform.
  return FormatText(SelectText(kSerial), QuotedName(fullPath).c_str(), static_cast<unsigned long>(fileSerial),
                    static_cast<unsigned long>(controllerSerial));
}

bool SerialFits(std::uint32_t fileSerial, std::uint32_t controllerSerial) {
  return fileSerial == 0 || fileSerial == controllerSerial;
}

// Versions are compared as plain 16-bit numbers: file 0x0102 against controller 0x0103 is
// OlderVersion, and the reverse is None.
Refusal VersionRefusal(std::uint16_t fileVersion, std::uint16_t controllerVersion) {
  if (fileVersion == controllerVersion) {
    return Refusal::SameVersion;
  }
  return fileVersion < controllerVersion ? Refusal::OlderVersion : Refusal::None;
}

std::string DeclineText(Refusal refusal, std::uint16_t fileVersion, std::uint16_t controllerVersion) {
  const std::string file = VersionText(fileVersion);
  if (refusal == Refusal::SameVersion) {
    return FormatText(SelectText(kSameVersion), file.c_str());
  }
  // Any refusal other than SameVersion gets this text, so callers should pass only the two version
  // refusals.
  return FormatText(SelectText(kOlderVersion), file.c_str(), VersionText(controllerVersion).c_str());
}
