#include "foundation/TextSystem.h"

#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little, "the text file's units are used as they lie");

UnicodeString* s_pTexts = nullptr;
int s_NumTexts = 0;

constexpr std::uint16_t kEndMarker = 0x0023;  // "#"

}  // namespace

bool InitialiseTextSystem(TextSystemMode mode, char* block, std::size_t size) {
    if (!block || mode != TEXT_SYSTEM_TABLE) return false;
    if (!s_pTexts) s_pTexts = new UnicodeString[kNumGameTexts];
    for (int k = 0; k < kNumGameTexts; ++k) s_pTexts[k].Erase(true);
    s_NumTexts = 0;
    const std::size_t count = size / 2;
    // The units are read in place: a block that is not on a unit boundary
    // is read unit by unit and its texts are copied.
    const bool aligned = reinterpret_cast<std::uintptr_t>(block) % alignof(unsigned short) == 0;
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
        UnicodeString& text = s_pTexts[k];
        if (aligned && end < count) {
            text.Attach(reinterpret_cast<const unsigned short*>(block) + position);
        } else {
            const std::size_t n = std::min<std::size_t>(end - position, UnicodeString::kMaxLength);
            text.EraseAndReserve(static_cast<unsigned short>(n));
            if (n == 0) text.Append("");  // an empty text still has its buffer
            for (std::size_t i = position; i < end && text.GetLength() < UnicodeString::kMaxLength; ++i)
                text.AppendChar(unit(i));
        }
        if (last) {
            ended = true;
            ++k;
            break;
        }
        position = end + 1;
    }
    s_NumTexts = k;
    // Texts beyond the table are not read; the file still ends with its marker.
    int beyond = 0;
    for (std::size_t i = position; !ended && k == kNumGameTexts && i < count; ++i) {
        if (unit(i) == kEndMarker && (i == position || unit(i - 1) == 0)) {
            ended = true;
        } else if (unit(i) == 0) {
            ++beyond;
        } else if (unit(i) == kEndMarker) {
            ended = true;
            ++beyond;
        }
    }
    if (beyond)
        kvoPrintf("TextSystem: the text file holds %d texts beyond the table's %d; they are not read\n", beyond,
                  kNumGameTexts);
    return ended && size % 2 == 0;
}

int GetNumTexts() { return s_NumTexts; }

UnicodeString& GetText(TextID id) {
    static UnicodeString s_Empty;
    if (id < 0 || id >= kNumGameTexts) {
        kvoPrintf("GetText: text id %d is outside the table\n", id);
        s_Empty.Erase(false);
        return s_Empty;
    }
    if (!s_pTexts) {
        s_Empty.Erase(false);
        return s_Empty;
    }
    return s_pTexts[id];
}
