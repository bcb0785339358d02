/*
 * Turns clip records and trees of cards into joint poses, root motion and events. A clip is
 * checked once against its chunk record and then sampled by time; a card keeps the clock that
 * picks the sample. To pose a skeleton, the card tree writes two streams in step: commands into an
 * IAL0_PoseProgram and job records with the copied keys into a caller's buffer.
 * IAL0_PoseProgram::Run replays both for one joint on a small stack of poses, so records must lie
 * in the order of the commands that read them. Root motion and events skip the program and are
 * drawn from the cards after they advance. Held poses share one slot table, while decoded
 * rotations and root samples are cached because the same frames recur.
 */
#include "anim/IAL0_Card.h"

#include "anim/ChunkRecord.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/VuMicrocodeManager.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>

// ----------------------------------------------------------------- clips

namespace {

namespace AP = DataFormat::AnimPack;
namespace PR = DataFormat::PackedRotation;

constexpr float kPi = 3.14159265358979f;

// Kinds of channel: rotation, translation, scale.
constexpr std::uint32_t kRotation = 0, kTranslation = 1, kScale = 2;

// The root's pose without a clip: no turn, no move.
constexpr JointPose kRootRest{.flags = JointPose::kRotation | JointPose::kTranslation};

// Puts the word together from single bytes, low byte first, so p needs no alignment: bytes 0x34,
// 0x12 give 0x1234.
std::uint32_t ReadU16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }

float ReadF32(const std::uint8_t* p) { return std::bit_cast<float>(ChunkRecord::ReadWord(p)); }

// The bits set in v. std::popcount becomes a library call where the
// popcount instruction may not be used, and the channel indices count bits
// for every joint sampled.
std::uint32_t CountBits(std::uint32_t v)
{
    // Leaves in each pair of bits the count of that pair: 0b11 becomes 3 - 1 = 2, and 0b10 becomes
    // 2 - 1 = 1.
    v = v - ((v >> 1) & 0x55555555u);
    // Adds neighbouring pairs into four-bit counts, then the next line adds those into one count
    // per byte.
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0f0f0f0fu;
    // The multiplication adds the four byte counts into the top byte; the sum is at most 32, so it
    // can't overflow. For v = 0x0f0f the bytes hold 4 and 4, and the top byte becomes 8.
    return (v * 0x01010101u) >> 24;
}

// Size of one key. The counts word has the rotations in its low byte, then translations, then
// scales; a rotation takes one packed word, the other two take three floats. Counts of 0x010214
// mean 20 rotations, 2 translations and 1 scale: 80 + 24 + 12 = 116 bytes.
std::uint32_t KeyBytes(std::uint32_t counts)
{
    return 4 * (counts & 0xffu) + 12 * ((counts >> 8) & 0xffu) + 12 * ((counts >> 16) & 0xffu);
}

// Unpacks an axis, given by elevation and azimuth, and an angle into a quaternion. The axis has
// unit length by construction, so the result needs no normalising. An angle field of 0 gives the
// identity whatever the axis fields hold, and an elevation field of half kElevationSteps puts the
// axis in the xz plane.
Vec4 DecodeRotationUncached(std::uint32_t packed)
{
    const std::uint32_t e = packed & ((1u << PR::kElevationBits) - 1);
    const std::uint32_t a = (packed >> PR::kAzimuthShift) & ((1u << PR::kAzimuthBits) - 1);
    const std::uint32_t g = (packed >> PR::kAngleShift) & ((1u << PR::kAngleBits) - 1);
    const float phi = (static_cast<float>(e) / PR::kElevationSteps - 0.5f) * kPi;
    const float theta = static_cast<float>(a) / PR::kAzimuthSteps * 2.0f * kPi;
    const float psi = -static_cast<float>(g) / PR::kAngleSteps * kPi;
    const float s = std::sin(0.5f * psi);
    return Vec4{std::cos(phi) * std::cos(theta) * s, std::sin(phi) * s, std::cos(phi) * std::sin(theta) * s,
                std::cos(0.5f * psi)};
}

}  // namespace

namespace {

// The last rotations decoded, kept by their packed word.
struct DecodedRotation {
    std::uint64_t key;  // the packed word with bit 32 set; 0 empty
    float rotation[4];
};

// Decodes into the entry and gives the rotation. Out of line: a lookup
// that finds its rotation then saves no registers for the sines and cosines.
[[gnu::noinline]] Vec4 DecodeInto(DecodedRotation& e, std::uint32_t packed, std::uint64_t key)
{
    // Overwrites whatever rotation the entry held: two packed words that share an entry displace
    // each other, which costs a new decode but can't give a wrong rotation, because the whole word
    // is compared.
    const Vec4 r = DecodeRotationUncached(packed);
    e.key = key;
    e.rotation[0] = r.x;
    e.rotation[1] = r.y;
    e.rotation[2] = r.z;
    e.rotation[3] = r.w;
    return r;
}

}  // namespace

// Looks the word up in a direct-mapped cache of 4096 entries and decodes it only on a miss.
Vec4 IAL0_DecodeRotation(std::uint32_t packed)
{
    // The same keys are decoded frame after frame and by every player of a
    // clip: the last rotations decoded are kept by their packed word.
    constexpr unsigned kBits = 12;
    // One table per thread, so lookups need no lock. At 24 bytes an entry it takes 96 KB in each
    // thread that decodes.
    thread_local DecodedRotation cache[1u << kBits];  // zero: empty
    // The multiplication carries the low bits of the word up into the top 12, which pick the
    // entry; words that differ in a few low bits are thereby spread over the table.
    DecodedRotation& e = cache[(packed * 2654435761u) >> (32 - kBits)];
    // Bit 32 tells a cached packed word of 0 from an entry that was never filled, whose key is 0
    // as well.
    const std::uint64_t key = std::uint64_t{packed} | (std::uint64_t{1} << 32);
    if (e.key != key) {
        return DecodeInto(e, packed, key);
    }
    return Vec4{e.rotation[0], e.rotation[1], e.rotation[2], e.rotation[3]};
}

// Sets one bit per joint from joint 0 up and ignores joints from 128 on. For 40 joints word 0 is
// full and word 1 is 0xff.
IAL0_JointMask IAL0_JointMask::AllOf(std::uint32_t joints)
{
    IAL0_JointMask mask;
    for (std::uint32_t j = 0; j < joints && j < 128; ++j) {
        mask.words[j / 32] |= 1u << (j % 32);
    }
    return mask;
}

// Takes the clips as one contiguous run from the pool and constructs them in place, so the result
// is indexed like an array. Gives null without a pool, for a count of 0, or when the pool has no
// such run.
IAL0_Animation* IAL0_Animation::NewArray(std::uint32_t count)
{
    if (g_Pool == nullptr || count == 0) {
        return nullptr;
    }
    void* run = FixedPool<IAL0_Animation>::Alloc(g_Pool, count);
    if (run == nullptr) {
        return nullptr;
    }
    IAL0_Animation* clips = static_cast<IAL0_Animation*>(run);
    for (std::uint32_t i = 0; i < count; ++i) {
        new (&clips[i]) IAL0_Animation;
    }
    return clips;
}

// The record starts with three mask words per kind, in the order rotation, translation, scale:
// word 1 of the scales is at index 7, byte 28. The word must be below 3, or the next kind's mask
// is read. A clip without masks reads as having no channels.
std::uint32_t IAL0_Animation::MaskWord(std::uint32_t kind, std::uint32_t word) const
{
    return channelMasks != nullptr ? ChunkRecord::ReadWord(channelMasks + 4 * (3 * kind + word)) : 0;
}

bool IAL0_Animation::HasChannel(std::uint32_t kind, std::uint32_t joint) const
{
    // The range test has to come first: a joint past the masks would otherwise pick a word of
    // another kind.
    return joint < AP::kMaskJoints && (MaskWord(kind, joint / 32) >> (joint % 32) & 1u) != 0;
}

// Gives the joint's place among the values of that kind in a key, by counting the joints before it
// that have the channel. With a mask of 0b10110, joint 4 has joints 1 and 2 before it and gets
// index 2. It doesn't test whether the joint itself has the channel; callers check that first.
std::uint32_t IAL0_Animation::ChannelIndex(std::uint32_t kind, std::uint32_t joint) const
{
    std::uint32_t n = 0;
    for (std::uint32_t w = 0; w < joint / 32; ++w) {
        n += CountBits(MaskWord(kind, w));
    }
    // For the first joint of a word this is 0, so nothing of that word is counted.
    const std::uint32_t below = (1u << (joint % 32)) - 1u;
    return n + CountBits(MaskWord(kind, joint / 32) & below);
}

