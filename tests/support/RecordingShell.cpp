#include "RecordingShell.h"

#include <cstdlib>

namespace {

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
    return (end == found->second.c_str() || *end != '\0') ? fallback : static_cast<int>(value);
  }
  bool ReadBool(const char* section, const char* key, bool fallback) override {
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

}  // namespace

void RecordingShell::LogLine(const std::string& line) {
  log.push_back(line);
  allLogLines.push_back(line);
}

void RecordingShell::ClearLog() {
  log.clear();
  ++logClears;
}

void RecordingShell::SetStatusText(const std::string& text) {
  statusText = text;
  statusHistory.push_back(text);
}

void RecordingShell::UpdateButtons(bool busy) {
  buttonCalls.push_back(busy);
  buttonsEnabled = !busy && deviceConnected && deviceConnected();
}

void RecordingShell::SetPollTimerEnabled(bool enabled) {
  pollTimerEnabled = enabled;
}

void RecordingShell::ProgressStart(int total, const std::string& text) {
  statusText = text;
  statusHistory.push_back(text);
  progressStatusText = text;
  gaugeTotal = total;
  progressSum = 0;
  gaugeVisible = true;
  ++gaugeStarts;
}

void RecordingShell::ProgressStep(int amount) {
  progressSteps.push_back(amount);
  if (progressSum >= gaugeTotal) {
    return;
  }
  if (!gaugeVisible) {
    statusText = progressStatusText;
    gaugeVisible = true;
  }
  progressSum += amount;
}

void RecordingShell::ProgressHide() {
  gaugeVisible = false;
}

void RecordingShell::ShowNotice(int clearAfterMs, int blinkIntervalMs, const std::string& text) {
  notices.push_back({clearAfterMs, blinkIntervalMs, text});
}

std::vector<std::string> RecordingShell::BoxTexts() const {
  std::vector<std::string> texts;
  for (const Box& box : boxes) {
    texts.push_back(box.text);
  }
  return texts;
}

int RecordingShell::MessageBox(int kind, const std::string& text) {
  boxes.push_back({kind, text});
  if (!boxAnswers.empty()) {
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  const int low = kind & 0xFF;
  const bool asks = low == kBoxQuestion || (low == kBoxWarning && (kind & kBoxStatement) == 0);
  return asks ? kBoxAnswerNo : kBoxAnswerOk;
}

DialogOutcome RecordingShell::ExecuteOpenDialog(const OpenDialogRequest& request, std::string& path) {
  dialogs.push_back(request);
  if (dialogAnswers.empty()) {
    return DialogOutcome::Cancelled;
  }
  auto [outcome, chosen] = dialogAnswers.front();
  dialogAnswers.pop_front();
  if (outcome == DialogOutcome::Chosen) {
    path = chosen;
  }
  return outcome;
}

std::unique_ptr<SettingsStore> RecordingShell::OpenSettings() {
  if (!settingsAvailable) {
    boxes.push_back({kBoxError, kSettingsUnavailableText});
    return nullptr;
  }
  return std::make_unique<MapSettings>(settings);
}
