/*
 * Sends the engine's allocations to the match heap and answers time questions from the match clock
 * and environment, with fallbacks when these are absent.
 */
#include "match/AiObject.h"

#include "match/AiHeap.h"
#include "match/MatchClock.h"
#include "match/MatchEnvironment.h"

void* AiObject::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }

void AiObject::operator delete(void* block) noexcept { AiFree(block); }

void* AiAlloc(std::size_t bytes)
{
    AiHeap* heap = AiHeap::Instance();
    // The heap takes 32-bit sizes; a larger request would be cut by the cast and return too small
    // a block.
    if (heap == nullptr || bytes > 0xffffffffu) {
        return nullptr;
    }
    return heap->Alloc(static_cast<std::uint32_t>(bytes));
}

void AiFree(void* block)
{
    if (block == nullptr) {
        return;
    }
    if (AiHeap* heap = AiHeap::Instance()) {
        heap->Free(block);
    }
}

float AiNow() { return MatchClock::GetMatchTime(); }

float AiFrameTime()
{
    const MatchEnvironment* env = MatchEnvironment::Instance();
    const float d = env != nullptr ? env->GetFrameDuration() : 0.02f;
    return d > 0.0f ? d : 0.02f;
}

float AiBehaviour::GetTimeActive() const
{
    if (startTime >= 0.0f) {
        return AiNow() - startTime;
    }
    return -1.0f;
}
