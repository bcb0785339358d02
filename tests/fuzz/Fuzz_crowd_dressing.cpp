// The crowd's dressing file, compiled XML: a figure of every side and a few
// indices, races and weathers dressed from it (meshes the managers do not
// hold add nothing; textures it names are looked up and loaded by name).
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "people/crowd/CrowdFigure.h"
#include "render/PresentationRandom.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlFile file;
    if (!file.Attach(image.data(), image.size()) || file.RootNode() == nullptr) return 0;
    PresentationRandom::SetSeed(std::uint32_t(size));
    for (int i = 0; i < 4; ++i) {
        CrowdDressResult result;
        DressCrowdFigureFrom(file.RootNode(), nullptr, CrowdEthnicGroup(i * 3), i * 2, i & 1, i, &result);
    }
    return 0;
}
