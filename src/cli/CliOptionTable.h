#pragma once

#include <span>

#include "cli/CliOptions.h"
#include "lang/BilingualText.h"

// The options velt4on-cli knows: how they are spelled, which commands take them and what the help says of
// them. The parser, the help texts and the shell completion's test read this one table.
enum class CliOptionId {
  Serial,
  All,
  Json,
  Yes,
  AllowReinstall,
  AllowOlder,
  NoWait,
  Timeout,
  Log,
  Lang,
  Help,
  Version
};

// Bits of CliCommand, for the commands an option applies to.
constexpr unsigned CommandBit(CliCommand command) {
  return 1u << static_cast<unsigned>(command);
}
inline constexpr unsigned kEveryCommand = 0x1Fu;

inline constexpr BilingualText kNoValue{nullptr};

struct CliOptionSpec {
  CliOptionId id;
  const char* name;         // the long spelling
  const char* alias;        // another long spelling, or nullptr
  const char* shortName;    // "-y", or nullptr
  BilingualText valueName;  // what its value is called in the help; kNoValue: it takes none
  unsigned commands;        // CommandBit of each command that takes it
  BilingualText help;

  bool TakesValue() const { return valueName.variants != nullptr; }
  bool AppliesTo(CliCommand command) const { return (commands & CommandBit(command)) != 0; }
};

std::span<const CliOptionSpec> CliOptionTable();

// The command's name as typed.
const char* CliCommandName(CliCommand command);
