/*
 * Turns match events into vibration on the human players' pads. Registration prepares the
 * vibration players and subscribes one handler to each of seven event lists. A handler picks a
 * pattern number from the event's fields and plays it, either through a player, whose pad the
 * replaceable lookup finds, or directly on the pads of one side. Both paths pass the same routing
 * check and the pad's own enabled flag before the pattern's bytes are started. The stop handler
 * picks no pattern and silences everything.
 */
#include "app/GameEventVibrationHandlers.h"

#include "foundation/Controller.h"
#include "foundation/ControllerVibration.h"
#include "foundation/GameEventVibration.h"
#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "foundation/EventManager.h"
#include "match/MatchEventRecords.h"
#include "match/MatchQuery.h"
#include "match/VibrationEventRecords.h"

#include <utility>
#include <vector>

namespace GameEventVibration {
namespace {

using Run = std::pair<int, int>;  // n samples of value v

// Encodes each motor as a length byte followed by its samples, motor 0 first. A motor without runs
// is a lone 0, so Pattern({}, {{4, 85}}) gives 0, 4, 85, 85, 85, 85.
std::vector<std::uint8_t> Pattern(const std::vector<Run>& motor0, const std::vector<Run>& motor1) {
    std::vector<std::uint8_t> out;
    for (const auto* motor : {&motor0, &motor1}) {
        std::size_t length = out.size();
        out.push_back(0);
        for (const Run& r : *motor) out.insert(out.end(), std::size_t(r.first), std::uint8_t(r.second));
        // The length is written back by index because the inserts may move the vector's storage.
        // One byte holds it, so a motor can have at most 255 samples.
        out[length] = std::uint8_t(out.size() - length - 1);
    }
    return out;
}

// Patterns 1 to 32 (0 is the switch-on pulse); a lone value is one sample.
const std::vector<std::vector<std::uint8_t>>& Patterns() {
    static const std::vector<std::vector<std::uint8_t>> patterns = [] {
        std::vector<Run> fall;  // pattern 32's large motor
        fall.push_back({52, 255});
        // Steps of 17 from 238 down to 51 add 12 samples to the 52 at full strength, 64 in all.
        for (int v = 238; v >= 51; v -= 17) fall.push_back({1, v});
        std::vector<std::vector<std::uint8_t>> p = {
            {},
            Pattern({}, {{4, 85}}),
            Pattern({}, {{5, 136}, {1, 119}, {1, 102}, {1, 85}}),
            Pattern({}, {{5, 170}, {1, 153}, {1, 136}, {1, 119}}),
            Pattern({}, {{5, 204}, {1, 187}, {1, 170}, {1, 153}}),
            Pattern({}, {{6, 136}}),
            Pattern({}, {{6, 170}}),
            Pattern({}, {{6, 204}}),
            Pattern({}, {{4, 85}}),
            Pattern({}, {{5, 221}, {1, 204}, {1, 187}, {1, 170}}),
            Pattern({}, {{2, 255}, {2, 238}, {2, 221}}),
            Pattern({}, {{2, 238}, {1, 221}, {1, 204}}),
            Pattern({{1, 1}}, {{2, 255}, {2, 238}, {2, 221}}),
            Pattern({}, {{4, 136}}),
            Pattern({}, {{4, 153}}),
            Pattern({}, {{6, 153}}),
            Pattern({}, {{6, 170}}),
            Pattern({}, {{4, 153}, {1, 136}, {1, 119}}),
            Pattern({}, {{4, 170}, {1, 153}, {1, 136}}),
            Pattern({}, {{6, 170}}),
            Pattern({}, {{6, 187}}),
            Pattern({}, {{4, 153}, {1, 136}, {1, 119}}),
            Pattern({}, {{4, 170}, {1, 153}, {1, 136}}),
            Pattern({}, {{6, 187}}),
            Pattern({}, {{6, 204}}),
            Pattern({}, {{4, 204}, {1, 187}, {1, 170}}),
            Pattern({}, {{4, 221}, {1, 204}, {1, 187}}),
            Pattern({}, {{6, 238}}),
            Pattern({}, {{6, 255}}),
            Pattern({{6, 1}}, {{6, 255}}),
            Pattern({}, {{4, 170}, {1, 153}, {1, 136}, {1, 119}, {1, 102}}),
            Pattern({{4, 1}}, {{4, 221}, {1, 204}, {1, 187}, {1, 170}, {1, 153}}),
            {},
        };
        // Both motors run for 64 samples: 16 + 8 + 8 + 8 + 8 + 16 here against 52 + 12 in fall.
        p[32] = Pattern({{16, 1}, {8, 0}, {8, 1}, {8, 0}, {8, 1}, {16, 0}}, fall);
        return p;
    }();
    return patterns;
}

int DefaultPadLookup(short playerId, int team) { return MatchQuery::GetPlayerPadIndex(playerId, team); }
PadLookup s_PadLookup = DefaultPadLookup;

// The local vibration player of a pad, or -1. A network match's pads are
// routed by the network game, which carries no vibration message yet:
// nothing is played there.
int RouteVibration(int pad) {
    // Callers index the eight vibration players with the result, so a pad outside 0-7 must end
    // here.
    if (pad < 0 || pad >= 8) return -1;
    if (gMatchData.m_NetworkGame) return -1;
    return pad;
}

void PlayOnPad(int pad, int pattern) {
    const int player = RouteVibration(pad);
    if (player < 0 || !gController.m_Vibration[player].m_Enabled) return;
    StartVibrationPattern(&gController.m_Vibration[player], GetPattern(pattern));
}

// Plays on the player's pad; the routed pad (-1 for a computer player).
int PlayOnPlayer(short playerId, int team, int pattern) {
    const int pad = s_PadLookup(playerId, team);
    // Checked here as well as in PlayOnPad so that the caller learns that nobody local was
    // reached. A pad with its vibration switched off still counts as reached.
    if (RouteVibration(pad) < 0) return -1;
    PlayOnPad(pad, pattern);
    return pad;
}

void OnBallControl(const void* event) {
    // Outcomes 0-3 are felt; the follow-up and slow touches (4, 5) are not.
    const auto* e = static_cast<const BallControlEventRecord*>(event);
    if (e && e->code >= 0 && e->code <= 3) PlayOnPlayer(e->player, std::uint8_t(e->side), 1);
}

void OnKick(const void* event) {
    const auto* e = static_cast<const PlayEventRecord*>(event);
    if (!e) return;
    // The speed picks one of three neighbouring patterns. At 20.0 the step is 1, so code 0 plays 6
    // and code 1 plays 3; exactly 15.0 already gives step 1 and exactly 27.0 step 2.
    const int step = e->kickSpeed < 15.0f ? 0 : e->kickSpeed < 27.0f ? 1 : 2;
    // Stays -1 for codes without a case, such as 3 and 14, and then nothing is played.
    int pattern = -1;
    switch (e->code) {
        case 0: case 2: case 4: case 5: case 7: case 9: case 10: case 20: pattern = 5 + step; break;
        case 1: case 6: case 15: case 16: case 21: case 22: case 23: case 26: pattern = 2 + step; break;
        case 8: pattern = 8; break;
        case 11: pattern = 9; break;
        case 12: pattern = 11; break;
        case 13: pattern = 12; break;
        case 17: case 18: case 19: case 24: case 25: pattern = 10; break;
        default: break;
    }
    if (pattern >= 0) PlayOnPlayer(e->player, e->side, pattern);
}

void OnTackle(const void* event) {
    const auto* e = static_cast<const TackleEvent*>(event);
    // The grade less one indexes the four-entry tables below, so other grades must be turned away
    // first.
    if (!e || e->m_Grade < 1 || e->m_Grade > 4) return;
    // First pattern by grade 1-4; the second player's is the next one.
    static const int kStanding[4] = {19, 23, 15, 27};  // kinds 0 and 1
    static const int kSliding[4] = {17, 21, 13, 25};   // kind 2
    int first;
    if (e->m_Kind == 0 || e->m_Kind == 1) first = kStanding[e->m_Grade - 1];
    else if (e->m_Kind == 2) first = kSliding[e->m_Grade - 1];
    else return;
    // The second player, on the opposite team, is tried only when the first was reached. For kind
    // 0 and grade 2 the first feels 23 and the second 24.
    if (PlayOnPlayer(e->m_PlayerId, e->m_Team, first) < 0) return;
    PlayOnPlayer(e->m_OtherPlayerId, 1 - e->m_Team, first + 1);
}

void OnInjury(const void* event) {
    const auto* e = static_cast<const PlayerInjuredEvent*>(event);
    if (e && e->m_Injured) PlayOnPlayer(e->m_PlayerId, e->m_Side, 29);
}

void OnPlayerState(const void* event) {
    const auto* e = static_cast<const PlayerStateEvent*>(event);
    if (!e) return;
    if (e->m_State == 4) PlayOnPlayer(e->m_PlayerId, e->m_Team, 30);
    else if (e->m_State == 5 || e->m_State == 6) PlayOnPlayer(e->m_PlayerId, e->m_Team, 31);
}

void OnSideEvent(const void* event) {
    const auto* e = static_cast<const SideEvent*>(event);
    if (!e || (e->m_Team != 0 && e->m_Team != 1)) return;
    std::int32_t side;  // the pads' team: 0 home, 2 away
    // Kind 1 is felt by the side opposite the event's team, the other kinds by that team itself:
    // team 1 with kind 1 shakes the home pads, with kind 2 the away pads.
    if (e->m_Kind == 1) side = e->m_Team == 1 ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY;
    else if (e->m_Kind == 2 || e->m_Kind == 8 || e->m_Kind == 9)
        side = e->m_Team == 0 ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY;
    else return;
    for (int pad = 0; pad < 8; ++pad)
        if (gMatchData.GetPadTeam(pad) == side) PlayOnPad(pad, 32);
}

void OnStop(const void* event) {
    const auto* word = static_cast<const std::int32_t*>(event);
    // The event is a bare 32-bit word, and only the value 0 stops the vibration.
    if (word && *word == 0) StopAllVibration();
}

}  // namespace

// Returns null outside 0-32. The bytes belong to static storage, so the caller must not free them.
const std::uint8_t* GetPattern(int index) {
    if (index == 0) return kSwitchOnPattern;
    if (index < 1 || index > 32) return nullptr;
    return Patterns()[std::size_t(index)].data();
}

// A null lookup restores the match engine's query, so PlayOnPlayer always has a function to call.
void SetPadLookup(PadLookup lookup) { s_PadLookup = lookup ? lookup : DefaultPadLookup; }

}  // namespace GameEventVibration

void RegisterGameEventVibration() {
    using namespace GameEventVibration;
    // Comes before the subscriptions, so that no handler can start a pattern on a player not yet
    // initialised.
    InitVibration();
    const std::pair<HandlerList*, void (*)(const void*)> handlers[] = {
        {&gEventManager.m_BallControlEvents, OnBallControl}, {&gEventManager.m_KickEvents, OnKick},
        {&gEventManager.m_TackleEvents, OnTackle},           {&gEventManager.m_InjuryEvents, OnInjury},
        {&gEventManager.m_PlayerStateEvents, OnPlayerState}, {&gEventManager.m_SideEvents, OnSideEvent},
        {&gEventManager.m_StopEvents, OnStop},
    };
    for (const auto& [list, function] : handlers) {
        StorableHandler holder;
        StorableHandlerMaker::ConstructFunctionHandler(holder, function);
        HandlerList::Add(*list, holder);
    }
}
