// The sound driver over hostile sample data: the input is a loaded sample
// pack, played as a slice on a stream voice and, copied into sample memory,
// as a resident sample, at pitches taken from its bytes, to its end (or a
// limit, for a loop or a sample without an end flag): hostile shifts,
// predictors and flags, mixed and stepped silent.
#include "platform/iop/sound/SoundDriver.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/sif/Sif.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

KvoSifClient s_Client;
std::vector<std::uint16_t> s_Batch(kSoundDriverBatchWords);
std::uint8_t s_Reply[kSoundDriverReplyBytes];

void Send(std::initializer_list<std::initializer_list<std::uint16_t>> commands) {
    std::fill(s_Batch.begin(), s_Batch.end(), 0);
    s_Batch[0] = static_cast<std::uint16_t>(commands.size());
    std::size_t at = 1;
    for (const auto& c : commands)
        for (std::uint16_t w : c) s_Batch[at++] = w;
    kvoSifCallRpc(&s_Client, 0, 0, s_Batch.data(), int(s_Batch.size() * 2), s_Reply, sizeof s_Reply);
}

bool Start() {
    IopSoundDriverRegister();
    if (kvoSifLoadModule("SDRDRV.IRX", 0, nullptr) < 0 || kvoSifBindRpc(&s_Client, kSoundDriverRpcId, 0) < 0)
        return false;
    return s_Client.server.load() != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Start();
    if (!started || size == 0 || size > (1u << 20)) return 0;
    IopSoundDriverReset();
    const auto bytes = static_cast<std::uint32_t>(size);
    if (!IopSoundDriverStorePack(1, data, bytes)) return 0;
    const std::uint16_t slicePitch = static_cast<std::uint16_t>(data[0] << 6 | (size & 63));
    const std::uint16_t residentPitch = static_cast<std::uint16_t>(data[size - 1] << 6 | data[size / 2] >> 2);
    const std::uint16_t mode = data[size / 3] & 1;
    const std::uint16_t offset = static_cast<std::uint16_t>((data[size / 4] * 16u) % bytes);
    constexpr std::uint32_t kArea = 20496 + 9 * 55040;
    constexpr std::uint16_t kAreaHi = kArea >> 16, kAreaLo = kArea & 0xFFFF;
    Send({{7, 0},
          {16, 1, 9},
          {13, 5, 0, 0, 20496, 0, 55040},
          {14, 2, kAreaHi, kAreaLo},
          {1, 7, 1, 0, 0, 0, 0, 127, 0},
          {41, 5, 1, 0, offset, static_cast<std::uint16_t>(bytes >> 16), static_cast<std::uint16_t>(bytes)},
          {1, 7, 1, 0, 20000, 20000, slicePitch, mode, static_cast<std::uint16_t>(data[0] | data[size - 1] << 8)}});
    // The transfer ends within this many blanks; then the resident sample.
    for (int i = 0; i < 20; ++i) IopSoundDriverStep();
    Send({{41, 5, 1, 0, offset, 0, 64}, {1, 7, 1, 0, 100, 100, slicePitch, 1, 0},
          {28, 3, 2, kAreaHi, kAreaLo}, {0, 6, 2, 20, 30000, 30000, residentPitch, 0}});
    const bool mixing = data[size / 5] & 1;
    kvoSoundOutputAttachDevice(mixing);
    for (int blank = 0; blank < 400 && IopSoundDriverSoundingVoices() > 0; ++blank) {
        IopSoundDriverStep();
        if (blank == 40) kvoSoundOutputAttachDevice(false);  // the rest silent
    }
    kvoSoundOutputAttachDevice(false);
    Send({{5, 1, 0}, {5, 1, 20}});
    return 0;
}
