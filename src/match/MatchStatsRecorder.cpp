/*
 * Turns match events into player record stats, administration counters and, in a challenge match,
 * a weighted tally. The constructor hooks one handler to each event list; a handler casts the
 * untyped event, drops teams other than 0 and 1 where the event names one, finds the player by id
 * and adds to his record. Handlers share two pieces of state: the player who just received the
 * ball, set by one event and credited or dropped by a later one, and the kind of the last kick.
 * Possession is counted apart from the events, by a per-frame call. The score is worked out only
 * on request, from the tally and the administration's counters.
 */
#include "match/MatchStatsRecorder.h"

#include "gamedata/records/PlayerMatchStats.h"
#include "foundation/Clock.h"
#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "match/MatchClock.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchPresentationLink.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "match/VibrationEventRecords.h"
#include "matchai/onball/ShotOutcomeRecord.h"

#include <cmath>
#include <new>

MatchStatsRecorder* MatchStatsRecorder::ms_pInstance = nullptr;

namespace {

using Stat = PlayerMatchStats::StatType;

constexpr int kSecondTeam = 1;
constexpr int kFirstTeam = 0;
// The match flow's code for the end of the match.
constexpr int kEndOfMatchCode = 14;
constexpr int kChallengeGameMode = 4;

// A null player, or one without a record, is skipped silently, which is why the handlers pass on
// the result of a player lookup without testing it.
void Add(const AiPlayer* player, int type)
{
    if (PlayerMatchStats* record = MatchRecordOf(player)) {
        record->AddStatByType(type);
    }
}

AiPlayer* RecorderFindPlayer(int team, int id)
{
    const AiTeam* t = MatchTeamOf(team);
    return t != nullptr && id >= 0 ? t->FindPlayerById(id, 1) : nullptr;
}

// The first player of the team's opponents (their goalkeeper).
AiPlayer* OpposingFirstPlayer(int team)
{
    const AiTeam* opponents = MatchTeamOf(1 - team);
    return opponents != nullptr && opponents->players.size() > 0 ? opponents->players[0] : nullptr;
}

// Gives -1 for a null player or an index outside 0-10, because the per-slot arrays hold 11 entries
// per team. Callers must test the result before they index with it.
int SlotOf(const AiPlayer* player)
{
    return player != nullptr && player->index >= 0 && player->index < 11 ? player->index : -1;
}

bool ValidTeam(int team) { return team == 0 || team == 1; }

// Without a match world the result is the origin, so the handlers can ask for a position at any
// time; on the challenge grid the origin falls in the middle zone, 2.
Vec4 BallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

const AiPlayerAction* LastBallAction()
{
    const AiGame* game = gAiGame;
    return game != nullptr && game->ball != nullptr ? game->ball->history.At(0) : nullptr;
}

AiPlayer* BallFocusCharacter() { return gAiGame != nullptr ? gAiGame->GetBallLastToucher() : nullptr; }

float DistanceXZ(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The minute at which a player leaving now is closed: the displayed minute,
// at most the end of the current period's regular time.
int LeavingMinute()
{
    const MatchClock* clock = MatchClock::Instance();
    const int minute = clock != nullptr ? clock->minutes : 0;
    const int end = gMatchAdmin.GetPeriodEndMinute();
    return minute < end ? minute : end;
}

void Feed(int value, int count)
{
    MatchPresentationLink::AccumulateChallengeCode(value, count);
}

// Sums the good-pass stat over the side's records, skipping null ones, and cuts the total to 16
// bits on return.
std::uint16_t CompletedPasses(int side)
{
    unsigned sum = 0;
    for (int i = 0; i < gMatchAdmin.GetRecordCount(side); ++i) {
        if (const PlayerMatchStats* record = gMatchAdmin.GetRecord(side, i)) {
            sum += record->GetStatByType(PlayerMatchStats::STAT_GOOD_PASSES);
        }
    }
    return static_cast<std::uint16_t>(sum);
}

}  // namespace

PlayerMatchStats* MatchRecordOf(const AiPlayer* player)
{
    if (player == nullptr || player->team == nullptr || !ValidTeam(player->team->index)) {
        return nullptr;
    }
    return gMatchManager.GetTeamManager(player->team->index).GetPlayerData(static_cast<short>(player->id));
}

// Searches by the team's own index and not by its place in the array, so the result does not
// depend on the order in which the teams are stored.
AiTeam* MatchTeamOf(int index)
{
    const AiGame* game = gAiGame;
    if (game == nullptr || !ValidTeam(index)) {
        return nullptr;
    }
    for (AiTeam* team : game->teams) {
        if (team != nullptr && team->index == index) {
            return team;
        }
    }
    return nullptr;
}

// ---- the challenge tally

const int ChallengeTally::kWeights[kRows][kZones] = {
    {7, 7, 6, 6, 4},         {3, 5, 6, 7, 9},         {1, 3, 4, 7, 8},      {1, 3, 4, 6, 8},
    {1, 4, 5, 8, 9},         {1, 3, 4, 6, 8},         {1, 3, 4, 8, 9},      {8, 5, 5, 4, 3},
    {10, 6, 6, 4, 3},        {10, 5, 6, 4, 2},        {-2, -2, -2, -2, -2}, {-7, -5, -3, -3, -2},
    {-7, -5, -5, -3, -3},    {9, 8, 5, 4, 6},         {-12, -10, -10, -7, -7},
    {-20, -18, -18, -12, -12}, {-6, -3, -3, -1, -3},  {5, 7, 8, 9, 12},
};

void ChallengeTally::Reset()
{
    for (std::int16_t& c : counters) {
        c = 0;
    }
}

// An index outside 0-11 is dropped. OnGoal relies on the numbering, since it passes shot classes 3
// to 8 straight in as indexes.
void ChallengeTally::AddSingle(int index)
{
    if (index >= 0 && index < kSingles) {
        counters[index] = static_cast<std::int16_t>(counters[index] + 1);
    }
}

void ChallengeTally::AddGrid(int row, int zone)
{
    if (row >= 0 && row < kRows && zone >= 0 && zone < kZones) {
        // The grid lies behind the 12 single counters, row after row: row 14, zone 2 is counter 12
        // + 14 * 5 + 2 = 84 of 102. Grid() reads with the same formula, so the two must change
        // together.
        std::int16_t& c = counters[kSingles + row * kZones + zone];
        c = static_cast<std::int16_t>(c + 1);
    }
}

// Each call feeds the whole list of items to the accumulator again, so a second call is not free
// of effects even though the method is const. The order of the add calls is the order in which the
// items are fed.
int ChallengeTally::ComputeScore() const
{
    int points = 0;
    auto add = [&points](int weight, int count) {
        points += weight * count;
        Feed(weight, count);
    };
    static const int kSingleWeights[kSingles] = {30, 20, 25, 25, 30, 35, 30, 20, 50, 8, 0, 8};
    for (int i = 0; i < kSingles; ++i) {
        // Single 10 has weight 0 and is left out altogether: adding it would not change the
        // points, but it would put one more item into the fed sequence.
        if (i != 10) {
            add(kSingleWeights[i], Single(i));
        }
    }
    add(6, gMatchAdmin.GetTeamShotsOnTarget(kSecondTeam));
    add(8, CompletedPasses(kSecondTeam));
    add(12, gMatchAdmin.GetTeamOffsides(kSecondTeam));
    add(-4, gMatchAdmin.GetTeamOffsides(kFirstTeam));
    add(-30, gMatchAdmin.m_HomeGoals);
    add(6, gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_FIRST_INCIDENT_PAIR + kSecondTeam]);
    add(-6, gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_FIRST_INCIDENT_PAIR + kFirstTeam]);
    // Zones form the outer loop, so the items are fed zone by zone. Rows 14 and 15 wait for the
    // loop below, which must also find out whether they are empty.
    for (int zone = 0; zone < kZones; ++zone) {
        for (int row = 0; row < kRows; ++row) {
            if (row != 14 && row != 15) {
                add(kWeights[row][zone], Grid(row, zone));
            }
        }
    }
    // A clean record in the booking and sending-off rows earns a bonus.
    for (const int row : {14, 15}) {
        bool any = false;
        for (int zone = 0; zone < kZones; ++zone) {
            add(kWeights[row][zone], Grid(row, zone));
            any = any || Grid(row, zone) != 0;
        }
        // An empty row 14 earns 8 points and an empty row 15 earns 5. One booking in zone 4
        // therefore costs 7 points and forfeits the 8 as well, a difference of 15.
        if (!any) {
            add(row == 14 ? 8 : 5, 1);
        }
    }
    Feed(0, 100);
    // A frame rate that is not positive is replaced by 50, which keeps the division below from
    // dividing by zero.
    const int fps = FramesPerSecond > 0 ? FramesPerSecond : 50;
    // The integer division comes first, so only whole seconds count: at 50 frames per second both
    // 1250 and 1299 frames make 25 seconds, worth 100.
    const int possession = gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_AWAY_POSSESSION] / fps * 4;
    Feed(possession, 1);
    // Possession is added after the scaling by 100: 12 points and a possession value of 100 give
    // 1300, while -3 points and the same possession give -200, which is returned as 0.
    const int score = points * 100 + possession;
    return score < 0 ? 0 : score;
}

