// The game text table of the chosen language. Not built yet: the text
// block is not read.
#pragma once

enum TextSystemMode : int { TEXT_SYSTEM_TABLE = 0 };

// Builds the text table from the loaded text file; a null block does nothing.
void InitialiseTextSystem(TextSystemMode mode, char* block);
