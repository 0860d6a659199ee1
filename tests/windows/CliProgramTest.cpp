// velt4on-cli.exe started as Windows starts it: a wide command line, an environment without a locale
// variable, standard streams that are files.
#include "lang/WindowsApi.h"
// After windows.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/Utf8Path.h"
#include "sim/UpdateFileBuilder.h"

namespace {

namespace fs = std::filesystem;

struct Finished {
  DWORD code = 0;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// velt4on-cli.exe of the same build.
fs::path CliProgram() {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return (fs::path(self).parent_path() / VELT4ON_CLI_FROM_TEST).lexically_normal();
}

HANDLE InheritableFile(const fs::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
}

// This process's environment without the variables that name a locale; `extra` added ("NAME=value").
std::wstring EnvironmentWithoutLocale(const std::vector<std::wstring>& extra) {
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != 0; entry += std::wcslen(entry) + 1) {
    const std::wstring text = entry;
    const std::wstring name = text.substr(0, text.find(L'='));
    if (name != L"LANG" && name != L"LANGUAGE" && name != L"LC_ALL" && name != L"LC_MESSAGES") {
      block += text + L'\0';
    }
  }
  ::FreeEnvironmentStringsW(strings);
  for (const std::wstring& entry : extra) {
    block += entry + L'\0';
  }
  return block + L'\0';
}

class CliProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / L"velt4on-cli-program" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  // Runs velt4on-cli.exe with `arguments` (quoted as given) and the environment `environment` (this
  // process's when empty).
  Finished Run(const std::wstring& arguments, const std::wstring& environment = {}) {
    // Files of each run's own: the last run's may still be open for a moment after its end (under Wine a
    // reopen then fails, and the last run's text would be read as this one's).
    const std::wstring run = std::to_wstring(++runs_);
    const fs::path out = directory_ / (L"out-" + run + L".txt");
    const fs::path err = directory_ / (L"err-" + run + L".txt");
    const HANDLE outFile = InheritableFile(out);
    const HANDLE errFile = InheritableFile(err);
    EXPECT_NE(outFile, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    EXPECT_NE(errFile, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = outFile;
    startup.hStdError = errFile;
    std::wstring commandLine = Quoted(CliProgram()) + L" " + arguments;
    PROCESS_INFORMATION process{};
    Finished finished;
    const BOOL started = ::CreateProcessW(
        nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
        environment.empty() ? nullptr : const_cast<wchar_t*>(environment.c_str()), nullptr, &startup,
        &process);
    ::CloseHandle(outFile);
    ::CloseHandle(errFile);
    EXPECT_TRUE(started) << "error " << ::GetLastError();
    if (started) {
      EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
      ::GetExitCodeProcess(process.hProcess, &finished.code);
      ::CloseHandle(process.hProcess);
      ::CloseHandle(process.hThread);
    }
    finished.out = ReadFile(out);
    finished.err = ReadFile(err);
    return finished;
  }

  std::wstring Quoted(const fs::path& path) const { return L"\"" + path.native() + L"\""; }

  fs::path directory_;
  int runs_ = 0;
};

// A name outside the ANSI code page (Cyrillic under 1252) arrived as "????????.LDR"; under 1251 its
// conversion threw and ended the program.
TEST_F(CliProgramTest, ChecksAFileWithACyrillicName) {
  const fs::path file = directory_ / L"\u043f\u0440\u043e\u0448\u0438\u0432\u043a\u0430.LDR";  // прошивка
  ASSERT_TRUE(WriteFileBytes(Utf8FromPath(file), UpdateFileBuilder::ForVersion(101, 1000).Build()));
  const Finished finished = Run(L"check " + Quoted(file) + L" --lang en");
  EXPECT_EQ(finished.code, 0u) << finished.err;
  EXPECT_NE(finished.out.find("прошивка.LDR"), std::string::npos) << finished.out;
  EXPECT_EQ(finished.out.find('?'), std::string::npos) << finished.out;
}

// The exchange log opened its path in the ANSI code page.
TEST_F(CliProgramTest, WritesTheLogToACyrillicPath) {
  const fs::path log = directory_ / L"\u0436\u0443\u0440\u043d\u0430\u043b.log";  // журнал
  const Finished finished = Run(L"list --log " + Quoted(log));
  EXPECT_TRUE(fs::exists(log)) << finished.err;
  EXPECT_EQ(fs::directory_iterator(directory_)->path().filename().wstring().find(L'?'), std::wstring::npos);
}

// Windows has no LANG: without a locale variable the program speaks the user interface's language. (Which
// locale variables a child sees under Wine depends on Wine's own environment; their precedence is tested in
// tests/cli.)
TEST_F(CliProgramTest, SpeaksTheDesktopLanguageWithoutALocaleVariable) {
  const std::wstring missing = Quoted(directory_ / L"missing.LDR");
  const bool russianDesktop = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_RUSSIAN;
  const Finished desktop = Run(L"check " + missing, EnvironmentWithoutLocale({}));
  EXPECT_EQ(desktop.code, 3u);
  EXPECT_NE(desktop.err.find(russianDesktop ? "нет такого файла" : "no such file"), std::string::npos)
      << desktop.err;
  const Finished chosen =
      Run(L"check " + missing + L" --lang " + (russianDesktop ? L"en" : L"ru"), EnvironmentWithoutLocale({}));
  EXPECT_NE(chosen.err.find(russianDesktop ? "no such file" : "нет такого файла"), std::string::npos)
      << chosen.err;
}

}  // namespace