// Reads the clip's header and channel record and checks its keys. The result says only whether a
// header was found: a clip with bad or absent keys still returns true, with valid left unset, and
// then poses at rest. Callers that need the keys go by valid.
bool IAL0_Animation::InitFromRecord(const ChunkRecord* clipRecord)
{
    *this = IAL0_Animation{};
    // The clip has been reset by now, so a failed call leaves an empty clip and not the previous
    // one.
    if (clipRecord == nullptr || !clipRecord->IsGroup()) {
        return false;
    }
    record = clipRecord;
    const ChunkRecord* channels = nullptr;
    ChunkChildCursor cursor;
    for (const ChunkRecord* c = clipRecord->FirstChild(cursor); c != nullptr; c = ChunkRecord::NextChild(cursor)) {
        // The first header and the first channel record count; later ones with the same ids are
        // passed over. A value absent from the header keeps its default.
        if (c->Id() == AP::kClipHeaderId && c->IsGroup() && header == nullptr) {
            header = c;
            if (const ChunkRecord* v = c->FindChild(AP::kClipFramesId)) frames = v->ValueU32();
            if (const ChunkRecord* v = c->FindChild(AP::kClipLoopingId)) looping = v->ValueU32();
            if (const ChunkRecord* v = c->FindChild(AP::kClipRateId)) rate = v->ValueF32();
        } else if (c->Id() == AP::kClipChannelsId && !c->IsGroup() && channels == nullptr) {
            channels = c;
        }
    }
    if (channels != nullptr) {
        // Worked out in 64 bits, because the element size times the count can pass 32 bits.
        const std::uint64_t bytes = std::uint64_t{channels->ElementSize()} * channels->Count();
        // The three masks must be there whole to count their joints.
        if (bytes >= AP::kClipMaskWords * 4) {
            channelMasks = channels->Data();
            channelBytes = static_cast<std::uint32_t>(bytes < 0xffffffffu ? bytes : 0xffffffffu);
            std::uint32_t counts = 0;
            for (std::uint32_t kind = 0; kind < 3; ++kind) {
                std::uint32_t n = 0;
                for (std::uint32_t w = 0; w < 3; ++w) {
                    n += CountBits(MaskWord(kind, w));
                }
                // A kind has 96 mask bits at most, so its count fits the byte it gets here.
                counts |= (n & 0xffu) << (8 * kind);
            }
            channelCounts = counts;
        }
    }
    // Every key entry and the key it names must lie inside the record.
    if (header != nullptr && frames > 0) {
        // The masks are followed by one 16-bit entry per frame. With the table checked against the
        // record first, the loop below can read its entries.
        const std::uint64_t table = AP::kClipMaskWords * 4 + std::uint64_t{frames} * 2;
        valid = channelMasks != nullptr && table <= channelBytes;
        const std::uint32_t keyBytes = KeyBytes(channelCounts);
        for (std::uint32_t f = 0; valid && f < frames; ++f) {
            // The offset in an entry counts 32-bit words from the start of the channel record, so
            // an offset field of 100 names the key at byte 400. Checking every entry here lets the
            // samplers read keys without bounds tests of their own.
            const std::uint32_t entry = ReadU16(channelMasks + AP::kClipMaskWords * 4 + 2 * f);
            const std::uint64_t offset = std::uint64_t{entry & AP::kKeyOffsetMask} * 4;
            valid = offset + keyBytes <= channelBytes;
        }
        if (!valid) {
            kvoPrintf("IAL0_Animation: the keys of a clip reach past its record; it poses at rest\n");
        }
    }
    return header != nullptr;
}

// Walks the pack's name table for the name and fills the animation from the matching entry. The
// table must be sorted by the same comparison as is used here, since the walk gives up at the
// first name that sorts after the wanted one.
bool IAL0_Animation::SetFromPack(const ChunkBlock& block, IAL0_Animation& animation, const char* name)
{
    const ChunkRecord* table = block.FindAnimNameTable();
    if (table == nullptr || name == nullptr) {
        return false;
    }
    ChunkElementCursor cursor{table, 0};
    for (bool more = ChunkRecord::FirstElement(cursor); more; more = ChunkRecord::NextElement(cursor)) {
        std::uint32_t length = 0;
        const char* entry = ChunkBlock::EntryName(table, static_cast<std::uint32_t>(cursor.index), &length);
        // An entry without a readable name ends the search, as the order can't be followed past
        // it.
        if (entry == nullptr) {
            return false;
        }
        const int difference = Utils::CompareFolded(entry, name, length);
        if (difference == 0) {
            return block.AnimationOfEntry(cursor, animation);
        }
        if (difference > 0) {
            return false;  // the names sort after the wanted one from here on
        }
    }
    return false;
}

// Length in milliseconds, from the first frame to the last: 31 frames at a rate of 30 give 30 *
// 1000 / 30 = 1000. A single frame lasts 0. The test is written as a negation so that a rate that
// is not a number gives 0 too.
float IAL0_Animation::GetDuration() const
{
    if (frames < 1 || !(rate > 0.0f)) {
        return 0.0f;
    }
    return static_cast<float>(frames - 1) * 1000.0f / rate;
}

// Looks among the header's direct children for the first plain record with the id whose elements
// hold at least 4 bytes.
const ChunkRecord* IAL0_Animation::FindEvents(std::uint32_t id) const
{
    if (header == nullptr) {
        return nullptr;
    }
    ChunkChildCursor cursor;
    for (const ChunkRecord* c = header->FirstChild(cursor); c != nullptr; c = ChunkRecord::NextChild(cursor)) {
        if (c->Id() == id && !c->IsGroup() && c->ElementSize() >= 4) {
            return c;
        }
    }
    return nullptr;
}

// Gives the two keys around a time. Returns false and leaves out untouched when the clip isn't
// valid; the code below it relies on that test and doesn't repeat it.
bool IAL0_Animation::SelectKeys(float time, KeyPair& out) const
{
    if (!valid) {
        return false;
    }
    KeysOfFrame(FrameAt(time), out);
    return true;
}

// Time is in milliseconds and the part of a frame is dropped: 50 ms at a rate of 30 is 1.5 and
// gives frame 1. Negative times give frame 0 and times past the end the last frame. The clip must
// have at least one frame, or frames - 1 wraps round; valid guarantees that.
std::uint32_t IAL0_Animation::FrameAt(float time) const
{
    const float position = time * rate * 0.001f;
    const std::uint32_t p = position > 0.0f ? static_cast<std::uint32_t>(position) : 0;
    return p < frames ? p : frames - 1;
}

// Finds the two stored keys around a whole frame. Keys normally stand on even frames, so in a
// 10-frame clip frame 5 lies between keys 4 and 6 with fraction 0.5. When the stretch is flagged
// as having a key on every frame, frame 5 uses its own key with fraction 0.
void IAL0_Animation::KeysOfFrame(std::uint32_t p, KeyPair& out) const
{
    const std::uint8_t* table = channelMasks + AP::kClipMaskWords * 4;
    // The odd entry of the stretch flags every-frame keys; the last even
    // frame has none and keeps even-frame keys.
    const std::uint32_t odd = p | 1u;
    const bool everyFrame = odd < frames && (ReadU16(table + 2 * odd) & AP::kEveryFrameBit) != 0;
    // Clearing the low bit steps back to the even frame that starts the stretch.
    const std::uint32_t frameA = everyFrame ? p : (p & ~1u);
    const std::uint32_t distance = everyFrame ? 1 : 2;
    std::uint32_t frameB = frameA + distance;
    if (frameB >= frames) {
        frameB = frames - 1;  // at the end the next key is the last one
    }
    const std::uint32_t entryA = ReadU16(table + 2 * frameA);
    const std::uint32_t entryB = ReadU16(table + 2 * frameB);
    out.a = channelMasks + 4 * (entryA & AP::kKeyOffsetMask);
    out.b = channelMasks + 4 * (entryB & AP::kKeyOffsetMask);
    out.flagsA = entryA >> AP::kKeyFlagsShift;
    out.flagsB = entryB >> AP::kKeyFlagsShift;
    // The frame is a whole number, so the fraction is 0 or 0.5 and nothing between. This is why a
    // sample can be cached by its frame alone.
    out.fraction = frameB > frameA ? (static_cast<float>(p) - static_cast<float>(frameA)) / distance : 0.0f;
}

