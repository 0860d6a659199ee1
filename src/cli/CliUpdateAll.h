#pragma once

class CliSession;

// velt4on-cli update FILE --all: every attached controller that the file fits is updated at the same time,
// each through a link and a monitor of its own on a thread of its own, as `update --serial N` would update
// it; the others are listed as skipped with the reason. Standard error carries each controller's lines with
// its serial number in front; standard output ends with a table (or, with --json, one record per
// controller). Returns the worst exit code.
int RunUpdateAllCommand(CliSession& session);
