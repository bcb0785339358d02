// The game text table of the chosen language: the language's text file,
// loaded whole at start-up and kept for the run, holds up to 2,094 texts of
// 16-bit characters, each ended by a 0 unit; a "#" unit where a text would
// begin ends the file. A text is named by its TextID, its place in the file,
// and the table's entries refer into the loaded file (UnicodeString::Attach).
#pragma once

#include "foundation/UnicodeString.h"

#include <cstddef>

enum TextSystemMode : int { TEXT_SYSTEM_TABLE = 0 };

using TextID = int;

constexpr int kNumGameTexts = 2094;

// Builds the text table from the loaded text file of size bytes (mode 0); a
// null block does nothing. The block must stay in memory while the table is
// used. Nothing is read beyond the size: a text cut off by the end of the
// file is copied up to there. Texts beyond the 2,094th are not read (a line
// says how many). A later call builds the table afresh. True when the block
// is a whole text file: its texts end with the end marker and it holds whole
// 16-bit units (false for a null block).
bool InitialiseTextSystem(TextSystemMode mode, char* block, std::size_t size);

// The number of texts the table holds (0 before it is built).
int GetNumTexts();

// The text of an id; an empty text before the table is built and for a slot
// the file does not fill. An id outside 0-2093 gives an empty text and a
// debug line.
UnicodeString& GetText(TextID id);
