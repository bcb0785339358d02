// The crowd's files over hostile compiled XML: the first byte picks the
// reader (the walla module's combine modes and triggers, or the crowd's
// variables), the rest is the ".cml" image. The triggers read are played
// for both sides and the mood run for a few frames; the variables steer a
// goal, a miss and a save.
#include "foundation/Clock.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "match/MatchFlowEvents.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "stadium/crowd/CrowdReactions.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

volatile float g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The image is read in place: a copy of its own, aligned.
    std::vector<std::uint64_t> image((size - 1 + 7) / 8);
    std::memcpy(image.data(), data + 1, size - 1);
    XmlDocument document;
    document.Attach(image.data(), size - 1);
    const XmlNode* root = document.RootNode();
    CrowdReactions crowd;
    if (data[0] & 1) {
        crowd.LoadWallaTriggers(nullptr);
        CrowdReactions::LoadVariables(root);
        crowd.Reset();
        ShotOutcomeRecord shot;
        shot.team = 1;
        for (int code : {9, 3, 4}) {
            shot.code = code;
            crowd.OnShotOutcome(&shot);
        }
        KeeperSaveEvent save;
        save.side = 0;
        save.quality = 50.0f;
        crowd.OnKeeperSave(&save);
    } else {
        crowd.LoadWallaTriggers(root);
        crowd.Reset();
        for (int i = 0; i < CrowdReactions::kTriggers; ++i) crowd.PlayTriggerBothSides(i);
    }
    for (int frame = 0; frame < 4; ++frame) {
        Clock::m_Instance.m_FrameCount += 997;
        crowd.Update();
    }
    g_Sink = crowd.GetExcitement(0) + crowd.GetHappiness(1) + crowd.GetAnger(0);
    return 0;
}