namespace {

Vec4 LerpTranslation(const float (&a)[3], const float (&b)[3], float fraction)
{
    return Vec4{a[0] + (b[0] - a[0]) * fraction, a[1] + (b[1] - a[1]) * fraction, a[2] + (b[2] - a[2]) * fraction,
                1.0f};
}

// Where a joint's translation lies in a key, for a joint that has the
// channel.
std::uint32_t TranslationOffset(const IAL0_Animation& clip, std::uint32_t joint)
{
    // A key holds its rotations first, one word each, then its translations, three floats each.
    // With 20 rotations in the clip, the translation with index 1 starts at 80 + 12 = 92.
    return 4 * (clip.channelCounts & 0xffu) + 12 * clip.ChannelIndex(kTranslation, joint);
}

// The translation stored at t.
void ReadTranslation(const std::uint8_t* t, float (&out)[3])
{
    // Stored translations are in another unit than the pose and are scaled here, at the one place
    // that reads them; scales are taken as stored.
    for (int c = 0; c < 3; ++c) out[c] = ReadF32(t + 4 * c) * AP::kTranslationScale;
}

// Both keys' values of a joint that has the channels of has, copied from
// the clip into job entries that are zero on entry; the places of its values
// in a key are worked out once for the two keys.
void CopyKeyPair(const IAL0_Animation& clip, const IAL0_Animation::KeyPair& keys, std::uint32_t joint,
                 const bool (&has)[3], IAL0_ClipJob::JointKey (&out)[2])
{
    const std::uint32_t counts = clip.channelCounts;
    // The scales come last in a key, behind the rotations and the translations.
    const std::uint32_t scalesAt = 4 * (counts & 0xffu) + 12 * ((counts >> 8) & 0xffu);
    // A channel the joint lacks gets offset 0, which the loop below doesn't use because it tests
    // has again.
    const std::uint32_t rotationAt = has[kRotation] ? 4 * clip.ChannelIndex(kRotation, joint) : 0;
    const std::uint32_t translationAt = has[kTranslation] ? TranslationOffset(clip, joint) : 0;
    const std::uint32_t scaleAt = has[kScale] ? scalesAt + 12 * clip.ChannelIndex(kScale, joint) : 0;
    const std::uint8_t* sources[2] = {keys.a, keys.b};
    for (int k = 0; k < 2; ++k) {
        if (has[kRotation]) {
            out[k].rotation = ChunkRecord::ReadWord(sources[k] + rotationAt);
        }
        if (has[kTranslation]) {
            ReadTranslation(sources[k] + translationAt, out[k].translation);
        }
        if (has[kScale]) {
            for (int c = 0; c < 3; ++c) out[k].scale[c] = ReadF32(sources[k] + scaleAt + 4 * c);
        }
    }
}

// Both keys' values of every joint in the mask, below n, copied into the job
// entries as CopyKey copies them; the channel indices are counted as the
// joints go by instead of from the masks for each joint. The entries must
// be zero on entry.
void CopyKeys(const IAL0_Animation& clip, const IAL0_Animation::KeyPair& keys, const IAL0_JointMask& wanted,
              std::uint32_t n, IAL0_ClipJob::JointKey* outA, IAL0_ClipJob::JointKey* outB)
{
    const std::uint32_t counts = clip.channelCounts;
    const std::uint32_t translationsAt = 4 * (counts & 0xffu);
    const std::uint32_t scalesAt = translationsAt + 12 * ((counts >> 8) & 0xffu);
    std::uint32_t masks[3][3];
    for (std::uint32_t kind = 0; kind < 3; ++kind) {
        for (std::uint32_t w = 0; w < 3; ++w) {
            // The masks are read once up front, as the loop below needs all three kinds for each
            // joint.
            masks[kind][w] = clip.MaskWord(kind, w);
        }
    }
    // Next value of each kind within a key, counted up as the joints pass.
    std::uint32_t index[3] = {0, 0, 0};
    // Joints past the masks have no channels, so their entries stay zero.
    const std::uint32_t last = n < DataFormat::AnimPack::kMaskJoints ? n : DataFormat::AnimPack::kMaskJoints;
    for (std::uint32_t j = 0; j < last; ++j) {
        const std::uint32_t w = j / 32, bit = 1u << (j % 32);
        const bool has[3] = {(masks[0][w] & bit) != 0, (masks[1][w] & bit) != 0, (masks[2][w] & bit) != 0};
        if ((wanted.words[w] & bit) != 0) {
            const std::uint8_t* sources[2] = {keys.a, keys.b};
            IAL0_ClipJob::JointKey* outs[2] = {&outA[j], &outB[j]};
            for (int k = 0; k < 2; ++k) {
                const std::uint8_t* key = sources[k];
                IAL0_ClipJob::JointKey& out = *outs[k];
                if (has[kRotation]) {
                    out.rotation = ChunkRecord::ReadWord(key + 4 * index[kRotation]);
                }
                if (has[kTranslation]) {
                    ReadTranslation(key + translationsAt + 12 * index[kTranslation], out.translation);
                }
                if (has[kScale]) {
                    const std::uint8_t* s = key + scalesAt + 12 * index[kScale];
                    for (int c = 0; c < 3; ++c) out.scale[c] = ReadF32(s + 4 * c);
                }
            }
        }
        // The indices move on for a joint outside the wanted mask too, since its values still take
        // up room in the key. If joint 0 has a rotation but isn't wanted, joint 1's rotation is
        // still at index 1.
        for (int kind = 0; kind < 3; ++kind) index[kind] += has[kind] ? 1u : 0u;
    }
}

// The pose between two keys of a joint (the vector unit's interpolation):
// rest values where the masks have no channel.
void Interpolate(const IAL0_ClipJob& job, std::uint32_t joint, float fraction, const JointPose& rest, JointPose& out)
{
    // Starts from the rest pose and replaces just the channels the job has, so a joint with a
    // rotation alone keeps its rest translation and scale.
    out = rest;
    out.flags = JointPose::kRotation | JointPose::kTranslation | JointPose::kScale;
    // A joint beyond the record keeps the rest pose: its mask bits and keys would be read from
    // outside the record.
    if (joint >= job.jointCount) {
        return;
    }
    const auto has = [&](std::uint32_t kind) { return (job.masks[kind][joint / 32] >> (joint % 32) & 1u) != 0; };
    const IAL0_ClipJob::JointKey& a = job.Keys(0)[joint];
    const IAL0_ClipJob::JointKey& b = job.Keys(1)[joint];
    if (has(kRotation)) {
        // The packed words hold angles in bit fields and can't be mixed as numbers, so both are
        // decoded to quaternions before the interpolation.
        out.rotation = VuSkeleton::Slerp(IAL0_DecodeRotation(a.rotation), IAL0_DecodeRotation(b.rotation), fraction);
    }
    if (has(kTranslation)) {
        out.translation = LerpTranslation(a.translation, b.translation, fraction);
    }
    if (has(kScale)) {
        out.scale = Vec4{a.scale[0] + (b.scale[0] - a.scale[0]) * fraction,
                         a.scale[1] + (b.scale[1] - a.scale[1]) * fraction,
                         a.scale[2] + (b.scale[2] - a.scale[2]) * fraction, 1.0f};
    }
}

// Reflects a pose in the plane x = 0. The x of the translation changes sign, and for the rotation
// the y and z parts do, which keeps it a proper rotation. Scale is the same on both sides.
void Mirror(JointPose& pose)
{
    pose.rotation = Vec4{pose.rotation.x, -pose.rotation.y, -pose.rotation.z, pose.rotation.w};
    pose.translation.x = -pose.translation.x;
}

}  // namespace

// Samples one joint without a pose program. It builds a job of a single joint and passes it to the
// same Interpolate the program uses, so both ways give the same pose.
void IAL0_Animation::SampleJoint(float time, std::uint32_t joint, const JointPose& rest, JointPose& out) const
{
    KeyPair keys;
    if (!SelectKeys(time, keys)) {
        out = rest;
        return;
    }
    // A job of one joint, read as the pose program reads it.
    struct {
        // The two keys follow the job directly, as in the records that IAL0_ClipJob::SizeFor
        // measures. Zeroing the whole meets CopyKeyPair's condition on its entries.
        IAL0_ClipJob job;
        IAL0_ClipJob::JointKey keys[2];
    } one{};
    one.job.jointCount = 1;
    bool has[3];
    for (std::uint32_t kind = 0; kind < 3; ++kind) {
        has[kind] = HasChannel(kind, joint);
        // The joint becomes joint 0 of the small job, so its channels move to bit 0 of the masks.
        one.job.masks[kind][0] = has[kind] ? 1u : 0u;
    }
    CopyKeyPair(*this, keys, joint, has, one.keys);
    Interpolate(one.job, 0, keys.fraction, rest, out);
}

