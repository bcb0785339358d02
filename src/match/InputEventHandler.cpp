/*
 * Connects a behaviour to its pads and delivers their input events to it. Bind asks each pad's
 * configuration for a binding, which this handler then owns, and lets the listener attach itself
 * through RegisterInputEvents, usually by way of Register. Update later evaluates those events
 * against the pad, starting with the frame after binding. Clear, ClearBindingsFor and
 * TakeBindingsFrom end or move the bindings, and bindTime is -1 whenever polling must not run.
 */
#include "match/InputEventHandler.h"

#include "match/AiBehaviourBases.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/PadInputState.h"


namespace {

// Every group of each binding of the list and of its parent activities.
template <class Visit>
void ForEachGroup(InputBinding* bindings, Visit visit)
{
    for (InputBinding* binding = bindings; binding != nullptr; binding = binding->next) {
        for (InputActivity* a = binding; a != nullptr; a = a->parent) {
            for (InputEventSet* g = a->groups; g != nullptr; g = g->next) {
                visit(*g);
            }
        }
    }
}

bool IsBoundTo(const InputBinding* bindings, const PadInputState* pad)
{
    for (const InputBinding* b = bindings; b != nullptr; b = b->next) {
        if (b->padState == pad) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A virtual call from here would reach only this class's empty UnregisterInputEvents, so a
// listener that needs its own version run must call Clear earlier.
InputEventHandler::~InputEventHandler() { DestroyInputList(bindings, InputConfiguration::DestroyBinding); }

void InputEventHandler::AddBinding(PadInputState* pad)
{
    if (pad == nullptr || pad->configuration == nullptr || owner == nullptr) {
        return;
    }
    // The owner's class is passed to the configuration, so a handler without an owner cannot bind.
    InputBinding* binding = pad->configuration->MakeBinding(owner->GetClass(), pad);
    if (binding == nullptr) {
        return;
    }
    // Linked in before registering, so the listener can already find the binding through this
    // handler.
    AppendInputLink(bindings, binding);
    RegisterInputEvents(binding);
}

void InputEventHandler::Bind()
{
    // IsA answers 0 for a handler without an owner.
    if (IsA(owner, AiClassId::PLAYERROLE) != 0 || IsA(owner, AiClassId::PLAYERACTION) != 0) {
        const AiCharacter* character = static_cast<AiCharacterBehaviour*>(owner)->owner;
        // A role or action binds only when it has nothing yet, whereas a team role checks pad by
        // pad, so binding it again adds just the new pads.
        if (bindings == nullptr && IsA(character, AiClassId::PLAYER) != 0) {
            AddBinding(static_cast<const AiPlayer*>(character)->pad);
        }
    } else if (IsA(owner, AiClassId::TEAMROLE) != 0) {
        if (const AiTeam* team = static_cast<AiTeamRole*>(owner)->team) {
            for (PadInputState* pad : team->pads) {
                if (!IsBoundTo(bindings, pad)) {
                    AddBinding(pad);
                }
            }
        }
    }
    // Stamped even if no binding was added, so a repeated Bind also pauses polling for the current
    // frame.
    bindTime = bindings != nullptr ? AiNow() : -1.0f;
}

void InputEventHandler::Clear()
{
    while (bindings != nullptr) {
        InputBinding* binding = bindings;
        // The listener unregisters while the binding is still linked, and next is read before the
        // binding is destroyed.
        UnregisterInputEvents(binding);
        bindings = binding->next;
        InputConfiguration::DestroyBinding(binding);
    }
    bindTime = -1.0f;
}

void InputEventHandler::ClearBindingsFor(const PadInputState* pad)
{
    // Points at the link that leads to the current binding, so removing the head needs no special
    // case. After a removal it stays put, as the link already leads to the next one.
    InputBinding** at = &bindings;
    while (*at != nullptr) {
        InputBinding* binding = *at;
        if (binding->padState != pad) {
            at = &binding->next;
            continue;
        }
        UnregisterInputEvents(binding);
        *at = binding->next;
        InputConfiguration::DestroyBinding(binding);
    }
    if (bindings == nullptr) {
        bindTime = -1.0f;
    }
}

void InputEventHandler::Update()
{
    // A binding made at time 12.50 is not polled while the clock reads 12.50, so the press that
    // led to it cannot also trigger its events. A bindTime of -1 fails the first test.
    if (bindings == nullptr || disabled != 0 || !(bindTime >= 0.0f && bindTime < AiNow())) {
        return;
    }
    for (InputBinding* binding = bindings; binding != nullptr; binding = binding->next) {
        // A non-zero hold word silences this binding only; the others are still polled.
        if (binding->holdWord != 0) {
            continue;
        }
        for (InputActivity* a = binding; a != nullptr; a = a->parent) {
            // Each activity in the chain is evaluated against its own pad state, and one without a
            // pad is skipped while its parents still get their turn.
            const PadInputState* pad = a->padState;
            if (pad == nullptr) {
                continue;
            }
            for (InputEventSet* g = a->groups; g != nullptr; g = g->next) {
                if (g->enabled == 0) {
                    continue;
                }
                for (InputEvent* e = g->events; e != nullptr; e = e->next) {
                    // An answer of 1 ends the poll for all remaining events and bindings. After
                    // another answer the walk goes on through e->next, so such a listener must not
                    // have destroyed the binding.
                    if (e->enabled != 0 && e->Evaluate(*pad) == 1) {
                        return;
                    }
                }
            }
        }
    }
}

// Switches groups on but leaves each event's own enabled flag and the handler's disabled word
// alone, so events that Register excluded stay off.
void InputEventHandler::EnableInput()
{
    ForEachGroup(bindings, [](InputEventSet& group) {
        group.enabled = 1;
        for (InputEvent* e = group.events; e != nullptr; e = e->next) {
            e->ResetTriggers();
        }
    });
}

void InputEventHandler::TakeBindingsFrom(InputEventHandler& other)
{
    // Clear would otherwise destroy the very bindings to be moved.
    if (&other == this) {
        return;
    }
    // Bindings of this handler that the move would orphan go first.
    Clear();
    disabled = other.disabled;
    // The moved bindings are not polled until Bind stamps a time; for a role or action that call
    // keeps them and adds none.
    bindTime = -1.0f;
    bindings = other.bindings;
    other.bindings = nullptr;
    other.bindTime = -1.0f;
    // The other handler is about to go: its events would call it after.
    ForEachGroup(bindings, [&other, this](InputEventSet& group) {
        for (InputEvent* e = group.events; e != nullptr; e = e->next) {
            // Events with a different listener are left as they are, and the registered function
            // does not change.
            if (e->listener == &other) {
                e->listener = this;
            }
        }
    });
}

void InputEventHandler::Register(InputBinding* binding, const char* name, InputEventHandler* listener,
                                 InputEventFunction function)
{
    if (binding == nullptr || name == nullptr) {
        return;
    }
    InputEvent* event = nullptr;
    // The search runs from the binding up through its parents and stops at the first match, so an
    // event in the binding hides one of the same name further up.
    for (InputActivity* a = binding; a != nullptr && event == nullptr; a = a->parent) {
        event = a->FindEvent(name);
    }
    if (event == nullptr) {
        return;
    }
    event->listener = listener;
    event->function = function;
    const AiClassInfo* cls = listener != nullptr && listener->owner != nullptr ? listener->owner->GetClass() : nullptr;
    // The event is disabled only when its definition excludes the listener's class; without a
    // definition or a class it is enabled.
    event->enabled = event->definition != nullptr && cls != nullptr && event->definition->Excludes(cls) != 0 ? 0 : 1;
}

InputBinding* InputEventHandler::FindBindingFor(const PadInputState* pad) const
{
    // A single binding is returned without comparing pads, so the result may belong to a different
    // pad than the one asked for.
    if (bindings != nullptr && bindings->next == nullptr) {
        return bindings;
    }
    for (InputBinding* b = bindings; b != nullptr; b = b->next) {
        if (b->padState == pad) {
            return b;
        }
    }
    return nullptr;
}

int InputEventHandler::GetBindingCount() const
{
    int n = 0;
    for (const InputBinding* b = bindings; b != nullptr; b = b->next) {
        ++n;
    }
    return n;
}
