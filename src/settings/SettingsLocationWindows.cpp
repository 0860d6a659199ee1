#include "lang/WindowsApi.h"
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>

#include "lang/Utf8Path.h"
#include "settings/SettingsLocation.h"

// Windows tells who may write a folder, not who owns it: a program folder the user may write is the user's
// copy. The test is a file created there and deleted at once.
bool DirectoryIsUsers(const std::string& directory) {
  const std::wstring probe =
      WideFromUtf8(directory) + L"\\.velt4on-update-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
  const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  ::CloseHandle(file);
  return true;
}

// %APPDATA% as the user's session sets it, else the folder the shell knows by that role.
std::string UserConfigDirectory() {
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  if (appData != nullptr && appData[0] != L'\0') {
    return Utf8FromWide(appData);
  }
  PWSTR known = nullptr;
  std::string directory;
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) {
    directory = Utf8FromWide(known);
  }
  ::CoTaskMemFree(known);
  return directory;
}
