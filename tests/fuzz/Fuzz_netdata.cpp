// The network game's data files: the compiled list of the effects a serving
// console has its clients play, read against the game's effect names, and
// the pose table's detail levels, each then used for a record written and
// read back.
#include "Network/BitStream.h"
#include "Network/MatchMessages.h"
#include "Network/PoseCompression.h"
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

    PoseCompression& table = PoseCompression::Get();
    table.BuildDefaultTable();
    const NetQuat rest[PoseCompression::kJoints] = {};
    table.Load(rest, file.RootNode());
    NetEntityState record;
    record.m_Active = 1;
    record.m_Index = 5;
    for (int kind = 0; kind <= PoseCompression::kLevels; ++kind) {
        std::uint8_t buffer[256] = {};
        BitStream out(buffer, sizeof buffer);
        record.Write(out, kind);
        BitStream in(buffer, sizeof buffer);
        NetEntityState back;
        back.Read(in);
    }
    return 0;
}
