/*
 * Keeps what a player on the ball, or about to reach it, could do next: it builds pass, cross,
 * dribble, clearance and other options, rates them and hands out the chosen one. TakeTurn shares a
 * 50 Hz tick counter among the live brains, then refreshes memory, heading, zone and touch time.
 * Think works in small portions, turning the proposals of one running pass plan into options kept
 * per team-mate, or rating a cross. An option may sit in several slots at once, so it is freed
 * through DestroyOption, which clears them. The live list and the timer are shared by all brains.
 */
#include "matchai/onball/BallUserBrain.h"

#include "gamedata/MatchData.h"
#include "gamedata/StaticTeamData.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "match/SkillParam.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/CpuBallUserBrain.h"
#include "matchai/onball/CrossAssessment.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/DribblePlan.h"
#include "matchai/onball/HumanTeamBallUserBrain.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/PassAssessments.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PassPlayPlan.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/onball/SetPieceTakerBrain.h"
#include "matchai/team/setpieces/PassTargetSearch.h"

#include <algorithm>
#include <cmath>
#include <new>

float (*BallUserRatingVectors::ms_pVectors)[4] = nullptr;
// The position in this list is a brain's turn number, so its order decides who thinks on which
// tick.
std::vector<BallUserBrain*> BallUserBrain::ms_Live;
BrainTurnTimer* BallUserBrain::ms_pTimer = nullptr;