// ---- the recorder

MatchStatsRecorder::MatchStatsRecorder()
{
    // The tally has to be settled before Reset, which clears it, and before Subscribe, after which
    // events can arrive. If the allocation fails the pointer stays null and the recorder works as
    // in an ordinary match.
    if (gMatchData.m_GameMode == kChallengeGameMode) {
        tally = new (std::nothrow) ChallengeTally;
    }
    Reset();
    Subscribe(false);
}

MatchStatsRecorder::~MatchStatsRecorder()
{
    // The handlers come off the lists before the tally is deleted; in the other order an event
    // could still reach a handler that uses freed memory.
    Subscribe(true);
    delete tally;
}

// A second call returns the existing recorder, whose tally still follows the game mode read when
// it was made. The result is null if the allocation fails.
MatchStatsRecorder* MatchStatsRecorder::Create()
{
    if (ms_pInstance == nullptr) {
        ms_pInstance = new (std::nothrow) MatchStatsRecorder;
    }
    return ms_pInstance;
}

void MatchStatsRecorder::Destroy()
{
    // Deleting a null pointer does nothing, so a call without a recorder is harmless. Clearing the
    // pointer afterwards lets Create make a new one.
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

void MatchStatsRecorder::Subscribe(bool remove)
{
    using Handler = void (MatchStatsRecorder::*)(const void*);
    // One table serves both directions, so a row added here is subscribed and removed alike. Two
    // of the lists lead to OnMatchFlow, which goes by the code in the event.
    const struct {
        HandlerList* list;
        Handler handler;
    } kSubscriptions[] = {
        {&gEventManager.m_TackleEvents, &MatchStatsRecorder::OnTackle},
        {&gEventManager.m_BallEvents, &MatchStatsRecorder::OnBall},
        {&gEventManager.m_PresentationEvents, &MatchStatsRecorder::OnPresentation},
        {&gEventManager.m_IncidentEvents, &MatchStatsRecorder::OnIncident},
        {&gEventManager.m_BallPlayedEvents, &MatchStatsRecorder::OnBallPlayed},
        {&gEventManager.m_ShotResultEvents, &MatchStatsRecorder::OnGoal},
        {&gEventManager.m_StatsKickEvents, &MatchStatsRecorder::OnKick},
        {&gEventManager.m_SubstitutionEvents, &MatchStatsRecorder::OnSubstitution},
        // The match flow: the period ends, and the end of the match among
        // the program events.
        {&gEventManager.m_PeriodEvents, &MatchStatsRecorder::OnMatchFlow},
        {&gEventManager.m_ProgramEvents, &MatchStatsRecorder::OnMatchFlow},
    };
    for (const auto& s : kSubscriptions) {
        // The holder is built anew on each pass, so Remove gets a fresh one for the same object
        // and method, not the one that was handed to Add.
        StorableHandler holder;
        StorableHandlerMaker::ConstructHandlerImpl(holder, this, s.handler);
        if (remove) {
            HandlerList::Remove(*s.list, holder);
        } else {
            HandlerList::Add(*s.list, holder);
        }
    }
}

// Clears only what the recorder itself holds; the player records and the administration's counters
// keep their values. The saved pending position can stay, as it is read only while a player is
// pending.
void MatchStatsRecorder::Reset()
{
    if (tally != nullptr) {
        tally->Reset();
    }
    for (int team = 0; team < 2; ++team) {
        for (int slot = 0; slot < 11; ++slot) {
            goalKind8Count[team][slot] = 0;
            goalKind6Count[team][slot] = 0;
            kickCount[team][slot] = 0;
            foulCount[team][slot] = 0;
        }
    }
    tackleTally[0] = TeamTackleTally{};
    tackleTally[1] = TeamTackleTally{};
    passPositions.clear();
    lastKickKind = 0;
    pendingPlayer = nullptr;
}

void MatchStatsRecorder::CountPossession()
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->GetGameStateId() != AiClassId::GSNORMALPLAY) {
        return;
    }
    // The territory: the frames of play with the ball in the third the
    // home side attacks, the third the away side attacks, and the middle.
    const Pitch* pitch = Pitch::Instance();
    if (pitch != nullptr && game->teams[0] != nullptr) {
        const int third = pitch->GetThird(BallPosition(), game->teams[0]->end & 1);
        // Third 2 goes to counter 0, third 0 to counter 1 and anything else to counter 2. Like the
        // possession counters, these stop at 65535.
        std::uint16_t& count = gMatchAdmin.m_TerritoryCounts[third == 2 ? 0 : third == 0 ? 1 : 2];
        if (count < 0xffff) {
            ++count;
        }
    }
    const int side = game->lastPossessionTeam;
    // This test comes after the territory count on purpose of order: a frame in which neither side
    // has possession still counts for territory.
    if (!ValidTeam(side)) {
        return;
    }
    // The 16-bit counter holds at its top rather than wrap back to 0 in a
    // long match.
    std::uint16_t& frames = gMatchAdmin.m_EngineCounters[side == 0 ? MatchAdmin::COUNTER_HOME_POSSESSION
                                                                   : MatchAdmin::COUNTER_AWAY_POSSESSION];
    // At 50 frames per second the top of 65535 is reached after about 21 minutes 50 seconds of
    // possession.
    if (frames < 0xffff) {
        ++frames;
    }
}

