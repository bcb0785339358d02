/*
 * Turns the events a clip's time passes into queued copies and hands such copies to the
 * subscribers of their ids. A cursor holds a clip time and the indices of the events on either
 * side of it: Position sets them from scratch, Advance moves them along. Both rely on the record's
 * stamps being in ascending order, because their searches stop at the first event out of reach.
 * The queue holds bare pointers to pool structs, so IAL0_ClearEventList has to run once the events
 * are delivered.
 */
#include "anim/IAL0_Events.h"

#include "anim/ChunkRecord.h"

#include <cmath>
#include <cstring>
#include <new>

float IAL0_WrapTime(float t, float duration, int* lengths)
{
    // The negated comparison also catches a duration that is not a number, which a plain test for
    // 0 or less would let through.
    if (!(duration > 0.0f) || !std::isfinite(t)) {
        return 0.0f;
    }
    int moved = 0;
    if (t < 0.0f || t > duration) {
        const float whole = std::floor(t / duration);
        // Up to four lengths are left to the loops below. Further away one fmod does the work: t
        // 11 with duration 2 gives whole 5 and a remainder of 1.
        if (!(std::fabs(whole) <= 4.0f)) {
            const float r = std::fmod(t, duration);
            // Capped before the cast, since converting a float outside the range of int is
            // undefined.
            const float limited = whole > 1e6f ? 1e6f : (whole < -1e6f ? -1e6f : whole);
            moved = static_cast<int>(limited);
            // A negative remainder moves up one length, in step with floor: t -11 with duration 2
            // has whole -6 and remainder -1, which becomes 1.
            t = r < 0.0f ? r + duration : (r == 0.0f && t > 0.0f ? duration : r);
        }
        while (t < 0.0f) {
            t += duration;
            --moved;
        }
        while (t > duration) {
            t -= duration;
            ++moved;
        }
    }
    if (lengths != nullptr) {
        *lengths += moved;
    }
    return t;
}

IAL0_EventStruct* IAL0_EventStruct::Create(std::uint32_t id, float time, const std::uint8_t* payload,
                                           std::uint32_t size)
{
    auto* event = NewFromPool<IAL0_EventStruct>();
    if (event == nullptr) {
        return nullptr;
    }
    event->id = id;
    event->time = time;
    if (payload != nullptr && size > 0) {
        event->payload = static_cast<std::uint8_t*>(SmallBlockAllocator::Alloc(size));
        // The size is set together with the block. Without a block the event still goes out, with
        // a null payload and size 0.
        if (event->payload != nullptr) {
            std::memcpy(event->payload, payload, size);
            event->size = size;
        }
    }
    return event;
}

IAL0_EventStruct::~IAL0_EventStruct()
{
    if (payload != nullptr) {
        SmallBlockAllocator::OutlineFree(payload, size);
    }
}

void IAL0_EventStruct::TakePayload(IAL0_EventStruct& other)
{
    // An event taking from itself would free its own payload and end up with none.
    if (&other == this) {
        return;
    }
    if (payload != nullptr) {
        SmallBlockAllocator::OutlineFree(payload, size);
    }
    payload = other.payload;
    size = other.size;
    // The block has changed owner; left in place, the pointer would make other's destructor free
    // it a second time.
    other.payload = nullptr;
    other.size = 0;
}

void IAL0_ClearEventList(IAL0_EventList& list)
{
    for (IAL0_EventStruct* e : list) {
        while (e != nullptr) {
            // Read before the delete, since the link is part of the struct that goes away.
            IAL0_EventStruct* next = e->next;
            delete e;
            e = next;
        }
    }
    list.clear();
}

AL0_EventElem* AL0_EventElem::Create(std::uint32_t id)
{
    auto* element = NewFromPool<AL0_EventElem>();
    if (element != nullptr) {
        element->id = id;
    }
    return element;
}

void IAL0_ClearSubscriptions(IAL0_Subscriptions& list)
{
    for (AL0_EventElem* e : list) {
        delete e;
    }
    list.clear();
}