namespace {

// Flair by nationality code; codes past the given ones read the most
// common value.
constexpr int kFlairCodes = 175;
// Indexed by code 0 to 15. Codes 16 to 174, and those out of range such as the -1 of a player
// without a record, read kFlairDefault instead.
constexpr std::int8_t kFlairGiven[16] = {2, 2, 2, 3, 2, 8, 4, 5, 3, 2, 2, 2, 3, 3, 4, 7};
constexpr int kFlairDefault = 2;

constexpr int kPassingVision = 8;
constexpr int kFinishing = 10;

// Distance on the ground plane: y is the height and is left out, so a ball in the air measures
// like one on the grass.
float Horizontal(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

SkillParam MakeSkill(int id, float atMin, float atMax)
{
    SkillParam p;
    p.Set(id, atMin, atMax, 0.0f, 1.0f);
    return p;
}

// The player's reaction values (ShotTiming) and the challenge delay
// (HeadingJump).
const SkillParam& ReactionSkill()
{
    // Built on the first call and reused by all brains, since it holds no per-player state; the
    // player's abilities come in at Evaluate.
    static const SkillParam p = MakeSkill(33, 0.02f, 0.005f);
    return p;
}

const SkillParam& ChallengeDelaySkill()
{
    static const SkillParam p = MakeSkill(12, 0.5f, 0.1f);
    return p;
}

}  // namespace

// ---- the turn timer ---------------------------------------------------------

BrainTurnTimer::BrainTurnTimer(float rate)
{
    // Ticks fall in the middle of periods counted from the whole second. At rate 50 the period is
    // 0.02 s, so a timer made at 12.035 starts from 12.01, steps to 12.03 and 12.05 and has
    // counted two ticks.
    period = 1.0f / rate;
    const float now = AiNow();
    nextTime = std::floor(now) + period * 0.5f;
    while (nextTime < now) {
        nextTime += period;
        ++ticks;
    }
}

void BrainTurnTimer::Advance()
{
    const float now = AiNow();
    if (nextTime < now) {
        // A frame longer than a period counts all the ticks it covered, so the counter can jump
        // past a brain's number and that brain waits for the next round.
        while (nextTime < now) {
            nextTime += period;
            ++ticks;
        }
        // The tick is free again only once time has moved past the old one; frames within the same
        // period keep it marked as taken.
        taken = 0;
    }
}

// ---- life -------------------------------------------------------------------

void* BallUserBrain::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void BallUserBrain::operator delete(void* block) noexcept { AiFree(block); }

int BallUserBrain::FlairOf(int code)
{
    if (code < 0 || code >= kFlairCodes) {
        return kFlairDefault;
    }
    return code < 16 ? kFlairGiven[code] : kFlairDefault;
}

BallUserBrain* BallUserBrain::CreateFor(AiPlayer* player)
{
    // Pads are tested first, so a set-piece taker on a team with pads still gets the human team's
    // brain. A null player falls through to the computer brain.
    if (player != nullptr && player->team != nullptr && player->team->HasPads()) {
        return new HumanTeamBallUserBrain(player);
    }
    if (player != nullptr && IsA(player->role, AiClassId::PRSETPIECETAKER) != 0) {
        return new SetPieceTakerBrain(player);
    }
    return new CpuBallUserBrain(player);
}

BallUserBrain::BallUserBrain(AiPlayer* owner)
{
    player = owner;
    team = owner != nullptr ? owner->team : nullptr;
    if (team != nullptr) {
        // An owner without a team leaves both indexes at their defaults, as does an owner missing
        // from his team's list for playerIndex.
        teamIndex = static_cast<std::int16_t>(team->index);
        for (int i = 0; i < team->players.size(); ++i) {
            if (team->players[i] == owner) {
                playerIndex = static_cast<std::int16_t>(i);
            }
        }
    }
    const int level = gMatchData.m_Difficulty;
    // The generator is drawn from at level 1 alone, where the flag is a coin toss; lower levels
    // give 0 and higher ones 1.
    difficultyFlag = level <= 0 ? 0 : level == 1 ? AiRandom::gIntegers.Range(2) : 1;
    const int code = owner != nullptr && owner->squadRecord != nullptr
                         ? owner->squadRecord->m_Likeness.GetNationality()
                         : -1;
    const PlayerAbilities* abilities = owner != nullptr ? owner->abilities : nullptr;
    const float vision = abilities != nullptr ? abilities->Get(kPassingVision) : 0.0f;
    const float finishing = abilities != nullptr ? abilities->Get(kFinishing) : 0.0f;
    // These three traits are rolled once and stay fixed for the brain's life. A flair of 2
    // compares the draw with 0.2, a flair of 8 with 0.8. Without abilities vision and finishing
    // count as 0.
    nationalFlair = AiRandom::gFloats.Scaled(1.0f) < 0.1f * static_cast<float>(FlairOf(code)) ? 1 : 0;
    visionFinishingChance = AiRandom::gFloats.Scaled(1.0f) < vision * finishing ? 1 : 0;
    visionChance = AiRandom::gFloats.Scaled(1.0f) < vision ? 1 : 0;
    if (abilities != nullptr) {
        reactionTime = ReactionSkill().Evaluate(*abilities);
        reactionTime2 = reactionTime;
    }
    lastTouchTime = AiNow();
    // The memory calls this hook with its owner, which is why mentalMap.owner must point at this
    // brain before the map is used.
    forgotTeamMate = &BallUserBrain::ForgetTeamMate;
    mentalMap.owner = this;
    mentalMap.RefreshForgetTime();
    view.owner = owner;
    view.Refresh();
    ms_Live.push_back(this);
    // The first brain makes the timer for all. If the allocation fails it stays null and ClaimTurn
    // refuses turns until a later brain succeeds in making it.
    if (ms_pTimer == nullptr) {
        ms_pTimer = new (std::nothrow) BrainTurnTimer(50.0f);
    }
}

BallUserBrain::~BallUserBrain()
{
    BallUserOption** owned[] = {&shotOption,          &diveOption,      &keepBallOption, &beatPlayerOption,
                                &dribbleToGoalOption, &clearanceOption, &crossOption,    &extraOption};
    // DestroyOption also clears the other slots holding the same option, so one that sits in two
    // of these slots is deleted once and read as null the second time.
    for (BallUserOption** slot : owned) {
        DestroyOption(*slot);
    }
    for (int i = 0; i < kMates; ++i) {
        DestroyOption(groundPassCandidates[i]);
        DestroyOption(otherPassCandidates[i]);
        DestroyOption(roughPassOptions[i]);
    }
    delete dribblePlan;
    dribblePlan = nullptr;
    DestroyPlan();
    // Removing a brain moves those behind it one place forward, so their turn numbers change at
    // once. The last brain to go takes the timer with it.
    ms_Live.erase(std::remove(ms_Live.begin(), ms_Live.end(), this), ms_Live.end());
    if (ms_Live.empty()) {
        delete ms_pTimer;
        ms_pTimer = nullptr;
    }
}

void BallUserBrain::CopyStateFrom(BallUserBrain& other)
{
    player = other.player;
    team = other.team;
    playerIndex = other.playerIndex;
    teamIndex = other.teamIndex;
    mentalMap = other.mentalMap;
    // Copying the map also copies its owner pointer, which would still name the other brain; it is
    // set back so that forgotten team-mates reach this one.
    mentalMap.owner = this;
    view = other.view;
    view.owner = player;
    referenceDirection = other.referenceDirection;
    referenceAngle = other.referenceAngle;
    passTarget = other.passTarget;
    passTargetTime = other.passTargetTime;
    passTargetValue = other.passTargetValue;
    redecide = other.redecide;
    dribblePlanActive = other.dribblePlanActive;
    // The plan is moved, not copied: it is tied to its new brain and the old pointer is cleared,
    // as both destructors would otherwise delete it. Without a plan on the other side this brain
    // keeps its own.
    if (other.dribblePlan != nullptr) {
        delete dribblePlan;
        dribblePlan = other.dribblePlan;
        dribblePlan->brain = this;
        other.dribblePlan = nullptr;
    }
    // The other brain's options stay with it, so the rough passes are marked as still to be made
    // here.
    roughPassesPending = 1;
    passTargetSet = other.passTargetSet;
    zoneFlag = other.zoneFlag;
}

void BallUserBrain::ForgetTeamMate(MentalMapOwner* owner, int slot)
{
    // The cast relies on the hook being installed by a BallUserBrain. Only the rough option goes;
    // the planned pass candidates for the mate stay until DropTeamMate or a better candidate
    // removes them.
    auto* brain = static_cast<BallUserBrain*>(owner);
    if (slot >= 0 && slot < kMates) {
        brain->DestroyOption(brain->roughPassOptions[slot]);
    }
}

void BallUserBrain::DropTeamMate(int mate)
{
    if (mate < 0 || mate >= kMates) {
        return;
    }
    for (BallUserOption* option : {groundPassCandidates[mate], otherPassCandidates[mate], roughPassOptions[mate]}) {
        DestroyOption(option);
    }
    // Any other option that still names him (the chosen one, the cross, the
    // aerial pass) goes with him; a destroyed option clears every slot that
    // shared it, so each slot is read afresh.
    for (BallUserOption** slot : {&planOption, &extraOption, &chosenOption, &holdOption, &aerialOption, &crossOption}) {
        if (*slot != nullptr && (*slot)->targetIndex == mate) {
            DestroyOption(*slot);
        }
    }
    // Forgets when he was last planned for; Think stamps this time whenever it starts a plan for a
    // mate.
    roughPassTimes[mate] = kUnset;
    if (passTarget != nullptr && team != nullptr && mate < team->players.size() && team->players[mate] == passTarget) {
        passTarget = nullptr;
        passTargetTime = -1.0f;
        passTargetValue = -1.0f;
        passTargetSet = 0;
    }
    // A plan aimed at him is worthless now. Step -1 makes Think select another mate before it
    // plans again.
    if (planStep == mate) {
        DestroyPlan();
        planStep = -1;
    }
}

void BallUserBrain::DestroyOption(BallUserOption* option)
{
    if (option == nullptr) {
        return;
    }
    BallUserOption** slots[] = {&planOption,       &extraOption,         &chosenOption,    &holdOption,
                                &aerialOption,     &shotOption,          &diveOption,      &keepBallOption,
                                &beatPlayerOption, &dribbleToGoalOption, &clearanceOption, &crossOption};
    // The slots are cleared before the delete, so none of them is left pointing at freed memory.
    // The option need not be in a slot at all: rejected candidates are freed through here as well.
    for (BallUserOption** slot : slots) {
        if (*slot == option) {
            *slot = nullptr;
        }
    }
    for (int i = 0; i < kMates; ++i) {
        for (BallUserOption** slot : {&groundPassCandidates[i], &otherPassCandidates[i], &roughPassOptions[i]}) {
            if (*slot == option) {
                *slot = nullptr;
            }
        }
    }
    delete option;
}

void BallUserBrain::PerTurnRefresh()
{
    mentalMap.RefreshForgetTime();
    view.Refresh();
}

// ---- turns ------------------------------------------------------------------

int BallUserBrain::GetTurnIndex() const
{
    for (std::size_t i = 0; i < ms_Live.size(); ++i) {
        if (ms_Live[i] == this) {
            return static_cast<int>(i);
        }
    }
    // A brain outside the list reads as number 0, the same as the first one.
    return 0;
}

bool BallUserBrain::IsCurrentBallUser() const
{
    if (enabled == 0 || gAiGame == nullptr) {
        return false;
    }
    // Another player in possession rules this brain out. With the ball loose, or at his own feet,
    // the team's chaser must be this player or nobody.
    if (const AiPlayer* possessor = gAiGame->GetBallPossessor(); possessor != nullptr && possessor != player) {
        return false;
    }
    if (BallChase::Instance() == nullptr) {
        return false;
    }
    const AiPlayer* chaser = BallChase::GetTeamChaser(teamIndex);
    return chaser == nullptr || chaser == player;
}

int BallUserBrain::ClaimTurn()
{
    if (!IsCurrentBallUser() || ms_pTimer == nullptr) {
        return kNotBallUser;
    }
    // The shared timer is moved on by whichever brain asks first in a frame, after the ball-user
    // check, so brains away from the ball neither advance it nor take a tick.
    ms_pTimer->Advance();
    const int live = LiveCount();
    // Live brains take ticks in rotation. With three of them, tick 7 gives 7 % 3 = 1 and belongs
    // to the brain at position 1; each number comes up every 0.06 s at 50 ticks a second.
    if (live <= 0 || ms_pTimer->ticks % live != GetTurnIndex()) {
        return kNotThisTick;
    }
    // Several frames can fall into one 0.02 s tick; this keeps the brain from doing its turn's
    // work again in the later ones.
    if (ms_pTimer->taken != 0) {
        return kTickTaken;
    }
    ms_pTimer->taken = 1;
    return kTurn;
}

void BallUserBrain::RunTurnSetup()
{
    // The memory is refreshed first because UpdateCanAct judges the rival's distance from believed
    // positions.
    TurnSetup();
    UpdateGeometry();
    UpdateCanAct();
    UpdateZoneFlag();
    UpdateReceiveTime();
}

bool BallUserBrain::TakeTurn()
{
    if (ClaimTurn() != kTurn) {
        return false;
    }
    RunTurnSetup();
    return true;
}

void BallUserBrain::UpdateCanAct()
{
    opponentClose = 0;
    const BallChase* chase = BallChase::Instance();
    // With no chase running, or with one that already lets the ball user act, there is nothing to
    // wait for. Below here he may not act, and what remains is whether a rival contests a high
    // ball.
    if (chase == nullptr || (chase->stateFlags & BallChase::kRunning) == 0 || BallChase::CanBallUserAct()) {
        canAct = 1;
        return;
    }
    canAct = 0;
    const BallChaser* mine = BallChase::ChaserOf(player);
    // The contest counts only for the team's own chaser in a receiver role who may play first
    // time, with the ball above 2 m. Otherwise opponentClose keeps the 0 set at the start.
    if (mine == nullptr || BallChase::GetTeamChaser(teamIndex) != player || IsA(player->role, AiClassId::PRRECEIVER) == 0 ||
        mine->Has(BallChaser::kNoFirstTime) || gAiGame == nullptr || gAiGame->ball == nullptr ||
        !(gAiGame->ball->GetPosition().y > 2.0f)) {
        return;
    }
    const AiPlayer* rival = BallChase::GetTeamChaser(1 - teamIndex);
    if (rival == nullptr || rival->team == nullptr) {
        return;
    }
    // Both places come from his memory, so a rival he knows nothing of leaves the flag at 0. If
    // his own entry is unknown his real position stands in.
    const Vec4 seen = mentalMap.GetBelievedPosition(rival->index, rival->team->index, 0.0f);
    const Vec4 own = mentalMap.GetBelievedPosition(playerIndex, teamIndex, 0.0f);
    if (seen.x != MentalMap::kUnknown && own.x != MentalMap::kUnknown) {
        opponentClose = Horizontal(seen, own) <= 5.0f ? 1 : 0;
    } else if (seen.x != MentalMap::kUnknown) {
        opponentClose = Horizontal(seen, player->position) <= 5.0f ? 1 : 0;
    }
}

bool BallUserBrain::InCrossingZone(const Vec4& point, int end)
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr || end < 0 || end > 1) {
        return false;
    }
    // True in third 2 as counted for the given end, outside the penalty area at the other end and
    // inside the lines. The pitch is centred on the origin, so a length of 105 m allows x from
    // -52.5 to 52.5.
    return pitch->GetThird(point, end) == 2 && !pitch->penaltyAreas[1 - end].Contains(point, 0, 0.0f) &&
           std::fabs(point.x) <= pitch->length * 0.5f && std::fabs(point.z) <= pitch->width * 0.5f;
}

