#pragma once

#include <QCoreApplication>

// For measuring the start: when the environment variable VELT4ON_EXIT_AFTER_SHOW is set, the program ends
// with exit code 0 as soon as its first window has been shown and painted, without closing anything (nothing
// is saved). Without the variable this does nothing.
void ExitAfterFirstFrameIfAsked(QCoreApplication& application);