void IAL0_EventTarget::Deliver(IAL0_EventStruct* event) const
{
    if (subscriptions == nullptr || event == nullptr) {
        return;
    }
    for (const AL0_EventElem* e : *subscriptions) {
        if (e->id != event->id) {
            continue;
        }
        // A call-back may unsubscribe: walk a copy.
        const auto subscribers = e->subscribers;
        for (const IAL0_Subscriber& s : subscribers) {
            if (s.callback != nullptr) {
                s.callback(0, skeleton, rootCard, event, s.user);
            }
        }
        // An id's subscribers must sit in one element, as the search ends at the first match.
        // Leaving here also avoids stepping through a list that a call-back may have changed.
        return;
    }
}

// ---------------------------------------------------------- event cursor

std::uint32_t EventCursor::Count() const { return record != nullptr ? record->Count() : 0; }

float EventCursor::EventTime(std::int32_t index) const
{
    const std::uint8_t* element = record->Element(static_cast<std::uint32_t>(index));
    const std::uint32_t stamp = element != nullptr ? ChunkRecord::ReadWord(element) : 0;
    // Stamps count frames: stamp 15 at rate 30 gives 500.
    return rate > 0.0f ? static_cast<float>(stamp) * 1000.0f / rate : 0.0f;
}

void EventCursor::Queue(std::int32_t index, IAL0_EventList& queue) const
{
    const std::uint8_t* element = record->Element(static_cast<std::uint32_t>(index));
    if (element == nullptr) {
        return;
    }
    // The first four bytes are the stamp and the rest is payload, so a 12-byte element carries 8
    // bytes. The subtraction is unsigned and needs an element of at least 4.
    const std::uint32_t size = record->ElementSize() - 4;
    if (IAL0_EventStruct* e = IAL0_EventStruct::Create(id, EventTime(index), element + 4, size)) {
        queue.push_back(e);
    }
}

void EventCursor::Position(float t, IAL0_EventList& queue)
{
    if (looping != 0 && duration > 0.0f) {
        t = IAL0_WrapTime(t, duration, nullptr);
    } else {
        t = t < 0.0f ? 0.0f : (t > duration ? duration : t);
    }
    time = t;
    const std::int32_t n = static_cast<std::int32_t>(Count());
    next = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        const float at = EventTime(i);
        if (at >= t) {
            next = i;
            if (at == t) {
                Queue(i, queue);
            }
            break;
        }
    }
    // This is -1 when next is the first event, and also when the clip has no events.
    previous = next >= 0 ? next - 1 : n - 1;
}

void EventCursor::Advance(float d, IAL0_EventList& queue)
{
    const std::int32_t n = static_cast<std::int32_t>(Count());
    if (d == 0.0f || n == 0) {
        time += d;
        return;
    }
    // A step of many lengths of the clip passes every event only once per
    // length; more than a few lengths are not walked.
    int loopsLeft = 4;
    if (d > 0.0f) {
        time += d;
        for (;;) {
            // Events up to the unwrapped time are queued before a length comes off. With duration
            // 1000, time 900 and d 300, the events up to the end go first, then time becomes 200
            // and those up to 200 follow.
            while (next >= 0 && EventTime(next) <= time) {
                Queue(next, queue);
                next = next + 1 < n ? next + 1 : -1;
            }
            if (looping == 0 || !(duration > 0.0f)) {
                if (time > duration) time = duration;
                break;
            }
            if (time <= duration || loopsLeft-- == 0) {
                time = IAL0_WrapTime(time, duration, nullptr);
                break;
            }
            time -= duration;
            next = 0;
        }
        previous = next >= 0 ? next - 1 : n - 1;
    } else {
        time += d;
        for (;;) {
            while (previous >= 0 && EventTime(previous) >= time) {
                Queue(previous, queue);
                --previous;
            }
            if (looping == 0 || !(duration > 0.0f)) {
                if (time < 0.0f) time = 0.0f;
                break;
            }
            if (time >= 0.0f || loopsLeft-- == 0) {
                time = IAL0_WrapTime(time, duration, nullptr);
                break;
            }
            time += duration;
            // Going backwards the clip is entered again at its end, so its last event is the next
            // candidate.
            previous = n - 1;
        }
        next = previous + 1 < n ? previous + 1 : -1;
        if (previous < 0) next = 0;
    }
}
