// What a computer player thinking about the ball remembers of the other
// players: for both teams and each player slot where he was seen, how fast
// he moved and when; the focus (where the ball will be played from) and the
// direction to the goal attacked. Entries are forgotten after a
// skill-scaled time; positions are extrapolated from the last sighting, and
// an opponent near the owner is not believed to have crossed the line from
// the focus to the goal. Embedded in the ball-user brain, which feeds it.
#pragma once

#include "foundation/MathUtil.h"
#include "match/SkillParam.h"
#include "matchai/onball/OpenAngleSet.h"

#include <cstdint>

class AiPlayer;
class XmlNode;

// The part of the ball-user brain the map works with: its player, the flags
// it raises and the hook it calls for a forgotten team-mate.
struct MentalMapOwner {
    AiPlayer* player = nullptr;
    bool teamMateChanged = false;
    bool focusChanged = false;
    void (*forgotTeamMate)(MentalMapOwner* owner, int slot) = nullptr;
};

struct MentalMapEntry {
    std::uint8_t known = 0;
    std::uint8_t sighted = 0;
    std::uint8_t moving = 0;
    float x = -9e20f;
    float z = -9e20f;
    float vx = -9e20f;
    float vz = -9e20f;
    float distance = -9e20f;
    float bearing = -9e20f;
    float timeSeen = -9e20f;
};
static_assert(sizeof(MentalMapEntry) == 32);

class OpponentSnapshot;

// The map is the view an open-angle set looks through: the opponents'
// sightings, their believed positions from the focus, and their limits.
class MentalMap : public OpenAngleView {
public:
    static constexpr int kTeams = 2;
    static constexpr int kSlots = 11;
    static constexpr float kUnknown = 9e20f;

    MentalMap() = default;
    ~MentalMap() override;
    // Everything but the snapshot, which the copy does not share.
    MentalMap(const MentalMap& other);
    MentalMap& operator=(const MentalMap& other);

    void RefreshForgetTime();
    void UpdateFocus();
    void Remember(int slot, int team, const Vec4& position, const Vec4& velocity, float distance, float bearing);
    void SetBearing(int slot, int team, float distance, float bearing);
    void Forget();
    // Where the player is believed to be look-ahead seconds from now;
    // unknown (9e20 in every coordinate) for a player never seen.
    Vec4 GetBelievedPosition(int slot, int team, float lookAhead) const;
    Vec4 GetBelievedPosition(int slot, int team) const { return GetBelievedPosition(slot, team, timeToFocus); }
    // The same with the extrapolation no faster than the player can run.
    Vec4 GetBelievedPositionLimited(int slot, int team, float lookAhead) const;
    // Of the opponents known within 15 m, the one believed nearest the point.
    Vec4 FindNearestOpponent(const Vec4& point) const;
    Vec4 FindNearestOpponent() const { return FindNearestOpponent(focus); }
    float GetBearingDifference(int slot, int team) const;
    Vec4 GetActualPosition(int slot, int team) const;
    const MentalMapEntry& GetEntryValues(int slot, int team) const { return entries[team & 1][Clamp(slot)]; }
    // The distance and bearing (0..2 pi from +x) of a point from the focus.
    void FromFocus(const Vec4& point, float* distance, float* bearing) const;
    // A new snapshot of the opponents, replacing the old one.
    const OpponentSnapshot* MakeSnapshot();
    const OpponentSnapshot* GetSnapshot() const { return snapshot; }

    // ---- the open-angle view
    Vec4 GetViewPoint() const override { return focus; }
    int GetTeamIndex() const override { return OwnerTeam(); }
    int GetOpponentTeamIndex() const override { return OpponentTeam(); }
    int GetOpponentCount() const override;
    // Seen and sighted: the distance and bearing from the focus.
    bool GetOpponentRecord(int i, float* distance, float* direction) const override;
    // Believed 0.1 s past the time to focus, with the sighted velocity.
    void EstimateOpponent(int i, Vec4* position, Vec4* velocity, float* distance, float* direction) const override;
    float GetBaseTopSpeed(int i) const override;
    float GetMotionLimitPositive(int i) const override;
    float GetMotionLimitNegative(int i) const override;
    bool OpponentsHaveKeeper() const override;

    // The "MentalMap" tunables: "ForgetTime" by skill.
    static void Load(const XmlNode* group);
    static SkillParam ms_ForgetTime;

    MentalMapEntry entries[kTeams][kSlots];
    float timeToFocus = -9e20f;
    Vec4 focus{-9e20f, -9e20f, -9e20f, 1.0f};
    Vec4 goalVector{-9e20f, -9e20f, -9e20f, 0.0f};
    float goalLength = -9e20f;
    Vec4 goalDirection{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 segmentStart{-9e20f, -9e20f, -9e20f, 1.0f};
    float segmentLength = -9e20f;
    float forgetTime = 0.0f;
    float referenceBearing = -1.0f;
    MentalMapOwner* owner = nullptr;
    OpponentSnapshot* snapshot = nullptr;

private:
    static int Clamp(int slot) { return slot < 0 ? 0 : slot >= kSlots ? kSlots - 1 : slot; }
    int OwnerTeam() const;
    int OpponentTeam() const { return 1 - OwnerTeam(); }
    bool HasPlayer(int slot, int team) const;
    Vec4 Extrapolate(const MentalMapEntry& e, float lookAhead, float speedLimit) const;
    Vec4 Believe(int slot, int team, float lookAhead, float speedLimit) const;
};

class OpponentSnapshot {
public:
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    Vec4 focus{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 goalVector{0.0f, 0.0f, 0.0f, 0.0f};
    float goalAngle = 0.0f;
    MentalMapEntry entries[MentalMap::kSlots];
    int nearest = -1;
};
