// The game text table of the chosen language: the language's text file,
// loaded whole at start-up, holds 2,094 texts of 16-bit characters, each
// ended by a 0 unit; a "#" unit where a text would begin ends the file. A
// text is named by its TextID, its place in the file.
#pragma once

#include "foundation/UnicodeString.h"

#include <cstddef>

enum TextSystemMode : int { TEXT_SYSTEM_TABLE = 0 };

using TextID = int;

constexpr int kNumGameTexts = 2094;

// Builds the text table from the loaded text file of size bytes (mode 0); a
// null block does nothing. Nothing is read beyond the size: a text cut off
// by the end of the file ends there. A later call builds the table afresh.
// True when the block is a whole text file: its texts end with the end
// marker and it holds whole 16-bit units (false for a null block).
bool InitialiseTextSystem(TextSystemMode mode, char* block, std::size_t size);

// The text of an id; an empty text before the table is built, for a slot the
// file does not fill, and for an id outside 0-2093.
UnicodeString& GetText(TextID id);
