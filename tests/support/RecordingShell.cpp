/*
 * Stands in for the user interface: each call is recorded in lists and in the state a window would
 * show, and message boxes are answered without waiting.
 */
#include "RecordingShell.h"

void RecordingShell::LogLine(const std::string& line) {
  log.push_back(line);
  allLogLines.push_back(line);
}

// `allLogLines` is kept, so lines from before the clearing can still be checked.
void RecordingShell::NewLog() {
  log.clear();
  ++logClears;
}

void RecordingShell::ControllerStatus(const std::string& text) {
  statusText = text;
  statusHistory.push_back(text);
}

void RecordingShell::ControllerSeen() {
  controllerEvents.push_back(true);
  buttonsEnabled = true;
}

void RecordingShell::ControllerLost() {
  controllerEvents.push_back(false);
  buttonsEnabled = false;
}

void RecordingShell::TransferStarted(int total, const std::string& text) {
  statusText = text;
  statusHistory.push_back(text);
  progressStatusText = text;
  gaugeTotal = total;
  progressSum = 0;
  gaugeVisible = true;
  ++gaugeStarts;
}

void RecordingShell::BytesWritten(int amount) {
  progressSteps.push_back(amount);
  // Each step is recorded, but the sum stops growing once it reaches the total. With a total of
  // 100, steps of 60, 60 and 60 leave it at 120.
  if (progressSum >= gaugeTotal) {
    return;
  }
  if (!gaugeVisible) {
    statusText = progressStatusText;
    gaugeVisible = true;
  }
  progressSum += amount;
}

void RecordingShell::TransferOver() {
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
  // Queued answers go first, in order. Without one, a question, or a warning lacking
  // kBoxStatement, gets No and any other box OK.
  if (!boxAnswers.empty()) {
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  const int low = kind & 0xFF;
  const bool asks = low == kBoxQuestion || (low == kBoxWarning && (kind & kBoxStatement) == 0);
  return asks ? kBoxAnswerNo : kBoxAnswerOk;
}
