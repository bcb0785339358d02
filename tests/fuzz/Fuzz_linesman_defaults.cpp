// The assistants' flag offsets: each input is a ".cml" image read as
// "Defaults.xml" by both flags, which are then moved with the offsets read.
#include "foundation/XmlDocument.h"
#include "stadium/props/PitchsideProps.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
volatile float g_Sink;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    for (int index = 0; index < 2; ++index) {
        LinesmanFlag flag("linesman_flag_1");
        flag.m_Index = index;
        flag.LoadDefaults(doc.RootNode());
        flag.AttachToBone(index ? LinesmanFlag::kLeftHand : LinesmanFlag::kRightHand);
        g_Sink = g_Sink + flag.m_World.m[3][1];
    }
    return 0;
}