// Gives the root's pose through a small cache inside the clip, which cards playing the same clip
// share. The method is const but writes to that cache.
void IAL0_Animation::SampleRoot(float time, JointPose& out) const
{
    if (!valid) {
        out = kRootRest;
        return;
    }
    const std::uint32_t frame = FrameAt(time);
    // The frame picks the entry by its remainder, so frames kRootSamples apart displace each
    // other; the stored frame number tells which one is there.
    RootSample& sample = rootSamples[frame % kRootSamples];
    if (sample.frame != frame) {
        SampleJoint(time, 0, kRootRest, sample.pose);
        sample.frame = frame;
    }
    out = sample.pose;
}

// ------------------------------------------------------------ job records

std::uint32_t IAL0_ClipJob::SizeFor(std::uint32_t joints)
{
    // The record, then the joints' entries for the first key and again for the second, rounded up
    // to a multiple of 16: 100 bytes become 112. Records written one after another so keep the
    // alignment of the first.
    return (static_cast<std::uint32_t>(sizeof(IAL0_ClipJob) + 2 * joints * sizeof(JointKey)) + 15u) & ~15u;
}

std::uint32_t IAL0_PoseJob::SizeFor(std::uint32_t joints)
{
    return static_cast<std::uint32_t>(sizeof(IAL0_PoseJob) + joints * sizeof(JointPose));
}

namespace IAL0_PoseStore {

namespace {
// Which slots of g_Poses are taken; changed by Take and Give alone.
bool s_Used[kSlots] = {};
}  // namespace

// Held poses by slot and joint. Running kStorePose writes them and kRecallPose reads them back, so
// they outlive the program that stored them.
JointPose g_Poses[kSlots][SkeletonHierarchy::kMaxJoints];

// Gives the lowest free slot, or -1 when none is left. The poses in it are whatever the last user
// stored.
int Take()
{
    for (int s = 0; s < kSlots; ++s) {
        if (!s_Used[s]) {
            s_Used[s] = true;
            return s;
        }
    }
    return -1;
}

// Ignores a slot out of range, so the -1 of a failed Take can be handed back without a test.
void Give(int slot)
{
    if (slot >= 0 && slot < kSlots) {
        s_Used[slot] = false;
    }
}

}  // namespace IAL0_PoseStore

// ----------------------------------------------------------- pose program

bool IAL0_PoseProgram::Push(std::uint32_t word)
{
    // A full program is marked for good. The cards don't look at Push's result; Run checks the
    // mark and refuses the whole program, so one cut off in the middle is not played.
    if (count >= kCapacity) {
        overflowed = true;
        return false;
    }
    words[count++] = word;
    return true;
}

// Keeps the exact bits of the value in a command word; Run turns them back the same way.
bool IAL0_PoseProgram::PushFloat(float value) { return Push(std::bit_cast<std::uint32_t>(value)); }

// Checks that a record of this size fits at job and gives job back, or null. It doesn't move
// anything on: the caller returns its own end to the next card. A null job gives null again, so
// one failure runs through the rest of the tree.
std::uint8_t* IAL0_PoseProgram::TakeJob(std::uint8_t* job, std::uint32_t size) const
{
    if (job == nullptr || jobEnd == nullptr || job > jobEnd || size > static_cast<std::size_t>(jobEnd - job)) {
        return nullptr;
    }
    return job;
}

// Plays the program for a single joint, reading the job records from their start each time. True
// only when kWriteMatrix is reached with a pose on the stack; a malformed command, a missing
// record or an overfull stack gives false and leaves out as it was.
bool IAL0_PoseProgram::Run(const Context& context, std::uint32_t joint, JointPose& out) const
{
    constexpr int kDepth = 16;
    constexpr int kMirrorDepth = 8;
    // Every entry is written before it is read: the stack is left
    // uninitialised (a run is made per joint of every pose worked out).
    alignas(JointPose) std::byte stackBytes[sizeof(JointPose) * kDepth];
    JointPose* const stack = reinterpret_cast<JointPose*>(stackBytes);
    static_assert(std::is_trivially_copyable_v<JointPose> && std::is_trivially_destructible_v<JointPose>);
    int top = 0;
    std::uint32_t joints[kMirrorDepth];
    int mirrors = 0;
    // The joint being sampled, which differs from the one asked for while a mirror is open.
    std::uint32_t j = joint;
    const SkeletonHierarchy& h = *context.hierarchy;
    const std::uint8_t* job = context.jobs;
    const auto rest = [&](std::uint32_t k) {
        // The root doesn't take its pose from the rest table but gets the default pose, as does a
        // joint the table doesn't cover.
        return k > 0 && k < h.restPoseCount
                   ? h.restPoses[k]
                   : JointPose{.flags = JointPose::kRotation | JointPose::kTranslation | JointPose::kScale};
    };
    // The next job record of a kind, or null.
    const auto nextJob = [&](std::uint32_t kind) -> const std::uint8_t* {
        // A record begins with its kind and size, and 16 bytes is the least it may have. The
        // cursor moves on only when kind and size fit, so a command that finds another kind leaves
        // that record for the next command.
        if (job == nullptr || context.jobsEnd - job < 16) return nullptr;
        std::uint32_t k, size;
        std::memcpy(&k, job, 4);
        std::memcpy(&size, job + 4, 4);
        if (k != kind || size < 16 || size > static_cast<std::size_t>(context.jobsEnd - job)) return nullptr;
        const std::uint8_t* record = job;
        job += size;
        return record;
    };
    for (std::uint32_t i = 0; i < count && !overflowed; ++i) {
        switch (words[i]) {
        case kEnd:
            return false;
        case kClipPose: {  // operand: the fraction between the two keys
            // An operand must follow and the stack must have room before either is touched; the
            // other commands test in the same way.
            if (i + 1 >= count || top >= kDepth) return false;
            const float fraction = std::bit_cast<float>(words[++i]);
            const auto* record = reinterpret_cast<const IAL0_ClipJob*>(nextJob(IAL0_ClipJob::kKind));
            if (record == nullptr) return false;
            Interpolate(*record, j, fraction, rest(j), stack[top++]);
            break;
        }
        case kPushPose: {
            // A baked pose's record when one comes next, else the rest pose.
            if (top >= kDepth) return false;
            const auto* record = reinterpret_cast<const IAL0_PoseJob*>(nextJob(IAL0_PoseJob::kKind));
            stack[top++] = record != nullptr && j < record->jointCount ? record->Poses()[j] : rest(j);
            break;
        }
        case kMirrorJoint:
            if (mirrors >= kMirrorDepth) return false;
            // Samples the opposite joint until the matching kMirrorPose. If joints 5 and 9 are
            // partners and 5 is asked for, the commands in between read joint 9, and its reflected
            // pose becomes that of joint 5. A mirror within a mirror brings back joint 5 and
            // reflects twice, which cancels out.
            joints[mirrors++] = j;
            j = h.MirrorOf(j);
            break;
        case kMirrorPose:
            if (top < 1) return false;
            // Reflects the pose built since kMirrorJoint, then goes back to the joint that was
            // current before it.
            Mirror(stack[top - 1]);
            if (mirrors > 0) j = joints[--mirrors];
            break;
        case kBlend: {
            if (i + 1 >= count || top < 2) return false;
            const float w = std::bit_cast<float>(words[++i]);
            JointPose blended;
            // Child A was pushed first and lies below B. The result goes to a pose of its own, so
            // Blend isn't asked to write over one of its inputs.
            JointPose::Blend(stack[top - 2], stack[top - 1], w, blended);
            stack[top - 2] = blended;
            --top;
            break;
        }
        case kAddRotation:
            if (top < 2) return false;
            // Takes over just the rotation of the upper pose; its translation and scale are
            // dropped and those of the lower pose stay.
            stack[top - 2].rotation = VuSkeleton::Compose(stack[top - 2].rotation, stack[top - 1].rotation);
            --top;
            break;
        case kStorePose:
        case kRecallPose: {
            if (i + 1 >= count) return false;
            const std::uint32_t slot = words[++i];
            // The slot comes from the program and the joint may come from MirrorOf, so both are
            // checked before they index the store.
            if (slot >= static_cast<std::uint32_t>(IAL0_PoseStore::kSlots) || j >= SkeletonHierarchy::kMaxJoints) {
                return false;
            }
            // i has moved on to the operand, so the command itself is the word before it.
            if (words[i - 1] == kStorePose) {
                if (top < 1) return false;
                // The pose stays on the stack, so the evaluation that stores it also shows it.
                IAL0_PoseStore::g_Poses[slot][j] = stack[top - 1];
            } else {
                if (top >= kDepth) return false;
                stack[top++] = IAL0_PoseStore::g_Poses[slot][j];
            }
            break;
        }
        // These two words take no operand and change nothing.
        case 2:
        case 6:
            break;
        case kWriteMatrix:
            if (top < 1) return false;
            out = stack[--top];
            return true;
        default:
            return false;
        }
    }
    // A program that ends without kWriteMatrix yields no pose.
    return false;
}

