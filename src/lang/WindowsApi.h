#pragma once

// <windows.h> as every Windows source of the program includes it: without the rarely used parts and without
// the min and max macros that would break std::min and std::max. Include it first: some system headers need
// it before them.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
