/*
 * Runs batches of sound commands that arrive over RPC and moves the voices on once a vertical
 * blank. Serve passes a batch through RunBatch to Run, which changes voices, packs and buffers,
 * then answers with the snapshot BuildReply makes. VBlank calls Step, which drives the same voices
 * through MixVoice while output is active and through StepSilent otherwise. Both paths share one
 * DriverState, and the helpers expect their caller to hold its lock. A sound needs its sample
 * address, or its pack, slice and stream buffer, set by earlier commands.
 */
#include "platform/iop/sound/SoundDriver.h"

#include "platform/host/HostMemory.h"

#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/sound/AdpcmDecoder.h"
#include "platform/iop/sound/ChallengeCode.h"
#include "platform/iop/sound/SdRemote.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Named, not anonymous: the unity build puts this file beside others.
namespace sound_driver {

using DataFormat::Adpcm::kFlagEnd;
using DataFormat::Adpcm::kFlagLoop;
using DataFormat::Adpcm::kFlagLoopStart;

// Buffer b belongs to voice b, so only the first nine voices can stream a slice.
constexpr int kStreamBuffers = 9;
constexpr int kMaxPitch = 0x3FFF;  // four times the recorded rate
constexpr int kMaxLevel = 32767;
constexpr int kFramesPerMs = 48;
constexpr int kFramesPerReleaseStep = 4800;  // a release code counts 100 ms
constexpr int kFullGain = 32768;

// Argument counts of the opcodes the driver runs (-1: not run, skipped by
// its count). Opcode 31 carries a name and has at least five.
constexpr int ArgumentCount(int opcode) {
    switch (opcode) {
    case 0: return 6;
    case 1: return 7;
    case 2: return 3;
    case 3: return 2;
    case 4: case 5: return 1;
    case 7: return 0;
    case 9: return 2;
    case 12: return 3;
    case 13: return 5;
    case 14: return 2;
    case 16: return 1;
    case 28: return 3;
    case 31: return 5;
    case 32: case 40: return 1;
    case 41: return 5;
    case 60: return 0;
    case 86: return 2;
    case 87: case 88: return 0;
    default: return -1;
    }
}

// The pack store is the IOP's memory: its bytes are the host's, never the
// game's heap.
struct Pack {
    // Serves for placing and reporting packs only; playback reads the bytes below directly.
    std::uint32_t address = 0;  // in the pack store
    HostBytes bytes;
};

// A ring of ADPCM blocks refilled by halves, which is why its size is kept to an even number of
// blocks.
struct StreamBuffer {
    std::uint32_t address = 0;  // in sound memory
    std::uint32_t size = 0;
    std::uint32_t refills = 0;
};

// Resident plays blocks already in sound memory, Slice streams part of a pack through a ring
// buffer, and Transfer is silent: it holds the voice while a pack is copied into sound memory.
enum class Kind { Free, Resident, Slice, Transfer };

// The whole state of one voice; kind decides which of the groups below are in use. Assigning
// Voice{} is how a voice is stopped, so a new field's default has to suit a free voice.
struct Voice {
    Kind kind = Kind::Free;
    bool fresh = false;  // started since the last reply
    int left = 0, right = 0;
    int pitch = kDefaultPitch;
    // Envelope: frames of attack (0 none) and of release; the gain is
    // 0-32,768.
    std::uint32_t attackFrames = 0;
    std::uint32_t releaseCode = 0;
    std::uint32_t played = 0;  // frames since the start (for the attack)
    bool releasing = false;
    std::uint32_t releaseTotal = 0, releaseLeft = 0;
    // The gain at key-off, from which the release falls; it may be below full when the attack had
    // not finished.
    int releaseFrom = kFullGain;
    // Position in 1/4,096 samples since the start, and the first sample of
    // the block under the cursor.
    std::uint64_t position = 0;
    std::uint64_t blockFirst = 0;
    // Resident: the block under the cursor and the loop's start.
    std::uint32_t address = 0, loopAddress = 0, startAddress = 0;
    // Slice: the pack, the slice's first byte and blocks, the stream block
    // under the cursor (counted from the start), the buffer.
    int pack = -1;
    std::uint32_t sliceStart = 0, sliceBlocks = 0;
    std::uint64_t streamBlock = 0;
    bool loop = false;
    int buffer = 0;
    // Transfer: the pack bytes still to copy and where they go.
    std::uint32_t transferFrom = 0, transferLeft = 0, transferTo = 0;
    bool transferFits = false;
    // Decoding (only while mixing).
    AdpcmHistory history;
    std::int16_t decoded[kAdpcmBlockSamples] = {};
    std::int16_t previousLast = 0;
    // The blockFirst value that decoded belongs to. All ones matches no block, so a new voice
    // decodes before its first sample is used.
    std::uint64_t decodedFor = ~std::uint64_t{0};
    std::uint32_t blanks = 0;

