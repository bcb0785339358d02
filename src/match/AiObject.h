// The two roots of the match engine's object model.
//
// AiObject holds the object's class record; every constructor of a derived
// class overwrites it with its own, so type tests read the most derived
// class without a virtual call. Objects of the engine live on the match
// engine's heap (AiHeap): `new` and `delete` of every AiObject go there, and
// a `new` that the heap cannot serve yields null (the constructor does not
// run). They die with the match at the latest.
//
// AiBehaviour is the base of every behaviour: game states, team roles,
// player roles and actions, official roles and actions.
#pragma once

#include "match/AiClassRegistry.h"

#include <cstddef>

class AiObject {
public:
    AiObject() : classInfo(AiClassRegistry::Get(AiClassId::NULL_ID)) {}

    static void* operator new(std::size_t bytes) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept;
    static void operator delete(void*, void*) noexcept {}

    const AiClassInfo* GetClass() const { return classInfo; }
    int GetClassId() const { return classInfo->id; }

    const AiClassInfo* classInfo;

protected:
    void SetClass(int id) { classInfo = AiClassRegistry::Get(id); }
};

// The type test on an object's class; 0 for a null object.
inline int IsA(const AiObject* object, int id) { return object != nullptr ? IsA(object->classInfo, id) : 0; }
inline int GetClassIdOf(const AiObject* object) { return object != nullptr ? object->classInfo->id : 0; }

// Blocks of the match engine's heap for objects that are not AiObjects
// (vectors, list nodes, small records); null without a heap or when it is
// full. AiFree takes null.
void* AiAlloc(std::size_t bytes);
void AiFree(void* block);

// The match clock's time in seconds (0 without a clock).
float AiNow();
// The seconds of one logic frame.
float AiFrameTime();

class AiBehaviour : public AiObject {
public:
    AiBehaviour() = default;
    virtual ~AiBehaviour() = default;

    // Slots 1 and 2: the behaviour becomes current, stops being current. The
    // families add their own slots after these.
    virtual void Enter() = 0;
    virtual void Exit() = 0;

    // Seconds since the behaviour was made current; -1 before that.
    float GetTimeActive() const;

    // Match time at which the owner made the behaviour current; -1 until
    // then.
    float startTime = -1.0f;
    // Match time at which the owner ended it, for owners that record it.
    float endTime = 0.0f;
};
