#pragma once

class CliSession;

// velt4on-cli update: the file examined on its own, the controller chosen and its serial number compared,
// the window's update procedure run with the terminal's shell, and then the wait for the controller to come
// back running the file's version. Returns the exit code.
int RunUpdateCommand(CliSession& session);
