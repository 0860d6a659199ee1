#pragma once

#include <string>
#include <string_view>

// How a settings file's bytes hold its text. Windows tools may save it as UTF-16 behind a byte order mark
// (Notepad's "Unicode"); any other file is 8-bit text taken byte for byte, a UTF-8 byte order mark included.
enum class ProfileEncoding { Bytes, Utf16LittleEndian, Utf16BigEndian };

// A settings file's text in the form the profile edits it. UTF-16 text is held as UTF-8 without its byte
// order mark; an unpaired surrogate is held in the three-byte form of its code so that nothing is lost, and
// an odd last byte is kept aside. Writing it back gives the file's bytes unchanged.
struct ProfileText {
  ProfileEncoding encoding = ProfileEncoding::Bytes;
  std::string text;
  std::string oddByte;  // a UTF-16 file's odd last byte, written back after the text
};

ProfileText DecodeProfileFile(std::string bytes);

// The file's bytes for `profile`, in its own encoding. Text that is not UTF-8 (which no UTF-16 profile holds
// when only values that are Encodable were written into it) costs one U+FFFD per byte.
std::string EncodeProfileFile(const ProfileText& profile);

// Whether `value` can be written into text of this encoding unchanged: anything in 8-bit text, well-formed
// UTF-8 in UTF-16 text.
bool Encodable(ProfileEncoding encoding, std::string_view value);
