#pragma once

class TMainForm;

// The program's version as the caption shows it.
inline constexpr const char* ProgramVersion = "1.01";

// 1 selects English, -1 only asks, anything else selects Russian. A switch ticks the language's menu item,
// makes the monitor greet an attached controller anew, and re-titles the window. Returns the language now
// set.
int SetLanguage(TMainForm& form, int language);

// The window caption in the current language, with the program's version.
void ShowCaption(TMainForm& form);
