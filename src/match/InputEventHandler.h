// The link between a behaviour and the pads that control it: per pad input
// state one binding (a copy of the configuration's activity chain for the
// behaviour's class), on which the behaviour registers the named input
// events it listens to. Behaviours bind when they become current and clear
// their bindings when they stop; the player polls its current role's
// handler every frame, a team its team role's.
#pragma once

#include "match/InputEvents.h"

class AiBehaviour;
class PadInputState;

// A binding: the head of a copied activity chain.
using InputBinding = InputActivity;

class InputEventHandler {
public:
    explicit InputEventHandler(AiBehaviour* handlerOwner) : owner(handlerOwner) {}
    // Slot 0: the bindings go without the listener's unregistration (the
    // listener's own part is already destroyed here).
    virtual ~InputEventHandler();
    InputEventHandler(const InputEventHandler&) = delete;
    InputEventHandler& operator=(const InputEventHandler&) = delete;

    // Slots 1 and 2: the listener registers its events on a new binding and
    // takes them off a binding that is about to go.
    virtual void RegisterInputEvents(InputBinding* binding) { (void)binding; }
    virtual void UnregisterInputEvents(InputBinding* binding) { (void)binding; }

    // A player role or action: with no binding yet and a pad on the owner's
    // character, one binding on that pad, then RegisterInputEvents. A team
    // role: one binding, each registered, per pad of the owner's team. The
    // bind time becomes the match time, or -1 when there is no binding.
    void Bind();
    // UnregisterInputEvents for each binding, then every binding deleted;
    // bind time -1.
    void Clear();
    // The per-frame poll: nothing in the frame of the binding; else the
    // enabled events of each binding's chain, group by group, until a
    // listener answers 1.
    void Update();
    // The bindings on the pad go (each unregistered first): the pad is
    // leaving the owner's team or being deleted.
    void ClearBindingsFor(const PadInputState* pad);
    // Every group of every binding enabled, every trigger reset.
    void EnableInput();
    // Nothing.
    void DisableInput() {}
    // Moves the other handler's bindings (and its disabled word) to this
    // one without registering them again; events the other listened to are
    // this handler's now. The other is left empty.
    void TakeBindingsFrom(InputEventHandler& other);

    // The first event of that name in the binding's groups, then in its
    // parents': the listener and function are set, and it is enabled unless
    // the listener's class is one of the event's excluded classes. A name
    // that matches no event changes nothing.
    static void Register(InputBinding* binding, const char* name, InputEventHandler* listener,
                         InputEventFunction function);

    // The binding for the pad (the only binding when there is one).
    InputBinding* FindBindingFor(const PadInputState* pad) const;
    InputBinding* GetFirstBinding() const { return bindings; }
    int GetBindingCount() const;

    AiBehaviour* owner;
    InputBinding* bindings = nullptr;
    int disabled = 0;
    float bindTime = -1.0f;

private:
    void AddBinding(PadInputState* pad);
};
