/*
 * Runs a throw-in for both teams: who takes it, who receives, who marks, and how the thrower gets
 * the ball into his hands and picks a target. Each team has its own TrThrowIn. The restart side's
 * Enter picks taker, receivers and runners in that order into the shared chosen array, and the
 * other side's MarkReceivers reads that array once entered is set. PrThrowInTaker then goes
 * through walk, stance and hold in TakeBall over several updates, and needBall blocks the throw
 * until the hold. For the computer, ThrowInPassAssessment rates the team-mates and the best one
 * becomes the target of a PaThrowIn.
 */
#include "matchai/team/setpieces/ThrowIn.h"

#include "anim/ServerSidePlan.h"
#include "foundation/XmlNode.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiTunables.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"
#include "matchai/team/setpieces/GsSetPiece.h"

#include <algorithm>
#include <cmath>

// Shared by all assessments and null until the tunables registered in RegisterThrowInTunables are
// loaded. GetCriteria picks one of the two sets by the through flag.
RatingCurve* ThrowInPassAssessment::ms_Criteria[kCriteria] = {};
RatingCurve* ThrowInPassAssessment::ms_Through[kCriteria] = {};

namespace {

constexpr int kDefenceThird = 0;
constexpr int kMidfieldThird = 1;
constexpr int kAttackThird = 2;
constexpr int kPassingVision = 8;
constexpr float kDegToRad = 0.017453292f;

// Without a game this answers the origin, so callers need no null check of their own.
Vec4 BallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

float Distance(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Leaves height out, unlike Distance above, so a ball held or in the air measures the same as one
// on the grass.
float ThrowInGroundDistance(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The offset turned about the vertical by the angle (radians); a positive
// angle turns the line straight into the pitch towards the goal the team
// attacks once the side's signs are applied.
Vec4 Turned(const Vec4& v, float angle)
{
    // A plain rotation in x and z: the line (0, 0, 1) turned by 60 degrees becomes about (-0.87,
    // 0, 0.5). Height is dropped and w is 0, so the result is an offset to add to a point.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec4{v.x * c - v.z * s, 0.0f, v.x * s + v.z * c, 0.0f};
}

// Counts the players whose discipline is below 2. A null team gives 0 and so fails the tests for
// more than five players.
int PlayersOnPitch(const AiTeam* team)
{
    int n = 0;
    if (team != nullptr) {
        for (const AiPlayer* p : team->players) {
            if (p != nullptr && p->discipline < 2) {
                ++n;
            }
        }
    }
    return n;
}

const XmlNode* RangesOf(const XmlNode* group)
{
    return group != nullptr ? group->SelectSingleNode("RatingRanges") : nullptr;
}

// Starts the throw when it could be aimed; let go either way.
int StartIfPlanned(PaPass* pass, int planned)
{
    // The caller must hold a reference of its own, because Release gives it back here. Start has
    // to come first, while that reference still keeps the pass alive.
    if (planned != 0) {
        pass->Start();
    }
    pass->Release();
    return planned != 0 ? 1 : 0;
}

}  // namespace

// ---- the throw-in assessment ---------------------------------------------------

float ThrowInPassAssessment::Evaluate()
{
    float score = MultiplyCriteria(0, 1);
    // A through rating ends after two criteria; its third input would be 0 anyway, as GetInput
    // shows.
    if (m_through == 0) {
        ApplyCriterion(&score, 2);
    }
    rating = score;
    return score;
}

float ThrowInPassAssessment::GetInput(int criterion)
{
    // Without a thrower or his team there is no attacking direction and no opponent list, so each
    // input reads 0.
    if (m_thrower == nullptr || m_thrower->team == nullptr) {
        return 0.0f;
    }
    switch (criterion) {
        case 0: {
            // The huge start value stays when no opponent counts, so the target then rates as
            // having unlimited room.
            float nearest = 9e20f;
            if (const AiTeam* opponents = m_thrower->team->GetOpponents()) {
                for (const AiPlayer* o : opponents->players) {
                    if (o != nullptr && o->discipline < 2) {
                        nearest = std::min(nearest, Distance(o->position, m_target));
                    }
                }
            }
            return nearest;
        }
        case 1:
            // Positive means ahead of the thrower. A team with end 0 attacks towards +x: thrower
            // at x 10 and target at x 15 give +5, while with end set the same places give -5.
            return m_thrower->team->end != 0 ? m_thrower->position.x - m_target.x : m_target.x - m_thrower->position.x;
        case 2:
            return m_through != 0 ? 0.0f : ThrowInGroundDistance(m_target, m_thrower->position);
        default:
            return 0.0f;
    }
}

float ThrowInPassAssessment::GetParameter(int criterion)
{
    (void)criterion;
    // A thrower without abilities is rated as an average one, 0.5, whatever the criterion.
    return m_thrower != nullptr && m_thrower->abilities != nullptr ? m_thrower->abilities->Get(kThrowInPassing) : 0.5f;
}

void ThrowInPassAssessment::Load(const XmlNode* group) { RatingRanges::Read(RangesOf(group), ms_Criteria, kCriteria); }

void ThrowInPassAssessment::LoadThrough(const XmlNode* group)
{
    RatingRanges::Read(RangesOf(group), ms_Through, kCriteria);
}

void RegisterThrowInTunables()
{
    // Two groups feed two curve sets through separate loaders, so the team-mate and the point
    // version can be tuned apart.
    RegisterTunables("ThrowInPassAssessment", ThrowInPassAssessment::Load);
    RegisterTunables("ThruThrowInPassAssessment", ThrowInPassAssessment::LoadThrough);
}

// ---- TrThrowIn ------------------------------------------------------------------

TrThrowIn::TrThrowIn(AiTeam* owner) : TrSetPiece(owner) { SetClass(kClassId); }

int TrThrowIn::InwardDirection() const
{
    // The slot order runs across the pitch as the team sees it, so changing either the touch line
    // or the team's end flips the walk. At z -34 a team with end 0 walks up (+1) and one with end
    // set walks down (-1).
    int dir = position.z <= 0.0f ? 1 : -1;
    return team->end != 0 ? -dir : dir;
}

AiPlayer* TrThrowIn::EndPlayer(int third) const
{
    // Null comes back for missing tactics, an index outside 0 to 2 or an empty third, and callers
    // must be ready for it.
    const TeamTactics* tactics = TeamTactics::Of(team);
    if (tactics == nullptr || third < 0 || third > 2) {
        return nullptr;
    }
    // Walking inward goes up the slots: the touch line's end is the lowest
    // occupied slot, and the other way round.
    const FormationThird& t = tactics->thirds[third];
    // With +1 the search starts at slot 0, with -1 at the last slot; both begin at the ball's
    // touch line.
    const int dir = InwardDirection();
    for (int k = 0; k < FormationThird::kSlots; ++k) {
        const int i = dir > 0 ? k : FormationThird::kSlots - 1 - k;
        if (t.slots[i].player != nullptr) {
            return t.slots[i].player;
        }
    }
    return nullptr;
}

// Only the distance along x counts, and a ball exactly level with the halfway line is not in the
// own half.
bool TrThrowIn::InOwnHalf() const { return std::fabs(position.x - OwnGoalCentre().x) < TrSetPiece::HalfLength(); }

bool TrThrowIn::IsExcluded(const AiPlayer* p) const
{
    // The taker is tested here, so he must be chosen before any receiver, runner or marker is
    // looked for.
    if (p == nullptr || p == taker || p->discipline >= 2) {
        return true;
    }
    // Looks at all five entries, so a player picked as receiver or marker cannot be picked again
    // as runner or runner's marker. Stale entries would wrongly bar players, which is why Enter
    // clears the array first.
    for (const AiPlayer* c : chosen) {
        if (c == p) {
            return true;
        }
    }
    return false;
}

AiPlayer* TrThrowIn::WalkInward(AiPlayer* start, bool allowInjured) const
{
    const TeamTactics* tactics = TeamTactics::Of(team);
    AiPlayer* p = start;
    // The guard ends the walk after kSlots + 1 tries even if the neighbour links never run out.
    // The start player himself is tested first.
    for (int guard = 0; p != nullptr && guard <= FormationThird::kSlots; ++guard) {
        if (!IsExcluded(p) && (allowInjured || p->IsInjured() == 0)) {
            return p;
        }
        p = tactics != nullptr ? tactics->GetNeighbour(p, InwardDirection(), 1) : nullptr;
    }
    return nullptr;
}

// Needs n to be at most kReceivers, the size of the local array. The order of the thirds matters:
// entry i of chosen belongs to thirds[i], and placing and marking both rely on that index.
void TrThrowIn::ChooseFromThirds(const int* thirds, int n)
{
    AiPlayer* ends[kReceivers] = {};
    for (int i = 0; i < n; ++i) {
        ends[i] = EndPlayer(thirds[i]);
    }
    for (int i = 0; i < n; ++i) {
        AiPlayer* found = nullptr;
        // A walk that runs out goes on from the next receiver's player.
        for (int from = i; found == nullptr && from < n; ++from) {
            found = WalkInward(ends[from], false);
        }
        // Stored before the next walk begins, so that IsExcluded already bars this player for the
        // following entries.
        chosen[i] = found;
    }
    // The count is n even when some walks found nobody, so an entry below chosenCount can still be
    // null.
    chosenCount = n;
}

void TrThrowIn::ChooseTaker()
{
    // With a half length of 52.5 the limit is 35, so ownThird holds when the ball is less than
    // 17.5 m from the team's own goal line. A team with end set defends the +x goal, hence the
    // mirrored test.
    const float third = TrSetPiece::HalfLength() * 2.0f / 3.0f;
    const bool ownThird = team->end != 0 ? position.x > third : position.x < -third;
    const int first = ownThird ? kDefenceThird : kMidfieldThird;
    const int second = ownThird ? kMidfieldThird : kDefenceThird;
    AiPlayer* p = EndPlayer(first);
    if (p == nullptr) {
        // The two thirds back each other up: if the preferred one is empty, the end player of the
        // other takes the throw.
        p = EndPlayer(second);
    }
    if (p == nullptr) {
        // A side without end players still takes its throw.
        TrSetPiece::ChooseTaker();
        return;
    }
    taker = p;
}

void TrThrowIn::ChooseReceivers()
{
    // Within two thirds of the half length from the halfway line three receivers come, nearer
    // either goal line only the first two thirds of the list send one.
    const bool middle = std::fabs(position.x) <= TrSetPiece::HalfLength() * 2.0f / 3.0f;
    const int three[kReceivers] = {kDefenceThird, kMidfieldThird, kAttackThird};
    ChooseFromThirds(three, middle ? 3 : 2);
    for (int i = 0; i < chosenCount; ++i) {
        const int slot = SlotOf(chosen[i]);
        // A receiver who has no slot in this role gets no record and simply keeps what he was
        // doing.
        if (slot >= 0) {
            slots[slot].Reset();
            slots[slot].roleId = AiClassId::PRSETPEICEINVOLVED;
            slots[slot].placeCode = SetPiecePosition::kStandAndAttack;
        }
    }
}

void TrThrowIn::PlaceReceivers()
{
    const Vec4 b = position;
    // The unit line from the ball's touch line straight into the pitch; the receivers' places are
    // this line turned and scaled.
    const Vec4 u{0.0f, 0.0f, b.z < 0.0f ? 1.0f : -1.0f, 0.0f};
    // Chosen so that a positive angle leads towards the goal the team attacks. From z -34 with end
    // 0 the side is -1: turning (0, 0, 1) by -60 degrees gives x +0.87, which is forward.
    float side = b.z < 0.0f ? -1.0f : 1.0f;
    if (team->end != 0) {
        side = -side;
    }
    // Each call draws its own random part, so with three receivers the two flanks are not exact
    // mirrors. At a plain 60 degrees a receiver stands about 5.1 m into the pitch and 8.9 m along
    // the line.
    auto fan = [&]() { return (60.0f + AiRandom::gFloats.Scaled(10.0f)) * kDegToRad * side; };
    auto at = [&](float angle) {
        const Vec4 d = Turned(u, angle);
        return Vec4{b.x + kReceiverDistance * d.x, 0.0f, b.z + kReceiverDistance * d.z, 1.0f};
    };
    Vec4 places[kReceivers];
    if (chosenCount == 2) {
        const Vec4 straight = at(0.0f);
        const Vec4 fanned = at(fan());
        // In the own half the defence receiver stands straight in and the midfield one goes
        // forward; in the other half the two swap places.
        places[0] = InOwnHalf() ? straight : fanned;
        places[1] = InOwnHalf() ? fanned : straight;
    } else {
        // Index 1, the midfield receiver, stands straight in, with the defence one fanned back
        // towards his own goal and the attack one fanned forward.
        places[1] = at(0.0f);
        places[0] = at(-fan());
        places[2] = at(fan());
    }
    for (int i = 0; i < chosenCount; ++i) {
        const int slot = SlotOf(chosen[i]);
        if (slot < 0) {
            continue;
        }
        slots[slot].position = places[i];
        // The place is also the run's single point, so position and points[0] must be kept equal
        // if either is changed.
        slots[slot].points[0] = places[i];
        slots[slot].pointCount = 1;
    }
}

void TrThrowIn::ChooseReceiverMarkers()
{
    // The thirds are listed so that entry i marks the restart team's receiver i. That team lists
    // its defence first, so in the middle this side lists its attack first, since those two lines
    // face each other.
    const bool middle = std::fabs(position.x) <= TrSetPiece::HalfLength() * 2.0f / 3.0f;
    if (middle) {
        const int three[kReceivers] = {kAttackThird, kMidfieldThird, kDefenceThird};
        ChooseFromThirds(three, 3);
    } else if (InOwnHalf()) {
        const int two[2] = {kMidfieldThird, kDefenceThird};
        ChooseFromThirds(two, 2);
    } else {
        const int two[2] = {kAttackThird, kMidfieldThird};
        ChooseFromThirds(two, 2);
    }
}

void TrThrowIn::GiveMarkRecord(AiPlayer* marker, AiPlayer* mark, const TrSetPiece* restart)
{
    // Both players need a slot in their own team's role; otherwise nothing is written and the
    // marker's old record stays.
    const int slot = SlotOf(marker);
    const int theirs = restart->SlotOf(mark);
    if (slot < 0 || theirs < 0) {
        return;
    }
    SetPiecePosition& r = slots[slot];
    r.Reset();
    // The marker starts from the place laid out for his man, so the restart team must have placed
    // its receivers before this runs.
    r.position = restart->slots[theirs].position;
    r.roleId = AiClassId::PRSETPEICEMARKER;
    r.mark = mark;
    r.placeCode = SetPiecePosition::kStand;
}

// May be called repeatedly and in any order of the two teams' entries: it does nothing until the
// other role is a throw-in that has finished Enter, then does its work once. Both Enter paths and
// Update call it.
void TrThrowIn::MarkReceivers()
{
    const TrSetPiece* other = Of(team->GetOpponents());
    if (marked != 0 || other == nullptr || other->GetClassId() != kClassId) {
        return;
    }
    const auto* restart = static_cast<const TrThrowIn*>(other);
    if (restart->entered == 0) {
        return;
    }
    marked = 1;
    // The restart side picks receivers only with more than five players. This side marks them only
    // if it has more than five as well; the runners below are marked regardless.
    if (PlayersOnPitch(team) > 5 && PlayersOnPitch(team->GetOpponents()) > 5) {
        ChooseReceiverMarkers();
        // The loop stops at the first missing receiver, which also ends it when the other side
        // chose none.
        for (int i = 0; i < chosenCount && restart->chosen[i] != nullptr; ++i) {
            if (chosen[i] != nullptr) {
                GiveMarkRecord(chosen[i], restart->chosen[i], restart);
            }
        }
    }
    // The routine runners: the midfield end player marks the first, the
    // defence end player the second.
    const int thirds[2] = {kMidfieldThird, kDefenceThird};
    for (int k = 0; k < 2; ++k) {
        AiPlayer* runner = restart->chosen[kReceivers + k];
        if (runner == nullptr) {
            continue;
        }
        // Injured players are accepted here, unlike for the receivers' markers. Those already
        // marking a receiver are passed over, because chosen holds them.
        AiPlayer* marker = WalkInward(EndPlayer(thirds[k]), true);
        if (marker != nullptr) {
            chosen[kReceivers + k] = marker;
            GiveMarkRecord(marker, runner, restart);
        }
    }
    // The records were written after roles may have been handed out, so the players are matched to
    // them again.
    RefreshRoles();
}

void TrThrowIn::RefreshRoles()
{
    for (int i = 0; i < players.size(); ++i) {
        AiPlayer* p = players[i];
        const int id = ChoosePlayerRole(p);
        // A player whose role class is already right is left alone, so his running behaviour is
        // not restarted and loses no state.
        if (p->GetRoleId() != id && p->NeedsRole(id) != 0) {
            p->StartRoleOfClass(id);
        }
    }
}

void TrThrowIn::AssignPositions(SetPiecePositionList& list)
{
    // Set before the team test because Enter uses it as slotCount for both sides, even though only
    // the restart team uses the records.
    runnerRecords = std::min<int>(2, static_cast<int>(list.size()));
    if (RestartTeam() != team) {
        list.clear();
        return;
    }
    const int thirds[2] = {kAttackThird, kMidfieldThird};
    for (int k = 0; k < runnerRecords; ++k) {
        AiPlayer* runner = WalkInward(EndPlayer(thirds[k]), false);
        const int slot = SlotOf(runner);
        if (slot < 0) {
            continue;
        }
        // Record k belongs to third k: if no runner is found the record is dropped, not passed on.
        // The walk skips taker and receivers, so their slots are not overwritten.
        slots[slot] = list[k];
        chosen[kReceivers + k] = runner;
    }
    list.clear();
}

// The order matters. The chosen array is cleared before anyone is picked, the taker comes before
// the receivers and they before the runners, as each search excludes those already picked.
void TrThrowIn::Enter()
{
    TrSetPiece::Enter();
    for (AiPlayer*& c : chosen) {
        c = nullptr;
    }
    chosenCount = 0;
    marked = 0;
    entered = 0;
    const bool restart = RestartTeam() == team;
    if (restart) {
        ChooseTaker();
        if (PlayersOnPitch(team) > 5) {
            ChooseReceivers();
            PlaceReceivers();
        }
    }
    SetPiecePositionList list;
    ParseRoutinePlayers(GetRoutine(), list);
    AssignPositions(list);
    slotCount = runnerRecords;
    // Must be set before the other side's MarkReceivers is called below, which returns at once
    // while it is 0.
    entered = 1;
    if (restart) {
        if (gAiGame != nullptr && gAiGame->ball != nullptr) {
            gAiGame->ball->SetThrowInFlag(1);
        }
        TrSetPiece* other = Of(team->GetOpponents());
        // If the other team's role is not a throw-in yet, nothing is lost: its own Enter or Update
        // marks later.
        if (other != nullptr && other->GetClassId() == kClassId) {
            static_cast<TrThrowIn*>(other)->MarkReceivers();
        }
    } else {
        MarkReceivers();
    }
}

void TrThrowIn::Update()
{
    if (RestartTeam() != team) {
        // Retried on every update, since this side may have entered before the restart team chose
        // its men; marked makes later calls cheap.
        MarkReceivers();
    }
    TrSetPiece::Update();
}

int TrThrowIn::ChoosePlayerRole(AiPlayer* player)
{
    const int id = TrSetPiece::ChoosePlayerRole(player);
    return id == AiClassId::PRSETPIECE ? GetGenericRoleId() : id;
}

void TrThrowIn::OnBallPlayed()
{
    for (AiPlayer* p : team->players) {
        if (p != nullptr && p != taker) {
            p->ClearMotionHold();
        }
    }
}

// Keeps activeReceiver on the man the thrower aims at. Before the restart, in phase -1, it starts
// with whoever stands straight in: index 1 with three receivers or in the other half, index 0 in
// the own half, matching PlaceReceivers and the default aim.
void TrThrowIn::ChooseActiveReceiver()
{
    if (phase == -1) {
        activeReceiver = chosenCount == 3 || !InOwnHalf() ? 1 : 0;
        return;
    }
    // Only a team with a human player switches receivers by aim, and only in phase 0 with someone
    // to switch to.
    if (team->HasPads() == 0 || phase != 0 || chosenCount < 2) {
        return;
    }
    AiPlayer* receiver = chosen[activeReceiver];
    const int slot = SlotOf(receiver);
    if (slot < 0) {
        return;
    }
    if (IsA(receiver->GetActiveBehaviour(), AiClassId::PRSETPEICEINVOLVED) != 0) {
        auto* involved = static_cast<PrSetPeiceInvolved*>(receiver->GetActiveBehaviour());
        if (involved->mode != PrSetPeiceInvolved::kAttack) {
            involved->SetRunMode(PrSetPeiceInvolved::kAttack);
        }
    }
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    // The aim exists only in a GsSetPiece, so the class is checked before the cast.
    if (IsA(state, AiClassId::GSSETPIECE) == 0) {
        return;
    }
    const Vec4 aim = static_cast<const GsSetPiece*>(state)->aim;
    const Vec4 to{slots[slot].position.x - position.x, 0.0f, slots[slot].position.z - position.z, 0.0f};
    const float la = std::sqrt(aim.x * aim.x + aim.z * aim.z);
    const float lt = std::sqrt(to.x * to.x + to.z * to.z);
    // A vector this short has no usable direction, and dividing by its length would break the
    // angle.
    if (la < 1e-4f || lt < 1e-4f) {
        return;
    }
    // Rounding can push the cosine just past 1, for which acos gives no number.
    const float c = std::clamp((aim.x * to.x + aim.z * to.z) / (la * lt), -1.0f, 1.0f);
    // The limit is 0.629 radians, about 36 degrees. From a man straight in, an aim of 40 degrees
    // switches; a man standing at 60 degrees is then only 20 off and stays active, so the choice
    // does not flicker.
    if (std::acos(c) <= kActiveReceiverAngle) {
        return;
    }
    if (chosenCount == 3) {
        const int step = team->end != 0 ? 1 : -1;
        // Adding 3 keeps the remainder from going negative: from index 0 a step of -1 gives 2.
        activeReceiver = (activeReceiver + step + 3) % 3;
    } else {
        activeReceiver = 1 - activeReceiver;
    }
}

// More than a query: asking for a position also puts this side's involved players back to standing
// or, on the restart team, updates the active receiver. When the base finds no position neither
// happens.
int TrThrowIn::GetSlotPosition(const AiPlayer* player, Vec4& out)
{
    if (TrSetPiece::GetSlotPosition(player, out) == 0) {
        return 0;
    }
    if (RestartTeam() != team) {
        AiCharacterBehaviour* b = player->GetActiveBehaviour();
        if (IsA(b, AiClassId::PRSETPEICEINVOLVED) != 0) {
            auto* involved = static_cast<PrSetPeiceInvolved*>(b);
            if (involved->mode != PrSetPeiceInvolved::kStand) {
                involved->SetRunMode(PrSetPeiceInvolved::kStand);
            }
        }
    } else {
        ChooseActiveReceiver();
    }
    return 1;
}

// Answers 1 when the step stands as asked, and 0 when direction (made a unit vector) and length
// were rewritten. Phase 2 also answers 0 but touches neither.
int TrThrowIn::FilterStickMovement(AiPlayer* player, Vec4& direction, float* length)
{
    if (phase == 2) {
        return 0;
    }
    const float r = RestartTeam() == team ? kAttackerStickLimit : kDefenderStickLimit;
    const Vec4 p = player->position;
    const Vec4 ball = position;
    Vec4 q{p.x + direction.x, 0.0f, p.z + direction.z, 1.0f};
    const float hw = TrSetPiece::HalfWidth();
    bool changed = false;
    if (std::fabs(q.z) > hw) {
        q.z = std::copysign(hw, q.z);
        changed = true;
    }
    const float dl = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (ThrowInGroundDistance(q, ball) < r && dl > 1e-6f) {
        // Shortens the step so that he stops at the limit. A defender 5 m from the ball who steps
        // 2 m towards it gets a scale of (5 - 3.66) / 2, about 0.67, and ends 3.66 m away.
        const float scale = (ThrowInGroundDistance(ball, p) - r) / dl;
        q = Vec4{p.x + direction.x * scale, 0.0f, p.z + direction.z * scale, 1.0f};
        changed = true;
    }
    if (!changed) {
        return 1;
    }
    const Vec4 d{q.x - p.x, 0.0f, q.z - p.z, 0.0f};
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    // A step cut to nothing gives a zero direction instead of a division by zero.
    direction = l > 1e-6f ? Vec4{d.x / l, 0.0f, d.z / l, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    *length = l;
    return 0;
}

// With adjust 0 it only judges the point. Otherwise it may move p, and it still answers 0 then, so
// 1 means the point was acceptable without the corrections below.
int TrThrowIn::ClampPosition(Vec4& p, int adjust)
{
    const int onPitch = ClampToPitch(p, adjust);
    const Vec4 ball = position;
    const float dx = ball.x - p.x;
    const float d2 = dx * dx + (ball.y - p.y) * (ball.y - p.y) + (ball.z - p.z) * (ball.z - p.z);
    // The opponents' rearmost outfield player: nobody stands beyond him.
    const bool flagSet = team->end != 0;
    // Starts at the far extreme so that the first outfield player replaces it. With no such player
    // anyRear stays false and the limit is not applied.
    float rear = flagSet ? 9e20f : -9e20f;
    bool anyRear = false;
    if (const AiTeam* opponents = team->GetOpponents()) {
        for (const AiPlayer* o : opponents->players) {
            if (o == nullptr || o->IsKeeper() != 0 || o->discipline >= 2) {
                continue;
            }
            anyRear = true;
            rear = flagSet ? std::min(rear, o->position.x) : std::max(rear, o->position.x);
        }
    }
    const bool beyond = anyRear && (flagSet ? p.x < rear : p.x > rear);
    const float keep2 = kKeepAway * kKeepAway;
    const bool acceptable = onPitch == 1 && d2 > keep2 && !beyond;
    if (adjust == 0 || acceptable) {
        return acceptable ? 1 : 0;
    }
    if (d2 < keep2) {
        // Moves the point along z onto the 5 m circle, taking the ball to be on the touch line.
        // With dx 3 the depth is 4, so on a half width of 34 z becomes 30 on the side where p
        // already was.
        const float along = std::sqrt(std::max(0.0f, keep2 - dx * dx));
        p.z = std::copysign(TrSetPiece::HalfWidth() - along, p.z);
    }
    if (beyond) {
        // One metre short of the rearmost opponent, on the side the attack comes from.
        p.x = flagSet ? rear + 1.0f : rear - 1.0f;
    }
    return 0;
}

Vec4 TrThrowIn::GetDefaultAim()
{
    return position.z > 0.0f ? Vec4{0.0f, 0.0f, -1.0f, 1.0f} : Vec4{0.0f, 0.0f, 1.0f, 1.0f};
}

// ---- PrThrowInTaker -------------------------------------------------------------

PrThrowInTaker::PrThrowInTaker(AiCharacter* owner) : PrDelayedKickTaker(owner) { SetClass(kClassId); }

namespace {

// Straight into the pitch from the ball.
Vec4 IntoPitch() { return Vec4{0.0f, 0.0f, BallPosition().z > 0.0f ? -1.0f : 1.0f, 0.0f}; }

}  // namespace

// Setting needBall back to 1 makes MayKick refuse until TakeBall has put the ball into his hands
// again.
void PrThrowInTaker::Enter()
{
    needBall = 1;
    groundPassKey = 0;
    walking = 0;
    walkEnded = 0;
    PrSetPieceTaker::Enter();
}

Vec4 PrThrowInTaker::StandPoint()
{
    const Vec4 ball = BallPosition();
    // kStandOff is negative, so he ends up outside the line: with the ball at z -34 the inward
    // sign is +1 and he stands at z -34.6.
    return Vec4{ball.x, 0.0f, ball.z + IntoPitch().z * kStandOff, 1.0f};
}

void PrThrowInTaker::PlaceForKick()
{
    const Vec4 ball = BallPosition();
    GetPlayer()->RequestMotionFacing(StandPoint(), Vec4{ball.x, 0.0f, ball.z + IntoPitch().z, 1.0f}, kStanceVariant, 0);
}

Vec4 PrThrowInTaker::GetOwnerTargetPosition() { return BallPosition(); }

int PrThrowInTaker::OnGroupAssigned(AiTeamRole* teamRole)
{
    return teamRole != nullptr && teamRole->GetClassId() == AiClassId::TRTHROWIN ? 1 : 0;
}

int PrThrowInTaker::OnMotionPlanEnded(int flag)
{
    (void)flag;
    // Only the end of a walk counts as walkEnded; the end of a stand must not, or TakeBall would
    // accept a wrong place.
    if (walking != 0) {
        walkEnded = 1;
    }
    walking = 0;
    GetPlayer()->RequestStandFacingDirection(IntoPitch(), kStanceVariant);
    return 1;
}

// Ground and air pass make the same throw. No reference is taken here, so a caller that keeps the
// pass adds its own.
PaPass* PrThrowInTaker::MakeGroundPass() { return new PaThrowIn(GetPlayer()); }

PaPass* PrThrowInTaker::MakeAirPass() { return new PaThrowIn(GetPlayer()); }

// Called on every update and does one step per call: walk to the place, ask for the stance, then
// hold the ball. Each step returns and waits for its motion, and once needBall is 0 the call does
// nothing.
void PrThrowInTaker::TakeBall()
{
    if (needBall != 1) {
        return;
    }
    AiPlayer* p = GetPlayer();
    const Vec4 ball = BallPosition();
    // The locomotion may end a walk short of the point when too little is
    // left for a step: where it left him, within reach of the ball, is his
    // place (walked again, he would stand there for ever).
    const float fromPlace = ThrowInGroundDistance(p->position, StandPoint());
    // A walk that ended 0.7 m from the place counts as arrived, although 0.7 is over kArrive;
    // while he is still walking it does not.
    const bool placed = fromPlace <= kArrive || (walkEnded != 0 && fromPlace <= kReach);
    if (ThrowInGroundDistance(p->position, ball) > kReach || !placed) {
        // He walks to his place behind the ball first. The walk goes to his
        // target, so that becomes his place; and a walk that another motion
        // replaced on the way (a stand leaves the target at his feet) is
        // asked for again.
        const Vec4 place = StandPoint();
        const bool heading = p->motionPlan != nullptr &&
                             p->motionPlan->GetParam(0) == MotionUnit::CServerSidePlan::kKindLocomotion &&
                             ThrowInGroundDistance(p->target, place) <= kArrive;
        if (walking == 0 || !heading) {
            walking = 1;
            walkEnded = 0;
            p->target = place;
            p->RequestMoveTowards(0, 0, 0, 0, 1.0f, 1, nullptr, place);
        }
        return;
    }
    walking = 0;
    // Until the running motion reports the throw-in stance he keeps asking for it; holding the
    // ball earlier would put it into the hands of a man not yet set.
    if (p->motionPlan == nullptr || p->motionPlan->GetParam(10) != kStanceVariant) {
        PlaceForKick();
        return;
    }
    // The stance runs: the ball into his hands.
    p->HoldBall();
    needBall = 0;
}

void PrThrowInTaker::Update()
{
    const TrSetPiece* role = SetPieceRole();
    if (role != nullptr && role->phase != 2) {
        // Runs before the base update, so a ball taken now is already seen by MayKick in the same
        // pass.
        TakeBall();
    }
    PrDelayedKickTaker::Update();
}

int PrThrowInTaker::UpdateControlled()
{
    const TrSetPiece* role = SetPieceRole();
    // Without a set piece role, or in phase 2, there is nothing left to aim, so the pad is let go.
    if (role == nullptr || role->phase == 2) {
        UnbindInput();
        return 1;
    }
    TakeBall();
    AiPlayer* p = GetPlayer();
    if (needBall != 0) {
        // He may aim while he walks, but nothing is thrown before the ball
        // is in his hands.
        UpdateReadiness(TrSetPiece::kReadyDelay);
        if (iconSet != nullptr && p->pad != nullptr) {
            iconSet->ReadPad(*p->pad);
        }
        return 1;
    }
    // Turns the active time into a frame number; rounding keeps small timing errors from skipping
    // or repeating a frame.
    const long frame = std::lround(GetTimeActive() / SetPieceIconSet::kFrameTime);
    // The check for the aim kind is also what makes the cast in FaceArrow valid.
    if (iconSet != nullptr && iconSet->kind == SetPieceIconSet::kAim && modeKeyDown == 0 && (frame & 1) != 0) {
        FaceArrow();
    }
    return PrSetPieceTaker::UpdateControlled();
}

void PrThrowInTaker::FaceArrow()
{
    const Vec4 arrow = static_cast<const SetPieceAimIconSet&>(*iconSet).direction;
    AiPlayer* p = GetPlayer();
    float turn = std::atan2(arrow.z, arrow.x) - std::atan2(p->facing.z, p->facing.x);
    // Takes the short way round: from a facing of 170 degrees to an arrow at -170 the raw
    // difference is -340, which becomes 20.
    turn = std::remainder(turn, 2.0f * 3.14159265f);
    // Differences under about half a degree are ignored, so that he is not given a new stand
    // motion for nothing.
    if (std::fabs(turn) > 0.01f) {
        p->RequestStandFacingDirection(arrow, kStanceVariant);
    }
}

void PrThrowInTaker::OnReady()
{
    if (GetPlayer()->pad != nullptr) {
        SwitchIconSet(SetPieceIconSet::kAim);
    }
}

int PrThrowInTaker::OnGroundPass()
{
    if (ready == 0 || MayKick() == 0) {
        return 0;
    }
    groundPassKey = 1;
    const Vec4 value{1.0f, 0.0f, 0.0f, 0.0f};
    // Press and release of the icon are sent in one call, so the throw does not wait for the key
    // to come up.
    PressIcon(1, 0, value);
    return PressIcon(1, 1, value);
}

int PrThrowInTaker::OnAirPass(int eventKind, const Vec4& value)
{
    (void)value;
    // The key's own value is replaced by a fixed one, the same as OnGroundPass sends.
    return PrSetPieceTaker::OnAirPass(eventKind, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
}

float PrThrowInTaker::RateIconDistance(float d)
{
    // The near end is included and the far end is not. In between the rating falls evenly: 1 at 2
    // m, 0.5 at 16 m.
    if (!(d >= kMinReach && d < kMaxReach)) {
        return -1.0f;
    }
    return 1.0f - (d - kMinReach) / (kMaxReach - kMinReach);
}

float PrThrowInTaker::RateIconPlayer(const AiPlayer* player)
{
    if (player == nullptr) {
        return -1.0f;
    }
    const Vec4 a = player->position;
    const Vec4 b = GetPlayer()->position;
    const float r = RateIconDistance(std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                               (a.z - b.z) * (a.z - b.z)));
    // A mate out of reach keeps his -1 without a random part, so chance cannot lift him into the
    // icons. For the others kIconSpread weighs as much as 8.4 m of distance.
    return r < 0.0f ? r : r + AiRandom::gFloats.Scaled(kIconSpread);
}

void PrThrowInTaker::GetInitialAim(Vec4& direction, Vec4& second)
{
    // Angles are taken from +z towards +x: straight in is 0 from the -z
    // touch line and a half turn from the +z one.
    const float in = BallPosition().z > 0.0f ? 3.14159265f : 0.0f;
    // The window's two edges are about 60 degrees either side. From the -z touch line they are
    // about (-0.87, 0, 0.5) and (0.87, 0, 0.5).
    direction = Vec4{std::sin(in - kAimWindow), 0.0f, std::cos(in - kAimWindow), 0.0f};
    second = Vec4{std::sin(in + kAimWindow), 0.0f, std::cos(in + kAimWindow), 0.0f};
}

AiPlayer* PrThrowInTaker::ChooseThrowTarget()
{
    AiPlayer* p = GetPlayer();
    const float vision = p->abilities != nullptr ? p->abilities->GetBase(kPassingVision) : 0.5f;
    AiPlayer* best = nullptr;
    float bestScore = -1.0f;
    AiPlayer* nearest = nullptr;
    float nearestD = 9e20f;
    for (AiPlayer* mate : p->team->players) {
        if (mate == nullptr || mate == p || mate->discipline >= 2) {
            continue;
        }
        const float d = ThrowInGroundDistance(mate->position, p->position);
        // Noted before the rating test, so that the fallback also covers mates who rate too low.
        if (d < nearestD) {
            nearestD = d;
            nearest = mate;
        }
        ThrowInPassAssessment rate(p, mate->position, 0);
        const float r = rate.Evaluate();
        // The limit is tested on the bare rating, before chance is added, so luck only decides
        // among acceptable mates.
        if (r < kMinRating) {
            continue;
        }
        // The better the vision, the smaller the random part: its scale is 0 at vision 1 and 0.1
        // at 0.5.
        const float score = r + AiRandom::gFloats.Scaled((1.0f - vision) * 0.2f);
        if (score > bestScore) {
            bestScore = score;
            best = mate;
        }
    }
    return best != nullptr ? best : nearest;
}

int PrThrowInTaker::DecideComputerThrow()
{
    AiPlayer* p = GetPlayer();
    // An action already under way bars a second throw.
    if (p == nullptr || p->team == nullptr || p->action != nullptr) {
        return 0;
    }
    AiPlayer* target = ChooseThrowTarget();
    if (target == nullptr) {
        return 0;
    }
    PaPass* pass = MakeAirPass();
    // This reference is given back in StartIfPlanned, whether or not the throw could be planned.
    pass->AddRef();
    const int planned = pass->PlanToTeamMate(target, 1.0f);
    // A failed plan commits nothing and answers 0, which leaves him free to try again.
    if (planned != 0) {
        CommitKick();
    }
    return StartIfPlanned(pass, planned);
}
