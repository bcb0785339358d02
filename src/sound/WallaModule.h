// The crowd's continuous noise, one bed for each half of the ground. Each
// side's mood (one of 75) follows the crowd logic's happiness, excitement
// and anger every frame, or, for seven seconds after a goal, a goal mood;
// a new mood fades the old noise out and loops one of its category's
// samples on a stream channel. The module also starts, resets and removes
// the crowd's reaction logic with every match.
#pragma once

#include "foundation/StorableHandler.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"
#include "sound/StreamManager.h"

#include <cstdint>
#include <vector>

struct SoundGround;

class WallaModule : public SoundModule {
public:
    static constexpr const char* kFile = "/sound/WallaModule.xml";
    static constexpr const char* kTeamsFile = "/sound/Teams.xml";
    static constexpr int kMoods = 75;
    static constexpr int kAsianPitch = 2288;
    static constexpr int kRestartOdds = 500;

    struct Category {
        std::int16_t first = 0, count = 0, id = 0;
        char name[32] = {};
    };
    struct Mood {
        std::int16_t category = -1;  // index into the categories, -1 empty
        float volume = 0.0f;
    };
    struct Slot {
        StreamChannel* channel = nullptr;
        std::int16_t category = -1;
        std::int16_t sample = -1;
    };
    enum State { kStartNeeded = 0, kSteady = 1, kChanging = 2 };
    struct Side {
        Slot slots[3];  // 0 playing, 1 its second part (unused), 2 fading out
        int state = kStartNeeded;
        std::int16_t mood = 8, lastMood = 10;
        std::int16_t hold = 0;
        int pitch = -1;
        Pan pan;
    };

    explicit WallaModule(const char* file = kFile);
    ~WallaModule() override;
    WallaModule(const WallaModule&) = delete;
    WallaModule& operator=(const WallaModule&) = delete;

    void Initialise() override;
    void LoadConfiguration() override;
    void ReadConfiguration(const XmlNode* root);
    // The samples and the moods for the ground; the pitch of the teams.
    void ReadMatchData(const XmlNode* root, int offset);
    void ReadTeamPitches(const XmlNode* teams, int homeId, int awayId);
    void FreeMatchData();

    static int GroundOffset(const SoundGround& ground);
    // The mood the crowd's levels ask for: happiness a, excitement b,
    // anger c.
    static int TargetMood(float a, float b, float c);
    // After a goal: the scorers' margin with it and the other side's anger.
    static int GoalMood(int margin, int otherAnger);

    void OnMessage(const void* message);
    void OnNotice(const void* notice);
    void OnSideEvent(const void* event);
    // One side's step towards the mood m.
    void UpdateSide(int side, int m);
    void ResetSides();

    const Side& GetSide(int side) const { return m_Sides[side & 1]; }
    Side& SideForTest(int side) { return m_Sides[side & 1]; }
    const Mood& GetMood(int m) const { return m_Moods[m]; }
    int GetCategoryCount() const { return int(m_Categories.size()); }
    const Category& GetCategory(int i) const { return m_Categories[std::size_t(i)]; }
    int GetSampleCount() const { return int(m_Samples.size()); }
    bool IsLoaded() const { return m_Loaded; }
    int GetAttack() const { return m_Attack; }
    int GetRelease() const { return m_Release; }

private:
    int CategoryIndex(int id) const;
    // Whether a noise of the mood started.
    bool StartPart(int side, int part, int mood);
    void StopSlot(Slot& slot, bool release);
    void StopAll(bool release);
    void UpdateSides();

    const char* m_File;
    std::vector<Category> m_Categories;
    std::vector<WallaSample*> m_Samples;
    Mood m_Moods[kMoods];
    Side m_Sides[2];
    WallaSample m_Default;
    int m_Attack = 32, m_Release = 5;
    bool m_Loaded = false;
    bool m_NoticeSubscribed = false;
    StorableHandler m_NoticeHandler, m_SideHandler;
};
