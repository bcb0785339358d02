/*
 * Splits a block of zero-terminated 16-bit strings into texts numbered by their order.
 * Initialising measures the block up to its end marker and, in table mode, copies the strings into
 * s_Table for GetCompText. FindCompTextString instead walks the block on every call, so the caller
 * must keep the block alive.
 */
#include "gamedata/CompTextSystem.h"

#include <cstdint>

namespace {

TextSystemMode s_Mode = TEXT_SYSTEM_TABLE;
const char* s_pBlock = nullptr;
std::size_t s_Units = 0;  // the block's 16-bit units up to its end marker
bool s_Ready = false;
UnicodeString s_Table[kNumCompTexts];

constexpr std::uint16_t kEndMarker = 0x0023;  // "#"

// Low byte first; the casts to uint8_t stop a negative char from spreading its sign into the high
// byte.
std::uint16_t Unit(std::size_t i) {
    return std::uint16_t(std::uint8_t(s_pBlock[2 * i]) | std::uint8_t(s_pBlock[2 * i + 1]) << 8);
}

// Calls visit(index, start, end) for each string of the block.
template <class Visit>
void ForEachString(Visit visit) {
    std::size_t position = 0;
    for (int index = 0; position < s_Units; ++index) {
        std::size_t end = position;
        while (end < s_Units && Unit(end) != 0) ++end;
        if (!visit(index, position, end)) return;
        // Steps over the terminating zero, so two zeros in a row yield an empty string that still
        // takes up an index.
        position = end + 1;
    }
}

UnicodeString StringAt(std::size_t start, std::size_t end) {
    UnicodeString text(int(end - start));
    for (std::size_t i = start; i < end; ++i) text.AppendChar(Unit(i));
    return text;
}

}  // namespace

void InitialiseCompTextSystem(TextSystemMode mode, char* block, std::size_t size) {
    s_Mode = mode;
    s_pBlock = block;
    s_Units = 0;
    s_Ready = false;
    for (UnicodeString& text : s_Table) text.Erase(false);
    if (!block) return;
    // The end marker stands where a string would begin.
    const std::size_t count = size / 2;
    std::size_t position = 0;
    // The marker is tested only at the start of a string, so a "#" inside one remains text.
    // Without a marker the whole block counts.
    while (position < count && Unit(position) != kEndMarker) {
        while (position < count && Unit(position) != 0) ++position;
        if (position < count) ++position;
    }
    s_Units = position;
    if (s_Mode == TEXT_SYSTEM_TABLE)
        ForEachString([](int index, std::size_t start, std::size_t end) {
            if (index >= kNumCompTexts) return false;
            s_Table[index] = StringAt(start, end);
            return true;
        });
    s_Ready = true;
}

bool IsCompTextSystemReady() { return s_Ready; }

UnicodeString FindCompTextString(CompTextID id) {
    UnicodeString result;
    // Works in any mode and for indices past kNumCompTexts, since it does not use the table.
    if (!s_pBlock || id < 0) return result;
    ForEachString([&](int index, std::size_t start, std::size_t end) {
        if (index != id) return true;
        result = StringAt(start, end);
        return false;
    });
    return result;
}

const UnicodeString& GetCompText(CompTextID id) {
    // Gives the returned reference something lasting to refer to when the id is out of range.
    static UnicodeString s_Empty;
    return id >= 0 && id < kNumCompTexts ? s_Table[id] : s_Empty;
}
