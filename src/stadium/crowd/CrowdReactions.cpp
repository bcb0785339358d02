/*
 * Turns match events into the crowd's mood, its sounds and the movements of its figures. The
 * handlers registered by Subscription move each side's slow bases and the pass and tackle
 * counters, start envelopes through PlayTrigger, send reaction codes through TCR and ask Crowd for
 * animations. Update then combines bases and envelopes into excitement, happiness and anger for
 * both sides. Initialise has to come first, as it makes the envelope sets and reads the triggers
 * and variables. In a network match only the serving console steps the moods; a client's
 * OnNetworkSound replays reactions sent to it.
 */
#include "stadium/crowd/CrowdReactions.h"

#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "match/AiClassRegistry.h"
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "match/VibrationEventRecords.h"
#include "matchai/onball/PaSpecialPass.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "stadium/crowd/CameraFlashes.h"
#include "stadium/crowd/Crowd.h"
#include "stadium/crowd/CrowdSoundLink.h"

#include <cmath>
#include <cstdint>

// The destructor clears this when it points at the object being destroyed, so it is not left
// dangling.
CrowdReactions* gCrowdReactions = nullptr;

// The position in this table is the trigger index that PlayTrigger takes, and the handlers pass
// these indices as plain numbers. Reordering the names would therefore change which trigger each
// event plays. ReadTriggers looks up the file's "Trigger" elements by the same names.
const char* const CrowdReactions::kTriggerNames[kTriggers] = {
    "GOALOVERTWOAHEAD", "GOALTWOAHEAD", "GOALONEAHEAD", "GOALDRAW", "GOALONEBEHIND",
    "GOALTWOBEHIND", "GOALOVERTWOBEHIND", "MISSEDEASYGOAL", "DELIBERATEFOUL", "DELIBERATEDIVE",
    "REDCARD", "PENALTYMISSEDWINNING", "PENALTYMISSEDDRAW", "PENALTYMISSEDDOWNONE", "PENALTYMISSEDDOWNOVERONE",
    "CONSEQPASSES", "BADPASSES", "SAVED", "CORNER", "PRESSURE",
    "YELLOWCARD", "PLAYERDODGE", "WALKOUT", "KICKOFF", "FOUL",
};

// Kept in the order of the Name values, since LoadVariables turns the position in this table
// straight into a Name.
const char* const CrowdAiVariables::kElementNames[kCount] = {
    "NUM_CONSECUTIVE_PASSES_TO_CHEER",
    "NUM_CONSECUTIVE_PASSES_TO_OLE",
    "NUM_CONSECUTIVE_DEFENSIVE_PASSES_TO_SLOW_CLAP",
    "NUM_SECONDS_TO_STAY_ANGRY_AT_PLAYER",
    "GOALS_UP_BIG_GOAL_CHEER_THRESHOLD",
    "GOALS_DOWN_BIG_GOAL_CHEER_THRESHOLD",
    "SHOT_NEAR_MISS_FACTOR",
    "SHOT_QUITE_NEAR_MISS_FACTOR",
    "KEEPER_SAVE_HIGH_QUALITY",
    "KEEPER_SAVE_GOOD_QUALITY",
    "KEEPER_SAVE_OK_QUALITY",
    "PASS_FAIL_ANNOY_THRESHOLD",
    "GOOD_TACKLES_LEVEL",
    "FAILED_TACKLES_ANNOY_LEVEL",
    "BOOED_PLAYER_TIME",
    "PASSAGE_OF_PLAY_PASS_POINTS",
    "PASSAGE_OF_PLAY_CROSS_POINTS",
    "PASSAGE_OF_PLAY_LONG_PASS_POINTS",
    "PASSAGE_OF_PLAY_FAILED_TACKLE",
    "GOOD_PASSAGE_OF_PLAY_THRESHOLD",
    "DIST_FROM_PLAYER_TO_CLAP_SHIMMY",
};

// Decides how LoadVariables parses a value. Names not listed here are read as whole numbers, and a
// float copy is kept for them as well.
bool CrowdAiVariables::IsFloat(Name name)
{
    return name == kSaveHighQuality || name == kSaveGoodQuality || name == kSaveOkQuality ||
           name == kDistToClapShimmy;
}

namespace {

using V = CrowdAiVariables;

// One set for the whole program: loading through any CrowdReactions object replaces the values for
// all of them.
CrowdAiVariables s_Variables;

// Upper limits of the moods; the lower limit is zero throughout. The excitement base stops at 30,
// below the mood's own 40, which leaves room for envelopes and the near-goal bonus to show on top
// of a full base.
constexpr float kHappyMax = 50.0f;
constexpr float kAngerMax = 10.0f;
constexpr float kExciteMax = 40.0f;
constexpr float kBaseMax = 30.0f;
// The happiness above which a winning side's crowd shouts olé (50 / 3).
constexpr float kOleHappiness = 16.666666f;

float Within(float x, float lo, float hi) { return x > hi ? hi : (x < lo ? lo : x); }
// Adds d, which may be negative, and keeps the result inside the range, so repeated events push a
// value to its limit and no further.
void Raise(float& x, float d, float lo, float hi) { x = Within(x + d, lo, hi); }

// The mood arrays have two entries, so handlers check a record's side with this before they index
// by it or by 1 - side.
bool IsSide(int side) { return side == 0 || side == 1; }

// Side is passed on unchecked, because callers also use 2 as well as 0 and 1.
void TCR(int side, int code) {
    CrowdSoundLink::Get().TriggerCrowdReaction(side, code);
    // The serving console of a network match has its clients' crowds react.
    if (gMatchData.m_NetworkGame != 0 && (gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] & 1) != 0)
        if (NetworkMatchLink::Session* session = NetworkMatchLink::GetSession()) session->SendCrowdReaction(code, side);
}

int Goals(int side) { return side == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals; }

// The goals of the side minus the other side's.
int Margin(int side) { return Goals(side) - Goals(1 - side); }

bool InShootout() { return MatchQuery::GetGameStateId() == AiClassId::GSPENALTYSHOOTOUT; }

// Callers count on results from 0 to n - 1, as when Draw(2) is compared with 0 or 1.
int Draw(std::uint32_t n) { return static_cast<int>(PresentationRandom::IntFastRand(n)); }

bool Has(V::Name name) { return s_Variables.Has(name); }
int Int(V::Name name) { return s_Variables.Int(name); }
float Float(V::Name name) { return s_Variables.Float(name); }

