// The crash screen: the processor's exception handlers and the diagnostic
// screen they draw straight through the graphics synthesizer with a small
// stroke font (the faulting address and instruction, the exception's name,
// the status words and the 32 general registers). The setting is off in this
// program, so installing only reports that it is disabled. Beside it stand
// the graphics path's idle wait and reset.
#pragma once

#include <cstddef>
#include <cstdint>

extern const int ExceptionHandlerEnabled;

void InstallExceptionHandlers(int width, int height, int pixelFormat);

// True for an address in the program's code range (0x100000-0x1FFFFFF) on
// a word boundary.
bool IsCodeAddress(std::uint32_t address);

// What is busy on the graphics path, as bits: 1 the VIF1 DMA channel, 2 the
// GIF DMA channel, 4 VIF1 (its FIFO or its two lowest status bits), 8 VU1,
// 16 a GIF path. 0 when idle.
int GraphicsPathBusy();
// Spins until the graphics path is idle; returns 0.
int WaitGraphicsIdle();
// Resets VIF1, VU1 and the GIF and gives VIF1 its default codes.
void ResetGraphicsPath();

namespace CrashScreen {

// A glyph of the stroke font: each stroke two points on a 16 x 16 grid, a
// byte each (low four bits x, high four bits y).
struct Glyph {
    const std::uint8_t* strokes;
    int count;
};
// The glyph drawn for a character (lower case as upper case; no strokes for
// characters without a glyph, which still advance the pen).
Glyph GlyphFor(unsigned char c);
constexpr int kAdvance = 16;
constexpr unsigned char kTriangle = 165;

// The exception's name by the cause word's code (bits 2-6); null from 14.
const char* ExceptionName(std::uint32_t cause);

// The fault the screen shows: the status and cause words, the program
// counter and the instruction word there (read by the handler when the
// counter is a code address), the bad virtual and physical addresses and
// the general registers (the low 64 bits of each).
struct Report {
    std::uint32_t status = 0, cause = 0, epc = 0, instruction = 0, badVirtual = 0, badPhysical = 0;
    std::uint64_t registers[32] = {};
};

// Draws the screen's frame n: n below 600 the address line and the name,
// frame 600 turns clearing on, from 601 the whole report.
void DrawFrame(const Report& report, int n);
// Never returns: one frame a vertical blank, n counting from 0.
[[noreturn]] void Handle(std::uint32_t status, std::uint32_t cause, std::uint32_t epc,
                         std::uint32_t badVirtualAddress, std::uint32_t badPhysicalAddress,
                         const std::uint64_t* registers);

// Draws into buffer 0 or 1 of the crash display from now on (cleared to
// dark blue first when asked).
void SetDrawBuffer(int buffer, bool clear);
void DrawText(int x, int y, const char* text);
void DrawGlyph(int x, int y, const Glyph& glyph, int r, int g, int b);
void DrawButtons(int x, int y);

}  // namespace CrashScreen

// Stops the program when an allocation that has no failure path (operator
// new) cannot be served: reports the request and the global heap's state on
// the debug channel, then aborts. Allocates nothing.
[[noreturn]] void ReportOutOfMemory(std::size_t size, std::size_t alignment);
