// The game text table over any file: the table is built in place over a
// block of exactly the input's size (and once more at an odd address), every
// text is read, copied and has a placeholder replaced.
#include "foundation/TextSystem.h"
#include "foundation/UnicodeString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

volatile int g_Sink;

void ReadAll() {
    int sum = GetNumTexts();
    const UnicodeString with(reinterpret_cast<const unsigned short*>(u"12"));
    for (TextID id = 0; id < kNumGameTexts; ++id) {
        const UnicodeString& text = GetText(id);
        for (int i = 0; i < text.GetLength(); ++i) sum += text.GetBuffer()[i];
        UnicodeString copy(text);
        copy.ReplaceAllInstances("%d", with);
        copy.UpperCase();
        sum += copy.GetLength();
    }
    g_Sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 22)) return 0;
    auto* copy = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(copy, data, size);
    InitialiseTextSystem(TEXT_SYSTEM_TABLE, copy, size);
    ReadAll();
    // At an odd address the texts are copied out of the block.
    auto* odd = static_cast<char*>(std::malloc(size + 1));
    if (size != 0) std::memcpy(odd + 1, data, size);
    InitialiseTextSystem(TEXT_SYSTEM_TABLE, odd + 1, size);
    ReadAll();
    // The table lets go of the blocks before they are freed.
    InitialiseTextSystem(TEXT_SYSTEM_TABLE, const_cast<char*>("#\0\0"), 4);
    std::free(odd);
    std::free(copy);
    return 0;
}
