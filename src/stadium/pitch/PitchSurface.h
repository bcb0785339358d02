// The pitch's surface for a match: the mowing pattern a counter picks from
// match to match, the wear picture and the markings, loaded from the pitch's
// resource list before the scene is built; the render kinds of the pattern
// layers and the wear; and the wear node whose patches show more as the
// match clock runs.
#pragma once

#include "render/nodes/RenderNode.h"
#include "render/scene/SceneNode.h"

#include <cstdint>

// What the counter picked for this match.
struct PitchSelection {
    std::uint8_t m_Counter = 0;  // advanced (mod 32) by every LoadPitchResources
    std::uint8_t m_Pattern = 0;  // 0-4
    std::uint8_t m_Wet = 0;
    const char* m_Patterns[3] = {nullptr, nullptr, nullptr};
    const char* m_Markings = nullptr;
    char m_Wear[32] = {};
};
extern PitchSelection gPitchSelection;

// The pattern a counter gives in a weather (0 clear ... 3 snow).
int PitchPatternNumber(int counter, int weather);
// Picks the pattern, the wear and the markings for a match in a weather at
// a stadium of a class with a wear type, without loading them.
void SelectPitchResources(int weather, int stadiumClass, int wearType);
// The match's pick (the resolved weather, the picked stadium) loaded from
// folder + fileName: the grass, the pattern layers, the wear, the
// markings; then the counter advances. False when the list did not open.
bool LoadPitchResources(const char* fileName, const char* folder);

// The wear's level (128 the authored opacity) at a clock minute: from
// `from` before `start` to `to` after `end`, in a straight line between.
int PitchWearLevel(int from, int to, float start, float end, float minute);
// The levels a match's wear runs between: in rain from 70 to 128, else one
// level by the (advanced) counter.
void PitchWearLevels(int counter, int weather, int* from, int* to);

// The record a wear node hands its instances in place of a lighting one.
struct PitchWearParams {
    static constexpr std::uint32_t kTag = 0x57454152;  // "WEAR"
    DrawContext context;  // m_Unused holds kTag
    std::int32_t level = 128;
};

// Walks a sub-mesh's colour records (V4-8) within [packets, packets +
// bytes), calling visit(colour) on every colour. It stops at the data's end
// and at an unpack format of no size.
template <class Visit>
void ForEachPacketColour(std::uint8_t* packets, std::uint32_t bytes, Visit visit) {
    std::uint8_t* p = packets;
    std::uint8_t* const end = packets + bytes;
    while (packets != nullptr && end - p >= 4) {
        std::uint32_t word;
        __builtin_memcpy(&word, p, 4);
        const std::uint32_t cmd = word >> 24, num = word >> 16 & 0xFF;
        if (UnpackElementBytes(cmd) == 0) break;
        const std::uint32_t record = UnpackRecordBytes(word);
        if (static_cast<std::uint32_t>(end - p) < record) break;
        if ((cmd & 0x6F) == 0x6E)
            for (std::uint32_t i = 0; i < num; ++i) visit(p + 4 + i * 4);
        p += record;
    }
}

// Registers the pattern (10) and wear (12) render kinds.
void RegisterPitchRenderNodes();

// The worn patches: the wear entity's instances with the level of the clock.
class PitchWearNode : public SceneNode {
public:
    PitchWearNode();
    ~PitchWearNode() override;
    int Cull(DrawList&, const Camera&) override { return 2; }
    void Render() override;
    void RefreshRenderInstances() override;

    RenderInstanceList m_Instances;
    PitchWearParams m_Params;
    float m_StartMinute = 30.0f, m_EndMinute = 70.0f;
    int m_FromLevel = 128, m_ToLevel = 128;
    void* m_pOrderNode = nullptr;
};