int MatchStatsRecorder::GetChallengeScore() const { return tally != nullptr ? tally->ComputeScore() : 0; }

// The value replaces whatever the stat held before, so this call must come before
// RecordBookingInjury, whose addition it would otherwise wipe out.
void MatchStatsRecorder::RecordTackleInjury(AiPlayer* player, int tackleClassId)
{
    PlayerMatchStats* record = MatchRecordOf(player);
    if (record == nullptr) {
        return;
    }
    int value = 2;
    if (tackleClassId == AiClassId::PABLOCKTACKLE) {
        value = 1;
    } else if (tackleClassId == AiClassId::PASLIDETACKLE) {
        value = 3;
    } else if (tackleClassId == AiClassId::PADELIBERATEFOUL) {
        value = 4;
    }
    record->SetStatByType(PlayerMatchStats::STAT_INJURY, unsigned(value));
}

void MatchStatsRecorder::RecordBookingInjury(AiPlayer* player)
{
    if (PlayerMatchStats* record = MatchRecordOf(player)) {
        // Adds to the present value: after a slide tackle, 3 becomes 7. A further call would add
        // another 4.
        record->SetStatByType(PlayerMatchStats::STAT_INJURY, 4 + record->GetStatByType(PlayerMatchStats::STAT_INJURY));
    }
}