// Tells whether running the program touches the shared pose slots. Operands must be stepped over,
// because their bits can equal a command word: the float 0 is the word 0. The commands skipped
// here have to match those that take an operand in Run.
bool IAL0_PoseProgram::UsesPoseStore() const
{
    for (std::uint32_t i = 0; i < count; ++i) {
        switch (words[i]) {
        case kStorePose:
        case kRecallPose:
            return true;
        case kClipPose:
        case kBlend:
            ++i;  // the operand
            break;
        default:
            break;
        }
    }
    return false;
}

// ----------------------------------------------------------------- cards

IAL0_Card::IAL0_Card() : time(0.0f), mirrored(0) {}

namespace {

// Writes one half of a mirror bracket. Callers use it twice with the same flag, so kMirrorJoint
// and kMirrorPose stay paired around the child's commands.
void EmitMirror(std::uint32_t mirrored, IAL0_PoseProgram& program, std::uint32_t command)
{
    if (mirrored != 0) {
        program.Push(command);
    }
}

}  // namespace

// Gives the previous root pose a valid start, so that the first GetRootMotion has something to
// measure its change from.
IAL0_AnimationCard::IAL0_AnimationCard()
{
    rootPoses[0].flags = JointPose::kRotation | JointPose::kTranslation;
    rootPoses[0].translation = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Events that were queued but not taken still belong to the card and go with it.
IAL0_AnimationCard::~IAL0_AnimationCard() { ClearEvents(); }

IAL0_AnimationCard* IAL0_AnimationCard::Create(const IAL0_Animation* clip, float cardValue)
{
    IAL0_AnimationCard* card = NewFromPool<IAL0_AnimationCard>();
    if (card != nullptr) {
        card->SetAnimation(clip, cardValue);
    }
    return card;
}

// Changes the clip and the value and nothing else: the time, the previous root pose and the event
// cursors stay as they are.
void IAL0_AnimationCard::SetAnimation(const IAL0_Animation* clip, float cardValue)
{
    animation = clip;
    value = cardValue;
}

// Puts back speed, value, weight, flags and root poses and drops the clip. The time, the mirroring
// and the queued events are not part of it.
void IAL0_AnimationCard::Reset()
{
    speed = 1.0f;
    value = 100.0f;
    weight = 1.0f;
    animation = nullptr;
    flags = 0;
    for (JointPose& p : rootPoses) {
        p = JointPose{};
    }
}

// Takes radians and keeps the sine and cosine of half the angle, the parts a quaternion needs, so
// they are worked out once per change.
void IAL0_CardTurn::SetTurn(float angle)
{
    turn = angle;
    turnSin = std::sin(0.5f * angle);
    turnCos = std::cos(0.5f * angle);
}

float IAL0_AnimationCard::GetDuration() const { return animation != nullptr ? animation->GetDuration() : 0.0f; }

// Brings time back into the clip after a step. The low five flag bits are cleared first, so what
// is set here tells about the latest step alone.
void IAL0_AnimationCard::WrapOrClamp()
{
    flags = static_cast<std::uint8_t>(flags & ~0x1fu);
    if (!std::isfinite(time)) {
        time = 0.0f;  // a step that was not a number
    }
    const float duration = GetDuration();
    if (animation != nullptr && animation->looping != 0) {
        // A looping clip without length has nothing to wrap by, so it stays at its start.
        if (!(duration > 0.0f)) {
            time = 0.0f;
            return;
        }
        // A time equal to the duration is left there, so the last frame can be shown before the
        // clip goes round.
        if (time < 0.0f || time > duration) {
            // The rounds are noted in m_Wraps because time alone no longer shows them;
            // GetRootMotion needs them to carry the movement across the seam.
            time = IAL0_WrapTime(time, duration, &m_Wraps);
            flags |= kWrapped;
        }
        return;
    }
    // A clip that doesn't loop stops at the end it ran into. A card without a clip has duration 0,
    // so its time is held at 0 here.
    if (time < 0.0f) {
        time = 0.0f;
        flags |= kStoppedAtEnd;
    } else if (time > duration) {
        time = duration;
        flags |= kStoppedAtEnd;
    }
}

// Moves the clock by dt times the speed and queues the events passed. The cursors get the scaled
// step, not the wrapped time, so they follow the clip round its seam by themselves.
void IAL0_AnimationCard::Advance(float dt)
{
    time += dt * speed;
    WrapOrClamp();
    for (EventCursor& c : eventCursors) {
        c.Advance(dt * speed, eventQueue);
    }
}

// Jumps to a time without playing the stretch between: the event cursors are placed anew and the
// root doesn't move.
void IAL0_AnimationCard::SetTime(float t)
{
    time = t;
    WrapOrClamp();
    // Set after WrapOrClamp, which clears low flag bits, and likewise the wraps it may have
    // counted are removed after it.
    flags |= kTimeSet;
    m_Wraps = 0;
    // The pose at the new time becomes the previous one, so the next GetRootMotion finds no
    // change.
    RootPoseAt(time, rootPoses[0]);  // a jump brings no root motion
    for (EventCursor& c : eventCursors) {
        c.Position(time, eventQueue);
    }
}

// With mode 1 it plays on to t, so the events and root motion on the way count; any other mode
// jumps. Gives 0 and changes nothing when t lies behind the direction of play and the clip doesn't
// loop.
int IAL0_AnimationCard::SetTime(int mode, float t)
{
    if (mode != 1) {
        SetTime(t);
        return 1;
    }
    const float duration = GetDuration();
    const bool loops = animation != nullptr && animation->looping != 0;
    float step = t - time;
    if (speed > 0.0f && t < time) {
        if (!loops) return 0;
        // At 900 of 1000 playing forwards to 100, the step is 1000 + 100 - 900 = 200. Backwards
        // from 100 to 900 it is 900 - 100 - 1000 = -200 in the branch below.
        step = duration + t - time;  // on to the end and round again
    } else if (speed < 0.0f && t > time) {
        if (!loops) return 0;
        step = t - time - duration;
    }
    const float savedSpeed = speed;
    // The step is already a distance in clip time, so Advance must not scale it by the speed
    // again; the speed is put back afterwards.
    speed = 1.0f;
    Advance(step);
    speed = savedSpeed;
    return 1;
}

void IAL0_AnimationCard::ClearEvents() { IAL0_ClearEventList(eventQueue); }

// Sets up a cursor over the clip's events of this id. A second call for the same id does nothing,
// and a clip without such events gets no cursor.
void IAL0_AnimationCard::WantEvent(std::uint32_t id)
{
    if (animation == nullptr) {
        return;
    }
    for (const EventCursor& c : eventCursors) {
        if (c.id == id) return;
    }
    const ChunkRecord* events = animation->FindEvents(id);
    if (events == nullptr) {
        return;
    }
    EventCursor cursor;
    cursor.record = events;
    // The clip's rate, duration and looping are copied, so the cursor keeps the values from the
    // time it was made.
    cursor.rate = animation->rate;
    cursor.duration = GetDuration();
    cursor.looping = animation->looping;
    cursor.id = id;
    // Starts from the card's present time and not from the start of the clip.
    cursor.Position(time, eventQueue);
    eventCursors.push_back(cursor);
}

namespace {

// Moves the queued events onto the end of out. Out of line: the cards are
// asked every frame and mostly have none, which then costs no register saves.
[[gnu::noinline]] void MoveEvents(IAL0_EventList& queue, IAL0_EventList& out)
{
    // The pointers change lists and the queue is emptied, so whoever holds out now owns the
    // events.
    out.insert(out.end(), queue.begin(), queue.end());
    queue.clear();
}

}  // namespace

// Adds the queued events to the end of out, which may already hold others. The target isn't
// needed: a single clip has no events to pair.
bool IAL0_AnimationCard::TakeEvents(const IAL0_EventTarget&, IAL0_EventList& out)
{
    if (eventQueue.empty()) {
        return false;
    }
    MoveEvents(eventQueue, out);
    return true;
}

namespace {

// A clip card's commands and job record: the clip's keys around time.
std::uint8_t* EmitClipPose(const IAL0_Animation* animation, float time, std::uint32_t mirrored,
                           const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program)
{
    const std::uint32_t n = program.jointCount;
    const std::uint32_t size = IAL0_ClipJob::SizeFor(n);
    std::uint8_t* at = program.TakeJob(job, size);
    if (at == nullptr) {
        // Leaves before any command is written, so there is no kClipPose without its record.
        return nullptr;
    }
    auto* record = reinterpret_cast<IAL0_ClipJob*>(at);
    // The zeros are relied on: CopyKeys wants zero entries, and masks of zero give the rest pose
    // when there are no keys.
    std::memset(record, 0, size);
    record->kind = IAL0_ClipJob::kKind;
    record->size = size;
    record->jointCount = n;
    IAL0_Animation::KeyPair keys;
    if (animation != nullptr && animation->SelectKeys(time, keys)) {
        for (std::uint32_t kind = 0; kind < 3; ++kind) {
            for (std::uint32_t w = 0; w < 3; ++w) {
                // A joint outside the wanted mask loses its channels here and takes its rest pose
                // when the program runs.
                record->masks[kind][w] = animation->MaskWord(kind, w) & mask.words[w];
            }
        }
        record->channelCounts = animation->channelCounts;
        // Two flag bits per key, the first key's at bit 8 and the second's at bit 10: flags 1 and
        // 2 give 0x100 | 0x800 = 0x900.
        record->keyFlags = (keys.flagsA & 3u) << 8 | (keys.flagsB & 3u) << 10;
        // The joints with at least one channel left, whose keys are worth copying. The fourth word
        // is 0 because the channel masks have three words per kind.
        const IAL0_JointMask any{{record->masks[0][0] | record->masks[1][0] | record->masks[2][0],
                                  record->masks[0][1] | record->masks[1][1] | record->masks[2][1],
                                  record->masks[0][2] | record->masks[1][2] | record->masks[2][2], 0}};
        if (any.Any()) {
            CopyKeys(*animation, keys, any, n, record->Keys(0), record->Keys(1));
        }
        EmitMirror(mirrored, program, IAL0_PoseProgram::kMirrorJoint);
        program.Push(IAL0_PoseProgram::kClipPose);
        program.PushFloat(keys.fraction);
        EmitMirror(mirrored, program, IAL0_PoseProgram::kMirrorPose);
    } else {
        // No usable keys: the record's empty masks give the rest pose.
        program.Push(IAL0_PoseProgram::kClipPose);
        program.PushFloat(0.0f);
    }
    // Where the next card in the tree writes its record.
    return at + size;
}

// A blend card's commands around its children's (emit(0, job) and emit(1,
// job) write child A's and B's).
template <class EmitChild>
std::uint8_t* EmitBlendPose(std::uint32_t mirrored, float weight, bool hasA, bool hasB, std::uint8_t* job,
                            IAL0_PoseProgram& program, EmitChild&& emit)
{
    // Writes the children's commands and, when both count, the blend behind them. A weight within
    // 0.0001 of either end emits one child and saves the other's keys and the blend: at 0.00005 it
    // is A alone. A null result means that the buffer was too small or that no child was there to
    // emit.
    EmitMirror(mirrored, program, IAL0_PoseProgram::kMirrorJoint);
    if (weight < 1e-4f || !hasB) {
        job = hasA ? emit(0, job) : nullptr;
    } else if (weight > 0.9999f || !hasA) {
        job = emit(1, job);
    } else {
        // A goes first, so its pose lies below B's when kBlend runs and its records come first in
        // the buffer.
        job = emit(0, job);
        job = job != nullptr ? emit(1, job) : nullptr;
        program.Push(IAL0_PoseProgram::kBlend);
        program.PushFloat(weight);
    }
    EmitMirror(mirrored, program, IAL0_PoseProgram::kMirrorPose);
    return job;
}

}  // namespace

std::uint8_t* IAL0_AnimationCard::EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program)
{
    return EmitClipPose(animation, time, mirrored, mask, job, program);
}

