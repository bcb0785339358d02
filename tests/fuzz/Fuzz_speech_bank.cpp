// The commentator's bank over hostile compiled XML: the image is read as the
// language file, then lines are chosen from every group (plain, held, rare,
// always, never silent), names and scores queued, and the chosen lines
// handed to the commentary module to play against a small loaded pack.
#include "foundation/XmlFile.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/sif/Sif.h"
#include "sound/SoundInterface.h"
#include "sound/commentary/CommentaryModule.h"
#include "sound/commentary/SpeechBank.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool Start() {
    IopSoundDriverRegister();
    if (kvoSifLoadModule("SDRDRV.IRX", 0, nullptr) < 0) return false;
    InitSoundSystem();
    // No configuration file: no speech is loaded, the module still plays
    // (and refuses) lines against its size.
    CommentaryModule::Create("/none/Commentary.xml");
    Sound::Interface::Instance()->StartMatch();
    return CommentaryModule::Instance != nullptr;
}

volatile int g_SpeechSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Start();
    if (!started || size < 1) return 0;
    std::vector<std::uint64_t> image((size + 7) / 8);
    std::memcpy(image.data(), data, size);
    XmlFile file;
    if (!file.Attach(image.data(), size)) return 0;
    SpeechBank* bank = CommentaryModule::Instance->Bank();
    bank->Read(file.RootNode());
    SpeechBank::Install(bank);
    CommentaryModule::Instance->Speech().m_LoadedSize = 4096;
    const std::int16_t squad[3] = {1, 2, -1};
    bank->FillSide(0, 1, squad, 3);
    bank->FillSide(1, 2, squad, 3);
    for (int id = 0; id <= bank->GetGroupCount() + 1 && id < 1200; ++id) {
        Commentary::Say(id, id + 1, id % 3);
        Commentary::SayLineOf(id, id % 5, id % 2 ? id - 1 : -1);
        g_SpeechSink = g_SpeechSink + (Commentary::IsGroupAvailable(id) ? 1 : 0);
        for (int n = 0; n < 3; ++n)
            if (SpeechLine* line = bank->Queue()->NextLine()) {
                CommentaryModule::Instance->PlayLine(line);
                g_SpeechSink = g_SpeechSink + int(bank->TextOf(line).size()) + bank->PlayerOf(line);
                CommentaryModule::Instance->StopLine();
            }
    }
    Commentary::SayScore(data[0] % 12, size % 12);
    Commentary::SayScoreShort(data[0] % 7, size % 7);
    Commentary::SayPlayerName(1, data[0] & 1);
    Commentary::SayTeamLine(size & 1, data[0] % 5);
    while (SpeechLine* line = bank->Queue()->NextLine()) g_SpeechSink = g_SpeechSink + line->sampleId;
    Commentary::ShutUp();
    return 0;
}
