// The crowd's short reactions: cheers, groans, gasps, applause, whistles and
// goal roars. The crowd logic decides when a half of the ground reacts and
// calls TriggerCrowdReaction with the side and one of 26 reaction numbers;
// the module maps the number to a category of "/sound/GameSfx.xml" by the
// kind of ground and the reward match, so that a reaction sounds different
// at different grounds. Streamed reactions play one at a time per side;
// resident ones rotate over three voices per side.
#pragma once

#include "foundation/StorableHandler.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"
#include "sound/StreamManager.h"

#include <cstdint>

struct SoundGround;

namespace CrowdReaction {
constexpr int kReactions = 26;
enum VenueSet { kGeneric = 0, kMunicipal = 1, kSchool = 2, kJungle = 3, kRoyal = 4 };
enum RewardSet { kNoReward = 0, kFarm = 1, kCircus = 2, kToilet = 3 };
int VenueSetOf(const SoundGround& ground);
int RewardSetOf(const SoundGround& ground);
// The category a reaction plays with the sets; null when none.
const char* CategoryName(int reaction, int venueSet, int rewardSet);
}  // namespace CrowdReaction

class CrowdReactionModule : public SoundModule {
public:
    static constexpr const char* kFile = "/sound/GameSfx.xml";
    enum Kind { kStreamed = 0, kResident = 1, kNone = 2 };

    struct Entry {
        int kind = kNone;
        // Streamed: the crowd samples and their list; resident: the effect
        // list.
        CrowdSample* samples = nullptr;
        SoundSample** pointers = nullptr;
        SampleList list;
        EffectSampleList* effects = nullptr;
        const char* category = nullptr;
    };

    explicit CrowdReactionModule(const char* file = kFile);
    ~CrowdReactionModule() override;
    CrowdReactionModule(const CrowdReactionModule&) = delete;
    CrowdReactionModule& operator=(const CrowdReactionModule&) = delete;

    void Initialise() override;
    void LoadConfiguration() override;
    // Chooses the sets for the ground and loads every reaction's category
    // from the file's root.
    void LoadMatch(const XmlNode* root, const SoundGround& ground);
    void Release();

    void TriggerCrowdReaction(int side, int reaction);
    void OnMessage(const void* message);
    void OnNotice(const void* notice);

    const Entry& GetEntry(int reaction) const { return m_Entries[reaction]; }
    int GetVenueSet() const { return m_VenueSet; }
    int GetRewardSet() const { return m_RewardSet; }
    const Pan& GetPreset(int side) const { return m_Presets[side & 1]; }
    StreamChannel* GetChannel(int side) const { return m_Channels[side & 1]; }
    int GetRotation(int side) const { return m_Rotation[side & 1]; }
    // The voice the next resident reaction of the side plays on.
    static int ResidentVoice(int side, int rotation) { return 17 + 2 * side + rotation; }

    unsigned m_Played = 0;

private:
    void Play(int side, int reaction);
    void FreeEntry(Entry& e);

    const char* m_File;
    Entry m_Entries[CrowdReaction::kReactions];
    StreamChannel* m_Channels[2] = {nullptr, nullptr};
    int m_Playing[2] = {-1, -1};
    int m_VenueSet = 0, m_RewardSet = 0;
    // The side and wide presets as the module was built, and as this match
    // scales them.
    Pan m_BuiltPresets[3];
    Pan m_Presets[3];
    int m_HomeFader = -1, m_AwayFader = -1;
    CrowdSample* m_Default = nullptr;
    int m_Rotation[2] = {0, 0};
};
