#pragma once

#include "cli/JsonText.h"
#include "cli/UpdateRefusal.h"

#include <optional>
#include <string>

#include "cli/CliConsole.h"

class CliSession;

// What a request to end the program gets while blocks are being written: the update finishes first.
std::string EndRequestNotice(const CliConsole& console);

// velt4on-cli update: the file examined on its own, the controller chosen and its serial number compared,
// the window's update procedure run with the terminal's shell, and then the wait for the controller to come
// back running the file's version. Returns the exit code.
int RunUpdateCommand(CliSession& session);

// Ends the command with the file's refusal when the file failed its examination on its own; nullopt when it
// passed.
std::optional<int> RefuseBadUpdateFile(CliSession& session, const UpdateFileFacts& file,
                                       const JsonObject& report);

// The part of the update after the file passed its examination and the session's link points at the
// controller: `report` holds what the command reports so far.
int UpdateChosenController(CliSession& session, const UpdateFileFacts& file, JsonObject report);