int MatchStatsRecorder::CountGoalKind8() const
{
    int sum = 0;
    for (const auto& team : goalKind8Count) {
        for (const std::uint8_t count : team) {
            sum += count;
        }
    }
    return sum;
}

int MatchStatsRecorder::ChallengeZoneOf(const Vec4& position) const
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr) {
        // Without a pitch the middle zone is reported, so an event is still counted.
        return 2;
    }
    const AiTeam* second = MatchTeamOf(kSecondTeam);
    // Mirrors the length axis when the second team's end is 1, so that a zone keeps its meaning
    // for that team whichever end it has. The absolute z below folds both wings into one.
    const float x = second != nullptr && second->end == 1 ? -position.x : position.x;
    const float z = std::fabs(position.z);
    const PitchPenaltyArea& area = pitch->penaltyAreas[0];
    const float halfWidth = std::fabs(area.halfWidth);
    // The penalty-area zones reach 1.4 penalty-area depths in from each
    // goal line.
    const float limit = pitch->length * 0.5f - 1.4f * area.depth;
    if (x < -limit && z < halfWidth) return 0;
    if (x > limit && z < halfWidth) return 4;
    if (x < 0.0f && z > halfWidth) return 1;
    if (x > 0.0f && z > halfWidth) return 3;
    return 2;
}

