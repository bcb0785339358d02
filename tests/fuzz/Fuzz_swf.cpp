// The Flash movie reader over any image: read into a graphic list, which is
// then measured, stepped through its frames and drawn into a draw list.
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/swf/SwfReader.h"
#include "render/frame/DrawList.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    MenuGraphicList list;
    SwfReadImage(&list, image.data(), image.size(), "fuzz");
    list.CalcWH();
    const unsigned int frames = list.AnimLen() < 64 ? list.AnimLen() : 64;
    alignas(16) static std::uint8_t heap[1 << 16];
    for (unsigned int f = 0; f <= frames; ++f) {
        list.SetFromFrame(f);
        DrawList draw;
        draw.Begin(heap, nullptr, sizeof heap);
        list.Draw(nullptr, draw, nullptr);
    }
    return 0;
}
