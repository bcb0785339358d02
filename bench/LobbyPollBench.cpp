// The lobby's polled events handed to the game: 100 events of one poll sent
// as lobby-event records to three subscribers (budget: 0.5 ms a hand-out).
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "online/session/QandrimexUtils.h"

#include <benchmark/benchmark.h>

namespace {

// Times ProcessEventsInContainer handing one prebuilt list of 100 events to the handlers
// subscribed to gEventManager.m_LobbyEvents. Three handlers read a different part of each record,
// its type, its code or its message length, and add it to one shared volatile sum, so the compiler
// has to keep those reads. Building the list and subscribing the handlers happen before the timed
// loop.
volatile long g_LobbyBenchSink = 0;
void LobbyBenchHear(const void* record) {
    g_LobbyBenchSink = g_LobbyBenchSink + static_cast<const QueuedLobbyEvent*>(record)->m_Type;
}
void LobbyBenchHearCode(const void* record) {
    g_LobbyBenchSink = g_LobbyBenchSink + static_cast<const QueuedLobbyEvent*>(record)->m_Event.GetCode();
}
void LobbyBenchHearText(const void* record) {
    g_LobbyBenchSink = g_LobbyBenchSink + static_cast<long>(static_cast<const QueuedLobbyEvent*>(record)->m_Event.GetMessage().size());
}

}  // namespace

static void BM_LobbyPollDispatch(benchmark::State& state) {
    QandrimexUtils::EventList events;
    for (int i = 0; i < 100; ++i) {
        KOBLobby::Event event;
        event.SetSenderID(1000 + i);
        // Classes cycle through 0 to 11, so event 13 has class 1, while the codes 0 to 99 stay
        // distinct.
        event.SetClass(i % 12);
        event.SetCode(i);
        event.SetMessage("robot1 challenges you");
        events.push_back(event);
    }
    StorableHandler handlers[3];
    StorableHandlerMaker::ConstructFunctionHandler(handlers[0], &LobbyBenchHear);
    StorableHandlerMaker::ConstructFunctionHandler(handlers[1], &LobbyBenchHearCode);
    StorableHandlerMaker::ConstructFunctionHandler(handlers[2], &LobbyBenchHearText);
    for (StorableHandler& h : handlers) HandlerList::Add(gEventManager.m_LobbyEvents, h);
    for (auto _ : state) QandrimexUtils::m_sInstance.ProcessEventsInContainer(events);
    // gEventManager outlives this function but the handlers array does not, so each one is taken
    // off the list before returning.
    for (StorableHandler& h : handlers) HandlerList::Remove(gEventManager.m_LobbyEvents, h);
}
BENCHMARK(BM_LobbyPollDispatch)->Unit(benchmark::kMicrosecond);
