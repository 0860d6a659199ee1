#pragma once

#include <cstddef>
#include <string>

// Text laid out on a terminal line. The program's texts are Latin and Cyrillic, one column per character.

// The columns UTF-8 text takes: its characters.
std::size_t DisplayColumns(const std::string& text);

// The text cut to at most `columns` columns, ending in "…" when it was cut; never inside a character.
std::string FitColumns(const std::string& text, std::size_t columns);

// The text broken at blanks into lines of at most `columns` columns (a longer word stays whole), joined
// with a line break and `indent` blanks.
std::string WrapColumns(const std::string& text, std::size_t columns, std::size_t indent);

// One message as one terminal line: its line breaks become ": ".
std::string OneLine(const std::string& text);
