#pragma once

// The command-line program's exit codes, documented in its --help and the README.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitNoController = 2;
inline constexpr int kExitFileRejected = 3;
inline constexpr int kExitNotForController = 4;
inline constexpr int kExitDeclined = 5;
inline constexpr int kExitTransferFailed = 6;
inline constexpr int kExitNotConfirmed = 7;
inline constexpr int kExitPermissionDenied = 8;
inline constexpr int kExitSeveralControllers = 9;
inline constexpr int kExitControllerInUse = 10;  // another program of ours holds the controller