// Handlers may call this in any game mode, since it does nothing without a tally. Code that calls
// the tally directly has to make that test itself.
void MatchStatsRecorder::AddGrid(int row, const Vec4& position)
{
    if (tally != nullptr) {
        tally->AddGrid(row, ChallengeZoneOf(position));
    }
}

void MatchStatsRecorder::CountPassKind(int kind, const Vec4& position)
{
    // Kind 3, for example, goes to row 6, where an entry in zone 4 is worth 9 points. Kinds
    // outside 0-4 are not counted.
    static const int kRowOfKind[5] = {5, 2, 4, 6, 3};
    if (kind >= 0 && kind < 5) {
        AddGrid(kRowOfKind[kind], position);
    }
}

void MatchStatsRecorder::SettlePending(int statType)
{
    // The distance runs from where the player stood when he became pending and must exceed 2 m.
    // After 1.5 m he gets no credit, yet he stops being pending all the same, so one reception
    // gives at most one credit.
    if (pendingPlayer != nullptr && DistanceXZ(pendingPlayer->GetPosition(), pendingPosition) > kDribbleDistance) {
        Add(pendingPlayer, statType);
    }
    pendingPlayer = nullptr;
}

void MatchStatsRecorder::MakePending(AiPlayer* candidate)
{
    // A player who is already pending keeps his first position, so his distance goes on growing
    // over repeated events. A null candidate leaves the present one in place, and a new one
    // replaces him without any credit.
    if (candidate != nullptr && candidate != pendingPlayer) {
        pendingPlayer = candidate;
        pendingPosition = candidate->GetPosition();
    }
}

void MatchStatsRecorder::LeaveMatch(AiPlayer* player)
{
    if (PlayerMatchStats* record = MatchRecordOf(player)) {
        record->SetMinutesPlayedUntil(LeavingMinute());
    }
    // The team manager hears of the sending-off from the incident itself.
    // A team left with no more players than pads gives his pad back.
    const AiTeam* team = player != nullptr ? player->team : nullptr;
    // A team can be non-null only when the player is, so reading his pad here is sound.
    if (team == nullptr || player->pad == nullptr) {
        return;
    }
    const std::int32_t padTeam = team->index == 0 ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY;
    int pads = 0;
    for (int pad = 0; pad < MatchData::kPads; ++pad) {
        pads += gMatchData.GetPadTeam(pad) == padTeam ? 1 : 0;
    }
    // The size less one leaves out the departing player. With two pads, a team of 3 keeps 2
    // players and his pad is released; a team of 4 keeps 3 and the pad stays with the team.
    if (team->players.size() - 1 <= pads) {
        gMatchData.SetPadTeam(player->pad->padIndex, MatchData::PAD_TEAM_NONE);
    }
}

void MatchStatsRecorder::CountTackleAttempt(int team, int kindIndex)
{
    if (team < 0 || team > 1) {
        return;
    }
    ++tackleTally[team].attempts;
    // An attempt of an unknown kind still counts in the total, so the kinds may add up to less
    // than the attempts.
    if (kindIndex >= 0 && kindIndex < TeamTackleTally::kKinds) {
        ++tackleTally[team].kinds[kindIndex];
    }
}

void MatchStatsRecorder::CountTackleFoul(int team)
{
    if (team >= 0 && team <= 1) {
        ++tackleTally[team].fouls;
    }
}

void MatchStatsRecorder::CountTackleMiss(int team)
{
    if (team >= 0 && team <= 1) {
        ++tackleTally[team].misses;
    }
}

const TeamTackleTally& MatchStatsRecorder::GetTackleTally(int team) const
{
    // An invalid team gets a shared tally of zeros, so the caller always has a valid reference.
    // For teams 0 and 1 the reference is to the live counters, which go on changing.
    static const TeamTackleTally kNone;
    return team >= 0 && team <= 1 ? tackleTally[team] : kNone;
}

