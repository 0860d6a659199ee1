/*
 * Lets a test drive the update file choice without opening a dialog or touching a settings file.
 * The test fills the script fields first; each dialog call then takes the next answer from the
 * front of the queue. Every store that OpenSettings hands out works on the one map in this object,
 * so what one store writes is there for the next store and for the test to check.
 */
#pragma once

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RecordingShell.h"
#include "app/UpdateFileChoice.h"

// The window's dialog and settings file for the file choice: records the dialogs asked for and answers them
// from a script (an unscripted dialog cancels); the settings are a map. Boxes go to the recording shell.
class RecordingFileChoice : public FileChoiceHost {
 public:
  // The box OpenSettings records when the script makes the settings file unavailable.
  static constexpr const char* kSettingsUnavailableText = "(settings file unavailable)";

  // The shell is kept by reference and must outlive this object.
  explicit RecordingFileChoice(RecordingShell& shell) : shell_(shell) {}

  std::vector<OpenDialogRequest> dialogs;
  // Script.
  std::deque<std::pair<DialogOutcome, std::string>> dialogAnswers;
  bool settingsAvailable = true;
  std::map<std::string, std::string> settings;  // "Section/Key" -> value

  DialogOutcome ExecuteOpenDialog(const OpenDialogRequest& request, std::string& path) override {
    dialogs.push_back(request);
    if (dialogAnswers.empty()) {
      return DialogOutcome::Cancelled;
    }
    auto [outcome, chosen] = dialogAnswers.front();
    dialogAnswers.pop_front();
    // Only a Chosen outcome writes `path`. For any other outcome the scripted string is dropped
    // and the caller's path stays as it was.
    if (outcome == DialogOutcome::Chosen) {
      path = chosen;
    }
    return outcome;
  }

  std::unique_ptr<SettingsStore> OpenSettings() override {
    if (!settingsAvailable) {
      shell_.boxes.push_back({kBoxError, kSettingsUnavailableText});
      return nullptr;
    }
    return std::make_unique<MapSettings>(settings);
  }

 private:
  // Holds a reference to the outer object's map, so a store must not be used after the
  // RecordingFileChoice is gone.
  class MapSettings : public SettingsStore {
   public:
    explicit MapSettings(std::map<std::string, std::string>& values) : values_(values) {}

    std::string ReadString(const char* section, const char* key, const std::string& fallback) override {
      const auto found = values_.find(Key(section, key));
      return found == values_.end() ? fallback : found->second;
    }
    int ReadInteger(const char* section, const char* key, int fallback) override {
      const auto found = values_.find(Key(section, key));
      if (found == values_.end()) {
        return fallback;
      }
      char* end = nullptr;
      const long value = std::strtol(found->second.c_str(), &end, 10);
      // The whole text must be a number: "7" gives 7, while "12px" stops at the "p" and an empty
      // value converts nothing, so both give the fallback.
      return (end == found->second.c_str() || *end != '\0') ? fallback : static_cast<int>(value);
    }
    bool ReadBool(const char* section, const char* key, bool fallback) override {
      // Every non-zero number is true, "-1" included; a word such as "true" is no number and gives
      // the fallback.
      return ReadInteger(section, key, fallback ? 1 : 0) != 0;
    }
    bool WriteString(const char* section, const char* key, const std::string& value) override {
      values_[Key(section, key)] = value;
      return true;
    }
    bool WriteInteger(const char* section, const char* key, int value) override {
      return WriteString(section, key, std::to_string(value));
    }
    bool WriteBool(const char* section, const char* key, bool value) override {
      return WriteString(section, key, value ? "1" : "0");
    }

   private:
    static std::string Key(const char* section, const char* key) { return std::string(section) + "/" + key; }
    std::map<std::string, std::string>& values_;
  };

  RecordingShell& shell_;
};
