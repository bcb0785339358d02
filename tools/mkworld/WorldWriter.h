// Writes the generated world as the statistics database's files: the binary
// tables and the XML files under OUT/stats/.
#pragma once

#include "mkworld/WorldModel.h"
#include "mkworld/WorldSettings.h"

#include <string>

namespace WorldWriter {

// Writes every file; false with a message when a file cannot be written.
bool Write(const World& world, const WorldSettings& settings, const std::string& outDir, std::string& error);

}  // namespace WorldWriter