void MatchStatsRecorder::OnTackle(const void* event)
{
    const auto* e = static_cast<const TackleEvent*>(event);
    if (e == nullptr || !ValidTeam(e->m_Team)) {
        return;
    }
    const AiPlayer* player = RecorderFindPlayer(e->m_Team, e->m_PlayerId);
    const Vec4 ball = BallPosition();
    if (e->m_Kind == 2) {
        Add(player, PlayerMatchStats::STAT_TACKLES_WON);
        if (e->m_Team == kSecondTeam) {
            // Grades 1, 2 and 3 go to rows 8, 9 and 7. The -1 only fills the place of grade 0,
            // which the test below keeps out.
            static const int kRowOfKind[4] = {-1, 8, 9, 7};
            if (e->m_Grade >= 1 && e->m_Grade <= 3) AddGrid(kRowOfKind[e->m_Grade], ball);
        } else {
            // Row 11 has negative weights, so a tackle won by the first team costs the second team
            // points.
            AddGrid(11, ball);
        }
    } else {
        Add(player, PlayerMatchStats::STAT_TACKLES_LOST);
        if (e->m_Team == kSecondTeam) AddGrid(10, ball);
    }
    // The player the tackle was aimed at, when he had just received the
    // ball, beat it once he got more than 2 m away with the ball.
    if (pendingPlayer != nullptr && pendingPlayer == RecorderFindPlayer(1 - e->m_Team, e->m_OtherPlayerId)) {
        SettlePending(PlayerMatchStats::STAT_BAD_DRIBBLES);
    }
}

void MatchStatsRecorder::OnBall(const void* event)
{
    // The net holding the ball ends no dribble: the ball went in or past.
    const auto* e = static_cast<const BallEventRecord*>(event);
    if (e != nullptr && e->code == BallEventRecord::kNet) {
        return;
    }
    // A null event also gets here and settles the pending player, as only a net event is held back
    // above.
    SettlePending(PlayerMatchStats::STAT_GOOD_DRIBBLES);
}

// The pending player is dropped without a credit, however far he has moved.
void MatchStatsRecorder::OnPresentation(const void*) { pendingPlayer = nullptr; }

void MatchStatsRecorder::OnIncident(const void* event)
{
    const auto* e = static_cast<const IncidentReport*>(event);
    if (e == nullptr || !ValidTeam(e->teamIndex) || e->decision == 0 || e->decision == 1) {
        return;
    }
    const int team = e->teamIndex;
    const int kind = e->eventKind;
    // A goal names no player record.
    AiPlayer* player = kind != 7 ? RecorderFindPlayer(team, e->playerId) : nullptr;
    const Vec4 ball = BallPosition();
    const bool second = team == kSecondTeam;
    // One report passes through both switches: the decision gives the cards, the kind gives the
    // offence. Decision 3 with kind 4 adds a yellow card and a foul to the same player.
    switch (e->decision) {
    case 3:
        Add(player, PlayerMatchStats::STAT_YELLOW_CARDS);
        if (second) AddGrid(14, ball);
        break;
    case 4:
        Add(player, PlayerMatchStats::STAT_YELLOW_CARDS);
        // This sending-off counts as a yellow card too, but on the grid it goes to row 15 only,
        // not to the booking row 14.
        Add(player, PlayerMatchStats::STAT_SECOND_YELLOW_SENDINGS_OFF);
        if (second) AddGrid(15, ball);
        LeaveMatch(player);
        break;
    case 5:
    case 9:
        Add(player, PlayerMatchStats::STAT_RED_CARDS);
        if (second) AddGrid(15, ball);
        LeaveMatch(player);
        break;
    case 6: {
        std::uint16_t& counter = gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_FIRST_INCIDENT_PAIR + team];
        counter = static_cast<std::uint16_t>(counter + 1);
        // The corner goes to the side that did not put the ball out.
        std::uint16_t& corners = gMatchAdmin.m_CornerCounts[1 - team];
        corners = static_cast<std::uint16_t>(corners + 1);
        break;
    }
    default:
        break;
    }
    switch (kind) {
    case 1:
        Add(player, PlayerMatchStats::STAT_OFFSIDES);
        break;
    case 2:
        Add(player, PlayerMatchStats::STAT_FOULS);
        if (const int slot = SlotOf(player); slot >= 0) ++foulCount[team][slot];
        break;
    case 3:
        Add(player, PlayerMatchStats::STAT_FOULS);
        if (const int slot = SlotOf(RecorderFindPlayer(1 - team, e->secondPlayerId)); slot >= 0) ++foulCount[team][slot];
        break;
    case 4:
    case 5:
    case 8:
        Add(player, PlayerMatchStats::STAT_FOULS);
        if (second) AddGrid(12, ball);
        break;
    case 6: {
        std::uint16_t& counter = gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_SECOND_INCIDENT_PAIR + team];
        counter = static_cast<std::uint16_t>(counter + 1);
        break;
    }
    default:
        break;
    }
    // With the flag clear, these first-team incidents bring the second team a row 17 entry, worth
    // 5 to 12 points by zone. With it set, single 11 counts instead, worth 8 wherever it happened
    // and whatever the kind.
    if ((kind == 1 || kind == 2 || kind == 3 || kind == 6) && team == kFirstTeam && e->flag == 0) {
        AddGrid(17, ball);
    }
    if (e->flag != 0 && !second && tally != nullptr) {
        tally->AddSingle(11);
    }
}

