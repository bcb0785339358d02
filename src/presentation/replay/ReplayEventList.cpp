/*
 * Turns the match's event lists into stamped records that a replay can search by frame. Each
 * handler checks its record, fills a ReplayEvent and passes it to Add, which stamps the time,
 * looks up where the player stands for the kinds that need it, and appends the copy. The queries
 * compare those stamps with Now, so recording and searching must share one clock. Records are
 * expected in time order, since Purge only looks at the front.
 */
#include "presentation/replay/ReplayEventList.h"

#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "match/VibrationEventRecords.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "presentation/replay/ReplayBuffer.h"

ReplayEventList* gReplayEventList = nullptr;
// While null, Now takes the frame from the replay buffer.
ReplayEventList::Clock ReplayEventList::ms_Clock = nullptr;

namespace {

// The play codes of an ordinary touch (kind 2) and of a strike at goal
// (kind 3); every other code is left out.
int ReplayPlayKindOf(int code) {
    switch (code) {
    case 11: case 12: case 17: case 18: case 19: case 24: case 25:
        return ReplayEvent::kShot;
    case 14:
        return 0;
    default:
        // Codes outside 0 to 27 give 0, which makes OnPlayEvent drop the touch, just as code 14
        // does.
        return code >= 0 && code <= 27 ? int(ReplayEvent::kPlay) : 0;
    }
}

// Truncates toward zero, so 1.239 m becomes 123. The limits come first because converting an
// out-of-range float to an integer is undefined; written as negated comparisons, they also send a
// NaN to the lower limit.
std::int16_t ReplayShortCm(float metres) {
    const float cm = metres * 100.0f;
    if (!(cm > -32768.0f)) return -32768;
    if (!(cm < 32767.0f)) return 32767;
    return std::int16_t(cm);
}

std::int32_t ReplayLongCm(float metres) {
    const float cm = metres * 100.0f;
    // The limits sit inside the 32-bit range at a value a float holds exactly, which the largest
    // 32-bit integer is not.
    if (!(cm > -2.0e9f)) return -2000000000;
    if (!(cm < 2.0e9f)) return 2000000000;
    return std::int32_t(cm);
}

}  // namespace

ReplayEventList::ReplayEventList() { Subscription(true); }

ReplayEventList::~ReplayEventList() {
    // Unsubscribing comes first so that no handler is called on a list being torn down.
    Subscription(false);
    m_Events.clear();
    // Another list may have taken the global by now, so it is cleared only when it still points
    // here.
    if (gReplayEventList == this) gReplayEventList = nullptr;
}

void ReplayEventList::Subscription(bool add) {
    // One table serves both directions, so a handler added here is also removed by the destructor.
    const MemberSubscription<ReplayEventList> kLists[] = {
        {&gEventManager.m_KickEvents, &ReplayEventList::OnPlayEvent},
        {&gEventManager.m_TackleEvents, &ReplayEventList::OnTackle},
        {&gEventManager.m_BallPlayedEvents, &ReplayEventList::OnPass},
        {&gEventManager.m_ShotResultEvents, &ReplayEventList::OnShotOutcome},
        {&gEventManager.m_GameStateChangeEvents, &ReplayEventList::OnGameStateChange},
        {&gEventManager.m_IncidentEvents, &ReplayEventList::OnIncident},
    };
    SubscribeMembers(this, kLists, add);
}

std::int32_t ReplayEventList::Now() {
    if (ms_Clock != nullptr) return ms_Clock();
    const ReplayBuffer* buffer = ReplayBuffer::ms_pInstance;
    // Whole frames by truncation: a cursor at 2.9 frames is still frame 2.
    return buffer != nullptr ? std::int32_t(buffer->GetCursorTime() / ReplayBuffer::kFrame) : 0;
}

void ReplayEventList::Add(const ReplayEvent& event) {
    ReplayEvent copy = event;
    copy.time = Now();
    for (float& f : copy.playerPosition) f = 0.0f;
    // Game-state and booking records keep the zeros written above.
    if ((copy.kind >= ReplayEvent::kPlay && copy.kind <= ReplayEvent::kSetPiece) || copy.kind == ReplayEvent::kGoal) {
        const Vec4 p = MatchQuery::GetPlayerPosition(copy.team, copy.player);
        copy.playerPosition[0] = p.x * 100.0f;
        copy.playerPosition[1] = p.y * 100.0f;
        copy.playerPosition[2] = p.z * 100.0f;
        // Only x, y and z are lengths to scale; w is copied as it is.
        copy.playerPosition[3] = p.w;
    }
    m_Events.push_back(copy);
}

void ReplayEventList::Purge() {
    // 64 bits keep the sum below from overflowing. A record from frame 100 stays through frame
    // 1300 and goes at 1301.
    const std::int64_t now = Now();
    while (!m_Events.empty() && std::int64_t(m_Events.front().time) + kKeptFrames < now) m_Events.pop_front();
}

