// The sound system's file readers over hostile compiled XML: the first byte
// picks the reader (the rack's faders, the stream policies, the pack list
// with every game mode loaded from it, or a module's "Sample" elements in
// every family, the game effects' file with the crowd's reactions, the menu
// music's, the chants', the teams' links or the walla's), the rest is the
// ".cml" image.
#include "foundation/XmlDocument.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/sif/Sif.h"
#include "sound/ChantModule.h"
#include "sound/CrowdReactionModule.h"
#include "sound/CrowdSound.h"
#include "sound/GameSfxModule.h"
#include "sound/MenuMusicModule.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"
#include "sound/StreamManager.h"
#include "sound/WallaModule.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool Start() {
    IopSoundDriverRegister();
    if (kvoSifLoadModule("SDRDRV.IRX", 0, nullptr) < 0) return false;
    InitSoundSystem();
    return Sound::Interface::Instance() != nullptr;
}

volatile int g_Sink;
volatile float g_FloatSink;

void ReadSamples(const XmlNode* root) {
    EffectSampleList effects;
    effects.Read(root, nullptr);
    EffectSampleList inherited;
    inherited.Read(root, effects.Get(0));
    for (const XmlNode* c = root->FirstChild(); c; c = c->NextSibling()) {
        CrowdSample crowd;
        crowd.Read(c, nullptr);
        ChantSample chant;
        chant.Read(c, nullptr);
        WallaSample walla;
        walla.Read(c, nullptr);
        int p, a, r, v;
        g_Sink = g_Sink + crowd.GetPlayParameters(p, a, r, v) + chant.GetPlayParameters(p, a, r, v) +
                 walla.GetPlayParameters(p, a, r, v) + chant.GetLoopCount() + int(chant.GetDuration());
    }
    if (EffectSample* s = inherited.Pick()) g_Sink = g_Sink + s->GetVolume();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Start();
    if (!started || size < 2) return 0;
    // The image is read in place: a copy of its own, aligned.
    std::vector<std::uint64_t> image((size - 1 + 7) / 8);
    std::memcpy(image.data(), data + 1, size - 1);
    SampleHandles::Clear();
    switch (data[0] % 9) {
    case 0: {
        XmlFile file;
        if (!file.Attach(image.data(), size - 1)) return 0;
        SoundRack rack;
        rack.ReadFaders(file.RootNode());
        for (int i = -1; i <= rack.GetFaderCount(); ++i) g_FloatSink = g_FloatSink + rack.GetFader(i);
        g_Sink = g_Sink + rack.FindFader("COMMENTARY");
        break;
    }
    case 1: {
        XmlFile file;
        if (!file.Attach(image.data(), size - 1)) return 0;
        auto streams = std::make_unique<StreamManager>();
        streams->ReadPolicies(file.RootNode());
        StreamChannel* out = nullptr;
        for (int i = 0; i < streams->GetPolicyCount(); ++i) g_Sink = g_Sink + streams->Allocate(streams->GetPolicy(i)->name, &out, false);
        break;
    }
    case 2: {
        SamplePackManager::SetPackListImage(image.data(), size - 1);
        {
            SamplePackManager packs("/fuzz/");
            packs.LoadConfiguration();
            for (int mode = kSoundNone; mode < kSoundModes; ++mode) packs.LoadGameMode(mode);
            packs.LoadGameMode(kSoundNone);
        }
        SamplePackManager::SetPackListImage(nullptr, 0);
        break;
    }
    case 3: {
        XmlFile file;
        if (!file.Attach(image.data(), size - 1) || !file.RootNode()) return 0;
        ReadSamples(file.RootNode());
        break;
    }
    case 5: {
        // The menu music's file (its track and the loops' category in one
        // image): the playlist built and walked.
        XmlFile file;
        if (!file.Attach(image.data(), size - 1)) return 0;
        MenuMusicModule music("/fuzz/", "/fuzz/none.xml");
        music.Read(file.RootNode(), file.RootNode());
        if (MusicPlaylist* list = const_cast<MusicPlaylist*>(music.GetPlaylist()))
            for (int i = 0; i < 70; ++i) g_Sink = g_Sink + list->LoopFrames(list->Next(), 50);
        break;
    }
    case 6: {
        // The chants' file: triggers and groups for two teams, then goals,
        // passes and the decisions of a few frames.
        XmlFile file;
        if (!file.Attach(image.data(), size - 1)) return 0;
        ChantModule chants("/fuzz/none.xml");
        chants.ReadConfiguration(file.RootNode());
        chants.ReadChants(file.RootNode());
        for (int t = -1; t <= Chant::kTriggers; ++t) chants.ApplyTrigger(t, t & 1);
        for (int d = -5; d <= 5; ++d) chants.GoalRule(d & 1, d > 0 ? d : 0, d < 0 ? -d : 0);
        for (int i = 0; i < Chant::kSpecials; ++i) chants.PlaySpecial(i, i % 3);
        for (int i = 0; i < chants.GetGroupCount(); ++i) chants.PlayGroup(i, i % 3);
        g_Sink = g_Sink + chants.GetMood(0) + chants.GetMood(1) + chants.GetGroupCount();
        break;
    }
    case 7: {
        // The teams' links: chant team ids by name, the "Asian" pitch by id.
        XmlFile file;
        if (!file.Attach(image.data(), size - 1)) return 0;
        ChantModule chants("/fuzz/none.xml");
        chants.ReadTeams(file.RootNode(), "Brazil", "Italy");
        WallaModule walla("/fuzz/none.xml");
        walla.ReadTeamPitches(file.RootNode(), 819, 718);
        g_Sink = g_Sink + chants.GetTeamId(0) + chants.GetTeamId(1) + walla.GetSide(0).pitch + walla.GetSide(1).pitch;
        break;
    }
    case 8: {
        // The walla's file: categories and moods at every ground's offset,
        // then both sides stepped through every mood.
        XmlFile file;
        if (!file.Attach(image.data(), size - 1)) return 0;
        WallaModule walla("/fuzz/none.xml");
        walla.ReadConfiguration(file.RootNode());
        for (int offset : {0, 100, 200, 300, 500}) {
            walla.ReadMatchData(file.RootNode(), offset);
            for (int m = -1; m <= WallaModule::kMoods; ++m) walla.UpdateSide(m & 1, m);
        }
        g_Sink = g_Sink + walla.GetSampleCount() + walla.GetCategoryCount();
        break;
    }
    default: {
        // The effects' file: every slot loaded from it, then each played;
        // the crowd's reactions at every kind of ground.
        XmlFile file;
        if (!file.Attach(image.data(), size - 1)) return 0;
        CrowdReactionModule reactions("/fuzz/none.xml");
        for (int kind = 0; kind <= 4; ++kind) {
            SoundGround ground;
            ground.kind = kind;
            ground.number = kind == 4 ? 19 : 0;
            ground.reward24 = kind == 3;
            reactions.LoadMatch(file.RootNode(), ground);
            for (int r = 0; r <= CrowdReaction::kReactions; ++r) reactions.TriggerCrowdReaction(r % 3, r);
        }
        g_Sink = g_Sink + int(reactions.m_Played);
        GameSfxModule sfx("/fuzz/none.xml");
        sfx.ReadConfiguration(file.RootNode());
        sfx.LoadSlots(file.RootNode(), 0, GameSfx::kEffects - 1);
        for (int i = 0; i < GameSfx::kEffects; ++i) sfx.PlayEffect(i, 9, Pan{});
        g_Sink = g_Sink + int(sfx.m_Played);
        break;
    }
    }
    SamplePackManager::ClearBusyForTest();
    return 0;
}