void MatchStatsRecorder::OnBallPlayed(const void* event)
{
    const auto* e = static_cast<const BallPlayedEvent*>(event);
    if (e == nullptr || !ValidTeam(e->team)) {
        return;
    }
    const int team = e->team;
    const bool second = team == kSecondTeam;
    AiPlayer* player = RecorderFindPlayer(team, e->playerId);
    const AiPlayerAction* last = LastBallAction();
    // Goes by the class of the ball's history entry 0. A keeper's pass is counted in its own stat
    // on top of the ordinary pass stat.
    const bool keeperPass = last != nullptr && (IsA(last, AiClassId::PAKEEPERGROUNDPASS) != 0 ||
                                                IsA(last, AiClassId::PAKEEPERAIRPASS) != 0);
    const Vec4 ball = BallPosition();
    AiPlayer* candidate = nullptr;
    // A ball lost to the first team with the flag set counts for the second
    // team's grid, and the first team's player on the ball is followed.
    auto lost = [&] {
        // Row 16 has negative weights and row 13 positive ones, so a lost ball costs or earns
        // points depending on which team lost it.
        if (second) {
            AddGrid(16, ball);
        } else if (e->flag != 0) {
            AddGrid(13, ball);
            candidate = BallFocusCharacter();
        }
    };
    switch (e->type) {
    case 0:
    case 2:
        Add(player, PlayerMatchStats::STAT_GOOD_PASSES);
        if (keeperPass) Add(player, 22);
        if (second) AddGrid(e->type == 0 ? 1 : 0, ball);
        candidate = RecorderFindPlayer(team, e->receiverId);
        // The list grows with good passes of either team and is emptied by a bad one; crosses
        // leave it alone.
        passPositions.push_back(ball);
        break;
    case 1:
    case 3:
        Add(player, PlayerMatchStats::STAT_BAD_PASSES);
        if (keeperPass) Add(player, 23);
        lost();
        passPositions.clear();
        break;
    case 4:
        Add(player, PlayerMatchStats::STAT_GOOD_CROSSES);
        candidate = RecorderFindPlayer(team, e->receiverId);
        break;
    case 5:
        Add(player, PlayerMatchStats::STAT_BAD_CROSSES);
        lost();
        break;
    case 6:
        // Uses the kind stored by OnKick, so the kick event has to arrive first. There is no team
        // test here, unlike in OnKick.
        CountPassKind(lastKickKind, ball);
        candidate = BallFocusCharacter();
        break;
    default:
        break;
    }
    MakePending(candidate);
}