// The goal walla's trigger by the credited side's margin.
int GoalTriggerOf(int margin)
{
    // Margins between -2 and 2 map to 3 - margin: one ahead gives 2, level gives 3, two behind
    // gives 5. Anything from three up shares index 0, and from three down index 6.
    if (margin >= 3) return 0;
    if (margin <= -3) return 6;
    return 3 - margin;
}

}  // namespace

// ---- the walla triggers and envelopes ------------------------------------------

void WallaTrigger::Read(const XmlNode* trigger)
{
    // The first six names fill the half for the side a trigger is played for, the last six the
    // half for its opponents. Their order within a half has to match the constants PlayTrigger
    // uses to index the values.
    static const char* const kNames[2 * kHalf] = {"HomeHappy", "HomeExcite", "HomeAnger", "HomeAttack",
                                                  "HomeHold",  "HomeRelease", "AwayHappy", "AwayExcite",
                                                  "AwayAnger", "AwayAttack",  "AwayHold",  "AwayRelease"};
    for (int i = 0; i < 2 * kHalf; ++i) {
        values[i] = 0;
        const XmlNode* a = trigger != nullptr ? trigger->GetAttribute(kNames[i]) : nullptr;
        if (a == nullptr || a->AttributeValue() == nullptr) {
            continue;
        }
        const int v = a->AttributeIntValue();
        // A value of -1 is treated like a missing attribute and left at zero. PlayTrigger skips a
        // mood whose value is zero, so neither has any effect on it.
        if (v != -1) {
            values[i] = static_cast<std::int16_t>(v);
        }
    }
}

int WallaEnvelope::ValueAt(std::uint32_t frame) const
{
    // The subtraction is unsigned and then read as signed, so an envelope that spans the wrap of
    // the frame counter still gets the right age. The sums below are 64-bit so that long stages
    // cannot overflow.
    std::int64_t e = static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(startFrame));
    e = e < 0 ? 0 : e;  // a frame before the start is its start
    const std::int64_t held = std::int64_t(attackFrames) + holdFrames;
    const std::int64_t end = held + releaseFrames;
    // The level climbs from zero, holds, then falls back to zero. With level 20, attack 200, hold
    // 300 and release 400 frames, age 50 gives 5, ages 200 to 499 give 20, age 700 gives 10, and
    // from 900 the envelope is over.
    if (e < attackFrames) {
        return static_cast<int>(static_cast<float>(e) * attackSlope);
    }
    if (e < held) {
        return level;
    }
    if (e < end) {
        return static_cast<int>(static_cast<float>(end - e) * releaseSlope);
    }
    // Tells the set's ValueAt that the envelope has run out and its slot can be freed.
    return -1;
}

WallaEnvelopeSet::WallaEnvelopeSet(int mode, int setMaximum, int setMinimum)
    : combineMode(mode), maximum(setMaximum), minimum(setMinimum)
{
}

int WallaEnvelopeSet::Add(int level, int attack, int hold, int release)
{
    return AddAt(Clock::m_Instance.GetFrameCount(), level, attack, hold, release);
}

// Takes the first free slot and returns 0, or returns -1 and drops the envelope when all slots are
// busy. Slots are freed by StopAll or when ValueAt finds an envelope finished, so a set that is
// never read stays full.
int WallaEnvelopeSet::AddAt(std::uint32_t frame, int level, int attack, int hold, int release)
{
    for (WallaEnvelope& e : slots) {
        if (e.active != 0) {
            continue;
        }
        e.level = level;
        // The trigger's times are in hundreds of frames: an attack of 2 lasts 200 frames.
        e.attackFrames = attack * 100;
        e.holdFrames = hold * 100;
        e.releaseFrames = release * 100;
        // A stage of no length would divide by zero, so its slope is just the level. ValueAt never
        // uses that slope, since no age falls inside an empty stage.
        e.attackSlope = e.attackFrames != 0 ? float(level) / float(e.attackFrames) : float(level);
        e.releaseSlope = e.releaseFrames != 0 ? float(level) / float(e.releaseFrames) : float(level);
        e.startFrame = static_cast<std::int32_t>(frame);
        e.active = 1;
        return 0;
    }
    return -1;
}

int WallaEnvelopeSet::Value() { return ValueAt(Clock::m_Instance.GetFrameCount()); }

// Combines the running envelopes by the set's mode and frees the finished ones on the way, so
// reading the set also changes it. With nothing running the result is 0.
int WallaEnvelopeSet::ValueAt(std::uint32_t frame)
{
    int count = 0;
    int sum = 0;
    int lowest = 0;
    int highest = 0;
    int last = 0;
    for (WallaEnvelope& e : slots) {
        if (e.active == 0) {
            continue;
        }
        const int v = e.ValueAt(frame);
        if (v == -1) {
            e.active = 0;
            continue;
        }
        ++count;
        sum += v;
        // Both extremes start at zero, so the lowest is never above it and the highest never
        // below. In the kMinPlusMax mode 5 and 20 give 20, while -8 and 20 give 12.
        lowest = v < lowest ? v : lowest;
        highest = v > highest ? v : highest;
        last = v;
    }
    if (count == 0) {
        return 0;
    }
    // A mode outside the three cases leaves the value of the last running envelope in slot order,
    // which need not be the newest, because slots are reused.
    int value = last;
    switch (combineMode) {
    case kAverage: value = sum / count; break;
    case kSum: value = sum; break;
    case kMinPlusMax: value = lowest + highest; break;
    default: break;
    }
    // The limits apply to the combined value, not to each envelope: in the kSum mode 30 and 35 in
    // a set limited to 50 give 50.
    value = value > maximum ? maximum : value;
    return value < minimum ? minimum : value;
}

void WallaEnvelopeSet::StopAll()
{
    for (WallaEnvelope& e : slots) {
        e.active = 0;
    }
}

int WallaEnvelopeSet::ActiveCount() const
{
    int n = 0;
    for (const WallaEnvelope& e : slots) {
        n += e.active != 0 ? 1 : 0;
    }
    return n;
}

// ---- set-up ---------------------------------------------------------------------

CrowdReactions::CrowdReactions() = default;

// The event lists must not keep handlers of a destroyed object, so they are removed here if
// Subscribe was called without a matching Unsubscribe.
CrowdReactions::~CrowdReactions()
{
    DeleteEnvelopeSets();
    if (m_Subscribed) {
        Subscription(false);
        m_Subscribed = false;
    }
    if (gCrowdReactions == this) {
        gCrowdReactions = nullptr;
    }
}

// Loading the triggers makes the new envelope sets, so Reset comes last and starts both sides from
// their opening mood. It can be called again, as the old sets are deleted first.
void CrowdReactions::Initialise()
{
    DeleteEnvelopeSets();
    lastIncidentCode = -1;
    LoadWallaTriggers();
    LoadVariables();
    Reset();
}

