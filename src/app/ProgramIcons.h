#pragma once

#include <QIcon>

// The pictures the window shows, drawn for the program and compiled into it. Taking them from the style would
// look each one up in the system's icon theme, which without a desktop session probes hundreds of folders and
// costs a noticeable part of the start.
enum class ProgramIcon {
  Window,
  UpdateFirmware,
  Reset,
  Delete,
};

// The icon with every size it was rendered in; files are read when a size is first painted.
QIcon LoadProgramIcon(ProgramIcon icon);
