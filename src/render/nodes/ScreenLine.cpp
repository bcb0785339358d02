#include "render/nodes/ScreenLine.h"

#include "platform/gs/Gs.h"
#include "render/frame/DmaStream.h"

#include <cmath>
#include <cstring>

void ScreenLinePrimitive::Draw(const Viewport& viewport, DmaStream& stream, int count, const Vec4& offset,
                               Vec4* points, const std::uint8_t rgba[4]) {
    if (count <= 0 || points == nullptr) return;
    m_PrimFlags = rgba[3] == 0x80 ? 0x80 : 0x40;
    stream.PadTo16();
    stream.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    stream.AppendAd(KVO_GS_ALPHA_1, 0x44);
    // REGLIST of PRIM and RGBAQ: two 64-bit values and a padding word.
    stream.AppendGifTag(1, false, 1, 2, static_cast<std::uint64_t>(KVO_GS_PRIM) | static_cast<std::uint64_t>(KVO_GS_RGBAQ) << 4);
    const std::uint64_t colour = rgba[0] | rgba[1] << 8 | rgba[2] << 16 | static_cast<std::uint64_t>(rgba[3]) << 24;
    stream.AppendQuadword(m_PrimType | m_PrimFlags, colour | 0x3F800000ull << 32);
    stream.AppendGifTag(static_cast<std::uint32_t>(count), true, 1, 1, KVO_GS_XYZ2);
    for (int i = 0; i < count; ++i) {
        points[i].x += offset.x;
        points[i].y += offset.y;
        const auto x = static_cast<std::uint64_t>(
            (m_CentreX + static_cast<int>(std::trunc((512.0f * points[i].x - viewport.width / 2.0f) * 16.0f))) & 0xFFFF);
        const auto y = static_cast<std::uint64_t>(
            (m_CentreY + static_cast<int>(std::trunc((512.0f * points[i].y - viewport.height / 2.0f) * 16.0f))) & 0xFFFF);
        const auto z = static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::trunc(points[i].z * 16777215.0f)));
        const std::uint64_t xyz = x | y << 16 | z << 32;
        if (stream.Overflowed()) break;
        if ((i & 1) == 0)
            stream.AppendQuadword(xyz, 0);
        else
            std::memcpy(stream.m_pWrite - 8, &xyz, 8);
    }
    stream.PadTo16();
}