void CrowdReactions::DeleteEnvelopeSets()
{
    for (int side = 0; side < 2; ++side) {
        delete happyEnvelopes[side];
        delete angerEnvelopes[side];
        delete exciteEnvelopes[side];
        // Cleared so that a second call deletes nothing twice and the steps and PlayTrigger, which
        // test for null, pass over missing sets.
        happyEnvelopes[side] = angerEnvelopes[side] = exciteEnvelopes[side] = nullptr;
    }
}

// The modes come in the order excite, happy, anger, which is not the order GetEnvelopes numbers
// the sets in. Each set is limited to plus or minus its mood's maximum, so a strong negative
// envelope can cancel a full base.
void CrowdReactions::MakeEnvelopeSets(int exciteMode, int happyMode, int angerMode)
{
    DeleteEnvelopeSets();
    for (int side = 0; side < 2; ++side) {
        happyEnvelopes[side] = new WallaEnvelopeSet(happyMode, 50, -50);
        angerEnvelopes[side] = new WallaEnvelopeSet(angerMode, 10, -10);
        exciteEnvelopes[side] = new WallaEnvelopeSet(exciteMode, 40, -40);
    }
}

// Set 0 is happiness, 1 is anger and any other number excitement. The object keeps ownership, and
// the result is null until the triggers have been loaded.
WallaEnvelopeSet* CrowdReactions::GetEnvelopes(int set, int side) const
{
    WallaEnvelopeSet* const* sets = set == 0 ? happyEnvelopes : (set == 1 ? angerEnvelopes : exciteEnvelopes);
    return sets[side & 1];
}

void CrowdReactions::LoadWallaTriggers()
{
    XmlFile file(kWallaFile);
    if (file.RootNode() == nullptr) {
        kvoPrintf("CrowdReactions: no walla triggers in \"%s\"; the crowd's mood only decays\n", kWallaFile);
    }
    LoadWallaTriggers(file.RootNode());
}

// Accepts a null root: the sets are still made, and every trigger is zeroed.
void CrowdReactions::LoadWallaTriggers(const XmlNode* root)
{
    const XmlNode* envelopes = root != nullptr ? root->SelectSingleNode("Envelopes") : nullptr;
    auto mode = [envelopes](const char* name) {
        const XmlNode* a = envelopes != nullptr ? envelopes->GetAttribute(name) : nullptr;
        // A missing element or attribute means combine mode 1.
        return a != nullptr && a->AttributeValue() != nullptr ? a->AttributeIntValue() : 1;
    };
    MakeEnvelopeSets(mode("Excite"), mode("Happy"), mode("Angry"));
    ReadTriggers(root != nullptr ? root->SelectSingleNode("Triggers") : nullptr);
}

void CrowdReactions::ReadTriggers(const XmlNode* list)
{
    // A trigger missing from the list is still read, from null, which zeroes values left over from
    // an earlier load.
    for (int i = 0; i < kTriggers; ++i) {
        const XmlNode* trigger = list != nullptr ? list->SelectSingleNodeByAttribute("Trigger", "Name", kTriggerNames[i])
                                                 : nullptr;
        triggers[i].Read(trigger);
    }
}

void CrowdReactions::LoadVariables()
{
    XmlFile file(kVariablesFile);
    LoadVariables(file.RootNode());
}

// Reads every variable again, so a null root or a missing element clears what an earlier load had
// set. Handlers ask Has before they use a value, which switches off a reflex without its variable
// instead of running it with a threshold of zero.
void CrowdReactions::LoadVariables(const XmlNode* root)
{
    for (int i = 0; i < V::kCount; ++i) {
        const auto name = static_cast<V::Name>(i);
        const XmlNode* element = root != nullptr ? root->SelectSingleNode(V::kElementNames[i]) : nullptr;
        const XmlNode* value = element != nullptr ? element->GetAttribute("Value") : nullptr;
        s_Variables.present[i] = value != nullptr && value->AttributeValue() != nullptr;
        s_Variables.ints[i] = 0;
        s_Variables.floats[i] = 0.0f;
        if (!s_Variables.present[i]) {
            kvoPrintf("CrowdReactions: \"%s\" has no %s; the crowd's reflexes that need it stay off\n", kVariablesFile,
                      V::kElementNames[i]);
            continue;
        }
        if (V::IsFloat(name)) {
            s_Variables.floats[i] = value->AttributeFloatValue();
        } else {
            s_Variables.ints[i] = value->AttributeIntValue();
            // Lets Float work for whole-number variables too; OnShotOutcome reads the near-miss
            // factors that way.
            s_Variables.floats[i] = static_cast<float>(s_Variables.ints[i]);
        }
    }
}

const CrowdAiVariables& CrowdReactions::Variables() { return s_Variables; }

// The opening mood: excitement 10 of 40 and happiness 25 of 50, with the bases set to match so
// that the first step does not make them jump.
void CrowdReactions::ResetSide(int side)
{
    excitementBase[side] = 10.0f;
    // The product is 2, so the limit makes the starting gain 1, its maximum. The decay is 0.0026 a
    // step: a base of 10 left alone would need about 3,846 steps to reach zero.
    excitementGain[side] = Within(50.0f * 0.04f, 0.0f, 1.0f);
    excitementDecay[side] = 0.13f / 50.0f;
    happinessBase[side] = 25.0f;
    excitement[side] = 10.0f;
    happiness[side] = 25.0f;
}

// Stops all envelopes and clears the counters, the boos and the pending applause. It works without
// envelope sets as well, so it may run before the triggers are loaded.
void CrowdReactions::Reset()
{
    for (int side = 0; side < 2; ++side) {
        for (WallaEnvelopeSet* set : {happyEnvelopes[side], angerEnvelopes[side], exciteEnvelopes[side]}) {
            if (set != nullptr) {
                set->StopAll();
            }
        }
        booedPlayer[side] = -1;
        booTimer[side] = 0;
        excitement[side] = 0.0f;
        happiness[side] = 0.0f;
        anger[side] = 0.0f;
        passFails[side] = 0;
        goodTackles[side] = 0;
        // Has to follow the zeroing above, as it gives excitement and happiness their opening
        // values; only anger stays at zero.
        ResetSide(side);
    }
    saveApplausePending = 0;
    nearGoalBonus = 0.0f;
    failedTackles = 0;
    consecutivePasses = 0;
    nearGoalCooldown = 0;
    defensivePasses = 0;
    passagePoints = 0;
}

