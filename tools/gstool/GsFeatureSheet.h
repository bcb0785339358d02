// gstool raster DIR: writes DIR/features.png and runs the differential check.
#pragma once

#include <string>

int kvoGsToolRaster(const std::string& dir);
