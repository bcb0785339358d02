#include "match/InputEventHandler.h"

#include "match/AiObject.h"
#include "platform/kernel/Kernel.h"

#include <cstring>
#include <new>

bool InputBinding::Register(const char* eventName, InputEventHandler* listener, InputEventCallback callback)
{
    if (eventCount >= kMaxEvents) {
        kvoPrintf("InputEventHandler: no room to register \"%s\"\n", eventName);
        return false;
    }
    events[eventCount++] = Registration{eventName, listener, callback};
    return true;
}

const InputBinding::Registration* InputBinding::Find(const char* eventName) const
{
    for (int i = 0; i < eventCount; ++i) {
        if (std::strcmp(events[i].eventName, eventName) == 0) {
            return &events[i];
        }
    }
    return nullptr;
}

InputEventHandler::~InputEventHandler()
{
    // The bindings go without the listener's unregistration: the listener's
    // own part is already destroyed here.
    while (bindings != nullptr) {
        InputBinding* next = bindings->next;
        bindings->~InputBinding();
        AiFree(bindings);
        bindings = next;
    }
}

void InputEventHandler::Bind(PadInputState* pad)
{
    if (pad != nullptr && bindings == nullptr) {
        void* block = AiAlloc(sizeof(InputBinding));
        if (block != nullptr) {
            bindings = new (block) InputBinding;
            bindings->pad = pad;
            RegisterInputEvents(bindings);
        }
    }
    bindTime = bindings != nullptr ? AiNow() : -1.0f;
}

void InputEventHandler::Clear()
{
    while (bindings != nullptr) {
        InputBinding* binding = bindings;
        UnregisterInputEvents(binding);
        bindings = binding->next;
        binding->~InputBinding();
        AiFree(binding);
    }
    bindTime = -1.0f;
}

void InputEventHandler::Update() {}

void InputEventHandler::EnableInput()
{
    for (InputBinding* b = bindings; b != nullptr; b = b->next) {
        b->enabled = 1;
    }
}

void InputEventHandler::DisableInput()
{
    for (InputBinding* b = bindings; b != nullptr; b = b->next) {
        b->enabled = 0;
    }
}

void InputEventHandler::TakeBindingsFrom(InputEventHandler& other)
{
    disabled = other.disabled;
    bindTime = -1.0f;
    // Bindings of this handler that the move would orphan go first.
    Clear();
    bindings = other.bindings;
    other.bindings = nullptr;
    for (InputBinding* b = bindings; b != nullptr; b = b->next) {
        for (int i = 0; i < b->eventCount; ++i) {
            if (b->events[i].listener == &other) {
                b->events[i].listener = this;
            }
        }
    }
}

int InputEventHandler::GetBindingCount() const
{
    int n = 0;
    for (const InputBinding* b = bindings; b != nullptr; b = b->next) {
        ++n;
    }
    return n;
}