void CrowdReactions::Subscription(bool add)
{
    // Adding and removing go through the same table, so a handler added here is sure to be removed
    // as well.
    const MemberSubscription<CrowdReactions> kLists[] = {
        {&gEventManager.m_IncidentEvents, &CrowdReactions::OnIncident},
        {&gEventManager.m_TackleEvents, &CrowdReactions::OnTackle},
        {&gEventManager.m_BallPlayedEvents, &CrowdReactions::OnPass},
        {&gEventManager.m_PeriodEvents, &CrowdReactions::OnMatchPhase},
        {&gEventManager.m_CutsceneEvents, &CrowdReactions::OnCutscene},
        {&gEventManager.m_KeeperSaveEvents, &CrowdReactions::OnKeeperSave},
        {&gEventManager.m_PeriodSoundEvents, &CrowdReactions::OnPeriodSound},
        {&gEventManager.m_SubstitutionEvents, &CrowdReactions::OnSubstitution},
        {&gEventManager.m_BallEvents, &CrowdReactions::OnBallEvent},
        {&gEventManager.m_ShotResultEvents, &CrowdReactions::OnShotOutcome},
        {&gEventManager.m_KickEvents, &CrowdReactions::OnPlayEvent},
        {&gEventManager.m_SkillMoveEvents, &CrowdReactions::OnSkillMove},
        {&gEventManager.m_NetworkSoundEvents, &CrowdReactions::OnNetworkSound},
    };
    SubscribeMembers(this, kLists, add);
}

void CrowdReactions::Subscribe()
{
    // Clears the counters before the first event can arrive, so nothing carries over from an
    // earlier match.
    Reset();
    Subscription(true);
    m_Subscribed = true;
}

void CrowdReactions::Unsubscribe()
{
    Reset();
    Subscription(false);
    m_Subscribed = false;
}

// Sets the current moods only, not the bases or envelopes. Where Update steps the moods, its next
// call works them out afresh and replaces these values; on a network client, where it returns
// early, they stand.
void CrowdReactions::SetMood(int side, float excite, float happy, float angry)
{
    if (!IsSide(side)) {
        return;
    }
    excitement[side] = Within(excite, 0.0f, kExciteMax);
    happiness[side] = Within(happy, 0.0f, kHappyMax);
    anger[side] = Within(angry, 0.0f, kAngerMax);
}

// ---- the walla ----------------------------------------------------------------------

void CrowdReactions::PlayTrigger(int index, int side)
{
    // An unknown side or index is ignored, so callers need not check before they play a trigger.
    if (!IsSide(side) || index < 0 || index >= kTriggers) {
        return;
    }
    const WallaTrigger& t = triggers[index];
    // The first half of the values goes to the side given and the second to its opponents,
    // whichever of them is the home side. PlayTriggerBothSides therefore gives each side both
    // halves.
    for (int half = 0; half < 2; ++half) {
        const std::int16_t* v = t.values + half * WallaTrigger::kHalf;
        const int u = half == 0 ? side : 1 - side;
        const int attack = v[WallaTrigger::kAttack];
        const int hold = v[WallaTrigger::kHold];
        const int release = v[WallaTrigger::kRelease];
        if (const int x = v[WallaTrigger::kExcite]; x != 0) {
            // Without a free slot the envelope is lost, but the base, gain and decay below still
            // change.
            if (exciteEnvelopes[u] != nullptr) {
                exciteEnvelopes[u]->Add(x, attack, hold, release);
            }
            if (x > 0) {
                // A positive value makes the side easier to rouse and slower to calm. From the
                // opening state an excite of 20 keeps the gain at 1, lifts the base by 1 * 20 *
                // 0.4 = 8 to 18, and cuts the decay from 0.0026 to 0.00234.
                excitementGain[u] = Within(excitementGain[u] * 2.0f, 0.0f, 1.0f);
                Raise(excitementBase[u], excitementGain[u] * float(x) * 0.4f, 0.0f, kBaseMax);
                excitementDecay[u] = Within(excitementDecay[u] * 0.9f, 0.0f, 1.0f);
            } else {
                // A negative value does not lower the base directly: it speeds up the decay and
                // halves the gain, so later events lift the base by less.
                excitementDecay[u] = Within(excitementDecay[u] / 0.9f, 0.0f, 1.0f);
                excitementGain[u] = Within(excitementGain[u] * 0.5f, 0.0f, 1.0f);
            }
        }
        if (const int h = v[WallaTrigger::kHappy]; h != 0) {
            if (happyEnvelopes[u] != nullptr) {
                happyEnvelopes[u]->Add(h, attack, hold, release);
            }
            // Forty per cent of the value stays in the base after the envelope has run out: a
            // happy of 10 moves it by 4. Anger has no base, so its effect ends with the envelope.
            Raise(happinessBase[u], float(h) * 0.4f, 0.0f, kHappyMax);
        }
        if (const int g = v[WallaTrigger::kAnger]; g != 0 && angerEnvelopes[u] != nullptr) {
            angerEnvelopes[u]->Add(g, attack, hold, release);
        }
    }
}

void CrowdReactions::PlayTriggerBothSides(int index)
{
    PlayTrigger(index, 0);
    PlayTrigger(index, 1);
}

// Margin is that of the credited side with the new goal in it. The scorers' excitement fades more
// slowly and the other side's faster, before the trigger chosen by the margin adds its own
// changes.
void CrowdReactions::GoalWalla(int credited, int margin)
{
    if (!IsSide(credited)) {
        return;
    }
    const int other = 1 - credited;
    excitementDecay[credited] = Within(excitementDecay[credited] * 0.9f, 0.0f, 1.0f);
    excitementDecay[other] = Within(excitementDecay[other] / 0.9f, 0.0f, 1.0f);
    // Comes before PlayTrigger, which may double or halve the gain used here.
    Raise(excitementBase[credited], 2.0f * excitementGain[credited], 0.0f, kBaseMax);
    PlayTrigger(GoalTriggerOf(margin), credited);
}

// Closes a spell of play and returns 1 if the side was applauded for it, so that callers can leave
// out their groan. A nonzero quiet rules the applause out, as after a goal or a penalty. The pass
// and failed-tackle counts are shared by both sides and start again in either case.
int CrowdReactions::EndPassageOfPlay(int quiet, int side)
{
    consecutivePasses = 0;
    failedTackles = 0;
    if (quiet == 0 && Has(V::kGoodPassageThreshold) &&
        passagePoints >= static_cast<std::uint32_t>(Int(V::kGoodPassageThreshold))) {
        TCR(side, 13);
        Crowd::RequestLightClapping(side, 3);
        return 1;
    }
    passagePoints = 0;
    saveApplausePending = 0;
    return 0;
}

// ---- the frame ---------------------------------------------------------------------

