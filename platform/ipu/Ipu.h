// Host stand-in for the image-processing unit: its control and command
// registers, its input FIFO (fed by DMA channel 4, memory to unit) and its
// output FIFO (drained by channel 3, unit to memory).
//
// A command runs to its end on the write of IPU_CMD. When it needs input the
// FIFO does not hold, channel 4's completion handlers run in place (they may
// start the next input block); when nothing more comes the command ends with
// the error bit set. Output goes to channel 3's transfer; when a transfer's
// last quadword is written its completion handlers run in place. Output with
// no transfer running is dropped. The unit's interrupt is raised in place at
// the end of every command.
//
// Commands: BCLR (0), IDEC (1), FDEC (4), SETVQ (6), PACK (8); IDEC decodes
// the picture stream laid out in tools/common/DataFormats.h (Ipm).
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { KVO_IPU_CMD, KVO_IPU_CTRL };

constexpr std::uint32_t KVO_IPU_CTRL_BUSY = 1u << 31;
constexpr std::uint32_t KVO_IPU_CTRL_RESET = 1u << 30;
constexpr std::uint32_t KVO_IPU_CTRL_ERROR = 1u << 14;
// The picture parameters: bits 16-17 DC precision, 20 alternate scan,
// 21 intra VLC format, 22 non-linear quantiser scale, 23 MPEG-1.
constexpr int KVO_IPU_CTRL_PARAMS_SHIFT = 16;

constexpr std::uint32_t KVO_IPU_CMD_BCLR = 0x00000000u;
constexpr std::uint32_t KVO_IPU_CMD_IDEC = 0x10000000u;
constexpr std::uint32_t KVO_IPU_CMD_FDEC = 0x40000000u;
constexpr std::uint32_t KVO_IPU_CMD_SETVQ = 0x60000000u;
constexpr std::uint32_t KVO_IPU_CMD_PACK = 0x80000000u;
// IDEC fields.
constexpr int KVO_IPU_IDEC_QSC_SHIFT = 16;
constexpr std::uint32_t KVO_IPU_IDEC_DTD = 1u << 24;
constexpr std::uint32_t KVO_IPU_OFM_RGB16 = 1u << 27;  // IDEC and PACK

void kvoIpuWrite(int reg, std::uint32_t value);
// IPU_CMD reads the last FDEC's 32 bits; IPU_CTRL the control register.
std::uint32_t kvoIpuRead(int reg);
// Waits for the command: always done at once here.
void kvoIpuSync();

// The DMA controller hands over a started transfer on channel 3 or 4.
void kvoIpuDmaStarted(int channel);

// The transfer state the library's stop call saves: the to-unit channel's
// address, tag address, count and control, the from-unit channel's address,
// count and control, the unit's bit-stream pointer and control.
struct kvoIpuDmaEnv {
    std::uint32_t d4madr = 0, d4tadr = 0, d4qwc = 0, d4chcr = 0;
    std::uint32_t d3madr = 0, d3qwc = 0, d3chcr = 0;
    std::uint32_t ipubp = 0, ipuctrl = 0;
};
// Stops both channels, saving their state (and the unit's) into env when
// given.
void kvoIpuStopDma(kvoIpuDmaEnv* env);

// Clears the unit and its FIFOs (tests; the start-up's reset does the same
// through IPU_CTRL).
void kvoIpuResetAll();

// Decodes one picture (a control byte and its macroblocks, as IDEC with
// quantiser scale code 1) from memory into macroblocks: RGB32 or RGB16.
// Returns the macroblocks written (at most maxMacroblocks), or -1 when the
// stream is bad or ends early. For the fuzz target and the benchmark.
int kvoIpuDecodePicture(const std::uint8_t* data, std::size_t size, bool rgb16, std::uint8_t* out,
                        int maxMacroblocks);
