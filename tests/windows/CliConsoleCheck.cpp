// velt4on-cli.exe writing into a console, read back from the console's screen buffer. Russian text used to
// arrive there as UTF-8 bytes read in the console's code page. A console needs a display under Wine: the
// program runs under Xvfb (scripts/windows-check), not among the tests ctest lists.
#include "lang/WindowsApi.h"
// After windows.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lang/Utf8Path.h"
#include "sim/UpdateFileBuilder.h"

namespace {

namespace fs = std::filesystem;

// A program of the same build, from its path relative to this one's.
fs::path ProgramOfThisBuild(const char* fromTest) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return (fs::path(self).parent_path() / fromTest).lexically_normal();
}

fs::path CliProgram() {
  return ProgramOfThisBuild(VELT4ON_CLI_FROM_TEST);
}

class CliConsole : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A console of this process's own, which the program then shares.
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << "no console (error " << ::GetLastError() << "): is there a display?";
  }

  // Runs `program` (velt4on-cli.exe unless another is named) with `arguments` in the console, from a cleared
  // screen; what the console shows afterwards, every row of the buffer one after the other (a long line
  // continues on the next row).
  std::wstring RunInConsole(const std::wstring& arguments, const fs::path& program = CliProgram()) {
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(screen, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_TRUE(::GetConsoleScreenBufferInfo(screen, &info));
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(screen, L' ', cells, COORD{0, 0}, &done);
    ::SetConsoleCursorPosition(screen, COORD{0, 0});

    std::wstring commandLine = L"\"" + program.native() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &process);
    EXPECT_TRUE(started) << "error " << ::GetLastError();
    if (started) {
      EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
      ::CloseHandle(process.hProcess);
      ::CloseHandle(process.hThread);
    }

    std::wstring shown(cells, L'\0');
    DWORD read = 0;
    EXPECT_TRUE(::ReadConsoleOutputCharacterW(screen, shown.data(), cells, COORD{0, 0}, &read));
    shown.resize(read);
    ::CloseHandle(screen);
    return shown;
  }
};

TEST_F(CliConsole, ShowsRussianOnBothStreams) {
  const fs::path directory = fs::temp_directory_path() / L"velt4on-cli-console";
  fs::remove_all(directory);
  fs::create_directories(directory);
  const fs::path file = directory / L"\u043f\u0440\u043e\u0448\u0438\u0432\u043a\u0430.LDR";  // прошивка
  ASSERT_TRUE(WriteFileBytes(Utf8FromPath(file), UpdateFileBuilder::ForVersion(101, 1000).Build()));

  // Standard output: the file's examination.
  const std::wstring out = RunInConsole(L"check \"" + file.native() + L"\" --lang ru");
  EXPECT_NE(out.find(L"\u041e\u0431\u043d\u043e\u0432\u043b\u0435\u043d\u0438\u0435"),
            std::wstring::npos)  // Обновление
      << Utf8FromWide(out);
  EXPECT_NE(out.find(L"\u043f\u0440\u043e\u0448\u0438\u0432\u043a\u0430.LDR"), std::wstring::npos)
      << Utf8FromWide(out);

  // Standard error: a refusal.
  const std::wstring err =
      RunInConsole(L"check \"" + (directory / L"missing.LDR").native() + L"\" --lang ru");
  EXPECT_NE(err.find(L"\u043d\u0435\u0442 \u0442\u0430\u043a\u043e\u0433\u043e "
                     L"\u0444\u0430\u0439\u043b\u0430"),  // нет такого файла
            std::wstring::npos)
      << Utf8FromWide(err);
  std::error_code ignored;
  fs::remove_all(directory, ignored);
}

#ifdef VELT4ON_WINDOW_FROM_TEST
// velt4on-update.exe is a window program: started from a console, it answers --version and --help in that
// console, with the Windows help. (Wine hands such a program its parent's console as standard output, where
// Windows gives it none and the program attaches to the parent's console itself: that path is Windows'.)
class WindowProgramConsole : public CliConsole {};

TEST_F(WindowProgramConsole, AnswersVersionAndHelpInTheConsoleItWasStartedFrom) {
  const fs::path program = ProgramOfThisBuild(VELT4ON_WINDOW_FROM_TEST);
  const std::wstring version = RunInConsole(L"--version", program);
  EXPECT_NE(version.find(WideFromUtf8("velt4on-update " VELT4ON_VERSION)), std::wstring::npos)
      << Utf8FromWide(version);
  const std::wstring help = RunInConsole(L"--help", program);
  EXPECT_NE(help.find(L"%APPDATA%\\velt4on-update.ini"), std::wstring::npos) << Utf8FromWide(help);
}
#endif

}  // namespace
