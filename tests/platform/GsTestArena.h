// A DMA arena for the graphics tests, with helpers to write quadwords,
// DMA tags and GIF packets into it. Resets the GS, the DMA channels and
// the VIF units on entry.
#pragma once

#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/gs/Gs.h"
#include "platform/vu/Vif.h"
#include "platform/vu/VuMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

struct GsTestArena {
    static constexpr std::size_t kBytes = 1u << 20;
    std::uint8_t* base;
    std::size_t used = 0;  // bytes handed out by Put/Q

    GsTestArena() {
        base = static_cast<std::uint8_t*>(std::aligned_alloc(64, kBytes));
        std::memset(base, 0, kBytes);
        kvoDmaSetArena(base, kBytes);
        Gs::Instance().Reset(true);
        kvoDmaResetAll();
        kvoVuReset(0);
        kvoVuReset(1);
        kvoVuClearRoutines();
    }
    ~GsTestArena() {
        kvoDmaSetArena(nullptr, 0);
        std::free(base);
    }
    GsTestArena(const GsTestArena&) = delete;
    GsTestArena& operator=(const GsTestArena&) = delete;

    // DMA address of the next quadword.
    std::uint32_t Here() const { return static_cast<std::uint32_t>(used); }
    std::uint32_t Q(std::uint64_t lo, std::uint64_t hi = 0) {
        const std::uint32_t at = Here();
        std::memcpy(base + used, &lo, 8);
        std::memcpy(base + used + 8, &hi, 8);
        used += 16;
        return at;
    }
    std::uint32_t W(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return Q(a | (static_cast<std::uint64_t>(b) << 32), c | (static_cast<std::uint64_t>(d) << 32));
    }
    std::uint32_t Tag(int id, std::uint32_t qwc, std::uint32_t address = 0, std::uint64_t high = 0, bool irq = false) {
        return Q(kvoDmaTag(id, qwc, address, irq), high);
    }
    void GifTag(std::uint32_t nloop, bool eop, int flg, int nreg, std::uint64_t regs, bool pre = false,
                std::uint32_t prim = 0) {
        Q(nloop | (eop ? 1ull << 15 : 0) | (pre ? 1ull << 46 : 0) | (static_cast<std::uint64_t>(prim) << 47) |
              (static_cast<std::uint64_t>(flg) << 58) | (static_cast<std::uint64_t>(nreg & 15) << 60),
          regs);
    }
    void AD(int reg, std::uint64_t value) { Q(value, static_cast<std::uint64_t>(reg)); }
    // Patches a tag's QWC once its data is written.
    void SetQwc(std::uint32_t tagAt, std::uint32_t qwc) {
        std::uint64_t t;
        std::memcpy(&t, base + tagAt, 8);
        t = (t & ~0xFFFFull) | qwc;
        std::memcpy(base + tagAt, &t, 8);
    }
};

// Register writes straight into the GS (what A+D quadwords do).
inline void GsWrite(int reg, std::uint64_t value) { Gs::Instance().WriteRegister(reg, value); }

// 12.4 coordinates of pixel (x, y) with XYOFFSET 0.
inline std::uint64_t GsXyz(int x16, int y16, std::uint32_t z) {
    return static_cast<std::uint64_t>(x16 & 0xFFFF) | (static_cast<std::uint64_t>(y16 & 0xFFFF) << 16) |
           (static_cast<std::uint64_t>(z) << 32);
}
