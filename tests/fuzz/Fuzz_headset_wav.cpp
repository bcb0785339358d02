// The headset's WAV reader: RIFF chunks walked with their sizes checked,
// only 8 kHz mono 16-bit PCM taken.
#include "platform/usb/UsbAudio.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string samples;
    if (lgAudParseWav(data, size, &samples) && samples.size() % 2 != 0) __builtin_trap();
    return 0;
}
