// The pass choices of a restart's taker. The aim set turns an arrow with
// the stick and picks the kind of kick with the four icon keys; the target
// set shows up to four icons, each a team-mate or a zone of the pitch, and
// sends team-mates into the zones before the kick. The taker's role owns
// one set at a time and answers the set's questions about the restart
// (SetPieceIconOwner).
#pragma once

#include "foundation/MathUtil.h"

#include <vector>

class AiPlayer;
class PaPass;
class PadInputState;
class SetPieceTargetIconSet;

// A zone as a zone file gives it: two opposite corners, metres.
struct SetPieceZoneRecord {
    float topX = 0.0f;
    float topZ = 0.0f;
    float bottomX = 0.0f;
    float bottomZ = 0.0f;
};

// A zone of a target set.
struct SetPieceZone {
    static SetPieceZone FromRecord(const SetPieceZoneRecord& record, int page = -1);
    Vec4 Centre() const { return Vec4{(x1 + x2) * 0.5f, 0.0f, (z1 + z2) * 0.5f, 1.0f}; }
    // The mean of the two side lengths.
    float HalfSize() const;
    bool Contains(float x, float z) const;

    int unused = 0;
    float z1 = 0.0f;
    float z2 = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    // -1 shown on every page, else the page 0-3.
    int page = -1;
    // The team-mate sent into the zone.
    AiPlayer* player = nullptr;
};

// One player icon of a target set.
struct SetPieceGroupMember {
    static constexpr float kHoldTime = 2.0f;
    int unused = 0;
    AiPlayer* player = nullptr;
    int held = 0;
    float holdTime = 0.0f;
};

// What an icon set asks the taker's role. The answers here are those of a
// taker with no restart of his own.
class SetPieceIconOwner {
public:
    virtual ~SetPieceIconOwner() = default;
    // May the team-mate be sent into a zone?
    virtual int IsPlayerTargetable(const AiPlayer* player)
    {
        (void)player;
        return 0;
    }
    // Adds the restart's zones to the set.
    virtual void FillZones(SetPieceTargetIconSet& set) { (void)set; }
    virtual float RateIconPlayer(const AiPlayer* player)
    {
        (void)player;
        return 0.0f;
    }
    virtual int GetPlayerIconCount() { return 2; }
    // The first aim: a ground direction and a second one (the aim set
    // keeps both unchanged when the owner gives none).
    virtual void GetInitialAim(Vec4& direction, Vec4& second)
    {
        (void)direction;
        (void)second;
    }
    virtual float GetPassAccuracy(int kind)
    {
        (void)kind;
        return 0.4f;
    }
};

class SetPieceIconSet {
public:
    static constexpr int kIcons = 4;
    static constexpr float kFrameTime = 0.02f;
    enum Kind { kAim = 0, kTarget = 1 };
    enum Flags { kAiming = 1 };

    SetPieceIconSet(SetPieceIconOwner* owner, AiPlayer* taker, int kind);
    virtual ~SetPieceIconSet() = default;
    SetPieceIconSet(const SetPieceIconSet&) = delete;
    SetPieceIconSet& operator=(const SetPieceIconSet&) = delete;

    virtual void Start() {}
    // Advances the aim timer while aiming.
    virtual void Think();
    virtual void ReadPad(const PadInputState& pad) = 0;
    virtual void SelectIcon(int index) = 0;
    // The kick of the selected icon, aimed; null when it cannot be aimed
    // (nothing is kicked then). The caller owns the answer.
    virtual PaPass* MakeAction(const Vec4& value) = 0;
    virtual void CycleIcons() {}

    // The zone on the icon, null for a player icon or an unused one.
    virtual const SetPieceZone* FindZoneIcon(int index) const
    {
        (void)index;
        return nullptr;
    }
    // The index of that zone among the set's zones, -1 without one (what
    // the network icon sync sends).
    virtual int FindZoneNumber(int index) const
    {
        (void)index;
        return -1;
    }
    // The team-mate on the icon, null for a zone icon or an unused one.
    virtual AiPlayer* FindPlayerIcon(int index) const
    {
        (void)index;
        return nullptr;
    }
    bool IsAiming() const { return (flags & kAiming) != 0; }
    // The charge of the aim, 0 to 1 (0 when the set has no aim time).
    float AimProgress() const;

    SetPieceIconOwner* owner;
    float aimTime = 0.0f;
    AiPlayer* taker;
    AiPlayer* target = nullptr;
    int kind;
    int flags = 0;
    float aimTimer = 0.0f;
    int selectedIcon = -1;
};

