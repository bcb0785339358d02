// The cut-scene scripts and scenes: each input is split at its first byte's
// value (a fraction of the input) into a scripts image and a scenes image,
// both compiled XML, read into a database, and every cut-scene id is played
// twice (the second time favouring the scenes played less) into a sink that
// counts the parts.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "presentation/CutsceneDatabase.h"

#include <cstdint>
#include <vector>

namespace {

volatile int g_Sink;

class CountingSink : public Cutscene::PartSink {
public:
    void QueuePartLoad(const char* fileName, int partIndex, const Cutscene::SceneDesc* scene, int variant) override {
        g_Sink = g_Sink + int(fileName[0]) + partIndex + variant + (scene != nullptr ? scene->set : 0);
    }
};

bool Ready(int slot, int variant) { return (slot + variant) % 3 != 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t split = 1 + (size - 1) * data[0] / 256;
    std::vector<std::uint8_t> scripts(data + 1, data + split), scenes(data + split, data + size);
    XmlDocument scriptsDoc, scenesDoc;
    scriptsDoc.Attach(scripts.data(), scripts.size());
    scenesDoc.Attach(scenes.data(), scenes.size());
    Cutscene::Situation s;
    s.incidentZone = int(size % 8) - 1;
    s.incidentEnd = int(size % 2);
    s.pendingSubs[0] = int(size % 3);
    s.chantModule = true;
    s.anthem[0] = true;
    s.personReady = &Ready;
    Cutscene::CutsceneDatabase db;
    db.LoadFromRoots(scriptsDoc.RootNode(), scenesDoc.RootNode(), s);
    CountingSink sink;
    for (int round = 0; round < 2; ++round)
        for (int id = -1; id <= Cutscene::kIdCount; ++id) g_Sink = g_Sink + db.Play(id, s, sink);
    return 0;
}
