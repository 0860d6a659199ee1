/*
 * Gives the link and update procedures a terminal in place of a window. Gauge calls keep a running
 * sum that DrawProgress shows as a bar or as plain lines; progressShown_ tells whether that bar's
 * line is still open, and methods here that print other text to standard error first end or blank
 * it. Messages are sorted by kind into questions, reports and errors, and also go to the log when
 * one is open.
 */
#include "cli/TerminalShell.h"

#include <algorithm>
#include <cctype>

#include "cli/ProgressLine.h"
#include "cli/QuotedName.h"
#include "cli/TerminalText.h"
#include "lang/BilingualText.h"
#include "lang/Language.h"
#include "lang/TextFormat.h"
#include "lang/Utf8Path.h"

namespace {

constexpr BilingualText kQuestionPrompt = BILINGUAL(" [д/Н] ", " [y/N] ");
constexpr BilingualText kAnsweredYes = BILINGUAL(" да (%s)", " yes (%s)");
constexpr BilingualText kNoTerminal =
    BILINGUAL("Нет терминала для ответа (без вопроса устанавливают %s или --yes)",
              "No terminal to answer on (%s or --yes installs without asking)");
constexpr BilingualText kNoTerminalYes =
    BILINGUAL("Нет терминала для ответа (без вопроса устанавливает --yes)",
              "No terminal to answer on (--yes installs without asking)");
constexpr BilingualText kAwaitingLoader = BILINGUAL("ожидание перезапуска контроллера в загрузчик…",
                                                    "waiting for the controller to restart into its loader…");
constexpr BilingualText kAwaitingReturn =
    BILINGUAL("ожидание возвращения контроллера…", "waiting for the controller to come back…");

// Takes the answer by value to trim and lower it. Only ASCII letters are lowered, since the bytes
// of a UTF-8 letter must not be changed one by one; the Cyrillic capitals are therefore compared
// separately.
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

TerminalShell::TerminalShell(const CliConsole& console) : console_(console) {}

bool TerminalShell::OpenLog(const std::string& path) {
  // The file is opened before log_ is replaced, so a failure leaves an earlier log in use.
  // Existing contents are discarded, and binary mode keeps line ends as written.
  auto file =
      std::make_unique<std::ofstream>(PathFromUtf8(path), std::ios::out | std::ios::trunc | std::ios::binary);
  if (!*file) {
    return false;
  }
  log_ = std::move(file);
  return true;
}

void TerminalShell::WriteLog(const std::string& line) {
  if (log_) {
    *log_ << line << '\n';
    // Flushed line by line, so the log is up to date even if the program ends abruptly.
    log_->flush();
  }
}

void TerminalShell::LogLine(const std::string& line) {
  // Only the echo is escaped; the log file gets the line as it came.
  if (echoLog && !quiet) {
    console_.out(EscapedControls(line) + "\n");
  }
  WriteLog(line);
}

void TerminalShell::Status(const std::string& text) {
  ClearProgressLine();
  console_.err(text + "\n");
}

void TerminalShell::AwaitingController(AwaitedController what) {
  const std::string text = SelectText(what == AwaitedController::Loader ? kAwaitingLoader : kAwaitingReturn);
  WriteLog(text);
  Status(text);
}

void TerminalShell::TransferStarted(int total, const std::string& statusText) {
  ClearProgressLine();
  progressStarted_ = true;
  progressTotal_ = std::max(total, 0);
  progressSum_ = 0;
  // No tenth equals -1, so the first step prints a plain line even at 0%.
  progressTenths_ = -1;
  progressText_ = statusText;
  if (onProgressStart) {
    onProgressStart();
  }
}

void TerminalShell::BytesWritten(int amount) {
  // Once the total is reached nothing is redrawn, but the hook below still runs at each step.
  if (progressStarted_ && progressSum_ < progressTotal_) {
    // The sum is capped at the total and negative amounts count as 0, so the bar never runs
    // backwards or past 100%.
    progressSum_ = std::min(progressTotal_, progressSum_ + std::max(amount, 0));
    DrawProgress();
  }
  if (afterProgressStep) {
    afterProgressStep();
  }
}

void TerminalShell::TransferOver() {
  // The line is ended only if a bar is open, so repeated calls add no blank lines. A later step
  // would draw a new bar on the next line.
  if (progressShown_) {
    console_.err("\n");
  }
  progressShown_ = false;
}

void TerminalShell::ClearProgressLine() {
  if (progressShown_) {
    // Blanks are counted in display columns, not bytes, because Cyrillic text takes more bytes
    // than columns.
    console_.err("\r" + std::string(DisplayColumns(progressLine_), ' ') + "\r");
  }
  progressShown_ = false;
}

void TerminalShell::DrawProgress() {
  const int percent = progressTotal_ > 0 ? progressSum_ * 100 / progressTotal_ : 100;
  if (console_.errorIsTerminal) {
    const std::string line = ProgressLine(progressText_, percent, console_.columns ? console_.columns() : 0);
    // Many small steps give the same line; skipping those avoids needless writes to the terminal.
    if (progressShown_ && line == progressLine_) {
      return;
    }
    // A line narrower than the last one (the terminal shrank) blanks the rest of it.
    const std::size_t width = DisplayColumns(line);
    // With no bar open there is nothing to cover. If the last bar took 60 columns and this one
    // takes 50, ten blanks follow.
    const std::size_t previous = progressShown_ ? DisplayColumns(progressLine_) : 0;
    console_.err("\r" + line + std::string(previous > width ? previous - width : 0, ' '));
    progressLine_ = line;
    progressShown_ = true;
    return;
  }
  // Without a terminal: one line per tenth reached, so a log of the run stays short.
  const int tenths = percent / 10;
  // A step may pass several tenths at once, and only the last is printed: going from 9% to 37%
  // prints 30%.
  if (tenths != progressTenths_) {
    progressTenths_ = tenths;
    console_.err(FormatText("%s: %d%%\n", progressText_.c_str(), tenths * 10));
  }
}

void TerminalShell::ShowNotice(int, int, const std::string& text) {
  TransferOver();
  notice_ = text;
  WriteLog(text);
}

int TerminalShell::Ask(const std::string& question) {
  // Without the callback both options are null, so the question goes to the terminal or is
  // refused.
  const QuestionOptions options = questionOptions ? questionOptions() : QuestionOptions{};
  // An answer given by an option comes before the terminal, and the question is still printed with
  // the option's name so that the output shows what was agreed to.
  if (options.answeredBy != nullptr) {
    console_.err(question + FormatText(SelectText(kAnsweredYes), options.answeredBy) + "\n");
    return kBoxAnswerYes;
  }
  if (console_.interactive && console_.readLine) {
    console_.err(question + SelectText(kQuestionPrompt));
    // Whatever MeansYes does not accept counts as No, including an empty line and the end of
    // input.
    return MeansYes(console_.readLine()) ? kBoxAnswerYes : kBoxAnswerNo;
  }
  const std::string why = options.allowedBy != nullptr
                              ? FormatText(SelectText(kNoTerminal), options.allowedBy)
                              : std::string(SelectText(kNoTerminalYes));
  console_.err(question + "\n" + why + "\n");
  return kBoxAnswerNo;
}

int TerminalShell::MessageBox(int kind, const std::string& text) {
  TransferOver();
  WriteLog(text);
  const int type = kind & 0xF0;
  // A warning asks for a decision unless it is marked as a statement; a marked one is printed as
  // an error line below and returns kBoxAnswerOk.
  if ((type == kBoxWarning && (kind & kBoxStatement) == 0) || type == kBoxQuestion) {
    return Ask(EscapedControls(OneLine(text)));
  }
  if (type == kBoxInformation) {
    console_.out(EscapedControls(OneLine(text)) + "\n");
    return kBoxAnswerOk;
  }
  // A name in the text (the update file's) shows its control characters rather than acting on the terminal.
  lastError_ = EscapedControls(OneLine(text));
  console_.err("velt4on-cli: " + lastError_ + "\n");
  return kBoxAnswerOk;
}