namespace {

// Works out the translation of a joint with the channel at a frame into the
// sample and gives it. Out of line: a sample already kept then costs no
// register saves.
[[gnu::noinline]] Vec4 SampleFrameTranslation(const IAL0_Animation& clip, std::uint32_t frame, std::uint32_t joint,
                                              IAL0_Animation::TranslationSample& sample)
{
    IAL0_Animation::KeyPair keys;
    clip.KeysOfFrame(frame, keys);
    // Both keys hold the joint's translation at the same place.
    const std::uint32_t at = TranslationOffset(clip, joint);
    float a[3], b[3];
    ReadTranslation(keys.a + at, a);
    ReadTranslation(keys.b + at, b);
    // Both the frame and the joint are kept, because SampleTranslation accepts the sample only
    // when the two agree.
    sample = IAL0_Animation::TranslationSample{frame, joint, LerpTranslation(a, b, keys.fraction)};
    return sample.translation;
}

}  // namespace

// Gives one joint's translation without decoding any rotation. A clip or joint without the channel
// returns rest at once and leaves the cache alone. The entry is chosen by frame only, so two
// joints at the same frame displace each other.
void IAL0_Animation::SampleTranslation(float time, std::uint32_t joint, const Vec4& rest, Vec4& out) const
{
    if (!valid || !HasChannel(kTranslation, joint)) {
        out = rest;
        return;
    }
    const std::uint32_t frame = FrameAt(time);
    TranslationSample& sample = translationSamples[frame % kTranslationSamples];
    out = sample.frame == frame && sample.joint == joint ? sample.translation
                                                         : SampleFrameTranslation(*this, frame, joint, sample);
}

// The translation part of RootPoseAt, with the same change of sign for a mirrored card, for
// callers that don't need the turn.
void IAL0_AnimationCard::RootTranslationAt(float t, Vec4& out) const
{
    const Vec4 rest = JointPose{}.translation;
    if (animation == nullptr) {
        out = rest;
        return;
    }
    animation->SampleTranslation(t, 0, rest, out);
    if (mirrored != 0) {
        out.x = -out.x;
    }
}

void IAL0_AnimationCard::RootPoseAt(float t, JointPose& out) const
{
    if (animation == nullptr) {
        out = kRootRest;
        return;
    }
    animation->SampleRoot(t, out);
    // The sampled pose comes marked as having a scale; the root carries none, which the rigid
    // inverses in GetRootMotion rely on.
    out.flags = JointPose::kRotation | JointPose::kTranslation;
    if (mirrored != 0) {
        Mirror(out);
    }
}

// Gives the root's pose now and how far it moved since the last call. The call uses up that
// movement: the wraps are cleared and the present pose becomes the previous one, so a second call
// without an advance gives no change.
void IAL0_AnimationCard::GetRootMotion(JointPose& absolute, JointPose& change)
{
    RootPoseAt(time, absolute);
    // change = now x (start^-1 x end)^loops x previous^-1, as matrices.
    Matrix44 now, previous, inverse, m;
    absolute.ToMatrix(now);
    rootPoses[0].ToMatrix(previous);
    Matrix44Vu0::InverseRigid(inverse, previous);
    // Without this part a wrap would look like a leap back to the start. If a clip moves the root
    // from 0 to 100 and time went round from 90 to 10, the change is 10 + 100 - 90 = 20, where the
    // plain difference would be -80.
    if (m_Wraps != 0) {
        JointPose start, end;
        RootPoseAt(0.0f, start);
        RootPoseAt(GetDuration(), end);
        Matrix44 s, e, sInverse, eInverse, loop;
        start.ToMatrix(s);
        end.ToMatrix(e);
        Matrix44Vu0::InverseRigid(sInverse, s);
        Matrix44Vu0::InverseRigid(eInverse, e);
        // Forwards each loop goes from the start on to the end; backwards
        // from the end back to the start.
        if (m_Wraps > 0) {
            Matrix44Vu0::Multiply(loop, sInverse, e);
        } else {
            Matrix44Vu0::Multiply(loop, eInverse, s);
        }
        const int loops = m_Wraps > 0 ? m_Wraps : -m_Wraps;
        m = now;
        // One round of movement per wrap; the limit of 64 bounds the work after a very long step.
        for (int k = 0; k < loops && k < 64; ++k) {
            Matrix44Vu0::Multiply(m, m, loop);
        }
        Matrix44Vu0::Multiply(m, m, inverse);
    } else {
        Matrix44Vu0::Multiply(m, now, inverse);
    }
    m_Wraps = 0;
    change.rotation = Matrix44Vu0::ToQuaternion(m);
    // The translation is in the last row of the matrix.
    change.translation = Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
    change.scale = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    change.flags = JointPose::kRotation | JointPose::kTranslation;
    rootPoses[0] = absolute;
}