void BallUserBrain::UpdateZoneFlag()
{
    int flag = 0;
    if (player != nullptr && team != nullptr && player->GetCachedZoneFlag() != 0) {
        const Pitch* pitch = Pitch::Instance();
        // Masking the end with 1 keeps the index to the opposite area at 0 or 1.
        flag = pitch != nullptr && !pitch->penaltyAreas[1 - (team->end & 1)].Contains(player->position, 0, 0.0f) ? 1 : 0;
    }
    // The steps below run on a change alone; staying in or out of the zone leaves options and
    // plans untouched.
    if (flag == zoneFlag) {
        return;
    }
    zoneFlag = flag;
    if (flag == 1) {
        ZoneEntryStep();
        return;
    }
    // Has to be read before the cross is destroyed, since DestroyOption empties both slots and the
    // comparison would be lost.
    const bool wasAerial = crossOption != nullptr && crossOption == aerialOption;
    DestroyOption(crossOption);
    if (wasAerial) {
        OnZoneEntered();
    }
}

void BallUserBrain::ZoneEntryStep()
{
    for (int i = 0; i < kMates; ++i) {
        DestroyOption(otherPassCandidates[i]);
    }
    // A direct-pass plan is abandoned with all its progress, so Think starts afresh by selecting a
    // step. Other plans run on.
    if (runningPlan != nullptr && runningPlan->directPass == 1) {
        DestroyPlan();
        planStep = -1;
        planStepTime = kUnset;
        planState = 0;
    }
    if (planOption != nullptr && (planOption->state == 5 || planOption->state == 6)) {
        OnZoneEntered();
    }
}

