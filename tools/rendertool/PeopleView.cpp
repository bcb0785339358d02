/*
 * Builds the state that a match has when its players are drawn, then draws single frames of
 * skinned people in it. The full path opens the render view, loads shaders and light sets, binds
 * the skinned managers and ends in the match part, which can also be run alone on an open view.
 * Setting up comes first and once; frames follow, each with a callback that queues its models.
 * What the steps share lives in the program's globals, so callers get only success or failure
 * back.
 */
#include "tools/rendertool/PeopleView.h"

#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "app/Main.h"
#include "app/MatchSetUp.h"
#include "app/StaticInitialisers.h"
#include "foundation/References.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "people/skinned/SkinnedFrame.h"
#include "platform/gs/GsMemory.h"
#include "platform/dma/Dma.h"
#include "render/ResourceTypes.h"
#include "render/frame/PacketMemory.h"
#include "tools/rendertool/DemoMeshes.h"

#include <cstdio>

bool OpenRenderView(const std::string& disc);  // rendertool.cpp

bool OpenPeopleMatchView(const std::string& disc) {
    // Everything below works on View::m_instance, so nothing is loaded when the view did not open.
    if (!OpenRenderView(disc)) return false;
    ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", nullptr);
    ShaderLibrary::SortAndIndexShaders();
    LightSet::LoadLightSets("defaultlightsets.xml", "resources/", LightSetChoice{});
    References::AddReference("EntityNode", 6, &View::m_instance);
    SkinnedManagers::Create();
    SkinnedManagers::BindToScene();
    return SetUpDemoMatchPeople();
}

bool SetUpDemoMatchPeople() {
    IAL0_CreatePools();
    IAL0_InitAngleLimits();
    if (!AnimManager::LoadAnimationData() || AnimManager::GetPlayerHierarchy() == nullptr) {
        std::printf("error: no animation pack or player hierarchy\n");
        return false;
    }
    // The demo match's two sides (the program's static initialisers ran
    // with the view).
    X5GameSettings::SetLanguageAndEdition(0, 0);
    // SetUpMatch below takes both teams from this profile, so the defaults have to be in place
    // before it.
    X5GameSettings::m_UserProfile.SetDefaults();
    LoadFormationsWeightingsRewardsAndCheats();
    gStatsDatabase.Initialise();
    gStatsDatabase.LoadDataForOutgame();
    SetUpMatch(X5GameSettings::m_UserProfile.GetDefaultTeam1(), X5GameSettings::m_UserProfile.GetDefaultTeam2(), false);
    CreateResourceRegistries();
    RegisterChunkHandlers();
    return true;
}

bool DrawSkinnedPeopleFrame(View& view, const Camera& camera, std::uint32_t backdrop, std::uint64_t test,
                            const std::function<void()>& queue) {
    DrawList list;
    OpenDemoFrame(list, view, 0x80000000u | backdrop, test);
    list.AddCameraMatrices(camera);
    list.SetupCamera(camera);
    SkinnedManagers::ClearDrawLists();
    // The models must be queued here, after the lists are cleared and before DrawFrame goes
    // through them. The callback has run by the time this function returns, so it may capture the
    // caller's locals by reference.
    queue();
    SkinnedManagers::DrawFrame(camera, list);
    SkinnedManagers::RenderSubmitted(camera, list, nullptr);
    view.SendFrameAndFlip(list.End(), nullptr, 1);
    SwapDrawPacketBuffers();
    if (kvoDmaLastError(KVO_DMA_VIF1).empty()) return true;
    std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
    return false;
}

int PlaceholderPixels(GsMemory& mem, std::uint32_t fbp, int width, int height) {
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, x, y);
            const std::uint32_t r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
            // 0x400040 counts, with red and blue at 64 and no green; 0x400140 does not. The
            // checker's black squares fail the limits of 8, so only its magenta ones are counted.
            if (g == 0 && r > 8 && b > 8) ++count;
        }
    return count;
}
