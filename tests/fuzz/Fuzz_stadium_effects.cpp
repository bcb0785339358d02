// The stadium's effect files: each input is a ".cml" image read as
// "skid.xml" for every weather's pictures.
#include "foundation/XmlDocument.h"
#include "stadium/SkidMarkManager.h"

#include <cstdint>
#include <vector>

namespace {
volatile std::size_t g_SkidSink;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    static const char* const kWeathers[] = {"CLEAR", "OVERCAST", "RAIN", "SNOW", "Default", ""};
    for (const char* weather : kWeathers) {
        SkidPictures pictures;
        if (ReadSkidPictures(doc.RootNode(), weather, pictures))
            g_SkidSink = g_SkidSink + pictures.trail.size() + pictures.dust.size();
    }
    return 0;
}
