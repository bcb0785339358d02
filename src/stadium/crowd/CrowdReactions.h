// The crowd's mood and its reflexes. The crowd hears the match's events
// (gEventManager) and keeps, for each side's supporters, three mood levels:
// excitement 0-40, happiness 0-50 and anger 0-10. Each event may answer with
// a reaction sound (CrowdSoundLink), an animation request for the side's
// crowd figures (Crowd) and a walla trigger: a named swell of the crowd's
// murmur ("\sound\WallaModule.xml") that adds timed envelopes to the levels.
// The reflexes' thresholds come from
// "resources/entity/crowd/CrowdAiVariables.xml".
//
// The walla sound, the commentary, the crowd figures and the network game
// read the levels. Everything here only shows and sounds the match: its
// random draws come from PresentationRandom.
#pragma once

#include "foundation/StorableHandler.h"

#include <cstdint>

class XmlNode;

// One named walla swell: for the side it is played for ("Home") and for the
// other side ("Away"): happy, excite and anger levels, then attack, hold and
// release (hundreds of frames).
struct WallaTrigger {
    enum Value { kHappy, kExcite, kAnger, kAttack, kHold, kRelease, kHalf };
    std::int16_t values[2 * kHalf] = {};

    // Each value 0 unless its attribute is there with a value other than -1;
    // a null element leaves all twelve 0.
    void Read(const XmlNode* trigger);
};

// One timed contribution to a mood level: it rises over the attack, holds
// its level and falls over the release (frames of the frame clock).
struct WallaEnvelope {
    std::int32_t level = 0;
    std::int32_t attackFrames = 0;
    std::int32_t holdFrames = 0;
    std::int32_t releaseFrames = 0;
    float attackSlope = 0.0f;
    float releaseSlope = 0.0f;
    std::int32_t startFrame = 0;
    std::int32_t active = 0;

    // The value at the frame; -1 once the envelope is over.
    int ValueAt(std::uint32_t frame) const;
};

// One mood level's four envelopes and how they combine: 1 the average
// (truncated), 2 the sum, 3 the lowest plus the highest (both from 0).
class WallaEnvelopeSet {
public:
    static constexpr int kSlots = 4;
    enum Mode { kAverage = 1, kSum = 2, kMinPlusMax = 3 };

    WallaEnvelopeSet(int mode, int maximum, int minimum);

    // Starts an envelope now (durations in hundreds of frames); -1 when all
    // four slots run (the envelope is dropped), else 0.
    int Add(int level, int attack, int hold, int release);
    int AddAt(std::uint32_t frame, int level, int attack, int hold, int release);
    // The combined value now, within the set's limits; envelopes that are
    // over are stopped.
    int Value();
    int ValueAt(std::uint32_t frame);
    void StopAll();
    int ActiveCount() const;

    WallaEnvelope slots[kSlots];
    std::int32_t combineMode;
    std::int32_t maximum;
    std::int32_t minimum;
};

// The reflexes' tunables (process-wide, written only by LoadVariables). A
// variable missing from the file stays off: the reflexes that read it do
// nothing.
struct CrowdAiVariables {
    enum Name {
        kPassesToCheer,
        kPassesToOle,
        kDefensivePassesToSlowClap,
        kSecondsAngryAtPlayer,
        kGoalsUpBigCheer,
        kGoalsDownBigCheer,
        kShotNearMiss,
        kShotQuiteNearMiss,
        kSaveHighQuality,
        kSaveGoodQuality,
        kSaveOkQuality,
        kPassFailAnnoy,
        kGoodTackles,
        kFailedTacklesAnnoy,
        kBooedPlayerTime,
        kPassagePassPoints,
        kPassageCrossPoints,
        kPassageLongPassPoints,
        kPassageFailedTackle,
        kGoodPassageThreshold,
        kDistToClapShimmy,
        kCount
    };
    static const char* const kElementNames[kCount];
    static bool IsFloat(Name name);

    bool present[kCount] = {};
    std::int32_t ints[kCount] = {};
    float floats[kCount] = {};  // an integer variable's value as a float too

    bool Has(Name name) const { return present[name]; }
    int Int(Name name) const { return ints[name]; }
    float Float(Name name) const { return floats[name]; }
};