class SetPieceAimIconSet : public SetPieceIconSet {
public:
    // The aim point lies this far along the aim from the ball.
    static constexpr float kAimReach = 25.0f;
    // A quarter turn a second at full stick.
    static constexpr float kTurnRate = 1.570797f;
    // The air ball is a cross within these of straight across the pitch
    // and of the way to the goal (radians: 10 and 30 degrees).
    static constexpr float kCrossAcross = 0.17453292f;
    static constexpr float kCrossToGoal = 0.5235988f;

    SetPieceAimIconSet(SetPieceIconOwner* owner, AiPlayer* taker) : SetPieceIconSet(owner, taker, kAim) {}
    void Start() override;
    // Turns the aim by the stick (the other way round on the -z touch line
    // at corners and throw-ins).
    void ReadPad(const PadInputState& pad) override;
    void TurnAim(float stick);
    void SelectIcon(int index) override;
    // 1 air ball (the throw at a throw-in, a cross when CrossesFrom holds),
    // 0 and 2 ground pass, 3 shot.
    PaPass* MakeAction(const Vec4& value) override;
    // Whether an air ball from the ball along the aim direction is a cross
    // at an attacked goal line at goalX: it heads within 10 degrees of
    // straight across the pitch, or within 30 degrees of the goal's centre.
    static bool AimsAcross(const Vec4& ball, const Vec4& direction, float goalX);
    // The air ball is a cross: the ball lies in the taker's crossing zone
    // and the aim heads across into the goalmouth.
    bool CrossesFrom(const Vec4& ball) const;
    // Points the arrow at the angle (radians from +x towards +z).
    void SetAngle(float a);

    Vec4 direction{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 second{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
};

class SetPieceTargetIconSet : public SetPieceIconSet {
public:
    static constexpr int kPages = 4;
    // A player icon holds a team-mate no farther than this from the ball.
    static constexpr float kUsableDistance = 23.0f;
    // A team-mate farther away is called to this distance.
    static constexpr float kCallDistance = 21.0f;
    // A free kick's pass to a player icon goes in the air over a wall member
    // standing this near its line, when the mate is farther than
    // kWallPassDistance.
    static constexpr float kWallReach = 0.6f;
    static constexpr float kWallPassDistance = 10.0f;

    SetPieceTargetIconSet(SetPieceIconOwner* owner, AiPlayer* taker) : SetPieceIconSet(owner, taker, kTarget) {}
    // The icons split, the first page shown, team-mates on the icons.
    void Start() override;
    // In a free kick, team-mates who drop out leave their icons after their
    // hold time; free icons are filled again.
    void Think() override;
    void ReadPad(const PadInputState& pad) override { (void)pad; }
    void SelectIcon(int index) override;
    PaPass* MakeAction(const Vec4& value) override;
    // The next page that shows any zones: each of the four pages is tried
    // once and the fullest shown (the first of equals).
    void CycleIcons() override;

    const SetPieceZone* FindZoneIcon(int index) const override;
    int FindZoneNumber(int index) const override;
    AiPlayer* FindPlayerIcon(int index) const override;

    // Team-mates onto free player icons; unless keepZones, the shown zones
    // get the nearest targetable team-mates again.
    void AssignPlayers(int keepZones);
    bool IsPlayerIconUsable(const AiPlayer* player) const;
    void AddZone(const SetPieceZone& zone) { zones.push_back(zone); }
    // The zones on pages of k each (k the zone icons the owner leaves):
    // zone i on page min(i / k, 3); the page count rounded up.
    void SpreadZonesOverPages();
    void MirrorZonesX();
    void MirrorZonesZ();
    SetPieceZone* FindZoneOfPlayer(const AiPlayer* player);
    SetPieceGroupMember* FindGroupOfPlayer(const AiPlayer* player);
    // A point inside the zone for the team-mate, short of the offside line.
    Vec4 PointInZone(const SetPieceZone& zone, const AiPlayer* player) const;
    // At a free kick: a place of the defending side's wall lies within
    // kWallReach of the ground line from the ball to the point.
    bool WallBlocks(const Vec4& ball, const Vec4& to) const;

    std::vector<SetPieceGroupMember> members;
    short playerIconCount = 0;
    std::vector<int> playerIcons;
    std::vector<SetPieceZone> zones;
    // Indices into zones of those on the current page (at most four).
    std::vector<int> shown;
    int zoneIconCount = 0;
    short page = -1;
    int pageCount = 0;
    const SetPieceZone* selectedZone = nullptr;
    std::vector<int> zoneIcons;

private:
    // The zones page p would show.
    std::vector<int> ZonesOfPage(int p) const;
};