void MatchStatsRecorder::OnGoal(const void* event)
{
    const auto* e = static_cast<const ShotOutcomeRecord*>(event);
    if (e == nullptr || !ValidTeam(e->team)) {
        return;
    }
    // The kind is the shot's class, the flag says a penalty was taken.
    const int code = e->code;
    const int team = e->team;
    const int kind = e->shotClass;
    const int flag = e->setPiece;
    AiPlayer* scorer = RecorderFindPlayer(team, e->shooterId);
    AiPlayer* keeper = OpposingFirstPlayer(team);
    // A shot counts once: a later outcome of it (saved, then wide or in)
    // adds only the goal.
    const bool repeated = e->repeated != 0;
    if (repeated && code != 2 && code != 8 && code != 9) {
        return;
    }
    switch (code) {
    case 1:
        Add(keeper, PlayerMatchStats::STAT_GOALS_CONCEDED);
        // Code 1 credits no scorer. Coming from the first team, it counts in single 0, worth 30
        // points.
        if (team == kFirstTeam && tally != nullptr) tally->AddSingle(0);
        break;
    case 2:
    case 8:
    case 9: {
        Add(scorer, PlayerMatchStats::STAT_GOALS);
        // A save followed by a goal shows the rule: code 4 adds the shot on target, then code 2
        // with the repeat mark adds the goal and the goal conceded, but no second shot.
        if (!repeated) Add(scorer, PlayerMatchStats::STAT_SHOTS_ON_TARGET);
        Add(keeper, PlayerMatchStats::STAT_GOALS_CONCEDED);
        if (flag == 0 && gAiGame != nullptr && gAiGame->ball != nullptr) {
            // The assist: the latest earlier toucher of the scorer's team.
            const AiPlayer* assist = gAiGame->ball->history.AssistFor(scorer, MatchTeamOf(team));
            Add(assist, PlayerMatchStats::STAT_ASSISTS);
        }
        // Classes 3 to 8 are their own counter index, so a class 8 goal lands in single 8, worth
        // 50 points. Flagged goals of class 1 or 2 share single 1, and a class 1 goal without the
        // flag is not tallied.
        if (team == kSecondTeam && tally != nullptr && kind >= 1 && kind <= 8) {
            if (kind == 1) {
                if (flag != 0) tally->AddSingle(1);
            } else if (kind == 2) {
                tally->AddSingle(flag != 0 ? 1 : 2);
            } else {
                tally->AddSingle(kind);
            }
        }
        break;
    }
    case 3:
    case 10:
        Add(scorer, PlayerMatchStats::STAT_SHOTS_OFF_TARGET);
        break;
    case 4:
        Add(scorer, PlayerMatchStats::STAT_SHOTS_ON_TARGET);
        Add(keeper, 20);
        if (team == kFirstTeam && flag != 0 && tally != nullptr) tally->AddSingle(9);
        break;
    default:
        break;
    }
    // Runs for whatever outcome got past the repeat test, so shots that did not go in are counted
    // by class as well.
    if (const int slot = SlotOf(scorer); slot >= 0) {
        if (kind == 8) ++goalKind8Count[team][slot];
        if (kind == 6) ++goalKind6Count[team][slot];
    }
}

void MatchStatsRecorder::OnKick(const void* event)
{
    const auto* e = static_cast<const StatsKickEvent*>(event);
    if (e == nullptr || !ValidTeam(e->team)) {
        return;
    }
    if (const int slot = SlotOf(RecorderFindPlayer(e->team, e->playerId)); slot >= 0) {
        ++kickCount[e->team][slot];
    }
    // Kept for both teams, because a later ball-played event of type 6 reads it; only the second
    // team's kick is put on the grid at once.
    lastKickKind = e->kind;
    lastKickPosition = BallPosition();
    if (e->team == kSecondTeam) {
        CountPassKind(e->kind, lastKickPosition);
    }
}

void MatchStatsRecorder::OnSubstitution(const void*)
{
    // Read once, so that both players of a change get the same minute: at 60, one player's time
    // ends at 60 and the other's starts there.
    const int minute = LeavingMinute();
    pendingPlayer = nullptr;
    for (int side = 0; side < 2; ++side) {
        TeamManager& manager = gMatchManager.GetTeamManager(side);
        for (const SubstitutionRecord* sub : manager.GetRequestedSubstitutions()) {
            if (sub == nullptr || sub->m_Pending == 0) continue;
            if (PlayerMatchStats* on = manager.GetPlayerData(sub->m_OnId)) on->SetStartMinute(minute);
            if (PlayerMatchStats* off = manager.GetPlayerData(sub->m_OffId)) off->SetMinutesPlayedUntil(minute);
        }
    }
}

void MatchStatsRecorder::OnMatchFlow(const void* event)
{
    const auto* code = static_cast<const std::int32_t*>(event);
    // Both subscribed lists deliver a 32-bit code here, and codes other than the end of the match
    // pass without effect.
    if (code != nullptr && *code == kEndOfMatchCode) {
        gMatchAdmin.FinalisePlayerMinutes();
    }
}