// Returns the first match in recording order. The pointer refers into the deque: later additions
// leave it valid, but it dies when that record is purged or the list is cleared.
bool ReplayEventList::FindSoon(int kind, int window, const ReplayEvent** out) const {
    if (out != nullptr) *out = nullptr;
    const std::int64_t now = Now();
    for (const ReplayEvent& e : m_Events) {
        const std::int64_t d = std::int64_t(e.time) - now;
        // Strictly ahead: an event on the current frame has d = 0 and is left to HasEventNow. With
        // now at 500 and a window of 300, stamps 501 to 800 match.
        if (e.kind == kind && d > 0 && d <= window) {
            if (out != nullptr) *out = &e;
            return true;
        }
    }
    return false;
}

bool ReplayEventList::HasEventNow(int kind) const {
    const std::int32_t now = Now();
    for (const ReplayEvent& e : m_Events)
        if (e.kind == kind && e.time == now) return true;
    return false;
}

bool ReplayEventList::IsNextGameState(int classId) const {
    const ReplayEvent* e = nullptr;
    // Only the first change in the window counts: if the class comes second, the answer is false.
    // For this kind, team holds the class id.
    return FindSoon(ReplayEvent::kGameState, kLookAhead, &e) && e->team == classId;
}

void ReplayEventList::OnPlayEvent(const void* record) {
    const auto* r = static_cast<const PlayEventRecord*>(record);
    if (r == nullptr) return;
    ReplayEvent e;
    e.team = r->side;
    e.player = r->player;
    // A set piece overrides the play code, so even a code that would otherwise be dropped is
    // recorded, without coordinates.
    if (MatchQuery::IsSetPiece()) {
        e.kind = ReplayEvent::kSetPiece;
    } else {
        e.kind = ReplayPlayKindOf(r->code);
        if (e.kind == ReplayEvent::kPlay) {
            e.small[0] = ReplayShortCm(r->origin.x);
            e.small[1] = ReplayShortCm(r->origin.y);
            e.small[2] = ReplayShortCm(r->origin.z);
        } else if (e.kind == ReplayEvent::kShot) {
            e.large[0] = ReplayLongCm(r->target.x);
            e.large[1] = ReplayLongCm(r->target.y);
            e.large[2] = ReplayLongCm(r->target.z);
        } else {
            return;
        }
    }
    Add(e);
}

void ReplayEventList::OnTackle(const void* record) {
    const auto* r = static_cast<const TackleEvent*>(record);
    if (r == nullptr) return;
    ReplayEvent e;
    e.kind = ReplayEvent::kTackle;
    e.team = r->m_Team;
    e.player = r->m_PlayerId;
    Add(e);
}

void ReplayEventList::OnPass(const void* record) {
    const auto* r = static_cast<const BallPlayedEvent*>(record);
    if (r == nullptr || r->flag != 1) return;
    ReplayEvent e;
    e.kind = ReplayEvent::kPass;
    e.team = r->team;
    e.player = r->playerId;
    Add(e);
}

void ReplayEventList::OnShotOutcome(const void* record) {
    const auto* r = static_cast<const ShotOutcomeRecord*>(record);
    if (r == nullptr) return;
    if (r->code != ShotOutcomeRecord::kOwnGoal && r->code != ShotOutcomeRecord::kGoldenGoal &&
        r->code != ShotOutcomeRecord::kSilverGoal && r->code != ShotOutcomeRecord::kGoal)
        return;
    ReplayEvent e;
    e.kind = ReplayEvent::kGoal;
    e.team = r->team;
    e.player = r->shooterId;
    // Read while the event is handled, so this is the ball's place at the moment the goal is
    // reported.
    const Vec4 ball = MatchQuery::GetBallPosition();
    e.large[0] = ReplayLongCm(ball.x);
    e.large[1] = ReplayLongCm(ball.y);
    e.large[2] = ReplayLongCm(ball.z);
    Add(e);
}

void ReplayEventList::OnGameStateChange(const void* record) {
    const auto* r = static_cast<const GameStateChangeEvent*>(record);
    if (r == nullptr) return;
    ReplayEvent e;
    e.kind = ReplayEvent::kGameState;
    e.team = r->newId;
    Add(e);
}

void ReplayEventList::OnIncident(const void* record) {
    const auto* r = static_cast<const IncidentReport*>(record);
    // The bookings and the sending-off: the decision, not the incident's
    // own kind.
    if (r == nullptr || r->decision < 3 || r->decision > 5) return;
    ReplayEvent e;
    e.kind = ReplayEvent::kBooking;
    e.team = r->teamIndex;
    e.player = r->playerId;
    // The other side, which works because the two teams are numbered 0 and 1.
    e.secondTeam = 1 - r->teamIndex;
    e.secondPlayer = r->secondPlayerId;
    e.hasSecond = 1;
    Add(e);
}
