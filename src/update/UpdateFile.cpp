#include "update/UpdateFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/Utf8Path.h"
#include "link/LinkShell.h"
#include "update/FileReader.h"
#include "update/UpdateShell.h"

namespace {

constexpr BilingualText kOpenMessage =
    BILINGUAL("Ошибка открытия файла \"%s%s\"", "Error opening file \"%s%s\"");
constexpr BilingualText kSizeMessage = BILINGUAL("Ошибка размера файла \"%s%s\"", "Error file size \"%s%s\"");
constexpr BilingualText kReadMessage =
    BILINGUAL("Ошибка чтения файла \"%s%s\"", "Error reading file \"%s%s\"");
constexpr BilingualText kChecksumMessage = BILINGUAL("Ошибка файла \"%s%s\"", "Error in file \"%s%s\"");
constexpr BilingualText kSerialMessage =
    BILINGUAL("Обновление не для этого серийного номера устройства", "No update for this serial number");
constexpr BilingualText kUpdateBanner = BILINGUAL("**************** Обновление ****************",
                                                  "******************* Update *******************");
constexpr BilingualText kFileLine =
    BILINGUAL("Файл обновления   \"%s%s\"", "The update file           \"%s%s\"");
constexpr BilingualText kVersionLine = BILINGUAL("Версия приложения %s", "Application version       %s");

// The messages name the file by its name and extension, without its directory.
struct FileName {
  std::string stem;
  std::string extension;
};

FileName SplitFileName(const std::string& path) {
  const std::filesystem::path parsed = PathFromUtf8(path);
  return {Utf8FromPath(parsed.stem()), Utf8FromPath(parsed.extension())};
}

void ReportFileError(UpdateShell& boxes, BilingualText message, const FileName& name) {
  MessageBoxFmt(boxes, kBoxError, SelectText(message), name.stem.c_str(), name.extension.c_str());
}

std::int32_t StoredLength(std::int64_t length) {
  if (length < 0) {
    return -1;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(length, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::uint16_t Crc16Step(std::uint8_t byte, std::uint16_t crc) {
  unsigned x = ((crc >> 8) ^ byte) & 0xFFu;
  x ^= x >> 4;
  return static_cast<std::uint16_t>((static_cast<unsigned>(crc) << 8) ^ (x << 12) ^ (x << 5) ^ x);
}

std::uint16_t Crc16(const std::uint8_t* data, std::size_t count) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    crc = Crc16Step(data[i], crc);
  }
  return crc;
}

UpdateHeader ParseUpdateHeader(const std::uint8_t* bytes) {
  UpdateHeader header;
  header.serialNumber = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                        (static_cast<std::uint32_t>(bytes[2]) << 16) |
                        (static_cast<std::uint32_t>(bytes[3]) << 24);
  header.applicationVersion = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
  header.deviceCode = bytes[6];
  header.deviceType = bytes[7];
  return header;
}

namespace {

// Opens the file, checks its length and reads it whole into the buffer; Accepted, or the failure after an
// error box. The file is closed on return.
UpdateFileCheck ReadUpdateFile(const std::string& path, const FileName& name, UpdateState& update,
                               UpdateShell& boxes) {
  FileReader file(path);
  if (!file.IsOpen()) {
    ReportFileError(boxes, kOpenMessage, name);
    return UpdateFileCheck::OpenFailed;
  }

  const std::int64_t length = file.Length();
  update.UpdateFileLength = StoredLength(length);
  // A file without an image (header and checksum at most) counts as a size error too: it has nothing to
  // write, and its transfer would overwrite the controller's first block with the checksum and padding.
  if (length <= static_cast<std::int64_t>(kUpdateFileMinSize) ||
      length > static_cast<std::int64_t>(kUpdateFileMaxSize)) {
    ReportFileError(boxes, kSizeMessage, name);
    return UpdateFileCheck::SizeRejected;
  }

  // The transfer reads past the file's end: those bytes must be zeros, never left over from an earlier file.
  update.UpdateFileBuffer.fill(0);
  if (!file.ReadAll(update.UpdateFileBuffer.data(), static_cast<std::size_t>(length))) {
    ReportFileError(boxes, kReadMessage, name);
    return UpdateFileCheck::ReadFailed;
  }
  return UpdateFileCheck::Accepted;
}

}  // namespace

namespace {

// The checksum, the header and the log lines of a file read whole into `update`.
UpdateFileCheck CheckReadFile(const FileName& name, UpdateState& update, LinkShell& log, UpdateShell& boxes) {
  const auto size = static_cast<std::size_t>(update.UpdateFileLength);
  const std::uint8_t* bytes = update.UpdateFileBuffer.data();
  const auto stored = static_cast<std::uint16_t>(bytes[size - 2] | (bytes[size - 1] << 8));
  if (Crc16(bytes, size - kUpdateChecksumSize) != stored) {
    ReportFileError(boxes, kChecksumMessage, name);
    return UpdateFileCheck::ChecksumBad;
  }

  update.Header = ParseUpdateHeader(bytes);
  LogLine(log, "%s", SelectText(kUpdateBanner));
  LogLine(log, SelectText(kFileLine), name.stem.c_str(), name.extension.c_str());
  LogLine(log, SelectText(kVersionLine), VersionText(update.Header.applicationVersion).c_str());
  return UpdateFileCheck::Accepted;
}

}  // namespace

UpdateFileCheck CheckUpdateFile(const std::string& path, UpdateState& update, LinkShell& log,
                                UpdateShell& boxes) {
  const FileName name = SplitFileName(path);
  const UpdateFileCheck read = ReadUpdateFile(path, name, update, boxes);
  return read == UpdateFileCheck::Accepted ? CheckReadFile(name, update, log, boxes) : read;
}

UpdateFileLoad AcceptUpdateFile(const std::string& path, const UpdateState& contents,
                                const DeviceInfo& device, LinkShell& log, UpdateShell& boxes) {
  UpdateFileLoad load;
  load.file = contents;
  const std::int32_t length = contents.UpdateFileLength;
  // Only what a read of the file could have accepted: the size is checked again, the checksum below.
  if (length <= static_cast<std::int32_t>(kUpdateFileMinSize) ||
      length > static_cast<std::int32_t>(kUpdateFileMaxSize)) {
    ReportFileError(boxes, kSizeMessage, SplitFileName(path));
    return load;
  }
  if (CheckReadFile(SplitFileName(path), load.file, log, boxes) != UpdateFileCheck::Accepted) {
    return load;
  }
  const std::uint32_t serial = load.file.Header.serialNumber;
  if (serial != 0 && serial != device.SerialNumber()) {
    MessageBoxFmt(boxes, kBoxError, "%s", SelectText(kSerialMessage));
    return load;
  }
  load.accepted = true;
  return load;
}

UpdateFileLoad LoadUpdateFile(const std::string& path, const DeviceInfo& device, LinkShell& log,
                              UpdateShell& boxes) {
  UpdateState contents;
  if (ReadUpdateFile(path, SplitFileName(path), contents, boxes) != UpdateFileCheck::Accepted) {
    UpdateFileLoad load;
    load.file = contents;
    return load;
  }
  return AcceptUpdateFile(path, contents, device, log, boxes);
}
