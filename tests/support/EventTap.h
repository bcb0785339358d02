// Hears one of gEventManager's lists while it lives: a copy of every record
// sent on it, in order.
#pragma once

#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"

#include <vector>

namespace testsupport {

template <typename Record>
class EventTap {
public:
    explicit EventTap(HandlerList& list) : m_List(list) {
        StorableHandlerMaker::ConstructHandlerImpl(m_Handler, this, &EventTap::On);
        HandlerList::Add(m_List, m_Handler);
    }
    ~EventTap() { HandlerList::Remove(m_List, m_Handler); }
    EventTap(const EventTap&) = delete;
    EventTap& operator=(const EventTap&) = delete;

    std::vector<Record> heard;

private:
    void On(const void* e) { heard.push_back(*static_cast<const Record*>(e)); }
    HandlerList& m_List;
    StorableHandler m_Handler;
};

}  // namespace testsupport
