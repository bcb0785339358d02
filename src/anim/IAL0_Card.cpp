#include "anim/IAL0_Card.h"

#include "anim/ChunkRecord.h"

#include <cmath>
#include <cstring>
#include <new>

// ----------------------------------------------------------------- clips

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

namespace {

namespace AP = DataFormat::AnimPack;

std::uint32_t SetBits(std::uint32_t word)
{
    std::uint32_t n = 0;
    for (; word != 0; word &= word - 1) {
        ++n;
    }
    return n;
}

}  // namespace

bool IAL0_Animation::InitFromRecord(const ChunkRecord* clipRecord)
{
    *this = IAL0_Animation{};
    if (clipRecord == nullptr || !clipRecord->IsGroup()) {
        return false;
    }
    record = clipRecord;
    ChunkChildCursor cursor;
    for (const ChunkRecord* c = clipRecord->FirstChild(cursor); c != nullptr; c = ChunkRecord::NextChild(cursor)) {
        if (c->Id() == AP::kClipHeaderId && c->IsGroup() && header == nullptr) {
            header = c;
            if (const ChunkRecord* v = c->FindChild(AP::kClipFramesId)) frames = v->ValueU32();
            if (const ChunkRecord* v = c->FindChild(AP::kClipLoopingId)) looping = v->ValueU32();
            if (const ChunkRecord* v = c->FindChild(AP::kClipRateId)) rate = v->ValueF32();
        } else if (c->Id() == AP::kClipChannelsId && !c->IsGroup() && channelMasks == nullptr) {
            // The three masks must be there whole to count their joints.
            if (std::uint64_t{c->ElementSize()} * c->Count() >= AP::kClipMaskWords * 4) {
                channelMasks = c->Data();
                std::uint32_t counts = 0;
                for (std::uint32_t kind = 0; kind < 3; ++kind) {
                    std::uint32_t n = 0;
                    for (std::uint32_t w = 0; w < 3; ++w) {
                        n += SetBits(ChunkRecord::ReadWord(channelMasks + 4 * (3 * kind + w)));
                    }
                    counts |= (n & 0xffu) << (8 * kind);
                }
                channelCounts = counts;
            }
        }
    }
    return header != nullptr;
}

bool IAL0_Animation::SetFromPack(const ChunkBlock& block, IAL0_Animation& animation, const char* name)
{
    const ChunkRecord* table = block.FindAnimNameTable();
    if (table == nullptr || name == nullptr) {
        return false;
    }
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    ChunkElementCursor cursor{table, 0};
    for (bool more = ChunkRecord::FirstElement(cursor); more; more = ChunkRecord::NextElement(cursor)) {
        std::uint32_t length = 0;
        const char* entry = ChunkBlock::EntryName(table, static_cast<std::uint32_t>(cursor.index), &length);
        if (entry == nullptr) {
            return false;
        }
        int difference = 0;
        for (std::uint32_t i = 0;; ++i) {
            const char a = i < length ? fold(entry[i]) : '\0';
            const char b = fold(name[i]);
            if (a != b || a == '\0') {
                difference = static_cast<unsigned char>(a) - static_cast<unsigned char>(b);
                break;
            }
        }
        if (difference == 0) {
            return block.AnimationOfEntry(cursor, animation);
        }
        if (difference > 0) {
            return false;  // the names sort after the wanted one from here on
        }
    }
    return false;
}

float IAL0_Animation::GetDuration() const
{
    if (frames < 1 || !(rate > 0.0f)) {
        return 0.0f;
    }
    return static_cast<float>(frames - 1) / (rate * 0.001f);
}

// ----------------------------------------------------------- pose program

bool IAL0_PoseProgram::Push(std::uint32_t word)
{
    if (count >= kCapacity) {
        overflowed = true;
        return false;
    }
    words[count++] = word;
    return true;
}

bool IAL0_PoseProgram::PushFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Push(bits);
}

bool IAL0_PoseProgram::Run(const SkeletonHierarchy& hierarchy, std::uint32_t joint, JointPose& out) const
{
    constexpr int kDepth = 16;
    JointPose stack[kDepth];
    int top = 0;
    const JointPose rest =
        joint < hierarchy.restPoseCount && joint > 0
            ? hierarchy.restPoses[joint]
            : JointPose{.flags = JointPose::kRotation | JointPose::kTranslation | JointPose::kScale};
    for (std::uint32_t i = 0; i < count && !overflowed; ++i) {
        switch (words[i]) {
        case kEnd:
            return false;
        case kClipPose:  // operand: the fraction between the two keys
            if (i + 1 >= count || top >= kDepth) return false;
            ++i;
            stack[top++] = rest;  // no key data is sampled yet
            break;
        case kRestPose:
            if (top >= kDepth) return false;
            stack[top++] = rest;
            break;
        case 2:
        case 6:
        case kMirrorJoint:  // the left-right table comes with the people models
        case kMirrorPose:
            break;
        case kWriteMatrix:
            if (top < 1) return false;
            out = stack[top - 1];
            return true;
        default:
            return false;
        }
    }
    return false;
}

// ----------------------------------------------------------------- cards

IAL0_Card::IAL0_Card() : time(0.0f), mirrored(0) {}

IAL0_AnimationCard::IAL0_AnimationCard()
{
    rootPoses[0].flags = JointPose::kRotation | JointPose::kTranslation;
    rootPoses[0].translation = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

IAL0_AnimationCard* IAL0_AnimationCard::Create(const IAL0_Animation* clip, float cardValue)
{
    if (g_Pool == nullptr) {
        return nullptr;
    }
    void* slot = FixedPool<IAL0_AnimationCard>::Alloc(g_Pool, 1);
    if (slot == nullptr) {
        return nullptr;
    }
    IAL0_AnimationCard* card = new (slot) IAL0_AnimationCard;
    card->SetAnimation(clip, cardValue);
    return card;
}

void IAL0_AnimationCard::SetAnimation(const IAL0_Animation* clip, float cardValue)
{
    animation = clip;
    value = cardValue;
}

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

float IAL0_AnimationCard::GetDuration() const { return animation != nullptr ? animation->GetDuration() : 0.0f; }

void IAL0_AnimationCard::WrapOrClamp()
{
    flags = static_cast<std::uint8_t>(flags & ~0x1fu);
    const float duration = GetDuration();
    if (animation != nullptr && animation->looping != 0) {
        if (duration <= 0.0f) {
            time = 0.0f;
            return;
        }
        if (time < 0.0f || time > duration) {
            // The remainder after whole lengths of the clip, however far
            // ahead (a time on an exact multiple beyond the first lands on 0,
            // not on the end).
            time = std::fmod(time, duration);
            if (time < 0.0f) {
                time += duration;
            }
            flags |= kWrapped;
        }
        return;
    }
    if (time < 0.0f) {
        time = 0.0f;
        flags |= kStoppedAtEnd;
    } else if (time > duration) {
        time = duration;
        flags |= kStoppedAtEnd;
    }
}

void IAL0_AnimationCard::Advance(float dt)
{
    time += dt * speed;
    WrapOrClamp();
}

void IAL0_AnimationCard::SetTime(float t)
{
    time = t;
    WrapOrClamp();
    flags |= kTimeSet;
}

void IAL0_AnimationCard::EmitPose(IAL0_PoseProgram& program) const
{
    if (mirrored != 0) {
        program.Push(IAL0_PoseProgram::kMirrorJoint);
    }
    program.Push(IAL0_PoseProgram::kClipPose);
    program.PushFloat(0.0f);
    if (mirrored != 0) {
        program.Push(IAL0_PoseProgram::kMirrorPose);
    }
}
