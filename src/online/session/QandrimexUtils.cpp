/*
 * Polls the lobby for events on one thread and delivers them on another, and does the clock
 * arithmetic that times the retries. UpdatePollRequest raises m_PollRequested, PollEvents answers
 * it with either a filled m_pEvents and m_EventsReady or an error state, and ProcessPolledEvents
 * consumes whichever it finds. A result that has not been consumed holds back the next poll. Where
 * both semaphores are needed, the call semaphore is taken before the event semaphore and released
 * after it.
 */
#include "online/session/QandrimexUtils.h"

#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "foundation/TextSystem.h"
#include "menuframework/Menu.h"
#include "menuframework/online/MenuOnline.h"
#include "online/services/LobbyClient.h"
#include "online/session/NetLink.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexErrors.h"

#include <cstdio>

namespace {

// A BCD byte's value, or -1 when a digit is not decimal.
int ClockFieldFromBcd(std::uint8_t byte) {
    const int high = byte >> 4, low = byte & 0xF;
    // 0x59 gives 5 * 10 + 9 = 59, while 0x5A has a low digit of 10 and gives -1.
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// Seconds of the clock's date and time from the start of the century, or
// -1 for a reading that is no date.
long long SecondsOfClockReading(const KvoCdClock& clock) {
    const int second = ClockFieldFromBcd(clock.second), minute = ClockFieldFromBcd(clock.minute), hour = ClockFieldFromBcd(clock.hour);
    const int day = ClockFieldFromBcd(clock.day), month = ClockFieldFromBcd(clock.month), year = ClockFieldFromBcd(clock.year);
    // An undecodable field arrives here as -1, so the range tests reject it as well.
    if (second < 0 || second > 59 || minute < 0 || minute > 59 || hour < 0 || hour > 23) return -1;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 0) return -1;
    // Days from the civil date (the century's years are 2000-2099).
    long long y = 2000 + year - (month <= 2 ? 1 : 0);
    // The calendar repeats every 400 years, which hold 146097 days. January and February were
    // counted with the year before, so a leap day is the last day of its year.
    const long long era = y / 400;
    const long long yoe = y - era * 400;
    // Months count from March: March is 0, January 10, February 11.
    const long long mp = (month + 9) % 12;
    // The division gives the days before the month: 0 for March, (153 + 2) / 5 = 31 for April,
    // (1530 + 2) / 5 = 306 for January.
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1 March 2000 gives era 5 and doe 0, so 730485 days; 1 January 2000 gives era 4 and doe
    // 146037, so 730425, which is 60 days earlier. Valid readings are therefore far above zero and
    // cannot be mistaken for -1.
    const long long days = era * 146097 + doe;
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

constexpr int kPollErrorNotLoggedIn = 1906;
constexpr int kPollErrorLobbyFailed = 2079;

}  // namespace

long long QandrimexUtils::SecondsBetween(const KvoCdClock& from, const KvoCdClock& to) {
    const long long a = SecondsOfClockReading(from), b = SecondsOfClockReading(to);
    if (a < 0 || b < 0) return -1;
    // Negative when the second reading is the earlier one, so a result of -1 can also mean one
    // second backwards; GetTimeSince turns both cases into 0.
    return b - a;
}

int QandrimexUtils::GetTimeSince(const KvoCdClock& then) {
    KvoCdClock now{};
    if (kvoCdReadClock(&now) != 1) return 0;
    const long long seconds = SecondsBetween(then, now);
    if (seconds <= 0) return 0;
    return seconds > 0x7FFFFFFF ? 0x7FFFFFFF : int(seconds);
}

QandrimexUtils::QandrimexUtils() {
    m_CallSema = kvoCreateSema(1, 10);
    m_EventSema = kvoCreateSema(1, 10);
}

QandrimexUtils::~QandrimexUtils() {
    delete m_pEvents;
    m_pEvents = nullptr;
}

void QandrimexUtils::LockCalls() { kvoWaitSema(m_CallSema); }
void QandrimexUtils::UnlockCalls() { kvoSignalSema(m_CallSema); }
void QandrimexUtils::LockEvents() { kvoWaitSema(m_EventSema); }
void QandrimexUtils::UnlockEvents() { kvoSignalSema(m_EventSema); }

void QandrimexUtils::ResetForTest() {
    delete m_pEvents;
    m_pEvents = nullptr;
    m_FrameCounter = m_PollRequested = m_EventsReady = m_ErrorState = m_ErrorText = m_PollSuspended = 0;
    while (kvoReferSemaCount(m_CallSema) == 0) kvoSignalSema(m_CallSema);
    while (kvoReferSemaCount(m_EventSema) == 0) kvoSignalSema(m_EventSema);
}

// Classes 0 and 1 swap order to kinds 2 and 1, 2 to 11 become 3 to 12, and 100 to 104 become 13 to
// 17. Any other class is kind 0.
std::int32_t QandrimexUtils::KindOfClass(std::int64_t eventClass) {
    if (eventClass == 0) return 2;
    if (eventClass == 1) return 1;
    if (eventClass >= 2 && eventClass <= 11) return static_cast<std::int32_t>(eventClass + 1);
    if (eventClass >= 100 && eventClass <= 104) return static_cast<std::int32_t>(eventClass - 87);
    return 0;
}

void QandrimexUtils::UpdatePollRequest() {
    ++m_FrameCounter;
    // The wait is 20 seconds' worth of frames outside a room and 2 seconds' worth inside one.
    const int interval = (OnlineMatchData::m_RoomId == -1 ? 20 : 2) * FramesPerSecond;
    const NetLink& link = NetLink::Instance();
    // Worked out afresh on each call, so a request not yet taken is withdrawn as soon as one of
    // the conditions fails.
    m_PollRequested = m_PollSuspended == 0 && Menu::m_IsOutGame && link.m_InterfaceActive != 0 &&
                              link.m_LoggedIn != 0 && m_FrameCounter > interval
                          ? 1
                          : 0;
}

void QandrimexUtils::PollEventsOfInstance() { m_sInstance.PollEvents(); }

void QandrimexUtils::PollEvents() {
    if (m_PollRequested == 0 || m_EventsReady != 0 || m_ErrorState != 0) return;
    LockCalls();
    LockEvents();
    // Tested again under the semaphores, because polling may have been suspended while this thread
    // waited for them.
    if (m_PollSuspended != 0) {
        UnlockEvents();
        UnlockCalls();
        return;
    }
    m_PollRequested = 0;
    // Counting restarts before the call, so the time spent in the call and its retries counts
    // towards the next interval.
    m_FrameCounter = 0;
    delete m_pEvents;
    m_pEvents = new EventList;
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    // Both semaphores stay held through all the retries, so another thread that needs either one
    // can wait for many seconds.
    LobbyRetryLoop(*client, [&] { client->getEvents(*m_pEvents); });
    if (client->IsException()) {
        delete m_pEvents;
        m_pEvents = nullptr;
        // Another kind of exception only drops the list; with no error state set, polling goes on
        // after the next interval.
        if (KOBLobby::IsNotLoggedIn(client->GetException())) {
            m_ErrorText = kPollErrorNotLoggedIn;
            m_ErrorState = 1;
        }
    } else if (client->HasError()) {
        delete m_pEvents;
        m_pEvents = nullptr;
        m_ErrorText = kPollErrorLobbyFailed;
        m_ErrorState = 1;
    } else {
        // Set last, once the list is complete, because ProcessPolledEvents tests this flag before
        // it takes the semaphore.
        m_EventsReady = 1;
    }
    UnlockEvents();
    UnlockCalls();
}

void QandrimexUtils::ProcessPolledEvents() {
    Menu* current = Menu::CurrentMenu[0];
    if (current == nullptr || current->InputDelay() != 0 || current->GetState() != Menu::kActive) return;
    NetLink& link = NetLink::Instance();
    if (link.m_LoggedIn == 0 || link.m_InterfaceActive == 0) {
        // With the session already gone there is nothing left to end, so a late poll error is
        // dropped without a message.
        m_ErrorState = 0;
        return;
    }
    if (m_ErrorState != 0) {
        // The error state is cleared only after the session has ended, which keeps PollEvents from
        // starting a new poll meanwhile.
        EndOnlineSession(current, m_ErrorText);
        m_ErrorState = 0;
        return;
    }
    if (m_EventsReady != 0 && m_pEvents != nullptr) {
        LockEvents();
        ProcessEventsInContainer(*m_pEvents);
        delete m_pEvents;
        m_pEvents = nullptr;
        m_EventsReady = 0;
        UnlockEvents();
    }
}

void QandrimexUtils::ProcessEventsInContainer(EventList& events) {
    for (const KOBLobby::Event& event : events) {
        const QueuedLobbyEvent record(KindOfClass(event.GetClass()), event);
        gEventManager.m_LobbyEvents.Send(&record);
    }
}

void QandrimexUtils::ClearEventsContainer() {
    // During delivery m_EventsReady is still 1, so a call from a subscriber returns here instead
    // of waiting on the semaphore its own thread holds or deleting the list being walked.
    if (m_EventsReady != 0 || m_pEvents == nullptr) return;
    LockEvents();
    delete m_pEvents;
    m_pEvents = nullptr;
    UnlockEvents();
}

long QandrimexUtils::GetRoomMemberTeamId(long userId) {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    KOBLobby::RoomMembers members;
    LockCalls();
    if (m_ErrorState == 0) client->getRoomMembers(members);
    else client->GetSession()->RecordSkippedCall(kLobbyPollFailedText);
    UnlockCalls();
    if (client->IsException()) {
        // The handler discards the clients, so client must not be used after it returns.
        QandrimexBaseExceptionHandler(client->GetException());
        return -1;
    }
    if (client->HasError()) {
        QandrimexBaseFaultHandler(client->GetFault());
        return -1;
    }
    for (const KOBLobby::RoomMember& member : members)
        if (member.GetManager().GetUserID() == userId) return static_cast<long>(member.GetTeamID());
    return -1;
}
