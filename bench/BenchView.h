// The display, packet buffers and vector-unit programs set up as the game's
// start-up does, for the benchmarks that draw; with textures, the texture
// manager over the rest of the video memory as well.
#pragma once

#include "platform/kernel/Kernel.h"
#include "render/frame/DmaStream.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"

inline View& SetUpBenchView(bool textures)
{
    static bool s_Built = false;
    if (!s_Built) {
        kvoSetVBlankMode(KvoVBlankMode::Stepped);
        View::ConstructInstance();
        s_Built = true;
    }
    View& view = View::m_instance;
    ResetGraphicsDevices(gDmaChannels);
    view.SetDisplayMode(512, 512, 512, 512, 3, 0, 0x30, 2, 0, 1, 0);
    view.CreateMainLayer();
    AllocateDrawPacketBuffers();
    AllocateUploadPacketBuffers(1);
    VuMicrocodeManager::Initialise();
    if (textures) {
        TexManager::Init((view.GetVramBytes() + 8191) & ~8191u, view.m_ZPage * 8192, 0x100000);
        TexManager::InitStreamingLayout();
    }
    return view;
}