void CrowdReactions::Update()
{
    // A client of a network match leaves its moods, and the boo and near-goal timers, unstepped.
    if (gMatchData.m_NetworkGame != 0 && (gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] & 1) == 0) {
        return;
    }
    for (int side = 0; side < 2; ++side) {
        ExcitementStep(side);
        HappinessStep(side);
        AngerStep(side);
    }
    // One countdown serves both sides and is stepped outside the side loop, so it falls by one an
    // update.
    if (nearGoalCooldown > 0) {
        --nearGoalCooldown;
    }
}

void CrowdReactions::ExcitementStep(int s)
{
    float bonus = 0.0f;
    const Vec4 ball = MatchQuery::GetBallPosition();
    // Without the ball a side's base slowly drains; with it the base creeps up, except in third 2,
    // where the distance to the goal decides the bonus instead.
    if (MatchQuery::GetPossessionTeamIndex() != s) {
        Raise(excitementBase[s], -excitementDecay[s], 0.0f, kBaseMax);
    } else if (MatchQuery::GetPitchThird(ball, s) == 2) {
        float width = 0.0f;
        float length = 0.0f;
        MatchQuery::GetPitchSize(width, length);
        // Halves the pitch size and divides it by a hundred to match the ball's units: a length of
        // 10500 gives 52.5.
        const float halfLength = length * 0.005f;
        const float halfWidth = width * 0.005f;
        // The distance is taken to the middle of the goal line at the end the ball is in, since
        // fabs folds both ends together; height counts too.
        const float dx = halfLength - std::fabs(ball.x);
        const float d = std::sqrt(dx * dx + ball.y * ball.y + ball.z * ball.z);
        // Distance in half pitch widths, capped at 1. With a half width of 34, a ball 17 away
        // gives r = 0.5 and a bonus of 12.5; at 34 or more the bonus is zero. A pitch of no width
        // counts as far away.
        float r = halfWidth > 0.0f ? d / halfWidth : 1.0f;
        r = r > 1.0f ? 1.0f : r;
        if (r >= 0.0f) {
            bonus = (1.0f - r) * 25.0f;
        }
        // The cooldown keeps the reaction from being sent again on every step while the ball stays
        // close.
        if (nearGoalCooldown == 0 && r < 0.6f) {
            TCR(s, 10);
            nearGoalCooldown = kNearGoalCooldown;
        }
        nearGoalBonus = bonus;
    } else {
        nearGoalBonus = 0.0f;
        Raise(excitementBase[s], excitementGain[s] * 0.001f, 0.0f, kBaseMax);
    }
    const float envelope = exciteEnvelopes[s] != nullptr ? float(exciteEnvelopes[s]->Value()) : 0.0f;
    // The bonus is added afresh at each step and never enters the base, so it vanishes as soon as
    // the ball leaves the area or the side loses it.
    excitement[s] = Within(bonus + excitementBase[s] + envelope, 0.0f, kExciteMax);
}

void CrowdReactions::HappinessStep(int s)
{
    const float envelope = happyEnvelopes[s] != nullptr ? float(happyEnvelopes[s]->Value()) : 0.0f;
    happiness[s] = Within(happinessBase[s] + envelope, 0.0f, kHappyMax);
}

void CrowdReactions::AngerStep(int s)
{
    const float envelope = angerEnvelopes[s] != nullptr ? float(angerEnvelopes[s]->Value()) : 0.0f;
    anger[s] = Within(envelope, 0.0f, kAngerMax);
    // A booed player on the ball holds his side's entry at full anger, whatever the envelopes say.
    // The test for -1 keeps an empty entry from matching when the holder's id is -1 as well.
    if (booedPlayer[s] != -1 && booedPlayer[s] == MatchQuery::GetBallHolderId()) {
        anger[s] = kAngerMax;
    }
    // Both sides' boos run down here, so each timer falls twice a frame.
    for (int k = 0; k < 2; ++k) {
        if (booTimer[k] != 0) {
            --booTimer[k];
        } else {
            // Once the timer is at zero the player is forgotten, so the boos end even if he keeps
            // the ball.
            booedPlayer[k] = -1;
        }
    }
}

// ---- the reactions -------------------------------------------------------------------

void CrowdReactions::OnIncident(const void* record)
{
    const auto* e = static_cast<const IncidentReport*>(record);
    if (e == nullptr || !IsSide(e->teamIndex)) {
        return;
    }
    const int s = e->teamIndex;
    const int o = 1 - s;
    const int kind = e->eventKind;
    // Any incident with a valid side breaks the run of passes, whichever branch follows.
    consecutivePasses = 0;
    defensivePasses = 0;
    // The flag marks a foul inside the offender's own area: a penalty when
    // the referee gives it (a goal from a penalty carries the flag too).
    const bool foulKind = (kind >= 2 && kind <= 6) || kind == 8;
    // Tested first because the foul kinds also match branches below; a penalty must not get the
    // ordinary foul's reactions too.
    if (e->flag != 0 && foulKind && e->decision >= 2) {
        TCR(o, 4);
        TCR(o, 15);
        Crowd::RequestSuddenAnger(s, 1);
        Crowd::RequestCelebration(o, 0);
        EndPassageOfPlay(1, s);
        // Remembered for OnCutscene, whose code 3 scene picks the card reaction by it.
        lastIncidentCode = e->decision;
    } else if (kind == 1) {
        // The groan and the near-miss gesture are left out when the spell of play has just earned
        // applause.
        if (EndPassageOfPlay(0, s) == 0) {
            TCR(s, 7);
            Crowd::RequestNearMiss(s, 1);
        }
    } else if (kind == 2 || kind == 3) {
        EndPassageOfPlay(1, s);
        TCR(s, 6);
        TCR(s, 11);
        Crowd::RequestSuddenAnger(s, 6);
        PlayTrigger(9, s);
        lastIncidentCode = e->decision;
    } else if (kind == 4 || kind == 5 || kind == 8) {
        TCR(s, 6);
        TCR(s, 11);
        Crowd::RequestSuddenAnger(s, 4);
        PlayTrigger(8, o);
        PlayTrigger(24, o);
        lastIncidentCode = e->decision;
    } else if (e->decision == 6) {
        TCR(s, 1);
        Crowd::RequestLightClapping(s, 2);
        PlayTrigger(18, o);
    }
}

