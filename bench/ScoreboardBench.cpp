// The stadium scoreboard's frame: its update and its picture drawn into its
// render target while a change of mode fades in, the graphics unit drawing
// it (budget 0.3 ms).
#include "BenchDisc.h"
#include "BenchView.h"

#include "foundation/FileLoad.h"
#include "foundation/References.h"
#include "foundation/TextSystem.h"
#include "platform/gs/GsMemory.h"
#include "render/frame/DrawList.h"
#include "render/images/RenderTarget.h"
#include "render/images/Texture.h"
#include "render/nodes/SpritePackets.h"
#include "render/text/FontManager.h"
#include "stadium/scoreboard/Scoreboard.h"

#include <benchmark/benchmark.h>

namespace {
// Counts drawn frames, each standing for one second of match time. It is not reset between runs,
// so the clock goes on from where the last run left it: 61 gives 13 minutes and 1 second.
int s_Seconds = 0;
void BenchClock(int& minutes, int& seconds) {
    minutes = 12 + s_Seconds / 60;
    seconds = s_Seconds % 60;
}
}  // namespace

static void BM_ScoreboardFrame(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    View& view = SetUpBenchView(true);
    FontManager::m_fm.LoadMenuFonts();
    static char* s_pText = nullptr;
    // The library may call this function several times to settle its iteration count, so the text
    // is loaded once and kept. After a failed load the pointer stays null and the next run tries
    // again.
    if (s_pText == nullptr) {
        std::uint32_t size = 0;
        s_pText = static_cast<char*>(LoadFile_func(nullptr, "text/english.dat", &size));
        if (s_pText != nullptr) InitialiseTextSystem(TEXT_SYSTEM_TABLE, s_pText, size);
    }
    {
        // The inner block ends the lives of the board and the target before RemoveAllTextures runs
        // below.
        RenderTarget target("scoreboard", 128, 256, KVO_GS_PSMCT32, 0, false);
        target.RegisterTexture();
        References::AddReference("scoreboard.pim", 0, &target);
        Scoreboard::Hooks hooks;
        hooks.clock = &BenchClock;
        Scoreboard::ms_Hooks = hooks;
        Scoreboard board;
        Texture* texture = TexManager::GetTexture(target.m_TextureId);
        for (auto _ : state) {
            // Every frame a new second and a fade from the score to the goal.
            ++s_Seconds;
            // Set again every frame, so that each Update starts from the same point of the fade
            // whatever the last one changed.
            board.m_CurrentMode = 2;
            board.m_PendingMode = 4;
            board.m_FadeCounter = 64;
            board.Update();
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
            DrawList list;
            list.BeginOnDrawHeap();
            if (texture != nullptr) texture->Draw(list, nullptr);
            view.SendFrameAndFlip(list.End(), nullptr, 1);
        }
        // The hooks and the reference outlive this function, so both are undone while the target
        // still exists; otherwise the reference would point at a dead local.
        Scoreboard::ms_Hooks = Scoreboard::Hooks{};
        References::RemoveReference("scoreboard.pim", 0);
    }
    TexManager::RemoveAllTextures();
}
BENCHMARK(BM_ScoreboardFrame)->Unit(benchmark::kMicrosecond);
