#include "foundation/TextSystem.h"

#include <cstdint>
#include <cstring>

namespace {

UnicodeString* s_pTexts = nullptr;

constexpr std::uint16_t kEndMarker = 0x0023;  // "#"

}  // namespace

bool InitialiseTextSystem(TextSystemMode mode, char* block, std::size_t size) {
    if (!block || mode != TEXT_SYSTEM_TABLE) return false;
    if (!s_pTexts) s_pTexts = new UnicodeString[kNumGameTexts];
    for (int k = 0; k < kNumGameTexts; ++k) s_pTexts[k].Clear();
    const std::size_t count = size / 2;
    auto unit = [block](std::size_t i) {
        return std::uint16_t(std::uint8_t(block[2 * i]) | std::uint8_t(block[2 * i + 1]) << 8);
    };
    std::size_t position = 0;
    bool ended = false;
    int k = 0;
    for (; k < kNumGameTexts && position < count; ++k) {
        if (unit(position) == kEndMarker) {
            ended = true;
            break;
        }
        // The text runs to its 0 unit; a "#" inside it is the last text.
        bool last = false;
        std::size_t end = position;
        for (; end < count && unit(end) != 0; ++end) last |= unit(end) == kEndMarker;
        for (std::size_t i = position; i < end; ++i) s_pTexts[k].AppendChar(unit(i));
        if (last) {
            ended = true;
            break;
        }
        position = end + 1;
    }
    // Texts beyond the table are not read; the file still ends with its marker.
    for (std::size_t i = position; !ended && k == kNumGameTexts && i < count; ++i) ended = unit(i) == kEndMarker;
    return ended && size % 2 == 0;
}

UnicodeString& GetText(TextID id) {
    static UnicodeString s_Empty;
    if (!s_pTexts || id < 0 || id >= kNumGameTexts) {
        s_Empty.Clear();
        return s_Empty;
    }
    return s_pTexts[id];
}
