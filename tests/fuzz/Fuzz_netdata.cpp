// The network game's data files: the compiled list of the effects a serving
// console has its clients play, read against the game's effect names.
#include "Network/MatchMessages.h"
#include "foundation/XmlFile.h"
#include "sound/GameSfxModule.h"

#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

int EffectOfName(const char* name)
{
    for (int i = 0; i < GameSfx::kEffects; ++i)
        if (strcasecmp(GameSfx::EffectName(i), name) == 0) return i;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> image(data, data + size);
    XmlFile file;
    if (file.Attach(image.data(), image.size())) SoundMessage::LoadSoundList(file.RootNode(), &EffectOfName);
    for (int id = -1; id <= SoundMessage::kSounds; ++id) (void)SoundMessage::IsListed(id);
    SoundMessage::ClearList();
    return 0;
}