void CrowdReactions::OnTackle(const void* record)
{
    const auto* e = static_cast<const TackleEvent*>(record);
    if (e == nullptr || !IsSide(e->m_Team)) {
        return;
    }
    const int s = e->m_Team;
    const int o = 1 - s;
    const int kind = e->m_Grade;
    if (kind == 4 && Has(V::kBooedPlayerTime)) {
        // The product is made in 64 bits and limited to the timer's range, so a large value in the
        // file cannot overflow and a negative one gives no booing time.
        const std::int64_t frames = std::int64_t(Int(V::kBooedPlayerTime)) * FramesPerSecond;
        booTimer[s] = static_cast<std::int32_t>(frames < 0 ? 0 : (frames > INT32_MAX ? INT32_MAX : frames));
        booedPlayer[s] = e->m_PlayerId;
    }
    if (e->m_Kind == 2) {
        // Counts good tackles in a row, since a failed one sets the count back to zero. At the
        // threshold the side is applauded and the count starts again.
        ++goodTackles[s];
        EndPassageOfPlay(0, o);
        // Grade 1 counts double: the tackling side gains 2 happiness instead of 1, while the
        // opponents lose 1 in both cases. Both crowds get more excited, each by its own gain.
        const float f = kind == 1 ? 2.0f : 1.0f;
        Raise(excitementBase[s], excitementGain[s] * f, 0.0f, kBaseMax);
        Raise(excitementBase[o], excitementGain[o] * f, 0.0f, kBaseMax);
        Raise(happinessBase[s], f, 0.0f, kHappyMax);
        Raise(happinessBase[o], -1.0f, 0.0f, kHappyMax);
        if (Has(V::kGoodTackles) && goodTackles[s] == Int(V::kGoodTackles)) {
            goodTackles[s] = 0;
            TCR(s, 13);
            Crowd::RequestLightClapping(s, 3);
        } else if (MatchQuery::IsBallNearOwnGoal(s)) {
            TCR(s, 5);
            // Arms the applause that OnPlayEvent gives at play code 13. It is set after
            // EndPassageOfPlay above, which could otherwise clear it.
            saveApplausePending = 1;
        }
        return;
    }
    if (Has(V::kPassageFailedTackle)) {
        passagePoints += static_cast<std::uint32_t>(Int(V::kPassageFailedTackle));
    }
    goodTackles[s] = 0;
    // One count for both sides, cleared when a spell of play ends. The team whose tackle brings it
    // to the threshold hears the annoyance.
    ++failedTackles;
    if (Has(V::kFailedTacklesAnnoy) && failedTackles == Int(V::kFailedTacklesAnnoy)) {
        failedTackles = 0;
        TCR(s, 7);
        Crowd::RequestSuddenAnger(s, 2);
    }
}

void CrowdReactions::OnPass(const void* record)
{
    const auto* e = static_cast<const BallPlayedEvent*>(record);
    if (e == nullptr || !IsSide(e->team)) {
        return;
    }
    const int s = e->team;
    const int o = 1 - s;
    // Adds a kind of pass's points to the current spell; EndPassageOfPlay compares the total with
    // its threshold. A variable missing from the file adds nothing.
    auto points = [this](V::Name name) {
        if (Has(name)) {
            passagePoints += static_cast<std::uint32_t>(Int(name));
        }
    };
    // The cases fall through on purpose, so effects add up. Outside third 0 a type 4 lifts its
    // side's happiness by 3 + 2 + 1 = 6 and lowers the other's by 3 + 2 + 2 = 7, a type 2 gives 3
    // and 4, and a type 0 gives 1 and 2.
    switch (e->type) {
    case 4:
        Raise(excitementBase[s], 3.0f * excitementGain[s], 0.0f, kBaseMax);
        Raise(happinessBase[s], 3.0f, 0.0f, kHappyMax);
        Raise(happinessBase[o], -3.0f, 0.0f, kHappyMax);
        points(V::kPassageCrossPoints);
        [[fallthrough]];
    case 2:
        Raise(excitementBase[s], 2.0f * excitementGain[s], 0.0f, kBaseMax);
        Raise(happinessBase[s], 2.0f, 0.0f, kHappyMax);
        Raise(happinessBase[o], -2.0f, 0.0f, kHappyMax);
        points(V::kPassageLongPassPoints);
        [[fallthrough]];
    case 0: {
        // Each completed pass pays back one failed pass, so only a side that fails more often than
        // it succeeds annoys its crowd.
        if (passFails[s] > 0) {
            --passFails[s];
        }
        ++consecutivePasses;
        const int third = MatchQuery::GetPitchThird(MatchQuery::GetBallPosition(), s);
        if (third == 0) {
            ++defensivePasses;
        }
        points(V::kPassagePassPoints);
        const int m = Margin(s);
        // A side that is behind gets neither cheers nor olés, however long its run of passes.
        if (m >= 0) {
            // The cheer needs the exact count and so comes once in a run, while the olé repeats
            // with every pass from its threshold on, as long as the side leads and is happy
            // enough.
            if (Has(V::kPassesToCheer) && consecutivePasses == Int(V::kPassesToCheer)) {
                TCR(s, 1);
                Crowd::RequestLightClapping(s, 2);
            } else if (m > 0 && happiness[s] > kOleHappiness && Has(V::kPassesToOle) &&
                       consecutivePasses >= Int(V::kPassesToOle)) {
                PlayTrigger(15, s);
                TCR(s, 0);
                Crowd::RequestChant(s, 2);
            }
            if (Has(V::kDefensivePassesToSlowClap) && defensivePasses == Int(V::kDefensivePassesToSlowClap)) {
                defensivePasses = 0;
                TCR(s, 18);
                Crowd::RequestSuddenAnger(o, 1);
            }
        }
        // Passes in third 0 leave excitement and happiness alone at this step.
        if (third != 0) {
            Raise(excitementBase[s], excitementGain[s], 0.0f, kBaseMax);
            Raise(happinessBase[s], 1.0f, 0.0f, kHappyMax);
            Raise(happinessBase[o], -2.0f, 0.0f, kHappyMax);
        }
        break;
    }
    case 1:
    case 5:
        ++passFails[s];
        consecutivePasses = 0;
        defensivePasses = 0;
        EndPassageOfPlay(0, s);
        // The count must exceed the threshold: with 3 the trigger first plays when the count
        // reaches 4, and again at each failure while it stays above.
        if (Has(V::kPassFailAnnoy) && passFails[s] > Int(V::kPassFailAnnoy)) {
            PlayTrigger(16, s);
        }
        break;
    default:
        break;
    }
}

void CrowdReactions::OnMatchPhase(const void* record)
{
    const auto* e = static_cast<const MatchPhaseEvent*>(record);
    if (e == nullptr) {
        return;
    }
    // The starts of the periods of play; 12 is only the clock running out.
    const int phase = e->phase;
    if (phase == 0 || phase == 2 || phase == 4 || phase == 6) {
        // Reset comes before the trigger, because it would stop the envelopes the trigger starts.
        Reset();
        PlayTriggerBothSides(23);
    }
    if (const int kind = CrowdSoundLink::PeriodSoundOf(phase); kind >= 0) {
        CrowdSoundLink::Get().SendPeriodSound(kind);
    }
}

