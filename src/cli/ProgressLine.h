#pragma once

#include <cstddef>
#include <string>

// The progress bar as one terminal line, "Firmware update [########          ]  42%", that fits a terminal
// `columns` wide with its last column left free (a terminal that wraps on the last column would otherwise
// add a line at every redraw). The bar narrows first, then the text is cut, then left out; 0 columns stands
// for a terminal of unknown width, taken as 80.
std::string ProgressLine(const std::string& text, int percent, std::size_t columns);