void BallUserBrain::UpdateReceiveTime()
{
    // Only a receiver still has the touch to wait for: a player who has the
    // ball (or no longer runs to it) must not go on holding it for the time
    // to the touch of his last reception.
    if (player == nullptr || IsA(player->role, AiClassId::PRRECEIVER) == 0) {
        receiveTime = kUnset;
        return;
    }
    const auto* role = static_cast<const PrReceiver*>(player->role);
    const PaOneTime* action = role->chaser != nullptr ? role->chaser->action : nullptr;
    // Applies while a contact is planned and the ball not yet kicked. A receiver without such an
    // action keeps the last value, which his next touch or the loss of the role clears.
    if (action != nullptr && (action->oneTimeFlags & PaOneTime::kContactPlanned) != 0 &&
        (action->oneTimeFlags & PaOneTime::kKicked) == 0) {
        receiveTime = action->TimeToTouch();
    }
}

void BallUserBrain::OnBallTouched(AiCharacter* toucher)
{
    if (toucher == nullptr) {
        return;
    }
    // Someone else's touch ends his series, but the stored distances and his last touch time stay.
    if (toucher != player) {
        touchCount = 0;
        return;
    }
    ++touchCount;
    // Shifted from the far end so that no value is overwritten before it has moved. Entry 0 is the
    // newest of the four distances.
    for (int i = 3; i > 0; --i) {
        touchDistances[i] = touchDistances[i - 1];
    }
    touchDistances[0] = player->GetDistanceToAttackedGoal();
    touchSequence = 0;
    lastTouchTime = AiNow();
    receiveTime = kUnset;
}

