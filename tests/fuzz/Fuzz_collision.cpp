// The stadium's collision volume: each input is a volume block as it comes
// off the disc. It is checked and registered; a registered volume is then
// searched with moves around the stadium and through its goals, which must
// read only inside the block.
#include "match/CollisionVolume.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

volatile float g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The block is read in place, so give it an exact-size home of its own
    // (the sanitizer then catches a read past its end).
    std::vector<std::uint8_t> block(data, data + size);
    const bool valid = CollisionVolume::Validate(block.data(), block.size());
    CollisionVolume* volume = CollisionVolume::Register(block.data(), block.size());
    if ((volume != nullptr) != valid) {
        __builtin_trap();  // a volume is registered exactly when it checks
    }
    if (volume == nullptr) {
        return 0;
    }
    static const float kMoves[][6] = {
        {0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 60.0f},      // towards a stand
        {50.0f, 1.0f, 0.0f, 5.0f, 0.0f, 0.0f},      // into the goal at +x
        {-50.0f, 1.0f, 1.0f, -5.0f, 0.2f, 0.0f},    // into the goal at -x
        {0.0f, 0.5f, 0.0f, 80.0f, 0.0f, 0.0f},      // along the pitch
        {10.0f, 3.0f, 30.0f, 0.0f, -2.0f, 15.0f},   // down into a corner of the stand
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},       // no move at all
    };
    float sum = 0.0f;
    for (const auto& m : kMoves) {
        CollisionVolume::Hit hit;
        const Vec4 start{m[0], m[1], m[2], 1.0f};
        const Vec4 move{m[3], m[4], m[5], 0.0f};
        sum += static_cast<float>(volume->Search(start, move, hit)) + hit.t + hit.offset;
    }
    g_Sink = sum;
    CollisionVolume::Destroy(volume);
    return 0;
}
