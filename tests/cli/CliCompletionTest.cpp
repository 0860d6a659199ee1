// The bash completion of velt4on-cli, run in bash as the shell runs it: the words so far in COMP_WORDS, the
// completion function called, its answers read back. Its options are compared with the parser's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ControllerRig.h"
#include "cli/CliOptions.h"

namespace {

#ifdef VELT4ON_BASH_COMPLETION

// A bash word in single quotes.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// What the completion offers for `words`, the last of which is being typed, in `directory`.
std::set<std::string> Complete(const std::vector<std::string>& words, const std::string& directory = ".") {
  std::string script =
      "cd " + Quoted(directory) + " && source " + Quoted(VELT4ON_BASH_COMPLETION) + " && COMP_WORDS=(";
  for (const std::string& word : words) {
    script += Quoted(word) + " ";
  }
  script += ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
            " && _velt4on_cli && printf '%s\\n' \"${COMPREPLY[@]}\"";
  FILE* pipe = popen(("bash -c " + Quoted(script) + " 2>/dev/null").c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::set<std::string> answers;
  if (pipe == nullptr) {
    return answers;
  }
  std::string line;
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
    if (c == '\n') {
      if (!line.empty()) {
        answers.insert(line);
      }
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  EXPECT_EQ(pclose(pipe), 0) << script;
  return answers;
}

std::set<std::string> Set(std::vector<std::string> items) {
  return {items.begin(), items.end()};
}

TEST(CliCompletion, OffersEachCommandExactlyTheOptionsItTakes) {
  for (std::size_t i = 0; i < CliCommandNames().size(); ++i) {
    const std::string command = CliCommandNames()[i];
    SCOPED_TRACE(command);
    EXPECT_EQ(Complete({"velt4on-cli", command, "-"}), Set(CliOptionSpellings(static_cast<CliCommand>(i))));
    // Options also complete before the command, which is found after them.
    EXPECT_EQ(Complete({"velt4on-cli", "--lang", "ru", command, "--"}).count("--log"), 1u);
  }
  EXPECT_EQ(Complete({"velt4on-cli", "update", "f.LDR", "--al"}),
            Set({"--all", "--allow-reinstall", "--allow-older"}));
}

TEST(CliCompletion, OffersCommandsFirstAndAfterHelp) {
  const std::set<std::string> commands = Set(CliCommandNames());
  std::set<std::string> withHelp = commands;
  withHelp.insert("help");
  EXPECT_EQ(Complete({"velt4on-cli", ""}), withHelp);
  EXPECT_EQ(Complete({"velt4on-cli", "--json", ""}), withHelp);
  EXPECT_EQ(Complete({"velt4on-cli", "up"}), Set({"update"}));
  EXPECT_EQ(Complete({"velt4on-cli", "help", ""}), commands);
}

TEST(CliCompletion, OffersLanguagesAsTheValueOfLang) {
  EXPECT_EQ(Complete({"velt4on-cli", "list", "--lang", ""}), Set({"ru", "en"}));
  // bash splits "--lang=r" into "--lang", "=" and "r".
  EXPECT_EQ(Complete({"velt4on-cli", "list", "--lang", "=", "r"}), Set({"ru"}));
  EXPECT_EQ(Complete({"velt4on-cli", "list", "--lang", "="}), Set({"ru", "en"}));
  EXPECT_TRUE(Complete({"velt4on-cli", "update", "--serial", ""}).empty());
  EXPECT_TRUE(Complete({"velt4on-cli", "update", "--timeout", "="}).empty());
}

TEST(CliCompletion, OffersUpdateFilesAndFoldersForCheckAndUpdate) {
  ControllerRig rig;
  for (const char* name : {"new.LDR", "old.ldr", "notes.txt"}) {
    rig.Write(name, std::vector<std::uint8_t>{1});
  }
  std::filesystem::create_directory(rig.Directory() / "more");
  const std::string folder = rig.Directory().string();
  for (const char* command : {"check", "update"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Complete({"velt4on-cli", command, ""}, folder), Set({"new.LDR", "old.ldr", "more"}));
    EXPECT_EQ(Complete({"velt4on-cli", command, "--serial", "5", "n"}, folder), Set({"new.LDR"}));
  }
  // After "--" a file name may begin with a dash.
  rig.Write("-odd.LDR", std::vector<std::uint8_t>{1});
  EXPECT_EQ(Complete({"velt4on-cli", "check", "--", "-"}, folder), Set({"-odd.LDR"}));
  EXPECT_EQ(Complete({"velt4on-cli", "list", "--log", "no"}, folder), Set({"notes.txt"}));
  EXPECT_TRUE(Complete({"velt4on-cli", "list", ""}, folder).empty());
}

#endif

}  // namespace
