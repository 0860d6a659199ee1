/*
 * Turns a settings file's bytes into editable text and back, with the first two bytes deciding the
 * encoding. DecodeProfileFile joins UTF-16 units into UTF-8, and EncodeProfileFile splits them
 * again, relying on the encoding and odd byte kept in the ProfileText. Both EncodeProfileFile and
 * Encodable walk text through DecodeUtf8At, but the encoder allows surrogates, to restore lone
 * units the file held, while Encodable refuses them in new values. 8-bit text passes through
 * unconverted and unchecked.
 */
#include "settings/ProfileEncoding.h"

#include <cstdint>
#include <optional>

namespace {

bool IsHighSurrogate(std::uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(std::uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Applies no check for surrogates: a lone 0xD800 takes the three-byte branch and becomes ED A0 80,
// which DecodeUtf8At reads back when surrogates are allowed.
void AppendUtf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

struct Decoded {
  std::uint32_t code = 0;
  std::size_t length = 0;
};

// The code at `at`, or none for a byte that starts no well-formed sequence. Three-byte forms of surrogates
// count only when `surrogates` allows them (they stand for unpaired UTF-16 units).
std::optional<Decoded> DecodeUtf8At(std::string_view text, std::size_t at, bool surrogates) {
  // The cast keeps bytes from 0x80 up positive where char is signed. `at` must lie inside the
  // text, since the lead byte is read before any length check.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    return Decoded{lead, 1};
  }
  std::size_t length = 0;
  std::uint32_t code = 0;
  // The smallest code that needs this many bytes; a smaller result is an overlong form and is
  // refused below. E0 80 80, for example, gives 0, under 0x800.
  std::uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    lowest = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (at + length > text.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      return std::nullopt;
    }
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // The upper limit matters for lead F4 alone: F4 90 80 80 would give 0x110000.
  if (code < lowest || code > 0x10FFFF || (!surrogates && code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  return Decoded{code, length};
}

void AppendUnit(std::string& bytes, std::uint32_t unit, bool bigEndian) {
  const char low = static_cast<char>(unit & 0xFF);
  const char high = static_cast<char>(unit >> 8);
  bytes += bigEndian ? high : low;
  bytes += bigEndian ? low : high;
}

}  // namespace

ProfileText DecodeProfileFile(std::string bytes) {
  ProfileText profile;
  const bool little = bytes.starts_with("\xFF\xFE");
  const bool big = bytes.starts_with("\xFE\xFF");
  if (!little && !big) {
    profile.text = std::move(bytes);
    return profile;
  }
  profile.encoding = little ? ProfileEncoding::Utf16LittleEndian : ProfileEncoding::Utf16BigEndian;
  // Rounds down to whole units: 7 bytes give an end of 6 and one odd byte, 8 bytes give 8 and an
  // empty oddByte.
  const std::size_t end = bytes.size() - bytes.size() % 2;
  profile.oddByte = bytes.substr(end);
  const auto unitAt = [&](std::size_t at) {
    const auto first = static_cast<std::uint8_t>(bytes[at]);
    const auto second = static_cast<std::uint8_t>(bytes[at + 1]);
    return little ? static_cast<std::uint32_t>(first | (second << 8))
                  : static_cast<std::uint32_t>((first << 8) | second);
  };
  for (std::size_t at = 2; at < end; at += 2) {
    const std::uint32_t unit = unitAt(at);
    // The bound on at + 2 keeps a high surrogate in the last unit from reading past the end; it is
    // then stored alone.
    if (IsHighSurrogate(unit) && at + 2 < end && IsLowSurrogate(unitAt(at + 2))) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step below skips the
      // low half.
      AppendUtf8(profile.text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(at + 2) - 0xDC00));
      at += 2;
    } else {
      AppendUtf8(profile.text, unit);
    }
  }
  return profile;
}

std::string EncodeProfileFile(const ProfileText& profile) {
  if (profile.encoding == ProfileEncoding::Bytes) {
    return profile.text;
  }
  const bool big = profile.encoding == ProfileEncoding::Utf16BigEndian;
  std::string bytes;
  // Enough for any text: a UTF-8 sequence of one to three bytes becomes one unit, and four bytes
  // become two.
  bytes.reserve(2 + profile.text.size() * 2 + profile.oddByte.size());
  AppendUnit(bytes, 0xFEFF, big);
  const std::string_view text = profile.text;
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<Decoded> decoded = DecodeUtf8At(text, at, true);
    const std::uint32_t code = decoded ? decoded->code : 0xFFFD;
    // A malformed byte still advances by one, so the loop ends.
    at += decoded ? decoded->length : 1;
    if (code >= 0x10000) {
      AppendUnit(bytes, 0xD800 + ((code - 0x10000) >> 10), big);
      AppendUnit(bytes, 0xDC00 + ((code - 0x10000) & 0x3FF), big);
    } else {
      AppendUnit(bytes, code, big);
    }
  }
  bytes += profile.oddByte;
  return bytes;
}

bool Encodable(ProfileEncoding encoding, std::string_view value) {
  if (encoding == ProfileEncoding::Bytes) {
    return true;
  }
  for (std::size_t at = 0; at < value.size();) {
    const std::optional<Decoded> decoded = DecodeUtf8At(value, at, false);
    if (!decoded) {
      return false;
    }
    at += decoded->length;
  }
  return true;
}
