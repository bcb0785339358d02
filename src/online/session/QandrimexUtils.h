// The lobby event service: the lobby call semaphore that keeps two lobby
// calls apart, the poll-error flag that stops them after a failed poll, and
// the background poll of the lobby's events. The main thread raises the
// poll request (UpdatePollRequest, the menus' last step of a frame), the
// display's wait thread polls (PollEvents), and the main thread hands the
// events to the subscribers of gEventManager's lobby-event list
// (ProcessPolledEvents, after the menus' animations), each as a
// QueuedLobbyEvent.
#pragma once

#include "online/services/LobbyTypes.h"
#include "platform/cdvd/CdLib.h"
#include "platform/kernel/Kernel.h"

#include <cstdint>

// One lobby event on its way to the subscribers: the game's kind and a copy
// of the event. It lives for the call only; a subscriber copies it.
struct QueuedLobbyEvent {
    QueuedLobbyEvent() = default;
    QueuedLobbyEvent(std::int32_t kind, const KOBLobby::Event& event) : m_Type(kind), m_Event(event) {}
    QueuedLobbyEvent(const QueuedLobbyEvent&) = default;
    QueuedLobbyEvent& operator=(const QueuedLobbyEvent&) = default;
    virtual ~QueuedLobbyEvent() = default;

    std::int32_t m_Type = 0;  // the lobby-event kind
    KOBLobby::Event m_Event;
};

class QandrimexUtils {
public:
    using EventList = KOBLobby::Events;

    static QandrimexUtils m_sInstance;

    QandrimexUtils();
    ~QandrimexUtils();
    QandrimexUtils(const QandrimexUtils&) = delete;
    QandrimexUtils& operator=(const QandrimexUtils&) = delete;

    // Main thread, the menus' last step of every frame.
    void UpdatePollRequest();
    // The display's wait thread, each time it runs.
    void PollEvents();
    // Main thread, every frame of the menus, after their animations.
    void ProcessPolledEvents();
    void ProcessEventsInContainer(EventList& events);
    // Drops a pending list not yet marked ready.
    void ClearEventsContainer();
    // The team the room's member manages; -1 when not found or on failure.
    long GetRoomMemberTeamId(long userId);

    // The game's lobby-event kind of an event's Class.
    static std::int32_t KindOfClass(std::int64_t eventClass);
    // The wait thread's entry (View::ms_LobbyPoll).
    static void PollEventsOfInstance();

    // Whole seconds from the clock reading to now (0 when the clock cannot
    // be read, the reading holds no valid date, or it lies ahead).
    static int GetTimeSince(const KvoCdClock& then);
    // Whole seconds from the first reading to the second, or -1 when either
    // holds no valid date.
    static long long SecondsBetween(const KvoCdClock& from, const KvoCdClock& to);

    // The lobby call semaphore, and the event semaphore inside it.
    void LockCalls();
    void UnlockCalls();
    void LockEvents();
    void UnlockEvents();

    // Back to the state of construction (tests; both semaphores free).
    void ResetForTest();

    std::int32_t m_FrameCounter = 0;
    std::int32_t m_PollRequested = 0;
    std::int32_t m_EventsReady = 0;
    // The poll-error flag: the last poll failed; no lobby call is made while
    // it is set.
    std::int32_t m_ErrorState = 0;
    std::int32_t m_ErrorText = 0;
    EventList* m_pEvents = nullptr;
    int m_CallSema = -1;
    int m_EventSema = -1;
    // The polling-stopped flag: set by every logout, cleared by a login.
    std::int32_t m_PollSuspended = 0;
};

// The lobby call rule's retry loop: the call again about once a second
// while it ends in a fault, for at most 22 seconds of the console's clock;
// an exception or a success ends it. `call` returns nothing; the client
// keeps the outcome. A clock that does not move (a frozen test clock) still
// ends the loop: at most 23 attempts, each wait at most 1.2 seconds.
template <class Client, class Call>
void LobbyRetryLoop(Client& client, Call&& call) {
    constexpr int kRetrySeconds = 22;
    constexpr int kMaxAttempts = kRetrySeconds + 1;
    KvoCdClock start{};
    kvoCdReadClock(&start);
    for (int attempts = 1;; ++attempts) {
        KvoCdClock attempt{};
        kvoCdReadClock(&attempt);
        call();
        if (client.IsException() || !client.HasError()) return;
        if (attempts >= kMaxAttempts || QandrimexUtils::GetTimeSince(start) >= kRetrySeconds) return;
        // Until the clock's seconds move on (at most about a second).
        for (int wait = 0; wait < 120 && QandrimexUtils::GetTimeSince(attempt) == 0; ++wait) kvoDelayThread(10000);
        if (QandrimexUtils::GetTimeSince(start) >= kRetrySeconds) return;
    }
}
