// The owning holder of exactly one delegate: subscribers build a delegate
// into one (StorableHandlerMaker), hand it to a handler list, which keeps a
// copy, and let the holder destroy the original.
#pragma once

#include "foundation/Delegate.h"

class StorableHandler {
public:
    StorableHandler() = default;
    explicit StorableHandler(Delegate* handler) : m_pHandler(handler) {}
    // Destroys the delegate through its virtual destructor.
    ~StorableHandler() { delete m_pHandler; }

    StorableHandler(const StorableHandler&) = delete;
    StorableHandler& operator=(const StorableHandler&) = delete;

    Delegate* Get() const { return m_pHandler; }
    // Takes ownership of `handler`; a delegate held before is destroyed.
    void Reset(Delegate* handler) {
        if (handler == m_pHandler) return;
        delete m_pHandler;
        m_pHandler = handler;
    }

private:
    Delegate* m_pHandler = nullptr;
};