    static constexpr int kDefaultPitch = 4096;
};

// Opcode 41 fills this in, and the next opcode 1 that names the same pack uses it up.
struct PendingSlice {
    bool named = false;
    int pack = 0;
    std::uint32_t offset = 0, size = 0;
};

// The lock guards everything here between the RPC side and the vertical blank. It is not
// recursive, so code that holds it must call the helpers and not the public functions.
struct DriverState {
    std::uint8_t* const memory = kvoSdMemory();  // the 2 MiB of sound memory
    std::mutex lock;
    KvoSifServer* server = nullptr;
    alignas(16) std::uint8_t receive[kSoundDriverBatchWords * 2] = {};
    alignas(16) std::uint8_t reply[kSoundDriverReplyBytes] = {};

    Voice voices[kSoundDriverVoices];
    StreamBuffer buffers[kStreamBuffers];
    int streamVoices = 0;
    bool started = false;
    std::uint32_t sampleArea = 0;
    std::uint32_t transferParams[3] = {};
    std::map<int, std::uint32_t> samples;  // handle -> sound memory address
    std::map<int, Pack> packs;
    PendingSlice slice;
    std::uint32_t serial = kSoundDriverFirstSerial;
    std::uint32_t echoReceived = 0;
    std::uint32_t blanks = 0;
    std::uint32_t residentTransfersDone = 0;
    // The last pack load.
    std::uint32_t loadHandle = 0, loadCount = 0, loadSize = 0, loadAddress = 0;
    ChallengeCode code;
    bool codeAsked = false;
    int skipped = 0;
    int cutBatches = 0;

