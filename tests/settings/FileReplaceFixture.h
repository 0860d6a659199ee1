#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "settings/IniSettingsStore.h"

// The settings file of the replace tests: a comment, four keys and a section of another program.
inline const std::string kSettings =
    "; window\n[MainSettings]\nMainTop=120\nMainLeft=80\nLang=1\nDebug=1\n[Other]\nKeepMe=yes\nAndMe=1\n";

// The six values a close saves.
inline const std::vector<SettingValue> kCloseValues = {
    {"MainSettings", "MainTop", "30"},   {"MainSettings", "MainLeft", "20"},
    {"MainSettings", "ActivePage", "0"}, {"MainSettings", "Lang", "0"},
    {"MainSettings", "Log", "0"},        {"MainSettings", "Debug", "0"},
};

// A scratch folder with the settings file's path in it.
class FileReplace : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.IsValid());
    settings = Path("velt4on-update.ini");
  }
  std::string Path(const char* name) const { return directory.FilePath(name); }

  ScratchDirectory directory;
  std::string settings;
};