// ---- the decision -------------------------------------------------------------

float BallUserBrain::RatingOf(const BallUserOption* option) const
{
    return option != nullptr ? option->GetRating() : kUnset;
}

BallUserOption* BallUserBrain::GetChosenOption()
{
    if (holdOption == nullptr || keepBallOption == nullptr) {
        return nullptr;
    }
    // A contested high ball has its own rule: either the aerial option or nothing, whatever the
    // ratings say.
    if (opponentClose != 0) {
        const float now = AiNow();
        const BallChaser* mine = BallChase::ChaserOf(player);
        // This close to the meeting point he commits without a draw.
        if (mine != nullptr && mine->arrivalTime - now <= 0.26f) {
            return aerialOption;
        }
        const float delay = player != nullptr && player->abilities != nullptr
                                ? ChallengeDelaySkill().Evaluate(*player->abilities)
                                : 0.5f;
        const float arrival = BallChase::GetActiveArrivalTime();
        // The draw is repeated on each call, so going up gets likelier as the ball nears. With a
        // delay of 0.5 and 0.3 s left, a draw of 0.4 commits him and one of 0.2 makes him wait.
        if (arrival - now < AiRandom::gFloats.Scaled(delay)) {
            return aerialOption;
        }
        return nullptr;
    }
    BallUserOption* option = GetChosenOptionRaw();
    // A dive is returned before the waiting rule below, so it is not held back until the touch.
    if (option == nullptr || option == diveOption) {
        return option;
    }
    // More than 0.2 s before the touch the choice is replaced by holding, since he can't play the
    // ball yet.
    if (receiveTime > 0.2f) {
        option = holdOption;
    } else {
        option->GetRating();
    }
    // Null tells the caller that there is nothing to carry out yet: a wanted skill move or a
    // pending new decision must not be covered up by holding on. StepDribblePlan clears redecide.
    if (option == holdOption && (skillMoveRequested != 0 || redecide != 0)) {
        return nullptr;
    }
    return option;
}

BallUserOption* BallUserBrain::PickBetterOption(int mate) const
{
    if (mate < 0 || mate >= kMates) {
        return nullptr;
    }
    BallUserOption* a = groundPassCandidates[mate];
    BallUserOption* b = otherPassCandidates[mate];
    if (a == nullptr) {
        return b;
    }
    if (b == nullptr) {
        return a;
    }
    // With equal ratings the ground pass wins.
    return b->GetRating() > a->GetRating() ? b : a;
}

bool BallUserBrain::IsKnownMate(int mate) const
{
    return team != nullptr && mate >= 0 && mate < team->players.size() && mate < kMates && mate != playerIndex &&
           mentalMap.GetEntryValues(mate, teamIndex).known != 0;
}

void BallUserBrain::CreateRoughPassOptions()
{
    roughPassesPending = 0;
    if (team == nullptr) {
        return;
    }
    int made = 0;
    for (int i = std::min<int>(team->players.size(), kMates) - 1; i >= 0; --i) {
        if (!IsKnownMate(i) || roughPassOptions[i] != nullptr) {
            continue;
        }
        // At most six options are made per call to spread the cost. The test stands before the
        // creation, so the pending mark is set only when a seventh is really due: with ten
        // missing, the first call makes six and the next four.
        if (made == 6) {
            roughPassesPending = 1;
            return;
        }
        BallUserOption* option = new RoughPassAssessment(this, i);
        if (option == nullptr) {
            roughPassesPending = 1;
            return;
        }
        roughPassOptions[i] = option;
        option->Evaluate();
        ++made;
    }
}

namespace {

// Builds the option in its slot on first use and rates it.
template <class Option>
float EvaluateIn(BallUserBrain* brain, BallUserOption*& slot)
{
    if (slot == nullptr) {
        slot = new Option(brain);
    }
    return slot != nullptr ? slot->Evaluate() : BallUserBrain::kUnset;
}

}  // namespace

float BallUserBrain::EvaluateClearance() { return EvaluateIn<ClearanceAssessment>(this, clearanceOption); }
float BallUserBrain::EvaluateDive() { return EvaluateIn<DiveOption>(this, diveOption); }
float BallUserBrain::EvaluateKeepBall() { return EvaluateIn<KeepBallOption>(this, keepBallOption); }
float BallUserBrain::EvaluateDribbleTowardsGoal()
{
    return EvaluateIn<DribbleTowardsGoalOption>(this, dribbleToGoalOption);
}

