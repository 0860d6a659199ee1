#include "lang/WindowsApi.h"
// After windows.h:
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "ScratchDirectory.h"
#include "lang/Utf8Path.h"
#include "settings/SettingsLocation.h"

// Windows: beside the program where the user may write, else in the user's application-data folder.
namespace {

// Sets an environment variable for the life of the object (unset: nullptr).
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    if (const wchar_t* previous = ::_wgetenv(name)) {
      previous_ = previous;
    }
    Set(value);
  }
  ~ScopedVariable() { Set(previous_ ? previous_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // _wputenv_s with an empty value removes the variable.
  void Set(const wchar_t* value) { ::_wputenv_s(name_, value != nullptr ? value : L""); }

  const wchar_t* name_;
  std::optional<std::wstring> previous_;
};

TEST(SettingsLocationWindows, BesideTheProgramInAFolderTheUserMayWrite) {
  ScratchDirectory own;
  ScratchDirectory appData;
  ASSERT_TRUE(own.IsValid() && appData.IsValid());
  ScopedVariable variable(L"APPDATA", WideFromUtf8(appData.Path()).c_str());
  EXPECT_TRUE(DirectoryIsUsers(own.Path()));
  EXPECT_EQ(SettingsPathForProgram(own.FilePath("velt4on-update.exe")), own.FilePath("velt4on-update.ini"));
  // The probe leaves nothing behind.
  EXPECT_TRUE(Entries(own.Path()).empty());

  // A folder the user cannot write into (here: one that is not there) sends them to the application data.
  const std::string elsewhere = own.FilePath("missing");
  EXPECT_FALSE(DirectoryIsUsers(elsewhere));
  EXPECT_EQ(SettingsPathForProgram(elsewhere + "\\velt4on-update.exe"),
            appData.FilePath("velt4on-update.ini"));
}

TEST(SettingsLocationWindows, TheApplicationDataFolderWithOrWithoutTheVariable) {
  ScratchDirectory appData;
  ASSERT_TRUE(appData.IsValid());
  {
    ScopedVariable variable(L"APPDATA", WideFromUtf8(appData.Path()).c_str());
    EXPECT_EQ(UserConfigDirectory(), appData.Path());
  }
  // Without %APPDATA%, the folder the shell knows for the role.
  ScopedVariable variable(L"APPDATA", nullptr);
  const std::string known = UserConfigDirectory();
  EXPECT_FALSE(known.empty());
  EXPECT_TRUE(DirectoryIsUsers(known)) << known;
}

}  // namespace