// ------------------------------------------------------------ blend card

IAL0_BlendCard* IAL0_BlendCard::Create(IAL0_Card* a, IAL0_Card* b, float w)
{
    // Takes the card from the pool and gives null when there is none. The children may be null;
    // the other methods allow for it.
    IAL0_BlendCard* card = NewFromPool<IAL0_BlendCard>();
    if (card == nullptr) {
        return nullptr;
    }
    card->childA = a;
    card->childB = b;
    card->weight = w;
    return card;
}

bool IAL0_BlendCard::CanSynchronise() const
{
    // True only when the answer is yes throughout both subtrees, as a blend child asks its own
    // children in turn.
    return childA != nullptr && childB != nullptr && childA->CanSynchronise() && childB->CanSynchronise();
}

void IAL0_BlendCard::ClearEvents()
{
    if (childA != nullptr) childA->ClearEvents();
    if (childB != nullptr) childB->ClearEvents();
}

void IAL0_BlendCard::WantEvent(std::uint32_t id)
{
    if (childA != nullptr) childA->WantEvent(id);
    if (childB != nullptr) childB->WantEvent(id);
}

namespace {

// Mixes one value of the two children by the weight. A missing child counts as 0 and isn't left
// out: a duration of 1000 from A with no B at weight 0.25 gives 750.
float Mix(const IAL0_Card* a, const IAL0_Card* b, float w, float (IAL0_Card::*value)() const)
{
    const float va = a != nullptr ? (a->*value)() : 0.0f;
    const float vb = b != nullptr ? (b->*value)() : 0.0f;
    return (1.0f - w) * va + w * vb;
}

}  // namespace

float IAL0_BlendCard::GetDuration() const { return Mix(childA, childB, weight, &IAL0_Card::GetDuration); }

float IAL0_BlendCard::GetSyncTimeFirst() const { return Mix(childA, childB, weight, &IAL0_Card::GetSyncTimeFirst); }

// The children's clocks and the blend's own differ, so it is the distances back from now that are
// mixed. With A at 400 and its point at 100, B at 700 and its point at 200, and weight 0.5, the
// distances 300 and 500 mix to 400; a blend at 1000 then answers 600.
float IAL0_BlendCard::GetSyncTimeSecond() const
{
    const float a = childA != nullptr ? childA->GetTime() - childA->GetSyncTimeSecond() : 0.0f;
    const float b = childB != nullptr ? childB->GetTime() - childB->GetSyncTimeSecond() : 0.0f;
    return time - ((1.0f - weight) * a + weight * b);
}

// The same mixing of distances for the third synchronisation time.
float IAL0_BlendCard::GetSyncTimeThird() const
{
    const float a = childA != nullptr ? childA->GetTime() - childA->GetSyncTimeThird() : 0.0f;
    const float b = childB != nullptr ? childB->GetTime() - childB->GetSyncTimeThird() : 0.0f;
    return time - ((1.0f - weight) * a + weight * b);
}

void IAL0_BlendCard::Advance(float dt)
{
    time += dt;
    if (CanSynchronise()) {
        // Both children reach their synchronisation points together.
        const float rA = childA->GetSyncTimeFirst() - childA->GetTime() + childA->GetSyncTimeSecond();
        const float rB = childB->GetSyncTimeFirst() - childB->GetTime() + childB->GetSyncTimeSecond();
        const float mean = (1.0f - weight) * rA + weight * rB;
        if (mean != 0.0f) {
            // Each child steps in proportion to what it has left. With 400 and 800 left and weight
            // 0.5 the mean is 600, so a dt of 30 moves A by 20 and B by 40: a twentieth of the way
            // for both. A mean of 0 can't be divided by, and the children then take the plain
            // step.
            childA->Advance(dt * rA / mean);
            childB->Advance(dt * rB / mean);
            return;
        }
    }
    if (childA != nullptr) childA->Advance(dt);
    if (childB != nullptr) childB->Advance(dt);
}

std::uint8_t* IAL0_BlendCard::EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program)
{
    return EmitBlendPose(mirrored, weight, childA != nullptr, childB != nullptr, job, program,
                         [&](int which, std::uint8_t* at) {
                             // No null test is needed: EmitBlendPose asks for a child only when
                             // its has flag is set.
                             return (which == 0 ? childA : childB)->EmitPose(mask, at, program);
                         });
}

// ------------------------------------------------------- card snapshots

namespace {

// kAnimationCard for a card that is an IAL0_AnimationCard and no other
// class, kBlendCard likewise for IAL0_BlendCard, -1 for any other card.
int SnapshotType(const IAL0_Card* card)
{
    // One type_info object is one type: the usual cards are told without a
    // call (types alike may still have two objects, told as below).
    const std::type_info& type = typeid(*card);
    // The exact class matters, because Take copies just the fields these two classes pose from; a
    // class derived from them could emit something else and has to be refused.
    if (&type == &typeid(IAL0_AnimationCard)) {
        return IAL0_Card::kAnimationCard;
    }
    if (&type == &typeid(IAL0_BlendCard)) {
        return IAL0_Card::kBlendCard;
    }
    // The type word first: a card of another type is told without the cost
    // of comparing type names.
    const int word = card->GetType();
    if (word == IAL0_Card::kAnimationCard && type == typeid(IAL0_AnimationCard)) {
        return IAL0_Card::kAnimationCard;
    }
    if (word == IAL0_Card::kBlendCard && type == typeid(IAL0_BlendCard)) {
        return IAL0_Card::kBlendCard;
    }
    return -1;
}

}  // namespace

// Copies what the tree needs for EmitPose into a flat array, parents before children and A's
// subtree before B's. A blend of a blend of x and y with z becomes blend, blend, x, y, z. The
// clips themselves are kept by pointer and must outlive the snapshot.
bool IAL0_CardSnapshot::Take(const IAL0_Card* root)
{
    // Stays 0 until the whole tree has been copied, so after a failed call EmitPose writes
    // nothing.
    count = 0;
    if (root == nullptr) {
        return false;
    }
    // The cards still to add, the next on top, in place of recursion: each
    // card added leaves its place and brings at most two, so no more wait
    // than one beyond the nodes added.
    const IAL0_Card* pending[kMaxNodes + 1];
    int waiting = 0;
    pending[waiting++] = root;
    int n = 0;  // the nodes so far (count is set when the tree is whole)
    while (waiting > 0) {
        const IAL0_Card* card = pending[--waiting];
        if (n >= kMaxNodes) {
            return false;
        }
        const int type = SnapshotType(card);
        Node& node = nodes[n++];
        node.mirrored = card->mirrored;
        if (type == IAL0_Card::kAnimationCard) {
            const auto* clip = static_cast<const IAL0_AnimationCard*>(card);
            node.blend = false;
            node.animation = clip->animation;
            node.value = clip->time;
        } else if (type == IAL0_Card::kBlendCard) {
            const auto* blend = static_cast<const IAL0_BlendCard*>(card);
            node.blend = true;
            node.animation = nullptr;
            node.value = blend->weight;
            node.hasA = blend->childA != nullptr;
            node.hasB = blend->childB != nullptr;
            // B below A: A's cards come first.
            if (node.hasB) pending[waiting++] = blend->childB;
            if (node.hasA) pending[waiting++] = blend->childA;
        } else {
            // One card of another class makes the whole tree unfit; there is no partial snapshot.
            return false;
        }
    }
    count = n;
    return true;
}

// Finds the index after a node's subtree by counting the nodes still owed. In blend, blend, x, y,
// z from index 1: one is owed, the inner blend makes it two, x and y bring it to 0, and the result
// is 4, the place of z.
int IAL0_CardSnapshot::SubtreeEnd(int index) const
{
    for (int open = 1; open > 0 && index < count; --open) {
        const Node& node = nodes[index++];
        if (node.blend) {
            open += int{node.hasA} + int{node.hasB};
        }
    }
    return index;
}

std::uint8_t* IAL0_CardSnapshot::EmitPose(const IAL0_JointMask& mask, std::uint8_t* job,
                                          IAL0_PoseProgram& program) const
{
    return count > 0 ? EmitNode(0, mask, job, program) : job;
}