float BallUserBrain::EvaluateBeatPlayer()
{
    // The old winner was aimed at a point of an earlier plan, so it goes even when there is no
    // plan now.
    DestroyOption(beatPlayerOption);
    if (dribblePlan == nullptr) {
        return kUnset;
    }
    for (int i = dribblePlan->ProposalCount() - 1; i >= 0; --i) {
        const PlanProposal* proposal = dribblePlan->GetProposal(i);
        BallUserOption* option = new BeatPlayerOption(this, proposal->targetPoint);
        if (option == nullptr) {
            continue;
        }
        const float rating = option->Evaluate();
        // The slot holds the best so far and the losers are freed at once. On equal ratings the
        // one met first stays, which is the higher-numbered proposal.
        if (beatPlayerOption == nullptr || rating > beatPlayerOption->GetRating()) {
            DestroyOption(beatPlayerOption);
            beatPlayerOption = option;
        } else {
            DestroyOption(option);
        }
    }
    return RatingOf(beatPlayerOption);
}

float BallUserBrain::MakeCrossOption()
{
    DestroyOption(crossOption);
    crossOption = new CrossAssessment(this);
    return crossOption != nullptr ? crossOption->Evaluate() : kUnset;
}

const CrossAssessment* BallUserBrain::GetCrossOption() const
{
    return crossOption != nullptr && crossOption->kind == BallUserOptionKind::kCross
               ? static_cast<const CrossAssessment*>(crossOption)
               : nullptr;
}

void BallUserBrain::StepDribblePlan()
{
    // The work is split over two calls: the first builds the plan, the second rates the options
    // from it and opens the way for the next plan.
    if (dribblePlanActive == 0) {
        mentalMap.UpdateFocus();
        delete dribblePlan;
        dribblePlan = new DribblePlan(this);
        if (dribblePlan != nullptr) {
            dribblePlan->Build();
        }
        receiveSoon = receiveTime <= 1.0f ? 1 : 0;
        dribblePlanActive = 1;
        return;
    }
    EvaluateDribbleTowardsGoal();
    EvaluateKeepBall();
    EvaluateBeatPlayer();
    // The snapshot has served once the three options are rated. Clearing the pointer keeps the
    // next round from deleting it twice.
    delete mentalMap.snapshot;
    mentalMap.snapshot = nullptr;
    redecide = 0;
    dribblePlanActive = 0;
}

BallUserOption* BallUserBrain::CreatePassOption(int kind, int mate, const PlanProposal& proposal)
{
    // Copies the plan's geometry into the form a pass option takes. The caller owns the result;
    // Think hands it to StoreCandidate, which keeps or frees it.
    PassProposal pass;
    pass.targetPoint = proposal.targetPoint;
    pass.passDistance = proposal.distance;
    pass.passDirection = proposal.heading;
    pass.laneStart = proposal.arc.start;
    pass.laneEnd = proposal.arc.end;
    return new PassOption(this, mate, kind, pass);
}

void BallUserBrain::SetPassTarget(AiPlayer* mate, float value)
{
    passTarget = mate;
    passTargetValue = value;
    passTargetTime = AiNow();
    passTargetSet = 1;
}

bool BallUserBrain::KeeperOutOfPosition() const
{
    const Pitch* pitch = Pitch::Instance();
    // The trait rolled at construction gates the whole test: a brain that lost that roll never
    // notices an empty goal.
    if (visionFinishingChance == 0 || player == nullptr || team == nullptr || pitch == nullptr) {
        return false;
    }
    const PitchGoal& goal = pitch->goals[1 - (team->end & 1)];
    const Vec4 centre{goal.goalLineX, 0.0f, 0.0f, 1.0f};
    const float own = Horizontal(player->position, centre);
    if (own < 4.0f) {
        return false;
    }
    const AiTeam* opponents = team->GetOpponents();
    const AiPlayer* keeper = opponents != nullptr ? opponents->GetKeeper() : nullptr;
    if (keeper == nullptr) {
        return true;
    }
    Vec4 at = mentalMap.GetBelievedPosition(keeper->index, opponents->index, 0.0f);
    if (at.x == MentalMap::kUnknown) {
        at = keeper->position;
    }
    // A keeper near his goal is in position. For a goal 7.32 m wide that means within 4.5 m of the
    // line and less than 3.66 + 4.5 = 8.16 m to either side of the centre.
    if (std::fabs(at.x - goal.goalLineX) < 4.5f && std::fabs(at.z) < goal.goalWidth * 0.5f + 4.5f) {
        return false;
    }
    // He is off his line here. If he is no nearer to the goal than the ball user he is beaten;
    // between the two he still counts as out of position from 2 m away, or closer when busy with a
    // save or a tackle.
    if (!(Horizontal(at, centre) < own)) {
        return true;
    }
    if (Horizontal(at, player->position) >= 2.0f) {
        return true;
    }
    return IsA(keeper->action, AiClassId::PAKEEPERSAVE) != 0 || IsA(keeper->action, AiClassId::PATACKLE) != 0;
}

// ---- thinking ---------------------------------------------------------------

