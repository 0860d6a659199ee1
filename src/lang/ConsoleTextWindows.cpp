/*
 * Sends UTF-8 text to a Windows handle, converting it for a console and passing the bytes through
 * for anything else.
 */
#include "lang/ConsoleText.h"

#include <climits>
#include <string>

#include "lang/Utf8Path.h"

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

bool WriteUtf8Text(HANDLE handle, std::string_view text) {
  // Beyond this size WideFromUtf8 returns an empty string, and a console write of nothing would
  // pass for success.
  if (text.size() > INT_MAX) {
    return false;
  }
  if (IsConsoleHandle(handle)) {
    const std::wstring wide = WideFromUtf8(text);
    DWORD written = 0;
    return ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0 &&
           written == wide.size();
  }
  // WriteFile may take only part of the bytes, so the rest is offered again; a write of zero bytes
  // ends the loop as a failure.
  for (std::size_t done = 0; done < text.size();) {
    DWORD written = 0;
    if (!::WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}
