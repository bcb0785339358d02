// The rules a pack's directory must keep for its lookups to stay inside it
// and find what the pack holds. The game checks a directory once when it
// opens the pack; mkpak --list refuses the same packs with the same words.
#pragma once

#include <cstdint>
#include <string>

// Checks the directory: the 408-byte header and everything behind it
// (groups, record tables, name index), given in size bytes (which may run
// on into the file data). Empty when it holds together; otherwise what is
// wrong, naming the first bad group or name-index entry. Reads nothing
// outside the size bytes.
std::string PackCheckDirectory(const std::uint8_t* directory, std::uint64_t size);
