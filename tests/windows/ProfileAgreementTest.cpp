// The settings file's profile editor held against Windows' own profile functions on the same odd files as
// the editor's tests (ProfileCases.h): every value the program reads, read by both, must be the same.
#include "lang/WindowsApi.h"
// After windows.h.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProfileCases.h"
#include "ProgramSettingsKeys.h"
#include "ScratchDirectory.h"
#include "lang/Utf8Path.h"
#include "settings/IniProfile.h"
#include "settings/IniSettingsStore.h"

namespace {

using namespace profile_cases;

// What the profile functions give for a missing key: a default no file holds.
constexpr char kMissing[] = "\x01missing";

bool IsAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

// The value as Windows reads it; none for a missing key. The A function hands back text in the ANSI code
// page, the editor UTF-8: a value beyond ASCII is compared through the W function instead.
std::optional<std::string> WindowsRead(const std::string& path, const ProgramSettingsKey& key, bool wide) {
  std::string value;
  if (wide) {
    std::wstring buffer(4096, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(
        WideFromUtf8(key.section).c_str(), WideFromUtf8(key.name).c_str(), WideFromUtf8(kMissing).c_str(),
        buffer.data(), static_cast<DWORD>(buffer.size()), WideFromUtf8(path).c_str());
    value = Utf8FromWide(std::wstring_view(buffer.data(), length));
  } else {
    std::string buffer(4096, '\0');
    const DWORD length = ::GetPrivateProfileStringA(key.section, key.name, kMissing, buffer.data(),
                                                    static_cast<DWORD>(buffer.size()), path.c_str());
    value.assign(buffer.data(), length);
  }
  return value == kMissing ? std::nullopt : std::optional<std::string>(value);
}

// A value for a message, its control characters as \xNN.
std::string Shown(const std::optional<std::string>& value) {
  if (!value) {
    return "(missing)";
  }
  std::string shown = "\"";
  for (const char c : *value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown + '"';
}

class ProfileAgreement : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(directory_.IsValid()); }

  // A new file of its own for each content: the system caches the files it has read by name.
  std::string NewFile(const std::string& bytes) {
    const std::string path = directory_.FilePath("case-" + std::to_string(++files_) + ".ini");
    // The A functions take the path in the ANSI code page.
    EXPECT_TRUE(IsAscii(path)) << path;
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }

  // Both read every key of the program from the file; `windows`, where set, says why they differ.
  void ExpectAgreement(const char* name, const std::string& bytes, const char* windows = nullptr) {
    SCOPED_TRACE(name);
    if (windows != nullptr && std::string_view(windows).starts_with("Wine:")) {
      std::printf("not compared under Wine: %s (%s)\n", name, windows);
      return;
    }
    const std::string path = NewFile(bytes);
    const IniProfile profile = IniProfile::FromFile(bytes);
    bool same = true;
    std::string differences;
    for (const ProgramSettingsKey& key : kProgramSettingsKeys) {
      const std::optional<std::string> editor = profile.Read(key.section, key.name);
      const std::optional<std::string> system = WindowsRead(path, key, editor && !IsAscii(*editor));
      if (editor != system) {
        same = false;
        differences +=
            std::string(" ") + key.name + ": editor " + Shown(editor) + ", Windows " + Shown(system);
      }
    }
    if (windows == nullptr) {
      EXPECT_TRUE(same) << differences;
    } else {
      EXPECT_FALSE(same) << "marked as differing (" << windows << "), but both read the same";
    }
  }

  ScratchDirectory directory_;
  int files_ = 0;
};

TEST_F(ProfileAgreement, ReadsWhatWindowsReads) {
  for (const auto& cases : {NameCases(), WindowsToolCases()}) {
    for (const ReadCase& c : cases) {
      ExpectAgreement(c.name, c.file, c.windows);
    }
  }
}

// Before and after the editor's save, both read the same; and what Windows writes into the same file, the
// editor reads as Windows does.
TEST_F(ProfileAgreement, ReadsTheSameBeforeAndAfterEitherWrites) {
  for (const auto& cases : {KeptByteCases(), WindowsToolSavedCases()}) {
    for (const SavedFile& c : cases) {
      ExpectAgreement(c.name, c.before, c.windows);
      ExpectAgreement((std::string(c.name) + ", saved by the editor").c_str(), c.after);

      SCOPED_TRACE(std::string(c.name) + ", written by Windows");
      const std::string path = NewFile(c.before);
      ASSERT_TRUE(::WritePrivateProfileStringA("MainSettings", "MainTop", "305", path.c_str()));
      ASSERT_TRUE(::WritePrivateProfileStringA("MainSettings", "Lang", "1", path.c_str()));
      ASSERT_TRUE(::WritePrivateProfileStringA("DirectoryProg", "PROG", "/fw/new.LDR", path.c_str()));
      // Out of the system's cache onto the disk.
      ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
      const IniProfile written = IniProfile::FromFile(ReadBytes(path));
      EXPECT_EQ(written.Read("MainSettings", "MainTop"), "305");
      EXPECT_EQ(written.Read("MainSettings", "Lang"), "1");
      EXPECT_EQ(written.Read("DirectoryProg", "PROG"), "/fw/new.LDR");
      ExpectAgreement("the file Windows wrote", ReadBytes(path));
    }
  }
}

// Integers: the editor takes plain decimal text and gives the default for anything else; where
// GetPrivateProfileInt reads otherwise, the table gives its value and the reason.
TEST_F(ProfileAgreement, ReadsIntegersAsTheTableSays) {
  constexpr int kDefault = 77;
  for (const IntegerCase& c : IntegerCases()) {
    SCOPED_TRACE('"' + std::string(c.text) + '"');
    const std::string path = NewFile("[MainSettings]\r\nLang=" + std::string(c.text) + "\r\n");
    IniSettingsStore store(path);
    const int editor = store.ReadInteger("MainSettings", "Lang", kDefault);
    EXPECT_EQ(editor, c.value.value_or(kDefault));
    const int system =
        static_cast<int>(::GetPrivateProfileIntA("MainSettings", "Lang", kDefault, path.c_str()));
    EXPECT_EQ(system, c.windows.value_or(editor)) << (c.why != nullptr ? c.why : "");
  }
}

}  // namespace
