#pragma once

// The box a second copy shows before it ends: English, since nothing of the program is loaded yet.
void ShowAlreadyRunningBox();
