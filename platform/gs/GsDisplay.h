// The display scan-out: at each vertical-blank start, before the cause-2
// handlers, the two read circuits (DISPFB, DISPLAY) and PMODE compose a
// 512 x 512 RGBA canvas of what a television would show. In interlaced
// frame mode (SMODE2 INT and FFMD) each field's buffer is read line by line
// onto every second frame line: a scan-out refreshes the lines of the field
// it shows and keeps the other field's. A picture of fields is shown odd
// field first, so a frame file due on an odd field holds the whole frame the
// even field before it completed. The window
// presents the newest canvas; --dump-frames writes canvases as PNG files.
// No SDL here: the window asks for the canvas through kvoGsCopyCanvas.
#pragma once

#include <cstdint>
#include <string>

constexpr int KVO_CANVAS_WIDTH = 512;
constexpr int KVO_CANVAS_HEIGHT = 512;

// Composes the canvas now from local memory and the privileged registers,
// toggles CSR FIELD, and writes the frame file when dumping is on and the
// count is due. Takes GsMutex().
void kvoGsScanOut();

// Installs the scan-out on the kernel's vertical-blank start (once). A blank
// composes the canvas only while it is shown (kvoGsSetCanvasShown) or a frame
// dump is due (in interlaced frame mode, also the two blanks before);
// otherwise it only toggles CSR FIELD.
void kvoGsStartDisplay();

// A window presents the canvas (true from its opening to its closing).
void kvoGsSetCanvasShown(bool shown);

// Frame dumping: DIR/frame_NNNNNN.png (N = vertical-blank count) every
// `every`th scan-out; an empty dir turns it off.
void kvoGsSetFrameDump(const std::string& dir, int every);

// Copies the newest canvas (R, G, B, A bytes, 512 x 512) when its serial is
// not *serial; returns true and updates *serial when it copied.
bool kvoGsCopyCanvas(std::uint8_t* rgba, std::uint64_t* serial);

// The canvas the last scan-out made (tests and tools), rows of RGBA bytes.
const std::uint8_t* kvoGsCanvas();