    std::int32_t mix[kSoundFramesPerBlank * 2] = {};
    std::int16_t out[kSoundFramesPerBlank * 2] = {};
    std::uint8_t movie[kSoundBytesPerBlank] = {};
};

// Never deleted, so no static destructor takes the state away at exit.
DriverState& D() {
    static DriverState* driver = new DriverState;
    return *driver;
}

// 32-bit arguments come high word first, so 0x0001, 0x2000 reads as 0x00012000. The reply is the
// other way round: Put32 writes the low byte first.
std::uint32_t Word32(const std::uint16_t* a) { return std::uint32_t{a[0]} << 16 | a[1]; }

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint32_t PackStoreUsed(const DriverState& d) {
    std::uint32_t used = 0;
    for (const auto& [handle, pack] : d.packs) used += static_cast<std::uint32_t>(pack.bytes.size());
    return used;
}

// The first address of the pack store where size bytes fit, or false.
bool PlacePack(const DriverState& d, std::uint32_t size, std::uint32_t* address) {
    // Sorted by address, so the walk below meets the gaps in order. Stored packs are never empty,
    // so no two share an address. With packs at 0 (100 bytes) and 300 (50 bytes), a request for
    // 150 skips the empty gap at 0 and lands at 100.
    std::map<std::uint32_t, std::uint32_t> taken;  // address -> size
    for (const auto& [handle, pack] : d.packs) taken[pack.address] = static_cast<std::uint32_t>(pack.bytes.size());
    std::uint32_t at = 0;
    for (const auto& [start, length] : taken) {
        if (start - at >= size) break;
        at = start + length;
    }
    // Decides the case where the walk ran past the last pack. Testing at first keeps the
    // subtraction from wrapping.
    if (at > kSoundDriverPackStoreBytes || kSoundDriverPackStoreBytes - at < size) return false;
    *address = at;
    return true;
}

void StopVoicesOfPack(DriverState& d, int handle) {
    for (Voice& v : d.voices)
        if ((v.kind == Kind::Slice || v.kind == Kind::Transfer) && v.pack == handle) v = Voice{};
}

bool StorePack(DriverState& d, int handle, const std::uint8_t* data, std::uint32_t size) {
    // Voices go before the bytes do: a slice's start and block count were checked against the old
    // pack and could reach past a shorter new one. Erasing before placing also lets the new pack
    // take the old one's room. A load that fails therefore leaves the handle with no pack.
    StopVoicesOfPack(d, handle);
    d.packs.erase(handle);
    std::uint32_t address = 0;
    d.loadHandle = static_cast<std::uint32_t>(handle);
    // Counts failed loads too, so the reply's load word changes after every attempt, and a size of
    // 0 beside it shows the failure.
    ++d.loadCount;
    if (size == 0 || !PlacePack(d, size, &address)) {
        d.loadSize = 0;
        d.loadAddress = 0;
        return false;
    }
    Pack& pack = d.packs[handle];
    pack.address = address;
    pack.bytes.assign(data, data + size);
    d.loadSize = size;
    d.loadAddress = address;
    return true;
}

// Opcode 31: the named file of the IOP pack into the pack store. A missing
// file, or one that does not fit, loads 0 bytes.
void LoadPack(DriverState& d, int handle, const char* name) {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    HostBytes bytes;
    if (IopPackFindInIopPack(name, &offset, &size) && size > 0 && size <= kSoundDriverPackStoreBytes) {
        bytes.resize(size);
        // A short read counts as no pack at all, so half a file is never stored.
        if (IopPackReadIopPack(offset, bytes.data(), size) != static_cast<long>(size)) bytes.clear();
    }
    if (bytes.empty()) kvoPrintf("SDRDRV: sample pack \"%s\" not loaded\n", name);
    StorePack(d, handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// ---------------------------------------------------------------- voices
void SetEnvelope(Voice& v, int attackRelease) {
    // The low byte is the attack in milliseconds and the high byte the release code: 0x0205 gives
    // 5 x 48 = 240 frames of attack and, at key-off, 2 x 4,800 = 9,600 frames of release.
    v.attackFrames = static_cast<std::uint32_t>(attackRelease & 0xFF) * kFramesPerMs;
    v.releaseCode = static_cast<std::uint32_t>(attackRelease >> 8 & 0xFF);
}

void SetLevels(Voice& v, int left, int right) {
    v.left = std::min(left, kMaxLevel);
    v.right = std::min(right, kMaxLevel);
}

void Begin(Voice& v, Kind kind, int left, int right, int pitch, int attackRelease) {
    // Clears the old sound's cursor, envelope and decoder history, so nothing of it leaks into the
    // new one.
    v = Voice{};
    v.kind = kind;
    v.fresh = true;
    SetLevels(v, left, right);
    v.pitch = std::min(pitch, kMaxPitch);
    SetEnvelope(v, attackRelease);
}

void StartResident(DriverState& d, int voice, int handle, int left, int right, int pitch, int ar) {
    const auto it = d.samples.find(handle);
    // An unknown handle leaves the voice playing what it had. An address without room for a whole
    // block frees the voice instead, as Begin has already replaced the old sound.
    if (it == d.samples.end()) return;
    Voice& v = d.voices[voice];
    Begin(v, Kind::Resident, left, right, pitch, ar);
    // Until a block marks a loop start, a looping end returns to the first block.
    v.address = v.startAddress = v.loopAddress = it->second;
    if (v.address > kSdMemoryBytes - kAdpcmBlockBytes) {
        v = Voice{};
        return;
    }
    if (d.memory[v.address + 1] & kFlagLoopStart) v.loopAddress = v.address;
}

// Stream blocks [first, first + count) of a slice voice into its buffer, in
// runs that are whole both in the buffer and in the slice.
void FillStreamBlocks(DriverState& d, Voice& v, std::uint64_t first, std::uint64_t count) {
    const StreamBuffer& b = d.buffers[v.buffer];
    const std::uint64_t blocks = b.size / kAdpcmBlockBytes;
    const auto pack = d.packs.find(v.pack);
    std::uint8_t* buffer = d.memory + b.address;
    for (std::uint64_t n = first; n < first + count;) {
        // Stream block n has one fixed place in the ring. For a buffer of 8 blocks and a looping
        // slice of 3, filling from 0 copies runs of 3, 3 and 2 blocks; without the loop it copies
        // 3 and then clears 5.
        const std::uint64_t at = n % blocks;
        std::uint64_t run = std::min(first + count - n, blocks - at);
        std::uint8_t* to = buffer + at * kAdpcmBlockBytes;
        // Past the end of a one-shot slice the ring is cleared, so no blocks of an earlier pass
        // remain there.
        if (pack == d.packs.end() || (!v.loop && n >= v.sliceBlocks)) {
            std::memset(to, 0, run * kAdpcmBlockBytes);
        } else {
            const std::uint64_t k = v.loop ? n % v.sliceBlocks : n;
            run = std::min(run, v.sliceBlocks - k);
            std::memcpy(to, pack->second.bytes.data() + v.sliceStart + k * kAdpcmBlockBytes, run * kAdpcmBlockBytes);
        }
        n += run;
    }
}

bool StreamBufferUsable(const StreamBuffer& b) {
    // Two blocks are the least that give each half one block; with a half of 0, NextBlock would
    // divide by zero. The address is tested before the subtraction so that it cannot wrap.
    return b.size >= 2 * kAdpcmBlockBytes && b.address <= kSdMemoryBytes && b.size <= kSdMemoryBytes - b.address;
}

void StartSlice(DriverState& d, int voice, int left, int right, int pitch, int mode, int ar) {
    const PendingSlice slice = d.slice;
    // Used up even when a check below stops the start, so a later opcode 1 for this handle plays a
    // resident sample unless a new slice is named.
    d.slice.named = false;
    const auto pack = d.packs.find(slice.pack);
    if (voice >= kStreamBuffers || pack == d.packs.end() || !StreamBufferUsable(d.buffers[voice])) return;
    const auto packBytes = static_cast<std::uint32_t>(pack->second.bytes.size());
    if (slice.offset >= packBytes) return;
    // The slice is cut to the pack and to whole blocks: 100 bytes at offset 50 of a 120-byte pack
    // leave 70, which is 4 blocks.
    const std::uint32_t blocks = std::min(slice.size, packBytes - slice.offset) / kAdpcmBlockBytes;
    if (blocks == 0) return;
    Voice& v = d.voices[voice];
    Begin(v, Kind::Slice, left, right, pitch, ar);
    v.pack = slice.pack;
    v.sliceStart = slice.offset;
    v.sliceBlocks = blocks;
    v.loop = mode == 0;
    v.buffer = voice;
    // The whole ring is filled before the first sample plays; from then on NextBlock renews one
    // half at a time.
    FillStreamBlocks(d, v, 0, d.buffers[voice].size / kAdpcmBlockBytes);
}

void StartTransfer(DriverState& d, int voice, int handle) {
    const auto pack = d.packs.find(handle);
    if (pack == d.packs.end()) return;
    Voice& v = d.voices[voice];
    Begin(v, Kind::Transfer, 0, 0, 0, 0);
    v.pack = handle;
    v.transferFrom = 0;
    v.transferLeft = static_cast<std::uint32_t>(pack->second.bytes.size());
    // Fixed at the start, so moving the sample area during the copy does not split the pack
    // between two places.
    v.transferTo = d.sampleArea;
    // A copy that would pass the end of sound memory writes nothing.
    v.transferFits = d.sampleArea <= kSdMemoryBytes && v.transferLeft <= kSdMemoryBytes - d.sampleArea;
}

void Release(Voice& v) {
    if (v.kind == Kind::Free || v.kind == Kind::Transfer || v.releasing) return;
    v.releasing = true;
    v.releaseTotal = v.releaseLeft = v.releaseCode * kFramesPerReleaseStep;
    // A code of 0 ends the sound at once. Gain divides by releaseTotal for a releasing voice, so
    // it must not stay at 0 in one.
    if (v.releaseTotal == 0) v = Voice{};
}

// Moves the cursor to the next block; false when the sound has ended.
bool NextBlock(DriverState& d, Voice& v) {
    if (v.kind == Kind::Resident) {
        // The flags of the block being left decide: an end with the loop flag jumps to the loop's
        // start, an end without it stops the sound. Without an end flag the walk goes on, but
        // stops where the next block would pass the end of sound memory.
        const std::uint8_t flags = d.memory[v.address + 1];
        if (flags & kFlagEnd) {
            if (!(flags & kFlagLoop)) return false;
            v.address = v.loopAddress;
        } else {
            if (v.address + 2 * kAdpcmBlockBytes > kSdMemoryBytes) return false;
            v.address += kAdpcmBlockBytes;
        }
        // A mark on the block just entered moves the loop's start, so the latest mark passed is
        // the one that counts.
        if (d.memory[v.address + 1] & kFlagLoopStart) v.loopAddress = v.address;
    } else {
        const std::uint64_t n = v.streamBlock + 1;
        if (!v.loop && n >= v.sliceBlocks) return false;
        // Entering a half of the buffer frees the other: it takes the
        // blocks that come after this half.
        const std::uint64_t half = d.buffers[v.buffer].size / kAdpcmBlockBytes / 2;
        // With 8 blocks the half is 4: on entering block 4, blocks 8 to 11 go into places 0 to 3,
        // which have just been played. The cursor is then a half ahead of the next refill.
        if (n % half == 0 && n >= half) {
            FillStreamBlocks(d, v, n + half, half);
            ++d.buffers[v.buffer].refills;
        }
        v.streamBlock = n;
    }
    v.blockFirst += kAdpcmBlockSamples;
    return true;
}

const std::uint8_t* CursorBlock(const DriverState& d, const Voice& v) {
    if (v.kind == Kind::Resident) return d.memory + v.address;
    const StreamBuffer& b = d.buffers[v.buffer];
    return d.memory + b.address + (v.streamBlock % (b.size / kAdpcmBlockBytes)) * kAdpcmBlockBytes;
}

void Decode(const DriverState& d, Voice& v) {
    // Saved before decoding overwrites it, because the first sample of the new block is
    // interpolated from the last one of the old.
    v.previousLast = v.decoded[kAdpcmBlockSamples - 1];
    AdpcmDecodeBlock(CursorBlock(d, v), &v.history, v.decoded);
    v.decodedFor = v.blockFirst;
}

void StepTransfer(Voice& v, const DriverState& d) {
    // The copy is spread over blanks, so the voice shows as busy in the replies until the pack has
    // arrived.
    const std::uint32_t n = std::min(v.transferLeft, kSoundDriverTransferBytesPerBlank);
    const auto pack = d.packs.find(v.pack);
    if (v.transferFits && pack != d.packs.end())
        std::memcpy(d.memory + v.transferTo + v.transferFrom, pack->second.bytes.data() + v.transferFrom, n);
    v.transferFrom += n;
    v.transferLeft -= n;
    // A pack that does not fit copies nothing, but holds its voice until this first step.
    if (v.transferLeft == 0 || !v.transferFits) v = Voice{};
}

// The attack rises from 0 to 32,768, and a release takes its place once begun: from 16,384 with
// half its frames left it gives 8,192. The products need 64 bits, as the longest release, 255 x
// 4,800 frames, times 32,768 passes 32.
int Gain(const Voice& v) {
    int gain = kFullGain;
    if (v.attackFrames > 0 && v.played < v.attackFrames)
        gain = static_cast<int>(std::uint64_t{v.played} * kFullGain / v.attackFrames);
    if (v.releasing) gain = static_cast<int>(std::uint64_t(v.releaseFrom) * v.releaseLeft / v.releaseTotal);
    return gain;
}

// One blank without output: the cursor and the envelope move as mixing
// would move them, reading only the blocks' flags.
void StepSilent(DriverState& d, Voice& v) {
    // The sample under the blank's last frame, not the one after it. MixVoice enters a block only
    // when a frame needs it, so going further here would end sounds or refill buffers a blank
    // early.
    const std::uint64_t last = (v.position + std::uint64_t(v.pitch) * (kSoundFramesPerBlank - 1)) >> 12;
    if (v.kind == Kind::Resident) {
        // NextBlock's walk for a resident sound, without leaving the loop.
        const std::uint8_t* memory = d.memory;
        std::uint32_t address = v.address, loop = v.loopAddress;
        std::uint64_t first = v.blockFirst;
        for (; last >= first + kAdpcmBlockSamples; first += kAdpcmBlockSamples) {
            const std::uint8_t flags = memory[address + 1];
            if (flags & kFlagEnd) {
                if (!(flags & kFlagLoop)) {
                    v = Voice{};
                    return;
                }
                address = loop;
            } else if (address + 2 * kAdpcmBlockBytes > kSdMemoryBytes) {
                v = Voice{};
                return;
            } else {
                address += kAdpcmBlockBytes;
            }
            if (memory[address + 1] & kFlagLoopStart) loop = address;
        }
        v.address = address;
        v.loopAddress = loop;
        v.blockFirst = first;
    }
    // Only a slice can have blocks left to cross here; the walk above has already brought a
    // resident sound's blockFirst up to date.
    while (last >= v.blockFirst + kAdpcmBlockSamples)
        if (!NextBlock(d, v)) {
            v = Voice{};
            return;
        }
    if (v.releasing) {
        if (v.releaseLeft <= kSoundFramesPerBlank) {
            v = Voice{};
            return;
        }
        v.releaseLeft -= kSoundFramesPerBlank;
    }
    v.position += std::uint64_t(v.pitch) * kSoundFramesPerBlank;
    v.played += kSoundFramesPerBlank;
    // Blocks may have been crossed without decoding, so this makes MixVoice decode the block under
    // the cursor when output resumes.
    v.decodedFor = ~std::uint64_t{0};
}

void MixVoice(DriverState& d, Voice& v) {
    if (v.decodedFor != v.blockFirst) Decode(d, v);
    std::int32_t* out = d.mix;
    for (int f = 0; f < kSoundFramesPerBlank; ++f, out += 2) {
        // The position has 12 fraction bits, so a pitch of 4,096 moves one sample a frame and
        // 2,048 half a sample.
        const std::uint64_t i = v.position >> 12;
        while (i >= v.blockFirst + kAdpcmBlockSamples) {
            if (!NextBlock(d, v)) {
                v = Voice{};
                return;
            }
            Decode(d, v);
        }
        const auto at = static_cast<int>(i - v.blockFirst);
        const int now = v.decoded[at];
        // Interpolates from the sample before the cursor to the one under it: between 100 and 200
        // with a fraction of 1,024, the result is 100 + 25 = 125. The first sample of a sound
        // rises from 0.
        const int before = at > 0 ? v.decoded[at - 1] : v.previousLast;
        const int frac = static_cast<int>(v.position & 4095);
        const int sample = before + (((now - before) * frac) >> 12);
        const int gain = Gain(v);
        const int scaled = (sample * gain) >> 15;
        out[0] += (scaled * v.left) >> 15;
        out[1] += (scaled * v.right) >> 15;
        v.position += static_cast<std::uint64_t>(v.pitch);
        ++v.played;
        // The voice may end inside a blank; what it has already added to the mix stays.
        if (v.releasing && --v.releaseLeft == 0) {
            v = Voice{};
            return;
        }
    }
}

void Step(DriverState& d) {
    ++d.blanks;
    // The movie's looping transfer moves on either way.
    kvoSdRemotePull(d.movie, kSoundBytesPerBlank);
    const bool mixing = kvoSoundOutputActive();
    if (mixing) std::fill(std::begin(d.mix), std::end(d.mix), 0);
    for (Voice& v : d.voices) {
        if (v.kind == Kind::Free) continue;
        ++v.blanks;
        if (v.kind == Kind::Transfer)
            StepTransfer(v, d);
        else if (mixing)
            MixVoice(d, v);
        else
            StepSilent(d, v);
    }
    if (!mixing) return;
    for (int i = 0; i < kSoundFramesPerBlank * 2; ++i) {
        const auto movie = static_cast<std::int16_t>(d.movie[2 * i] | d.movie[2 * i + 1] << 8);
        // Voices add up in 32 bits and are limited once, together with the movie, so loud voices
        // that cancel each other are not clipped on the way.
        d.out[i] = static_cast<std::int16_t>(std::clamp(d.mix[i] + movie, -32768, 32767));
    }
    kvoSoundOutputPush(d.out);
}

// --------------------------------------------------------------- commands
void KeepReleaseFrom(Voice& v) { v.releaseFrom = Gain(v); }

// RunBatch has checked count against the opcode, so the fixed indices are in range. The values are
// not checked there, so each case tests its own voice or buffer number.
void Run(DriverState& d, int opcode, const std::uint16_t* a, int count) {
    switch (opcode) {
    case 0: {
        const int voice = a[1] & 0xFF;
        if (voice < kSoundDriverVoices) StartResident(d, voice, a[0], a[2], a[3], a[4], a[5]);
        break;
    }
    case 1: {
        // The voice is in the high byte here, in the low byte for opcode 0. It also has to be
        // below the number opcode 16 set, so opcode 1 does nothing until that has run.
        const int voice = a[1] >> 8;
        const int mode = a[5];
        if (voice >= d.streamVoices || voice >= kSoundDriverVoices) break;
        if (mode == 127)
            StartTransfer(d, voice, a[0]);
        else if (d.slice.named && d.slice.pack == a[0])
            StartSlice(d, voice, a[2], a[3], a[4], mode, a[6]);
        else
            StartResident(d, voice, a[0], a[2], a[3], a[4], a[6]);
        break;
    }
    case 2:
        if (a[0] < kSoundDriverVoices) SetLevels(d.voices[a[0]], a[1], a[2]);
        break;
    case 3:
        if (a[0] < kSoundDriverVoices) d.voices[a[0]].pitch = std::min<int>(a[1], kMaxPitch);
        break;
    case 4:
        if (a[0] < kSoundDriverVoices) {
            // Has to come before Release, while Gain still gives the attack's level: a key-off 5
            // ms into a 10 ms attack fades from 16,384.
            KeepReleaseFrom(d.voices[a[0]]);
            Release(d.voices[a[0]]);
        }
        break;
    case 5:
        if (a[0] < kSoundDriverVoices) d.voices[a[0]] = Voice{};
        break;
    case 7:
        // Only reported in the reply; voices play whether or not it is set.
        d.started = true;
        break;
    case 9:
        d.echoReceived = a[0];
        break;
    case 12:
        std::copy(a, a + 3, d.transferParams);
        break;
    case 13:
        if (a[0] < kStreamBuffers) {
            StreamBuffer& b = d.buffers[a[0]];
            // A buffer moved under a playing stream stops it.
            if (d.voices[a[0]].kind == Kind::Slice) d.voices[a[0]] = Voice{};
            b.address = Word32(a + 1);
            // Rounded down to pairs of blocks so that both halves are equal: 100 bytes become 96.
            b.size = Word32(a + 3) / (2 * kAdpcmBlockBytes) * (2 * kAdpcmBlockBytes);
        }
        break;
    case 14:
        d.sampleArea = Word32(a);
        break;
    case 16:
        if (a[0] < kSoundDriverVoices) d.streamVoices = a[0];
        break;
    case 28:
        d.samples[a[0]] = Word32(a + 1);
        break;
    case 31: {
        // Zeroed and one byte longer than a full batch could fill, so the name ends in a NUL even
        // when the arguments hold none.
        char name[2 * kSoundDriverBatchWords + 1] = {};
        for (int i = 4; i < count; ++i) {
            // Two characters a word, low byte first: 0x6261 gives "ab".
            name[2 * (i - 4)] = static_cast<char>(a[i] & 0xFF);
            name[2 * (i - 4) + 1] = static_cast<char>(a[i] >> 8);
        }
        LoadPack(d, a[0], name);
        break;
    }
    case 32:
        // Before the erase, for the same reason as in StorePack.
        StopVoicesOfPack(d, a[0]);
        d.packs.erase(a[0]);
        break;
    case 40:
        d.samples.erase(a[0]);
        break;
    case 41:
        d.slice = PendingSlice{true, a[0], Word32(a + 1), Word32(a + 3)};
        break;
    case 60:
        ++d.residentTransfersDone;
        break;
    case 86:
        d.code.Add(static_cast<std::int16_t>(a[0]), static_cast<std::int16_t>(a[1]));
        break;
    case 87:
        d.codeAsked = true;
        break;
    case 88:
        d.code.Reset();
        d.codeAsked = false;
        break;
    default:
        break;
    }
}

// Runs a batch; a command that would run past it, or whose count is not
// its opcode's, ends it there.
void RunBatch(DriverState& d, const std::uint16_t* words, int size) {
    // The first word counts the commands; each is an opcode, an argument count and the arguments.
    // The batch 1, 5, 1, 3 holds one command, opcode 5 with the argument 3, which frees voice 3.
    const int commands = words[0];
    int at = 1;
    for (int c = 0; c < commands; ++c) {
        if (at + 2 > size) {
            ++d.cutBatches;
            return;
        }
        const int opcode = words[at];
        const int count = words[at + 1];
        if (at + 2 + count > size) {
            // Commands before the cut have already run and keep their effect.
            ++d.cutBatches;
            return;
        }
        const int expected = ArgumentCount(opcode);
        if (expected < 0) {
            // The command's own count is enough to step over it, so the rest of the batch still
            // runs.
            ++d.skipped;
        } else if (opcode == 31 ? count < expected : count != expected) {
            ++d.cutBatches;
            return;
        } else {
            Run(d, opcode, words + at + 2, count);
        }
        at += 2 + count;
    }
}

int KeyState(const Voice& v) {
    if (v.kind == Kind::Free) return 0;
    return v.releasing ? 2 : 1;
}

// Writes a count, one record for each busy voice, then the status block straight after the last
// record, so the block's place depends on the count. Building a reply also changes state: it
// clears the fresh marks and the request for the code and raises the serial, so each request
// should build just one.
void BuildReply(DriverState& d) {
    std::uint8_t* r = d.reply;
    std::memset(r, 0, sizeof d.reply);
    std::uint32_t records = 0;
    for (int i = 0; i < kSoundDriverVoices; ++i) {
        Voice& v = d.voices[i];
        if (v.kind == Kind::Free) continue;
        std::uint8_t* e = r + 4 + kSoundDriverVoiceRecordBytes * records++;
        const int slotByte = i & 0x3F;
        // Bit 0 is fresh, bits 2 and 3 the key state, and the voice number stands at bit 4 and
        // again at bit 10. A fresh voice 5 gives 1 + 4 + 80 + 5,120 = 0x1455.
        Put16(e, (v.fresh ? 1u : 0u) | std::uint32_t(KeyState(v)) << 2 | std::uint32_t(i) << 4 |
                     std::uint32_t(slotByte) << 10);
        Put16(e + 2, static_cast<std::uint32_t>(v.pitch));
        Put32(e + 4, static_cast<std::uint32_t>(v.position >> 12));
        Put16(e + 8, static_cast<std::uint32_t>(v.left));
        e[10] = v.kind == Kind::Slice ? 1 : 0;
        e[12] = 1;
        Put32(e + 16, v.kind == Kind::Resident ? v.address : v.sliceStart);
        Put32(e + 20, static_cast<std::uint32_t>(Gain(v)));
        Put32(e + 24, v.blanks);
        v.fresh = false;
    }
    Put32(r, records);
    std::uint8_t* s = r + 4 + kSoundDriverVoiceRecordBytes * records;
    ++d.serial;
    Put32(s + 0, d.serial);
    Put32(s + 4, d.serial);  // the echo word: which reply the next request answers
    Put32(s + 8, d.blanks);
    Put32(s + 12, d.sampleArea);
    Put32(s + 16, static_cast<std::uint32_t>(d.streamVoices));
    for (int k = 0; k < 3; ++k) {
        std::uint32_t keys = 0;
        // Two bits a voice, the lowest voice at the top: voice 17 in release sets 2 << 28 in the
        // second word.
        for (int j = 0; j < 16; ++j) keys |= std::uint32_t(KeyState(d.voices[16 * k + j])) << (30 - 2 * j);
        Put32(s + 20 + 4 * k, keys);
    }
    Put32(s + 32, d.started ? 1 : 0);
    Put32(s + 36, static_cast<std::uint32_t>(d.skipped));
    Put32(s + 40, static_cast<std::uint32_t>(d.cutBatches));
    for (int b = 0; b < kStreamBuffers; ++b) {
        const Voice& v = d.voices[b];
        Put32(s + 44 + 4 * b, d.buffers[b].address);
        Put32(s + 80 + 4 * b, d.buffers[b].size);
        const std::uint32_t blocks = d.buffers[b].size / kAdpcmBlockBytes;
        // The play position as a byte offset in the ring. An unset buffer has no blocks, and the
        // test keeps the remainder from dividing by zero.
        Put32(s + 116 + 4 * b,
              v.kind == Kind::Slice && blocks ? static_cast<std::uint32_t>(v.streamBlock % blocks) * kAdpcmBlockBytes : 0);
        Put32(s + 152 + 4 * b, d.buffers[b].refills);
    }
    for (int k = 0; k < 3; ++k) Put32(s + 188 + 4 * k, d.transferParams[k]);
    // Handle 3 on the second load gives 0x203.
    Put32(s + 200, (d.loadHandle & 0xFF) | d.loadCount << 8);
    Put32(s + 204, d.loadSize);
    Put32(s + 208, d.loadAddress);
    Put32(s + 212, PackStoreUsed(d));
    Put32(s + 216, static_cast<std::uint32_t>(d.packs.size()));
    Put32(s + 220, static_cast<std::uint32_t>(d.samples.size()));
    Put32(s + 224, d.residentTransfersDone);
    Put32(s + 228, (d.started ? 1u : 0u) | (kvoSoundOutputActive() ? 2u : 0u) | (d.slice.named ? 4u : 0u));
    Put32(s + 232, d.echoReceived);
    Put32(s + 236, records);
    Put32(s + 248, d.codeAsked ? 1 : 0);
    Put32(s + 252, d.codeAsked ? d.code.tally : 0);
    // The tally goes out in one reply for each opcode 87; other replies carry 0 there.
    d.codeAsked = false;
    Put32(s + 256, kSoundDriverVoices);
    for (int i = 0; i < kSoundDriverVoices; ++i) Put32(s + 260 + 4 * i, static_cast<std::uint32_t>(Gain(d.voices[i])));
}

void* Serve(int function, void* data, int size) {
    DriverState& d = D();
    std::lock_guard<std::mutex> guard(d.lock);
    if (function == 0 && size >= 2) {
        std::uint16_t words[kSoundDriverBatchWords] = {};
        // Words beyond the batch limit are dropped, and a command that reaches into them is cut by
        // RunBatch.
        const int n = std::min(size / 2, kSoundDriverBatchWords);
        std::memcpy(words, data, static_cast<std::size_t>(n) * 2);
        RunBatch(d, words, n);
    }
    // Built under the same lock as the batch, so no blank falls between the commands and the state
    // they report. The buffer is reused, so the next request overwrites this answer.
    BuildReply(d);
    return d.reply;
}

void VBlank() {
    DriverState& d = D();
    std::lock_guard<std::mutex> guard(d.lock);
    Step(d);
}

// The caller holds the lock. Sound memory, the transfer parameters and the blank count carry over
// a reset.
void ResetLocked(DriverState& d) {
    for (Voice& v : d.voices) v = Voice{};
    for (StreamBuffer& b : d.buffers) b = StreamBuffer{};
    d.streamVoices = 0;
    d.started = false;
    d.sampleArea = 0;
    d.samples.clear();
    d.packs.clear();
    d.slice = PendingSlice{};
    d.serial = kSoundDriverFirstSerial;
    d.loadHandle = d.loadCount = d.loadSize = d.loadAddress = 0;
    d.code.Reset();
    d.codeAsked = false;
}

int ModuleStart(int, const char*) {
    DriverState& d = D();
    {
        // Released before the server and the hook are set up, since both lead to functions that
        // take this lock.
        std::lock_guard<std::mutex> guard(d.lock);
        ResetLocked(d);
    }
    d.server = kvoIopStartInlineRpcServer(kSoundDriverRpcId, &Serve, d.receive, sizeof d.receive);
    // Leaves before attaching, so without a server the looping transfer still moves by
    // kvoSdRemoteVBlank.
    if (!d.server) return -1;
    // The driver takes the sound library's looping transfer into its mix.
    kvoSdRemoteAttachAudio(true);
    kvoSetIopVBlankHook(&VBlank);
    return 0;
}

}  // namespace sound_driver


void IopSoundDriverRegister() { kvoSifRegisterHostModule("SDRDRV.IRX", sound_driver::ModuleStart); }

void IopSoundDriverStep() { sound_driver::VBlank(); }

bool IopSoundDriverStorePack(int handle, const std::uint8_t* data, std::uint32_t size) {
    sound_driver::DriverState& d = sound_driver::D();
    std::lock_guard<std::mutex> guard(d.lock);
    return sound_driver::StorePack(d, handle, data, size);
}

int IopSoundDriverSkippedCommands() {
    sound_driver::DriverState& d = sound_driver::D();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.skipped;
}

int IopSoundDriverCutBatches() {
    sound_driver::DriverState& d = sound_driver::D();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.cutBatches;
}

int IopSoundDriverSoundingVoices() {
    sound_driver::DriverState& d = sound_driver::D();
    std::lock_guard<std::mutex> guard(d.lock);
    int n = 0;
    for (const sound_driver::Voice& v : d.voices) n += v.kind != sound_driver::Kind::Free;
    return n;
}

void IopSoundDriverReset() {
    sound_driver::DriverState& d = sound_driver::D();
    std::lock_guard<std::mutex> guard(d.lock);
    sound_driver::ResetLocked(d);
    // Cleared here only, so a module start keeps both counts.
    d.skipped = d.cutBatches = 0;
}
