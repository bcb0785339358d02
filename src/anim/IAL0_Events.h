// Animation events: clips carry events at frame stamps (a foot touching the
// ground, a kick reaching the ball). A listener subscribes a call-back to an
// event id on a skeleton; the skeleton tells its card tree which ids are
// wanted; animation cards watch their clips for those ids with one cursor
// each and queue the events their time passes; after each evaluation the
// skeleton delivers the queued events to the subscribers.
#pragma once

#include "foundation/FixedPool.h"
#include "foundation/SmallBlockAllocator.h"

#include <cstdint>
#include <vector>

class ChunkRecord;
class IAL0_AnimatedSkeleton;
class IAL0_Card;

// A queued event.
struct IAL0_EventStruct : public FixedPooled<IAL0_EventStruct> {
    static constexpr int kPoolCount = 20;
    // Delivery positions of merged events.
    static constexpr std::uint32_t kSingle = 0, kFirst = 1, kMiddle = 2, kLast = 3;

    // A struct from its pool with a copy of the payload; null without a pool.
    static IAL0_EventStruct* Create(std::uint32_t id, float time, const std::uint8_t* payload, std::uint32_t size);
    ~IAL0_EventStruct();
    // Takes over other's payload (other keeps none).
    void TakePayload(IAL0_EventStruct& other);

    std::uint32_t chain = kSingle;
    std::uint8_t* payload = nullptr;
    std::uint32_t size = 0;
    float weight = 1.0f;
    float time = 0.0f;
    std::uint32_t id = 0;
    IAL0_EventStruct* next = nullptr;
};

using IAL0_EventList = std::vector<IAL0_EventStruct*>;
// Frees every struct of the list (and its partners) and empties it.
void IAL0_ClearEventList(IAL0_EventList& list);

// A subscriber's call-back: (0, the skeleton, its root card, the event, the
// subscriber's user data); the result is not used.
using IAL0_EventCallback = int (*)(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct*, void*);

struct IAL0_Subscriber {
    IAL0_EventCallback callback = nullptr;
    void* user = nullptr;
};

// A skeleton's subscribers of one event id.
struct AL0_EventElem : public FixedPooled<AL0_EventElem> {
    static constexpr int kPoolCount = 100;
    static AL0_EventElem* Create(std::uint32_t id);

    std::vector<IAL0_Subscriber, SmallBlockAllocTemplate<IAL0_Subscriber>> subscribers;
    std::uint32_t id = 0;
};

using IAL0_Subscriptions = std::vector<AL0_EventElem*>;
// Destroys every element and subscriber of the list.
void IAL0_ClearSubscriptions(IAL0_Subscriptions& list);

// Where queued events go: the subscriptions of the skeleton whose tree is
// asked, with the skeleton and root card the call-backs are given.
struct IAL0_EventTarget {
    const IAL0_Subscriptions* subscriptions = nullptr;
    IAL0_AnimatedSkeleton* skeleton = nullptr;
    IAL0_Card* rootCard = nullptr;

    // Hands the event to every subscriber of its id, in subscription order.
    void Deliver(IAL0_EventStruct* event) const;
};

// t brought into [0, duration] by whole lengths of a looping clip: added
// while below 0, subtracted while above the duration (so a time on an exact
// multiple stays at the end); more than a few lengths away the remainder is
// taken at once. lengths (when given) gains the lengths subtracted, less
// those added. A duration that is not above 0, or a time that is not a
// number, gives 0.
float IAL0_WrapTime(float t, float duration, int* lengths);

// Watches one event id of a clip for an animation card.
struct EventCursor {
    const ChunkRecord* record = nullptr;  // the clip's array record with the id
    float rate = 0.0f;                    // the clip's rate (frames per 1000 time units)
    float duration = 0.0f;
    std::uint32_t looping = 0;
    float time = 0.0f;
    std::uint32_t id = 0;
    std::int32_t next = -1;      // the next event forwards
    std::int32_t previous = -1;  // the next event backwards

    std::uint32_t Count() const;
    float EventTime(std::int32_t index) const;
    // Positions the cursor at t (wrapped or clamped into the clip); an event
    // exactly at t is queued.
    void Position(float t, IAL0_EventList& queue);
    // Moves by d, queueing every event passed (and again after a loop).
    void Advance(float d, IAL0_EventList& queue);

private:
    void Queue(std::int32_t index, IAL0_EventList& queue) const;
};

// Records of the pools made with the skeleton layer's that the layer itself
// does not use.
struct IAL0_EventManager : public FixedPooled<IAL0_EventManager> {
    static constexpr int kPoolCount = 10;
    std::uint32_t flags = 0;
};

struct AL0_ManualJoint : public FixedPooled<AL0_ManualJoint> {
    static constexpr int kPoolCount = 30;
    std::uint32_t joint = 0;
};
