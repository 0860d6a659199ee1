#pragma once

#include <QSize>
#include <memory>

#include "settings/IniSettingsStore.h"
#include "update/UpdateShell.h"

// Section and keys of the settings file.
inline constexpr const char* kMainSettings = "MainSettings";

// The settings file at `path` for one operation, or nullptr after an error box of `boxes` when there is none
// or it exists but cannot be read.
std::unique_ptr<IniSettingsStore> OpenSettingsFile(const std::string& path, UpdateShell& boxes);

// The window's state as the settings file holds it, each value checked against its bounds.
struct WindowSettings {
  int top = 0;
  int left = 0;
  int activePage = 0;
  int language = 0;
  bool exchangeLog = false;
  bool debug = false;
};

// Reads the MainSettings keys. Without a key, or with a value that is not a number, a value takes its
// default: the window centred on the screen, the first page, Russian, both switches off. A position or a page
// out of its bounds takes the default too, each coordinate by itself.
WindowSettings ReadWindowSettings(SettingsStore& store, QSize screen, QSize window, int pageCount);

// Writes the values in the order of the file's keys with one replace of the file. A failed save shows one
// error box of `boxes` and leaves the file as it was.
void WriteWindowSettings(const std::string& path, const WindowSettings& settings, UpdateShell& boxes);
