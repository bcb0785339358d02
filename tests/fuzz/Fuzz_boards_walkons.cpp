// The pitch-side boards' file: each input is a ".cml" image read as
// "AdBoards.xml" for the English and the French boards, then every catalogue
// file the boards and the animated adverts name is looked at.
#include "foundation/XmlDocument.h"
#include "stadium/boards/AdBoards.h"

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
    return 0;
}