namespace {

// The pass kind of a plan proposal: along the ground within its range,
// else in the air to the feet; the plan's height mode decides first.
int PassKindFor(const PassPlayPlan& plan, const PlanProposal& proposal)
{
    if (plan.passHeightMode == 0) {
        return BallUserOptionKind::kGroundPass;
    }
    if (plan.passHeightMode == 1) {
        return BallUserOptionKind::kAirPassToFeet;
    }
    return proposal.distance <= PassOption::kGroundMax ? BallUserOptionKind::kGroundPass
                                                        : BallUserOptionKind::kAirPassToFeet;
}

}  // namespace

void BallUserBrain::StoreCandidate(BallUserOption* option)
{
    if (option == nullptr) {
        return;
    }
    // Takes the option over: it ends up in the slot of the current step or is destroyed, so
    // callers must not use it afterwards.
    option->Evaluate();
    if (planStep < 0 || planStep > 10) {
        planStep = 0;
    }
    BallUserOption*& slot = option->kind == BallUserOptionKind::kGroundPass ? groundPassCandidates[planStep]
                                                                            : otherPassCandidates[planStep];
    if (slot == nullptr) {
        slot = option;
        return;
    }
    bool oldOffside = false;
    if (slot->targetPlayer != nullptr) {
        float margin = 0.0f;
        oldOffside = slot->targetPlayer->ComputeOffsidePosition(slot->GetTargetPoint(), &margin) != 0;
    }
    // A rating from before this plan began no longer protects the old option. With the plan
    // started at 30.0, one rated 0.8 at 29.9 gives way to a new 0.3, while one from 30.0 on gives
    // way only to a higher rating or when its target stands offside.
    const bool stale = slot->ratingTime < planStartTime;
    if (!(option->GetRating() > slot->GetRating()) && !oldOffside && !stale) {
        DestroyOption(option);
        return;
    }
    BallUserOption* loser = slot;
    // The new option is in place before the old one is destroyed, so the sweep through the slots
    // finds no match there and leaves it alone.
    slot = option;
    DestroyOption(loser);
}

bool BallUserBrain::SelectNextStep()
{
    if (SelectPlanStep() != 0) {
        return true;
    }
    planStep = -1;
    return false;
}

void BallUserBrain::Think()
{
    // A call does one kind of work. A running plan comes first and yields up to two proposals;
    // when they run out the next mate is chosen now, but his plan starts on the next call.
    if (runningPlan != nullptr) {
        for (int step = 0; step < 2; ++step) {
            PlanProposal* proposal = AdvancePlan();
            if (proposal == nullptr) {
                DestroyPlan();
                SelectNextStep();
                return;
            }
            if (planStep >= 0 && planStep < kMates) {
                StoreCandidate(CreatePassOption(PassKindFor(*runningPlan, *proposal), planStep, *proposal));
            }
        }
        return;
    }
    // In the crossing zone an odd draw gives the call to the cross, an even one to the pass plans.
    // The call ends even if the cross was rated within the last 0.15 s and is left as it is.
    if (zoneFlag != 0 && canAct != 0 && (AiRandom::gIntegers.Next() & 1) == 1) {
        if (crossOption == nullptr || AiNow() - crossOption->ratingTime > 0.15f) {
            MakeCrossOption();
        }
        return;
    }
    if (planStep == -1 && !SelectNextStep()) {
        return;
    }
    if (planStep >= 0 && planStep < kMates) {
        roughPassTimes[planStep] = AiNow();
    }
    StartPlan(0);
    // Both steps are evaluated, the first first.
    const bool first = EvaluatePlanStep(0);
    const bool found = EvaluatePlanStep(1) || first;
    // A plan with a result or with proposals left stays running and is continued by the next
    // calls; an empty one is replaced at once.
    if (!found && !HasNextProposal()) {
        DestroyPlan();
        SelectNextStep();
    }
}

// ---- the running plan and the pass planner ----------------------------------

void BallUserBrain::StartPlan(int chance)
{
    DestroyPlan();
    planStartTime = AiNow();
    planPhase = 0;
    // AdvancePlan looks at the position after this one, so -1 makes it begin with proposal 0.
    planSubStep = -1;
    PassPlayPlan* plan = new PassPlayPlan(this);
    if (plan == nullptr) {
        return;
    }
    runningPlan = plan;
    // The height mode and the start values must be set before Build, which works from them. States
    // 1 and 2 fix ground or air; the others leave the plan's own mode, and PassKindFor may then go
    // by distance.
    if (planState == 1) {
        plan->passHeightMode = 0;
    } else if (planState == 2) {
        plan->passHeightMode = 1;
    }
    if (planStep < 0 || planStep > 10) {
        planStep = 0;
    }
    AiPlayer* mate = team != nullptr && planStep < team->players.size() ? team->players[planStep] : nullptr;
    plan->StartFor(mate, (planState & 3) == 0 ? 1 : 0, -1.0f);
    if (planState == 4) {
        plan->TakeChance(chance);
    }
    plan->Build();
}

