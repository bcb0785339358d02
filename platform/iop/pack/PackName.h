// How a pack name becomes the name its directory writes: one form for the
// game's lookups and for the IOP's pack module, so that every name the one
// finds the other reads.
#pragma once

#include <string>
#include <string_view>

// A root prefix as the directory's readers compare it: lower case, with
// backslashes.
std::string PackNormalisePrefix(std::string_view prefix);

// The name in lower case with backslashes, each doubled backslash made one,
// a leading "host0:", then "cdrom0:", "host:" and "cdrom:" stripped, then
// every leading and trailing backslash; then each root prefix (a folder,
// given normalised) stripped when the name lies inside it, and the name
// emptied when it is that folder.
std::string PackNormaliseName(std::string_view name, std::string_view prefix0, std::string_view prefix1);
