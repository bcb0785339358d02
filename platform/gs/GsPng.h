// PNG output of the graphics stand-in: canvases and dumps of local memory.
// Rows are written unfiltered with fast compression so that dumping every
// frame stays cheap.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height RGBA bytes (rows top to bottom). False on failure.
bool kvoWritePngRgba(const std::string& path, const std::uint8_t* rgba, int width, int height);

// Writes a rectangle of local memory read as (base block, buffer width in
// 64-pixel units, format): colour formats as their colours (alpha 0x80
// shown opaque), indexed formats as grey levels of the index, Z formats as
// grey levels of the top 8 bits of the format's depth.
bool kvoGsDumpVram(const std::string& path, std::uint32_t baseBlock, std::uint32_t bufferWidth, int psm, int x,
                   int y, int width, int height);