PlanProposal* BallUserBrain::AdvancePlan()
{
    if (runningPlan == nullptr) {
        return nullptr;
    }
    // Walks through phase 0 and then phase 1. With two proposals in the first and one in the
    // second it returns (0,0), (0,1), (1,0) and then null. The position is then back at the start,
    // so a further call would repeat them; Think destroys the plan on null.
    while (planPhase <= 1) {
        if (PlanProposal* p = runningPlan->GetProposal(planPhase, planSubStep + 1)) {
            ++planSubStep;
            return p;
        }
        planSubStep = -1;
        ++planPhase;
    }
    planPhase = 0;
    return nullptr;
}

bool BallUserBrain::HasNextProposal() const
{
    if (runningPlan == nullptr) {
        return false;
    }
    if (runningPlan->GetProposal(planPhase, planSubStep + 1) != nullptr) {
        return true;
    }
    // Looks ahead without moving the position: at the end of phase 0 the first proposal of phase 1
    // still counts.
    return planPhase == 0 && runningPlan->GetProposal(1, 0) != nullptr;
}

AiPlayer* BallUserBrain::ChooseReceiverAlong(const Vec4& direction, PaPass* pass)
{
    PassTargetSearch search(pass, player, direction, this);
    return search.Search();
}

AiPlayer* BallUserBrain::ChoosePassOption()
{
    if (player == nullptr || team == nullptr) {
        return nullptr;
    }
    AiPlayer* best = nullptr;
    float bestRating = -1.0f;
    float bestDistance = 9e20f;
    for (int i = 0; i < team->players.size(); ++i) {
        AiPlayer* mate = team->players[i];
        if (mate == player || mate == nullptr || mate->IsInjured() != 0) {
            continue;
        }
        const Vec4 seen = mentalMap.GetBelievedPosition(i, team->index, 0.0f);
        if (seen.x == MentalMap::kUnknown) {
            continue;
        }
        // Rated on the stack and dropped again, so the stored rough options are neither used nor
        // changed.
        RoughPassAssessment option(this, i);
        const float rating = option.Evaluate();
        const float d = std::hypot(seen.x - player->position.x, seen.z - player->position.z);
        // Equal ratings go to the nearer mate. The start value of -1 means that ratings below it
        // are never chosen, and null comes back when nobody qualifies.
        if (rating > bestRating || (rating == bestRating && d < bestDistance)) {
            bestRating = rating;
            bestDistance = d;
            best = mate;
        }
    }
    return best;
}

PassPlayPlan* BallUserBrain::PlanPass(const Vec4& direction, PaPass* pass, Vec4& target, int kind)
{
    if (kind != 3) {
        return nullptr;
    }
    PassTargetSearch search(pass, player, direction, this);
    if (search.SearchWithPlan() == nullptr) {
        return nullptr;
    }
    // The target is written only on success, so callers keep their own value when null is
    // returned. The plan is taken out before the search goes out of scope.
    target = search.target;
    return search.TakePlan();
}

void BallUserBrain::TurnSetup()
{
    // The view is refreshed before it feeds the memory; the other way round the map would take in
    // what was seen on the previous turn.
    mentalMap.UpdateFocus();
    view.Refresh();
    view.UpdateMentalMap(mentalMap);
}

void BallUserBrain::UpdateGeometry()
{
    if (player == nullptr) {
        return;
    }
    Vec4 f = player->facing;
    const float len = std::sqrt(f.x * f.x + f.z * f.z);
    // A facing without length can't be normalised, so the last good direction is kept.
    if (len > 0.0f) {
        referenceDirection = Vec4{f.x / len, 0.0f, f.z / len, 0.0f};
    }
    float tx = player->target.x - player->position.x;
    float tz = player->target.z - player->position.z;
    // Standing on his target gives no heading, so the facing direction takes its place.
    if (tx == 0.0f && tz == 0.0f) {
        tx = referenceDirection.x;
        tz = referenceDirection.z;
    }
    {
        float a = std::atan2(tz, tx);
        // atan2 gives -pi to pi, shifted here to 0 up to two pi: a target straight along -z turns
        // -1.571 into 4.712. A tiny negative angle can round up to a full turn, which the next
        // step sets to 0.
        if (a < 0.0f) {
            a += kAiTwoPi;
        }
        referenceAngle = a >= kAiTwoPi ? 0.0f : a;
    }
    // The memory measures the team-mates' bearings from the same heading.
    mentalMap.referenceBearing = referenceAngle;
}

void BallUserRatingVectors::Create()
{
    if (ms_pVectors == nullptr) {
        // The empty brackets zero all the vectors. A second Create keeps the existing block, and a
        // failed allocation leaves null for a later try.
        ms_pVectors = new (std::nothrow) float[kVectors][4]();
    }
}

void BallUserRatingVectors::Destroy()
{
    delete[] ms_pVectors;
    ms_pVectors = nullptr;
}

void BallUserBrain::DestroyPlan()
{
    // Deleting null does nothing, so this may be called without a plan. The step and phase fields
    // are left alone; callers that want a new mate reset planStep themselves.
    delete runningPlan;
    runningPlan = nullptr;
}
