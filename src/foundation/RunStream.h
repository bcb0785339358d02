// Run-stream compressed data: a 4-byte header holding the decompressed size
// (24-bit), then groups of a flag word and up to 30 literal bytes or
// back-references.
//
// The decompressor checks its input: it never writes past the stored size
// or the buffer, never reads past the source, and refuses a back-reference
// to before the start of what it has written.
#pragma once

#include <cstddef>
#include <cstdint>

// The decompressed size stored in the header (0 when source is shorter
// than the header).
std::uint32_t RunStreamSize(const void* source, std::size_t sourceSize);
// Decompresses into destination, of capacity bytes. Returns the size
// written (the stored size), or -1 when capacity is too small or the data is
// damaged (the input ends early, or a back-reference reaches before the
// start); what was written up to the damage stays.
long RunStreamDecompress(const void* source, std::size_t sourceSize, void* destination, std::size_t capacity);
