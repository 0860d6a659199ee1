#include "cli/TerminalShell.h"

#include <algorithm>
#include <cctype>

#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"

namespace {

constexpr BilingualText kQuestionPrompt = BILINGUAL(" [д/Н] ", " [y/N] ");
constexpr BilingualText kAnsweredYes = BILINGUAL(" да (--yes)", " yes (--yes)");
constexpr BilingualText kNoTerminal =
    BILINGUAL("Нет терминала для ответа: отказ (подтвердите параметром --yes)",
              "No terminal to answer on: declined (confirm with --yes)");

constexpr int kBarWidth = 30;

// The command line keeps no settings: reads give the defaults, writes are taken and dropped.
class NoSettings final : public SettingsStore {
 public:
  std::string ReadString(const char*, const char*, const std::string& fallback) override { return fallback; }
  int ReadInteger(const char*, const char*, int fallback) override { return fallback; }
  bool ReadBool(const char*, const char*, bool fallback) override { return fallback; }
  bool WriteString(const char*, const char*, const std::string&) override { return true; }
  bool WriteInteger(const char*, const char*, int) override { return true; }
  bool WriteBool(const char*, const char*, bool) override { return true; }
};

bool MeansYes(std::string answer) {
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) {
    answer.pop_back();
  }
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
  return answer == "y" || answer == "yes" || answer == "д" || answer == "да" || answer == "Д" ||
         answer == "Да" || answer == "ДА";
}

}  // namespace

std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      line += ": ";
    } else {
      line += c;
    }
  }
  return line;
}

TerminalShell::TerminalShell(const CliConsole& console) : console_(console) {}

bool TerminalShell::OpenLog(const std::string& path) {
  auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!*file) {
    return false;
  }
  log_ = std::move(file);
  return true;
}

void TerminalShell::LogLine(const std::string& line) {
  if (echoLog && !quiet) {
    console_.out(line + "\n");
  }
  if (log_) {
    *log_ << line << '\n';
    log_->flush();
  }
}

void TerminalShell::ProgressStart(int total, const std::string& statusText) {
  progressStarted_ = true;
  progressShown_ = true;
  progressTotal_ = std::max(total, 0);
  progressSum_ = 0;
  progressTenths_ = -1;
  progressText_ = statusText;
  DrawProgress();
  if (onProgressStart) {
    onProgressStart();
  }
}

void TerminalShell::ProgressStep(int amount) {
  AdvanceProgress(amount);
  if (afterProgressStep) {
    afterProgressStep();
  }
}

void TerminalShell::AdvanceProgress(int amount) {
  if (!progressStarted_ || progressSum_ >= progressTotal_) {
    return;
  }
  // A poll in the meantime ended the bar's line; the next step starts it again.
  progressShown_ = true;
  progressSum_ = std::min(progressTotal_, progressSum_ + std::max(amount, 0));
  DrawProgress();
}

void TerminalShell::ProgressHide() {
  if (progressShown_ && console_.interactive) {
    console_.err("\n");
  }
  progressShown_ = false;
}

void TerminalShell::DrawProgress() {
  const int percent = progressTotal_ > 0 ? progressSum_ * 100 / progressTotal_ : 100;
  if (console_.interactive) {
    const int filled = percent * kBarWidth / 100;
    console_.err(FormatText("\r%s [%s%s] %3d%%", progressText_.c_str(), std::string(filled, '#').c_str(),
                            std::string(kBarWidth - filled, ' ').c_str(), percent));
    return;
  }
  // Without a terminal: one line per tenth reached, so a log of the run stays short.
  const int tenths = percent / 10;
  if (tenths != progressTenths_) {
    progressTenths_ = tenths;
    console_.err(FormatText("%s: %d%%\n", progressText_.c_str(), tenths * 10));
  }
}

void TerminalShell::ShowNotice(int, int, const std::string& text) {
  ProgressHide();
  notice_ = text;
  if (!quiet) {
    console_.out(text + "\n");
  }
}

int TerminalShell::MessageBox(int kind, const std::string& text) {
  ProgressHide();
  LogLine(text);
  const int type = kind & 0xF0;
  if (type == kBoxWarning || type == kBoxQuestion) {
    if (assumeYes) {
      console_.err(OneLine(text) + SelectText(kAnsweredYes) + "\n");
      return kBoxAnswerYes;
    }
    if (console_.interactive && console_.readLine) {
      console_.err(OneLine(text) + SelectText(kQuestionPrompt));
      return MeansYes(console_.readLine()) ? kBoxAnswerYes : kBoxAnswerNo;
    }
    console_.err(OneLine(text) + "\n" + SelectText(kNoTerminal) + "\n");
    return kBoxAnswerNo;
  }
  if (type == kBoxInformation) {
    console_.out(OneLine(text) + "\n");
    return kBoxAnswerOk;
  }
  lastError_ = OneLine(text);
  console_.err("velt4on-cli: " + lastError_ + "\n");
  return kBoxAnswerOk;
}

DialogOutcome TerminalShell::ExecuteOpenDialog(const OpenDialogRequest&, std::string& path) {
  if (chosenFile.empty()) {
    return DialogOutcome::Cancelled;
  }
  path = chosenFile;
  return DialogOutcome::Chosen;
}

std::unique_ptr<SettingsStore> TerminalShell::OpenSettings() {
  return std::make_unique<NoSettings>();
}