class CrowdReactions {
public:
    static constexpr int kTriggers = 25;
    static const char* const kTriggerNames[kTriggers];
    static constexpr const char* kWallaFile = "\\sound\\WallaModule.xml";
    static constexpr const char* kVariablesFile = "resources/entity/crowd/CrowdAiVariables.xml";
    static constexpr int kNearGoalCooldown = 400;

    CrowdReactions();
    ~CrowdReactions();
    CrowdReactions(const CrowdReactions&) = delete;
    CrowdReactions& operator=(const CrowdReactions&) = delete;

    // Loads both files and resets the mood.
    void Initialise();
    // The walla file's combine modes and triggers (a null root: the default
    // modes, every trigger 0); the envelope sets are made anew.
    void LoadWallaTriggers();
    void LoadWallaTriggers(const XmlNode* root);
    void ReadTriggers(const XmlNode* triggers);
    // The variables file into the process-wide tunables; each missing
    // element is named on the debug channel and stays off.
    static void LoadVariables();
    static void LoadVariables(const XmlNode* root);
    static const CrowdAiVariables& Variables();

    void Reset();
    // Once a frame (not on a network client, which hears the server's mood).
    void Update();
    // Each first resets, then adds (removes) the handlers on their lists.
    void Subscribe();
    void Unsubscribe();
    bool IsSubscribed() const { return m_Subscribed; }

    void PlayTrigger(int index, int side);
    void PlayTriggerBothSides(int index);

    // The handlers, each taking its list's record.
    void OnIncident(const void* record);
    void OnTackle(const void* record);
    void OnPass(const void* record);
    void OnMatchPhase(const void* record);
    void OnCutscene(const void* record);
    void OnKeeperSave(const void* record);
    void OnPeriodSound(const void* record);
    void OnSubstitution(const void* record);
    void OnBallEvent(const void* record);
    void OnShotOutcome(const void* record);
    void OnPlayEvent(const void* record);
    void OnSkillMove(const void* record);
    void OnNetworkSound(const void* record);

    // What the crowd publishes (side 0 or 1).
    float GetExcitement(int side) const { return excitement[side & 1]; }
    float GetHappiness(int side) const { return happiness[side & 1]; }
    float GetAnger(int side) const { return anger[side & 1]; }
    float GetNearGoalBonus() const { return nearGoalBonus; }
    // A network client shows the server's mood.
    void SetMood(int side, float excite, float happy, float angry);

    const WallaTrigger& GetTrigger(int index) const { return triggers[index]; }
    WallaEnvelopeSet* GetEnvelopes(int set, int side) const;  // set 0 happy, 1 anger, 2 excite

    WallaTrigger triggers[kTriggers];
    WallaEnvelopeSet* happyEnvelopes[2] = {nullptr, nullptr};
    WallaEnvelopeSet* angerEnvelopes[2] = {nullptr, nullptr};
    WallaEnvelopeSet* exciteEnvelopes[2] = {nullptr, nullptr};
    float excitement[2] = {0.0f, 0.0f};
    std::int32_t nearGoalCooldown = 0;
    float nearGoalBonus = 0.0f;
    float happiness[2] = {0.0f, 0.0f};
    float anger[2] = {0.0f, 0.0f};
    std::int16_t booedPlayer[2] = {-1, -1};
    std::int32_t booTimer[2] = {0, 0};
    float excitementBase[2] = {0.0f, 0.0f};
    float excitementDecay[2] = {0.0f, 0.0f};
    float excitementGain[2] = {0.0f, 0.0f};
    float happinessBase[2] = {0.0f, 0.0f};
    std::int32_t lastIncidentCode = -1;
    std::int32_t consecutivePasses = 0;
    std::int32_t defensivePasses = 0;
    std::int32_t passFails[2] = {0, 0};
    std::int32_t goodTackles[2] = {0, 0};
    std::int32_t failedTackles = 0;
    std::uint32_t passagePoints = 0;
    std::int32_t saveApplausePending = 0;

private:
    void ResetSide(int side);
    void ExcitementStep(int side);
    void HappinessStep(int side);
    void AngerStep(int side);
    int EndPassageOfPlay(int quiet, int side);
    void GoalWalla(int credited, int margin);
    void MakeEnvelopeSets(int exciteMode, int happyMode, int angerMode);
    void DeleteEnvelopeSets();
    void Subscription(bool add);

    bool m_Subscribed = false;
};

// The match's crowd reactions; null outside a match.
extern CrowdReactions* gCrowdReactions;
