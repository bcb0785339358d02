// The renderer's test set-up: the View set up as at start-up (512 x 512,
// double-buffered, 32-bit colour and Z) over a cleared graphics stand-in,
// fresh packet heaps, the microcode initialised; and a reader of the
// register writes a chain makes.
#pragma once

#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/dma/DmaChain.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/Vif.h"
#include "platform/vu/VuMemory.h"
#include "render/frame/DmaStream.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

struct RegWrite {
    int reg;
    std::uint64_t value;
    bool operator==(const RegWrite&) const = default;
};

// The A+D register writes of the DIRECT data along a chain, in order.
inline std::vector<RegWrite> ChainRegisterWrites(std::uint32_t start) {
    std::vector<RegWrite> out;
    DmaChainStep failed{};
    DmaWalkChain(
        start, false,
        [&](const DmaChainStep& s, std::string*) {
            const std::uint32_t code = static_cast<std::uint32_t>(s.tagHigh >> 32);
            if ((code >> 24) != 0x50 && (code >> 24) != 0x51) return true;
            for (std::uint32_t q = 0; q < s.qwc;) {
                std::uint64_t tag, regs;
                std::memcpy(&tag, s.data + q * 16, 8);
                std::memcpy(&regs, s.data + q * 16 + 8, 8);
                ++q;
                const std::uint32_t nloop = tag & 0x7FFF;
                const int flg = static_cast<int>((tag >> 58) & 3);
                if (flg == 0 && regs == 0xE) {
                    for (std::uint32_t i = 0; i < nloop && q < s.qwc; ++i, ++q) {
                        std::uint64_t value, reg;
                        std::memcpy(&value, s.data + q * 16, 8);
                        std::memcpy(&reg, s.data + q * 16 + 8, 8);
                        out.push_back({static_cast<int>(reg & 0xFF), value});
                    }
                } else if (flg == 2) {
                    q += nloop;
                }
            }
            return true;
        },
        &failed);
    return out;
}

inline std::vector<int> Registers(const std::vector<RegWrite>& writes) {
    std::vector<int> regs;
    for (const RegWrite& w : writes) regs.push_back(w.reg);
    return regs;
}

// The texture manager over the video memory the View leaves, as at
// start-up, for the tests that make textures (fonts, pictures).
inline void InitTestTextures() {
    View& view = View::m_instance;
    TexManager::Init((view.GetVramBytes() + 8191) & ~8191u, view.m_ZPage * 8192, 0x100000);
    TexManager::InitStreamingLayout();
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool s_Built = false;
        if (!s_Built) {
            kvoSetVBlankMode(KvoVBlankMode::Stepped);
            View::ConstructInstance();
            s_Built = true;
        }
        Gs::Instance().Reset(true);
        kvoDmaResetAll();
        kvoVuReset(0);
        kvoVuReset(1);
        View& view = View::m_instance;
        view.SetDisplayMode(512, 512, 512, 512, 3, 0, 0x30, 2, 0, 1, 0);
        view.CreateMainLayer();
        view.CancelTransitions();
        view.m_RequestedInterval = 1;
        view.m_VsyncWait = 1;
        view.ApplyFrameInterval();
        AllocateDrawPacketBuffers();
        AllocateUploadPacketBuffers(1);
        VuMicrocodeManager::Initialise();
        VuMicrocodeManager::CreateResidencyCaches();
        gDroppedPasses = 0;
    }
    void TearDown() override {
        View& view = View::m_instance;
        while (view.m_pLayers) view.RemoveRenderLayer(view.m_pLayers->layer);
        view.m_pOverlayLayer = nullptr;
        VuMicrocodeManager::DestroyResidencyCaches();
        FreeDrawPacketBuffers();
        FreeUploadPacketBuffers();
    }
};

// The same with the texture manager set up as at start-up (its arenas and
// the front end's streaming areas); every texture removed afterwards.
class TexturedRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        View& view = View::m_instance;
        TexManager::Init((view.GetVramBytes() + 8191) & ~8191u, view.m_ZPage * 8192, 0x100000);
        TexManager::InitStreamingLayout();
        TexManager::InstallUploadInterrupt();
    }
    void TearDown() override {
        TexManager::RemoveAllTextures();
        RenderTest::TearDown();
    }
};
