// The pitch-side boards' file and the walk-on people's: each input is a
// ".cml" image read as "AdBoards.xml" for the English and the French boards,
// then every catalogue file the boards and the animated adverts name is
// looked at; and read as "walkons.xml", every entry's names and distances
// looked at and its level of detail worked out at a few distances.
#include "foundation/XmlDocument.h"
#include "stadium/boards/AdBoards.h"
#include "stadium/walkons/WalkOns.h"

#include <cstdint>
#include <vector>

namespace {
volatile std::size_t g_Sink;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    for (const char* language : {"LANGUAGE_ENGLISH", "LANGUAGE_FRENCH"}) {
        AdBoardsFile file;
        if (!ReadAdBoardsFile(doc.RootNode(), language, file)) continue;
        std::size_t n = file.catalogue.size() + file.boards.size();
        for (const AdBoardsFile::Animated& a : file.animated) n += a.files.size() + std::size_t(a.mode);
        g_Sink = g_Sink + n;
    }
    for (const WalkOnFileEntry& e : ReadWalkOnEntries(doc.RootNode())) {
        std::size_t n = e.locator.size() + e.lowMesh.size() + std::size_t(e.kind) + std::size_t(e.team);
        for (const std::string& m : e.highMeshes) n += m.size();
        for (const float d : {0.0f, 1500.0f, 9000.0f, 1e30f}) n += std::size_t(WalkOnDetailLevel(e.none, e.low, e.high, d, 500.0f));
        g_Sink = g_Sink + n;
    }
    return 0;
}
