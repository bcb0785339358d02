// The sound system's file readers over hostile compiled XML: the first byte
// picks the reader (the rack's faders, the stream policies, the pack list
// with every game mode loaded from it, or a module's "Sample" elements in
// every family, the game effects' file or the menu music's), the rest is the ".cml" image.
#include "foundation/XmlDocument.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/sif/Sif.h"
#include "sound/GameSfxModule.h"
#include "sound/MenuMusicModule.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"
#include "sound/StreamManager.h"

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
    switch (data[0] % 6) {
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
    default: {
        // The effects' file: every slot loaded from it, then each played.
        XmlFile file;
        if (!file.Attach(image.data(), size - 1)) return 0;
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