std::uint8_t* IAL0_CardSnapshot::EmitNode(int index, const IAL0_JointMask& mask, std::uint8_t* job,
                                          IAL0_PoseProgram& program) const
{
    const Node& node = nodes[index];
    if (!node.blend) {
        // Goes through the same two helpers as the live cards, so a snapshot gives the same
        // commands and records as its tree.
        return EmitClipPose(node.animation, node.value, node.mirrored, mask, job, program);
    }
    // Child A's nodes follow the blend's own; child B's follow A's.
    const int first = index + 1;
    // Without a child A, B's nodes follow the blend directly.
    const int second = node.hasA ? SubtreeEnd(first) : first;
    return EmitBlendPose(node.mirrored, node.value, node.hasA, node.hasB, job, program,
                         [&](int which, std::uint8_t* at) {
                             return EmitNode(which == 0 ? first : second, mask, at, program);
                         });
}

void IAL0_BlendCard::GetRootMotion(JointPose& absolute, JointPose& change)
{
    JointPose aAbs, aChange, bAbs, bChange;
    // Both children are asked whatever the weight, because the call also uses up their wraps and
    // sets their previous pose. Skipping one would make it report a large leap when its weight
    // comes back.
    if (childA != nullptr) childA->GetRootMotion(aAbs, aChange);
    if (childB != nullptr) childB->GetRootMotion(bAbs, bChange);
    JointPose::Blend(aAbs, bAbs, weight, absolute);
    JointPose::Blend(aChange, bChange, weight, change);
}

namespace {

// A blend's events from child A (out from first on, weighed already) and from
// child B: B's are weighed, each of A's is paired with a B event of the same
// id and the pair delivered; the unpaired go. True when out gained events.
// Out of line: most frames the children have none.
[[gnu::noinline]] bool PairChildEvents(const IAL0_EventTarget& target, IAL0_EventList& out, std::size_t first,
                                       IAL0_EventList& fromB, float weight, float time)
{
    for (IAL0_EventStruct* e : fromB) {
        e->weight *= weight;
    }
    // Each of A's events pairs with a B event of the same id; the others go.
    std::size_t kept = first;
    for (std::size_t i = first; i < out.size(); ++i) {
        IAL0_EventStruct* a = out[i];
        IAL0_EventStruct* partner = nullptr;
        for (std::size_t k = 0; k < fromB.size(); ++k) {
            if (fromB[k]->id == a->id) {
                partner = fromB[k];
                // Removed from B's list so that it can pair only once; what is left there at the
                // end had no partner.
                fromB.erase(fromB.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        }
        if (partner == nullptr) {
            delete a;
            continue;
        }
        IAL0_EventStruct* tail = a;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = partner;
        // Closes the gaps left by deleted events, so the kept ones stay in their order.
        out[kept++] = a;
    }
    out.resize(kept);
    for (std::size_t i = first; i < out.size(); ++i) {
        IAL0_EventStruct* head = out[i];
        // The subscribers hear of a chain in order, marked first, middle and last; a pair gives
        // two calls, first and last.
        head->chain = IAL0_EventStruct::kFirst;
        target.Deliver(head);
        IAL0_EventStruct* last = head;
        for (IAL0_EventStruct* p = head->next; p != nullptr; p = p->next) {
            p->chain = p->next != nullptr ? IAL0_EventStruct::kMiddle : IAL0_EventStruct::kLast;
            target.Deliver(p);
            last = p;
        }
        // The head goes on alone as the blend's event, for a blend further up to pair again. It
        // takes the last partner's payload before that partner is deleted, and its time is that of
        // the blend's clock.
        head->TakePayload(*last);
        head->time = time;
        IAL0_EventStruct* partners = head->next;
        head->next = nullptr;
        while (partners != nullptr) {
            IAL0_EventStruct* following = partners->next;
            // Unlinked before it is deleted; the next one has been saved for that reason.
            partners->next = nullptr;
            delete partners;
            partners = following;
        }
    }
    IAL0_ClearEventList(fromB);
    return out.size() > first;
}

}  // namespace

bool IAL0_BlendCard::TakeEvents(const IAL0_EventTarget& target, IAL0_EventList& out)
{
    // out may already hold events from elsewhere, so just those from here on are weighed and
    // paired. At weight 0.25 an event of weight 1 from A counts 0.75 and one from B 0.25.
    const std::size_t first = out.size();
    if (childA != nullptr) childA->TakeEvents(target, out);
    for (std::size_t i = first; i < out.size(); ++i) {
        out[i]->weight *= 1.0f - weight;
    }
    IAL0_EventList fromB;
    if (childB != nullptr) childB->TakeEvents(target, fromB);
    if (out.size() == first && fromB.empty()) {
        return false;  // (most frames) neither child had an event
    }
    return PairChildEvents(target, out, first, fromB, weight, time);
}

// ------------------------------------------------- add and hold cards

void IAL0_FilterCard::ClearEvents()
{
    if (child != nullptr) child->ClearEvents();
}

void IAL0_FilterCard::WantEvent(std::uint32_t id)
{
    if (child != nullptr) child->WantEvent(id);
}

void IAL0_FilterCard::Advance(float dt)
{
    // The card's own clock runs on plain dt, even without a child.
    time += dt;
    if (child != nullptr) child->Advance(dt);
}

bool IAL0_FilterCard::TakeEvents(const IAL0_EventTarget& target, IAL0_EventList& out)
{
    return child != nullptr && child->TakeEvents(target, out);
}

void IAL0_FilterCard::GetRootMotion(JointPose& absolute, JointPose& change)
{
    // Without a child both poses keep what the caller had in them.
    if (child != nullptr) child->GetRootMotion(absolute, change);
}

// A is stored as the base class's child, so the IAL0_FilterCard methods act on A.
IAL0_AddCard::IAL0_AddCard(IAL0_Card* a, IAL0_Card* b) : childB(b) { child = a; }

void IAL0_AddCard::Advance(float dt)
{
    IAL0_FilterCard::Advance(dt);
    if (childB != nullptr) childB->Advance(dt);
}

// Adds B's rotations onto A's pose. Without B the pose of A goes through alone, and without A
// nothing is written and job comes back unchanged.
std::uint8_t* IAL0_AddCard::EmitPose(const IAL0_JointMask& mask, std::uint8_t* job, IAL0_PoseProgram& program)
{
    if (child == nullptr || childB == nullptr) {
        return child != nullptr ? child->EmitPose(mask, job, program) : job;
    }
    EmitMirror(mirrored, program, IAL0_PoseProgram::kMirrorJoint);
    // A must come before B: kAddRotation keeps the lower pose and takes just the rotation of the
    // upper one.
    job = child->EmitPose(mask, job, program);
    job = job != nullptr ? childB->EmitPose(mask, job, program) : nullptr;
    program.Push(IAL0_PoseProgram::kAddRotation);
    EmitMirror(mirrored, program, IAL0_PoseProgram::kMirrorPose);
    return job;
}

// Takes its pose slot for life and gives it back in the destructor. When none is free the card
// still works, but passes its child through instead of holding it.
IAL0_HoldPositionCard::IAL0_HoldPositionCard(IAL0_Card* c) : slot(IAL0_PoseStore::Take())
{
    child = c;
    if (slot < 0) {
        kvoPrintf("IAL0_HoldPositionCard: every stored-pose slot is taken; the child plays on\n");
    }
}

IAL0_HoldPositionCard::~IAL0_HoldPositionCard() { IAL0_PoseStore::Give(slot); }

// The first call emits the child and a command to store its pose; later calls only recall it, so
// the child is no longer sampled and the pose stands still. The program of the first call must
// have run for a joint before a later one recalls it.
std::uint8_t* IAL0_HoldPositionCard::EmitPose(const IAL0_JointMask& mask, std::uint8_t* job,
                                              IAL0_PoseProgram& program)
{
    if (slot < 0) {
        return child != nullptr ? child->EmitPose(mask, job, program) : job;
    }
    // Store and recall both stand inside the mirror bracket, so they index the slot by the same
    // joint as long as the mirroring stays the same.
    EmitMirror(mirrored, program, IAL0_PoseProgram::kMirrorJoint);
    if (!captured) {
        if (child != nullptr) {
            job = child->EmitPose(mask, job, program);
        } else {
            program.Push(IAL0_PoseProgram::kPushPose);
        }
        program.Push(IAL0_PoseProgram::kStorePose);
        program.Push(static_cast<std::uint32_t>(slot));
        // If the child's record didn't fit, the pose isn't taken as held and the next call tries
        // again.
        captured = job != nullptr;
    } else {
        // Needs no job record, so job comes back as it was given.
        program.Push(IAL0_PoseProgram::kRecallPose);
        program.Push(static_cast<std::uint32_t>(slot));
    }
    EmitMirror(mirrored, program, IAL0_PoseProgram::kMirrorPose);
    return job;
}
