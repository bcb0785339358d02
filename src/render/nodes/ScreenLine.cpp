/*
 * Turns points into GS line packets. Draw in each class rejects a null or empty array and converts
 * the points with MovePoint into packed XYZ2 values; BeginPacket writes the blend, PRIM and colour
 * ahead of the values that AppendVertices adds. The classes differ in how many values they send
 * and in m_PrimType. Because MovePoint stores the offset back, drawing the same array twice shifts
 * it twice.
 */
#include "render/nodes/ScreenLine.h"

#include "platform/gs/Gs.h"
#include "render/frame/DmaStream.h"

#include <cmath>
#include <cstring>
#include <vector>

void ScreenLinePrimitive::BeginPacket(DmaStream& stream, const std::uint8_t rgba[4]) {
    // Overwritten on each call, so a value set by the caller does not last: alpha 0x80 picks the
    // antialiasing bit, another alpha the blending bit.
    m_PrimFlags = rgba[3] == 0x80 ? 0x80 : 0x40;
    stream.PadTo16();
    stream.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    // 0x44 selects (source - destination) * source alpha + destination.
    stream.AppendAd(KVO_GS_ALPHA_1, 0x44);
    // REGLIST of PRIM and RGBAQ: two 64-bit values and a padding word.
    stream.AppendGifTag(1, false, 1, 2, static_cast<std::uint64_t>(KVO_GS_PRIM) | static_cast<std::uint64_t>(KVO_GS_RGBAQ) << 4);
    const std::uint64_t colour = rgba[0] | rgba[1] << 8 | rgba[2] << 16 | static_cast<std::uint64_t>(rgba[3]) << 24;
    stream.AppendQuadword(m_PrimType | m_PrimFlags, colour | 0x3F800000ull << 32);
}

std::uint64_t ScreenLinePrimitive::MovePoint(const Viewport& viewport, const Vec4& offset, Vec4& point) const {
    point.x += offset.x;
    point.y += offset.y;
    // With a width of 512, x = 0.75 gives (384 - 256) * 16 = 2048, so a centre of 0x8000 becomes
    // 0x8800. The mask wraps a result beyond 16 bits.
    const auto x = static_cast<std::uint64_t>(
        (m_CentreX + static_cast<int>(std::trunc((512.0f * point.x - viewport.width / 2.0f) * 16.0f))) & 0xFFFF);
    const auto y = static_cast<std::uint64_t>(
        (m_CentreY + static_cast<int>(std::trunc((512.0f * point.y - viewport.height / 2.0f) * 16.0f))) & 0xFFFF);
    const auto z = static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::trunc(point.z * 16777215.0f)));
    return x | y << 16 | z << 32;
}

void ScreenLinePrimitive::AppendVertices(DmaStream& stream, const std::uint64_t* xyz, int count) {
    stream.AppendGifTag(static_cast<std::uint32_t>(count), true, 1, 1, KVO_GS_XYZ2);
    for (int i = 0; i < count; ++i) {
        if (stream.Overflowed()) break;
        // An even index opens a quadword with a zero upper half and the odd index after it fills
        // that half, so three values take two quadwords.
        if ((i & 1) == 0)
            stream.AppendQuadword(xyz[i], 0);
        else
            std::memcpy(stream.m_pWrite - 8, &xyz[i], 8);
    }
    stream.PadTo16();
}

void ScreenLinePrimitive::Draw(const Viewport& viewport, DmaStream& stream, int count, const Vec4& offset,
                               Vec4* points, const std::uint8_t rgba[4]) {
    if (count <= 0 || points == nullptr) return;
    BeginPacket(stream, rgba);
    std::vector<std::uint64_t> xyz(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) xyz[i] = MovePoint(viewport, offset, points[i]);
    AppendVertices(stream, xyz.data(), count);
}

void ScreenLineLoop::Draw(const Viewport& viewport, DmaStream& stream, int count, const Vec4& offset, Vec4* points,
                          const std::uint8_t rgba[4]) {
    if (count <= 0 || points == nullptr) return;
    BeginPacket(stream, rgba);
    std::vector<std::uint64_t> xyz(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) xyz[i] = MovePoint(viewport, offset, points[i]);
    xyz[count] = xyz[0];  // the first point again, moved only once
    AppendVertices(stream, xyz.data(), count + 1);
}

void ScreenLineSegments::Draw(const Viewport& viewport, DmaStream& stream, int count, const Vec4& offset,
                              Vec4* points, const std::uint8_t rgba[4]) {
    if (count <= 0 || points == nullptr) return;
    std::vector<std::uint64_t> xyz(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) xyz[i] = MovePoint(viewport, offset, points[i]);
    // Five points give 4 here. A lone point has been moved by now, but the return leaves the
    // stream untouched.
    const int drawn = count & ~1;
    if (drawn == 0) return;
    BeginPacket(stream, rgba);
    AppendVertices(stream, xyz.data(), drawn);
}