void CrowdReactions::OnCutscene(const void* record)
{
    const auto* e = static_cast<const CutsceneEvent*>(record);
    if (e == nullptr) {
        return;
    }
    const int s = e->side;
    const int o = 1 - s;
    switch (e->code) {
    case 0:
        if (IsSide(s)) {
            PlayTrigger(2, s);
            TCR(s, 2);
            Crowd::RequestCelebration(s, 1);
        }
        break;
    case 2:
    case 4:
        // These two codes do not use the record's side, so it is not checked here.
        PlayTriggerBothSides(22);
        break;
    case 3:
        if (!IsSide(s)) {
            break;
        }
        if (lastIncidentCode == 3) {
            TCR(s, 23);
            TCR(o, 12);
            Crowd::RequestSuddenAnger(s, 2);
            Crowd::RequestLightClapping(o, 4);
            PlayTrigger(20, s);
            // Used up, so that another scene of this code does not repeat the reaction without a
            // new incident.
            lastIncidentCode = -1;
        } else if (lastIncidentCode == 4 || lastIncidentCode == 5) {
            TCR(s, 25);
            TCR(s, 22);
            TCR(o, 12);
            Crowd::RequestSuddenAnger(s, 6);
            Crowd::RequestLightClapping(o, 6);
            PlayTrigger(10, s);
            lastIncidentCode = -1;
        }
        break;
    default:
        break;
    }
}

void CrowdReactions::OnKeeperSave(const void* record)
{
    const auto* e = static_cast<const KeeperSaveEvent*>(record);
    if (e == nullptr || !IsSide(e->side)) {
        return;
    }
    const int s = e->side;
    const int o = 1 - s;
    const float q = e->quality;
    // The tiers are tested from the highest down and only the first match reacts. If a threshold
    // is missing from the file its tier is skipped, and the save is tried against the next one.
    if (Has(V::kSaveHighQuality) && q > Float(V::kSaveHighQuality)) {
        TCR(s, 9);
        TCR(s, 13);
        TCR(o, 13);
        Crowd::RequestNearMiss(s, 4);
        Crowd::RequestLightClapping(o, 6);
    } else if (Has(V::kSaveGoodQuality) && q > Float(V::kSaveGoodQuality)) {
        TCR(s, 5);
        TCR(s, 13);
        Crowd::RequestNearMiss(s, 2);
        Crowd::RequestLightClapping(o, 3);
    } else if (Has(V::kSaveOkQuality) && q > Float(V::kSaveOkQuality)) {
        if (Draw(2) == 1) {
            TCR(s, 13);
            Crowd::RequestLightClapping(s, 3);
        }
    }
}

void CrowdReactions::OnPeriodSound(const void* record)
{
    const auto* e = static_cast<const PeriodSoundEvent*>(record);
    if (e == nullptr || (e->kind != 1 && e->kind != 2)) {
        return;
    }
    const int difference = Margin(0);
    const int leader = difference > 0 ? 0 : (difference < 0 ? 1 : -1);
    // With the score level leader is -1 and loser becomes 2; the branches for a level score use
    // neither.
    const int loser = 1 - leader;
    const int margin = difference < 0 ? -difference : difference;
    if (e->kind == 1) {
        if (leader >= 0) {
            TCR(leader, 1);
            TCR(loser, 13);
            Crowd::RequestCelebration(leader, 0);
            Crowd::RequestLightClapping(leader, 3);
        } else {
            TCR(0, 13);
            TCR(1, 13);
            Crowd::RequestCelebration(0, 0);
            Crowd::RequestCelebration(1, 0);
        }
        return;
    }
    if (leader < 0) {
        TCR(0, 4);
        TCR(1, 4);
        Crowd::RequestCelebration(0, 0);
        Crowd::RequestCelebration(1, 0);
        PlayTriggerBothSides(3);
        return;
    }
    TCR(leader, 2);
    Crowd::RequestCelebration(leader, 1);
    TCR(loser, 19);
    // The trigger pairs mirror GoalTriggerOf for each side's own margin. At 1-3 the difference is
    // -2, so side 1 leads by 2: side 0 gets trigger 5 and side 1 trigger 1.
    if (margin == 1) {
        PlayTrigger(4, loser);
        PlayTrigger(2, leader);
        Crowd::RequestLightClapping(loser, 8);
    } else if (margin == 2) {
        PlayTrigger(5, loser);
        PlayTrigger(1, leader);
        Crowd::RequestLightClapping(loser, 5);
    } else {
        PlayTrigger(6, loser);
        PlayTrigger(0, leader);
        Crowd::RequestGeneral(loser);
    }
}

void CrowdReactions::OnSubstitution(const void*)
{
    for (int side = 0; side < 2; ++side) {
        // Only a side with a substitution pending is clapped; the event's record is not read.
        if (gMatchManager.GetTeamManager(side).GetPendingCount() > 0) {
            TCR(side, 13);
        }
    }
}

void CrowdReactions::OnBallEvent(const void* record)
{
    const auto* e = static_cast<const BallEventRecord*>(record);
    if (e != nullptr && (e->code == BallEventRecord::kPost || e->code == BallEventRecord::kCrossbar)) {
        TCR(0, 9);
    }
}

