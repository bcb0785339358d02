// The competition text table: a block of 16-bit strings, each ended by a 0
// unit; a "#" unit where a string would begin ends the block.
#pragma once

#include "foundation/TextSystem.h"
#include "foundation/UnicodeString.h"

#include <cstddef>

using CompTextID = int;

constexpr int kNumCompTexts = 47;

// Keeps the mode and the block (size bytes, kept by the caller while it is
// used); with a block, mode 0 builds the table of 47 texts from its strings
// in order and the system is ready. Without a block nothing more happens.
void InitialiseCompTextSystem(TextSystemMode mode, char* block, std::size_t size);
bool IsCompTextSystemReady();
// The id-th string of the block, counted from 0; an empty text when the
// block has fewer strings.
UnicodeString FindCompTextString(CompTextID id);
// The table built in mode 0 (an empty text beyond its strings).
const UnicodeString& GetCompText(CompTextID id);
