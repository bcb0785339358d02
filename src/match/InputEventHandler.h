// The link between a behaviour and the pad that controls its character:
// per pad input state one binding, on which the behaviour registers the
// named input events it listens to. Behaviours bind when they become current
// and clear their bindings when they stop; the player polls its current
// role's handler every frame.
//
// This first version makes and clears the bindings and keeps each binding's
// registered events by name; no trigger fires them until the input events
// of the controller mapping are built on it.
#pragma once

#include "foundation/MathUtil.h"

#include <cstddef>

class InputEventHandler;
class PadInputState;

// What an input event hands its listener.
struct InputEvent {
    const char* name = nullptr;
    Vec4 direction{0.0f, 0.0f, 0.0f, 1.0f};
};

using InputEventCallback = int (*)(InputEventHandler* listener, const InputEvent& event);

// One binding of a handler on one pad input state (match engine's heap).
struct InputBinding {
    static constexpr int kMaxEvents = 8;

    struct Registration {
        const char* eventName;
        InputEventHandler* listener;
        InputEventCallback callback;
    };

    PadInputState* pad = nullptr;
    InputBinding* next = nullptr;
    int enabled = 1;
    int eventCount = 0;
    Registration events[kMaxEvents] = {};

    // Adds the event; false (with a debug line) when the binding is full.
    bool Register(const char* eventName, InputEventHandler* listener, InputEventCallback callback);
    // The registration of the named event, null when there is none.
    const Registration* Find(const char* eventName) const;
};

class InputEventHandler {
public:
    explicit InputEventHandler(void* handlerOwner) : owner(handlerOwner) {}
    // Slot 0.
    virtual ~InputEventHandler();
    InputEventHandler(const InputEventHandler&) = delete;
    InputEventHandler& operator=(const InputEventHandler&) = delete;

    // Slots 1 and 2: the listener registers its events on a new binding and
    // takes them off a binding that is about to go.
    virtual void RegisterInputEvents(InputBinding* binding) { (void)binding; }
    virtual void UnregisterInputEvents(InputBinding* binding) { (void)binding; }

    // With a pad and no binding yet: one binding on the pad, and
    // RegisterInputEvents on it. The bind time becomes the match time, or
    // -1 when the handler has no binding.
    void Bind(PadInputState* pad);
    // UnregisterInputEvents for each binding, then every binding deleted;
    // bind time -1.
    void Clear();
    // The per-frame poll of the bindings' events.
    void Update();
    // Enables every binding; disables every binding.
    void EnableInput();
    void DisableInput();
    // Moves the other handler's bindings (and its disabled word) to this
    // one without registering them again; the other is left empty.
    void TakeBindingsFrom(InputEventHandler& other);

    InputBinding* GetFirstBinding() const { return bindings; }
    int GetBindingCount() const;

    void* owner;
    InputBinding* bindings = nullptr;
    int disabled = 0;
    float bindTime = -1.0f;
};