void CrowdReactions::OnShotOutcome(const void* record)
{
    const auto* e = static_cast<const ShotOutcomeRecord*>(record);
    if (e == nullptr || !IsSide(e->team)) {
        return;
    }
    const int s = e->team;
    const int o = 1 - s;
    const bool penalty = e->setPiece != 0;
    // The goal is reported before it is counted: its side's margin with it,
    // except in the shoot-out, whose goals the score does not hold.
    const int withGoal = InShootout() ? 0 : 1;
    // This first switch moves the moods, and the one after it sends the sounds and the figures'
    // reactions.
    switch (e->code) {
    case ShotOutcomeRecord::kMiss: {
        excitementDecay[s] = Within(excitementDecay[s] * 0.9f, 0.0f, 1.0f);
        excitementDecay[o] = Within(excitementDecay[o] / 0.9f, 0.0f, 1.0f);
        Raise(excitementBase[s], 2.0f * excitementGain[s], 0.0f, kBaseMax);
        const int m = Margin(s);
        // A miss in open play uses trigger 7; a missed penalty is graded by the taker's margin,
        // from 11 when ahead to 14 when two or more behind. One behind gives 13.
        PlayTrigger(!penalty ? 7 : (m > 0 ? 11 : (m == 0 ? 12 : (m == -1 ? 13 : 14))), s);
        break;
    }
    case ShotOutcomeRecord::kKeeperTouch: PlayTrigger(17, s); break;
    // An own goal is credited to the opponents, so both the side and the margin are theirs.
    case ShotOutcomeRecord::kOwnGoal: GoalWalla(o, Margin(o) + withGoal); break;
    case ShotOutcomeRecord::kGoal: GoalWalla(s, Margin(s) + withGoal); break;
    default: break;
    }

    switch (e->code) {
    case ShotOutcomeRecord::kOwnGoal:
        EndPassageOfPlay(1, s);
        TCR(s, 7);
        TCR(o, 3);
        Crowd::RequestCelebration(o, 0);
        Crowd::RequestSuddenAnger(s, 7);
        break;
    case ShotOutcomeRecord::kGoldenGoal:
    case ShotOutcomeRecord::kSilverGoal:
    case ShotOutcomeRecord::kGoal: {
        EndPassageOfPlay(1, s);
        const int m = Margin(s) + withGoal;
        // The big cheer is for goals that matter to the result. With both thresholds at 2 it
        // covers margins from -1 to 2, the new goal included. If either variable is missing only a
        // golden goal gets it. Widening before the minus sign avoids overflow on the smallest
        // integer.
        const bool big = e->code == ShotOutcomeRecord::kGoldenGoal ||
                         (Has(V::kGoalsDownBigCheer) && Has(V::kGoalsUpBigCheer) &&
                          -std::int64_t(Int(V::kGoalsDownBigCheer)) < m && m <= Int(V::kGoalsUpBigCheer));
        if (big) {
            TCR(s, 2);
            Crowd::RequestCelebration(s, 1);
            Crowd::RequestSuddenAnger(o, 3);
        } else {
            TCR(s, 3);
            Crowd::RequestCelebration(s, 0);
        }
        break;
    }
    case ShotOutcomeRecord::kMiss:
        // Both distances have to be under the factor, so a shot close to the post but far over the
        // bar does not count. The closer band is tested first, as its shots may pass the wider
        // test too.
        if (Has(V::kShotNearMiss) && e->outsidePost < Float(V::kShotNearMiss) && e->overBar < Float(V::kShotNearMiss)) {
            TCR(s, 9);
            TCR(2, 13);
            Crowd::RequestNearMiss(s, 6);
        } else if (Has(V::kShotQuiteNearMiss) && e->outsidePost < Float(V::kShotQuiteNearMiss) &&
                   e->overBar < Float(V::kShotQuiteNearMiss)) {
            TCR(s, 5);
            TCR(2, 13);
            Crowd::RequestNearMiss(s, 6);
        } else if (EndPassageOfPlay(0, s) == 0) {
            TCR(s, 7);
            Crowd::RequestSuddenAnger(s, 2);
        }
        break;
    case ShotOutcomeRecord::kKeeperTouch:
        if (penalty) {
            TCR(s, 9);
            Crowd::RequestSuddenAnger(s, 4);
            TCR(o, 2);
            Crowd::RequestCelebration(o, 1);
        }
        TCR(2, 13);
        break;
    case ShotOutcomeRecord::kOtherTouch:
    case ShotOutcomeRecord::kMarkedFreeKickTouch:
        TCR(s, 7);
        Crowd::RequestNearMiss(s, 2);
        break;
    default:
        // 7 nothing; the woodwork (10) is the ball's own post event.
        break;
    }
}

void CrowdReactions::OnPlayEvent(const void* record)
{
    const auto* e = static_cast<const PlayEventRecord*>(record);
    if (e == nullptr) {
        return;
    }
    // Play code 9 starts the stands' camera flashes.
    if (e->code == 9) {
        CameraFlashes::Start(800, 1.0f);
    }
    // Pays out the applause that OnTackle armed after a tackle near the side's own goal, then
    // disarms it, so one tackle is clapped at most once.
    if (e->code == 13 && saveApplausePending != 0 && IsSide(e->side)) {
        TCR(e->side, 13);
        Crowd::RequestLightClapping(e->side, 2);
        saveApplausePending = 0;
    }
}

void CrowdReactions::OnSkillMove(const void* record)
{
    const auto* e = static_cast<const SkillMoveEvent*>(record);
    if (e == nullptr || e->moveCode < 0 || e->moveCode > 4 || !IsSide(e->team)) {
        return;
    }
    // The skill-move list carries no failed flag: every move reported came off.
    const int s = e->team;
    // Only a move made close to an opponent is clapped. The player id is checked before it is used
    // for the distance, and without the variable there is no reaction.
    if (e->playerId != -1 && Has(V::kDistToClapShimmy) &&
        MatchQuery::GetNearestOpponentDistance(e->playerId, s) < Float(V::kDistToClapShimmy)) {
        TCR(s, Draw(2) == 0 ? 13 : 1);
        if (Draw(3) == 0) {
            TCR(1 - s, 7);
        }
    }
}

void CrowdReactions::OnNetworkSound(const void* record)
{
    const auto* e = static_cast<const NetworkSoundEvent*>(record);
    // Runs on clients only. The serving console sends its reactions from TCR, and since TCR sends
    // nothing on a client, the call below is not echoed back.
    if (e == nullptr || e->kind != 2 || gMatchData.m_NetworkGame == 0 ||
        (gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] & 1) != 0) {
        return;
    }
    // The code comes from the record, so it is checked against the number of reactions. The
    // figures' request in b is judged separately and may still be carried out when a is out of
    // range.
    if (e->a >= 0 && e->a < CrowdSoundLink::kReactionCodes) {
        TCR(e->side, e->a);
    }
    if (e->b < 0 || e->b > 5) {
        return;
    }
    // Side 2 stands for both sides' figures.
    for (int side = 0; side < 2; ++side) {
        if (e->side != side && e->side != 2) {
            continue;
        }
        // Each side draws its own variant, so with side 2 the two crowds may get different ones.
        // The range check above leaves only 5 for the default case.
        switch (e->b) {
        case 0: Crowd::RequestGeneral(side); break;
        case 1: Crowd::RequestCelebration(side, Draw(2)); break;
        case 2:
            Crowd::RequestChant(side, Draw(7));
            CrowdSoundLink::Get().SetChantCounter(side, 20);
            break;
        case 3: Crowd::RequestSuddenAnger(side, Draw(7)); break;
        case 4: Crowd::RequestNearMiss(side, Draw(7)); break;
        default: Crowd::RequestLightClapping(side, Draw(7)); break;
        }
    }
}
