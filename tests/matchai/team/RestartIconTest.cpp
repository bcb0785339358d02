// The restart taker's icon sets: the aim arrow's turn, the split between
// player and zone icons, the zones' pages and their cycling (which must end
// when no page fills the icons), who goes onto the icons and into the
// zones, and which player icons may be played.
#include "match/AiWorldFixture.h"
#include "gamedata/WorldFixture.h"
#include "match/Pitch.h"
#include "match/RestartConfig.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/RestartZipZones.h"
#include "matchai/onball/PaPass.h"
#include "matchai/team/setpieces/SetPieceIconSet.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace AiClassId;

float GroundDistance(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// An owner that gives the set n player icons and lets every team-mate be
// sent into a zone.
class Owner : public SetPieceIconOwner {
public:
    explicit Owner(int icons) : n(icons) {}
    int IsPlayerTargetable(const AiPlayer* player) override { return player != nullptr ? 1 : 0; }
    int GetPlayerIconCount() override { return n; }
    void GetInitialAim(Vec4& direction, Vec4& second) override
    {
        direction = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        second = direction;
    }
    int n;
};

SetPieceZone Zone(float x, float z, int page)
{
    SetPieceZone zone = SetPieceZone::FromRecord(SetPieceZoneRecord{x + 1.0f, z + 1.0f, x - 1.0f, z - 1.0f}, page);
    return zone;
}

class IconWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
        team = game->teams[0];
        taker = team->players[5];
        game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    }
    // The zones shown, by their x (the tests place zone i at x = i).
    std::vector<int> Shown(const SetPieceTargetIconSet& set) const
    {
        std::vector<int> out;
        for (int i = 0; i < SetPieceIconSet::kIcons; ++i) {
            if (const SetPieceZone* z = set.FindZoneIcon(i)) {
                out.push_back(static_cast<int>(std::lround(z->Centre().x)));
            }
        }
        return out;
    }
    AiTeam* team = nullptr;
    AiPlayer* taker = nullptr;
};

TEST_F(IconWorld, TheBaseOwnersTwoPlayerIconsComeFirstAndTheZonesAfter)
{
    SetPieceIconOwner base;
    SetPieceTargetIconSet set(&base, taker);
    for (int i = 0; i < 3; ++i) {
        set.AddZone(Zone(static_cast<float>(i), 0.0f, -1));
    }
    set.Start();
    EXPECT_EQ(set.playerIconCount, 2);
    EXPECT_EQ(set.zoneIconCount, 2);
    EXPECT_NE(set.FindPlayerIcon(0), nullptr);
    EXPECT_NE(set.FindPlayerIcon(1), nullptr);
    EXPECT_NE(set.FindPlayerIcon(0), set.FindPlayerIcon(1));
    EXPECT_NE(set.FindPlayerIcon(0), taker);
    EXPECT_EQ(set.FindPlayerIcon(2), nullptr);
    EXPECT_EQ(set.FindZoneIcon(0), nullptr);
    EXPECT_EQ(Shown(set), (std::vector<int>{0, 1}));
    EXPECT_EQ(set.FindZoneNumber(3), 1);
    // The base owner sends nobody into the zones.
    EXPECT_EQ(set.zones[0].player, nullptr);
}

TEST_F(IconWorld, CyclingShowsTheFixedZonesWithTheNextPageThatFillsTheIcons)
{
    Owner owner(0);  // four zone icons
    SetPieceTargetIconSet set(&owner, taker);
    set.AddZone(Zone(1.0f, 0.0f, -1));
    set.AddZone(Zone(2.0f, 0.0f, -1));
    set.AddZone(Zone(3.0f, 0.0f, 0));
    set.AddZone(Zone(4.0f, 0.0f, 0));
    set.AddZone(Zone(5.0f, 0.0f, 1));
    set.AddZone(Zone(6.0f, 0.0f, 1));
    set.Start();
    EXPECT_EQ(set.page, 0);
    EXPECT_EQ(Shown(set), (std::vector<int>{1, 2, 3, 4}));
    set.CycleIcons();
    EXPECT_EQ(set.page, 1);
    EXPECT_EQ(Shown(set), (std::vector<int>{1, 2, 5, 6}));
    set.CycleIcons();  // pages 2 and 3 cannot fill the icons
    EXPECT_EQ(set.page, 0);
    EXPECT_EQ(Shown(set), (std::vector<int>{1, 2, 3, 4}));
    // Team-mates went into the shown zones, each into one.
    EXPECT_NE(set.zones[0].player, nullptr);
    EXPECT_NE(set.zones[0].player, set.zones[2].player);
    EXPECT_EQ(set.zones[4].player, nullptr);  // not shown now
}

TEST_F(IconWorld, CyclingEndsWhenNoPageFillsTheIconsAndShowsTheFullest)
{
    Owner owner(1);  // three zone icons
    struct Case {
        int zones;
        std::vector<int> shown;
    };
    // No zones (an empty or missing zone file), and two zones for three
    // icons: the set starts, one cycle tries each page once.
    const Case cases[] = {{0, {}}, {2, {0, 1}}};
    for (const Case& c : cases) {
        SetPieceTargetIconSet set(&owner, taker);
        for (int i = 0; i < c.zones; ++i) {
            set.AddZone(Zone(static_cast<float>(i), 0.0f, 0));
        }
        set.Start();
        EXPECT_EQ(Shown(set), c.shown) << c.zones;
        set.CycleIcons();
        EXPECT_EQ(Shown(set), c.shown) << c.zones;
        EXPECT_EQ(set.FindZoneIcon(3), nullptr);  // an icon without a zone stays empty
        EXPECT_NE(set.FindPlayerIcon(0), nullptr);
    }
}

TEST_F(IconWorld, ZonesGoOnPagesOfTheZoneIconsAndTheLastPagesShareTheRest)
{
    Owner owner(1);
    struct Case {
        int zones;
        std::vector<int> pages;
        int pageCount;
    };
    const Case cases[] = {
        {6, {0, 0, 0, 1, 1, 1}, 2},
        {5, {0, 0, 0, 1, 1}, 2},  // a partial last page is a page
        {14, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3}, 5},
    };
    for (const Case& c : cases) {
        SetPieceTargetIconSet set(&owner, taker);
        set.Start();
        for (int i = 0; i < c.zones; ++i) {
            set.AddZone(Zone(static_cast<float>(i), 0.0f, -1));
        }
        set.SpreadZonesOverPages();
        std::vector<int> pages;
        for (const SetPieceZone& z : set.zones) {
            pages.push_back(z.page);
        }
        EXPECT_EQ(pages, c.pages) << c.zones;
        EXPECT_EQ(set.pageCount, c.pageCount) << c.zones;
    }
    // Mirroring keeps every zone's extent.
    SetPieceTargetIconSet set(&owner, taker);
    set.AddZone(SetPieceZone::FromRecord(SetPieceZoneRecord{40.0f, 30.0f, 44.0f, 20.0f}));
    set.MirrorZonesX();
    set.MirrorZonesZ();
    EXPECT_FLOAT_EQ(set.zones[0].Centre().x, -42.0f);
    EXPECT_FLOAT_EQ(set.zones[0].Centre().z, -25.0f);
    EXPECT_FLOAT_EQ(set.zones[0].HalfSize(), 7.0f);
}

TEST_F(IconWorld, AFarTeamMateIsCalledToTwentyOneMetresAndUsableInsideTwentyThree)
{
    Owner owner(1);
    SetPieceTargetIconSet set(&owner, taker);
    // Everybody but one team-mate far from the ball: the icon takes the
    // first candidate, who is 30 m away.
    set.Start();
    AiPlayer* mate = set.FindPlayerIcon(0);
    ASSERT_NE(mate, nullptr);
    set.members[0].player = nullptr;
    mate->position = Vec4{30.0f, 0.0f, 0.0f, 1.0f};
    set.AssignPlayers(1);
    ASSERT_EQ(set.FindPlayerIcon(0), mate);
    EXPECT_NEAR(GroundDistance(mate->target, game->GetBallPosition()), 21.0f, 1e-3f);
    EXPECT_NEAR(mate->target.z, 0.0f, 1e-4f);
    EXPECT_EQ(set.members[0].held, 1);
    EXPECT_FLOAT_EQ(set.members[0].holdTime, 2.0f);

    struct Case {
        float distance;
        int held;
        bool usable;
    };
    for (const Case& c : {Case{22.9f, 1, true}, Case{23.1f, 1, false}, Case{5.0f, 0, false}}) {
        mate->position = Vec4{c.distance, 0.0f, 0.0f, 1.0f};
        set.members[0].held = c.held;
        EXPECT_EQ(set.IsPlayerIconUsable(mate), c.usable) << c.distance << " held " << c.held;
    }
    // A player on no icon may always be played.
    AiPlayer* other = team->players[1] != mate ? team->players[1] : team->players[2];
    EXPECT_TRUE(set.IsPlayerIconUsable(other));
}

TEST_F(IconWorld, TheAimTurnsAQuarterTurnASecondAtFullStick)
{
    Owner owner(2);
    SetPieceAimIconSet set(&owner, taker);
    set.Start();
    const float start = set.angle;
    for (int frame = 0; frame < 50; ++frame) {
        set.TurnAim(1.0f);
    }
    EXPECT_NEAR(set.angle - start, 1.570797f, 1e-4f);
    EXPECT_NEAR(set.direction.z, 1.0f, 1e-4f);
    EXPECT_NEAR(GroundDistance(set.aimPoint, game->GetBallPosition()), SetPieceAimIconSet::kAimReach, 1e-3f);
    // Once an icon is chosen the arrow stays.
    set.SelectIcon(-1);
    EXPECT_EQ(set.selectedIcon, 1);
    set.TurnAim(1.0f);
    EXPECT_NEAR(set.angle - start, 1.570797f, 1e-4f);
}

TEST_F(IconWorld, AtACornerOnTheMinusZSideTheStickTurnsTheAimTheOtherWay)
{
    struct Case {
        int state;
        float ballZ;
        float turn;
    };
    const Case cases[] = {
        {GSCORNER, -30.0f, -1.0f}, {GSCORNER, 30.0f, 1.0f}, {GSTHROWIN, -30.0f, -1.0f}, {GSFREEKICK, -30.0f, 1.0f}};
    for (const Case& c : cases) {
        auto* state = static_cast<GsSetPiece*>(AiClassRegistry::Create(c.state, game));
        state->SetTeam(team);
        AiGame::SetGameState(game, state);
        game->PlaceBallAt(Vec4{40.0f, 0.0f, c.ballZ, 1.0f});
        Owner owner(2);
        SetPieceAimIconSet set(&owner, taker);
        set.Start();
        const float start = set.angle;
        set.TurnAim(1.0f);
        EXPECT_NEAR(set.angle - start, c.turn * 1.570797f * 0.02f, 1e-5f) << c.state << " z " << c.ballZ;
    }
}

TEST_F(IconWorld, AZonesAirPassIsAimedInsideEvenALongNarrowZone)
{
    // 16 m by 1 m: its half size (the mean of the sides) is 8.5 m, far more
    // than the half metre either side of its long axis.
    Owner owner(2);
    SetPieceTargetIconSet set(&owner, taker);
    set.AddZone(SetPieceZone::FromRecord(SetPieceZoneRecord{28.0f, 10.5f, 12.0f, 9.5f}));
    set.Start();
    ASSERT_NE(set.FindZoneIcon(2), nullptr);
    const SetPieceZone zone = *set.FindZoneIcon(2);
    int outside = 0;
    for (int i = 0; i < 40; ++i) {
        set.flags = 0;
        set.SelectIcon(2);
        PaPass* kick = set.MakeAction(Vec4{0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_NE(kick, nullptr);
        outside += zone.Contains(kick->launchTarget.x, kick->launchTarget.z) ? 0 : 1;
        kick->Release();
    }
    EXPECT_EQ(outside, 0);
}

TEST(AimIcons, AnAirBallAcrossThePitchOrAtTheGoalIsACross)
{
    // The ball at the +x, +z corner; the goal line at x = 52.5.
    const Vec4 ball{52.0f, 0.0f, 33.5f, 1.0f};
    const float deg = 3.14159265f / 180.0f;
    const float across = -90.0f;  // towards -z
    const float toGoal = std::atan2(-33.5f, 0.5f) / deg;
    struct Case {
        float heading;  // degrees
        bool cross;
    };
    const Case cases[] = {
        {across + 9.0f, true},    {across - 9.0f, true},    {toGoal + 29.0f, true}, {toGoal - 29.0f, true},
        {across - 40.0f, false},  {toGoal + 35.0f, false},  {180.0f, false},        {90.0f, false},
    };
    for (const Case& c : cases) {
        const Vec4 d{std::cos(c.heading * deg), 0.0f, std::sin(c.heading * deg), 0.0f};
        EXPECT_EQ(SetPieceAimIconSet::AimsAcross(ball, d, 52.5f), c.cross) << c.heading;
    }
    // Mirrored: the -x, -z corner and the goal line at -52.5.
    const Vec4 other{-52.0f, 0.0f, -33.5f, 1.0f};
    EXPECT_TRUE(SetPieceAimIconSet::AimsAcross(other, Vec4{0.05f, 0.0f, 1.0f, 0.0f}, -52.5f));
    EXPECT_FALSE(SetPieceAimIconSet::AimsAcross(other, Vec4{1.0f, 0.0f, 0.2f, 0.0f}, -52.5f));
}

TEST_F(IconWorld, TheArrowsAirBallIsACrossOnlyFromACrossingPlaceAcrossThePitch)
{
    struct Case {
        int state;
        Vec4 ball;
        float headingZ;  // the arrow: straight across (towards -z) or back
        int kick;
    };
    const float hl = 0.5f * Pitch::Instance()->length;
    const float hw = 0.5f * Pitch::Instance()->width;
    const float attack = -team->GetEndSign();
    const Case cases[] = {
        {GSCORNER, Vec4{attack * (hl - 0.5f), 0.0f, hw - 0.5f, 1.0f}, -1.0f, PASETPIECECROSS},
        {GSCORNER, Vec4{attack * (hl - 0.5f), 0.0f, hw - 0.5f, 1.0f}, 0.0f, PASETPIECEAIRPASS},
        {GSFREEKICK, Vec4{attack * (hl - 15.0f), 0.0f, hw - 5.0f, 1.0f}, -1.0f, PASETPIECECROSS},
        {GSFREEKICK, Vec4{0.0f, 0.0f, hw - 5.0f, 1.0f}, -1.0f, PASETPIECEAIRPASS},
    };
    for (const Case& c : cases) {
        auto* state = static_cast<GsSetPiece*>(AiClassRegistry::Create(c.state, game));
        state->SetTeam(team);
        game->PlaceBallAt(c.ball);
        state->useBallPosition = 1;
        AiGame::SetGameState(game, state);
        ASSERT_NE(TrSetPiece::Of(team), nullptr) << c.state;
        game->PlaceBallAt(c.ball);
        Owner owner(2);
        SetPieceAimIconSet set(&owner, taker);
        set.Start();
        const Vec4 d = c.headingZ != 0.0f ? Vec4{0.0f, 0.0f, c.headingZ, 0.0f} : Vec4{-attack, 0.0f, 0.0f, 0.0f};
        set.SetAngle(std::atan2(d.z, d.x));
        set.SelectIcon(1);
        PaPass* kick = set.MakeAction(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_NE(kick, nullptr) << c.state << " " << c.ball.x;
        EXPECT_EQ(kick->GetClassId(), c.kick) << c.state << " " << c.ball.x << " " << c.headingZ;
        kick->Release();
    }
}

// The demo disc's zone files: the counts their takers' pages are made for,
// every zone on a 105 x 68 pitch.
TEST(DemoDiscZones, EveryZoneLiesOnThePitchInCountsTheTakersUse)
{
    worldtest::MountedDisc disc(worldtest::DemoDiscDir());
    ASSERT_TRUE(disc.Mounted()) << "no demo disc at " << worldtest::DemoDiscDir();
    LoadZipZoneFiles();
    struct Table {
        const char* name;
        const RestartZipZones::ZoneTable* table;
        int least, most, step;
    };
    const Table tables[] = {
        {"corner", &RestartZipZones::CornerZones(), 3, 12, 3},
        {"free kick 1", &RestartZipZones::FreeKickZones(0), 4, 8, 2},
        {"free kick 2", &RestartZipZones::FreeKickZones(1), 4, 8, 2},
        {"free kick 3", &RestartZipZones::FreeKickZones(2), 4, 8, 2},
        {"goal kick", &RestartZipZones::GoalKickZones(), 6, 8, 2},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        const int n = t.table->count;
        EXPECT_GE(n, t.least);
        EXPECT_LE(n, t.most);
        EXPECT_EQ(n % t.step, 0);
        for (int i = 0; i < n; ++i) {
            const SetPieceZoneRecord& z = t.table->zones[i];
            for (float x : {z.topX, z.bottomX}) {
                EXPECT_LE(std::fabs(x), 52.5f) << "zone " << i + 1;
            }
            for (float zz : {z.topZ, z.bottomZ}) {
                EXPECT_LE(std::fabs(zz), 34.0f) << "zone " << i + 1;
            }
            EXPECT_GT(SetPieceZone::FromRecord(z).HalfSize(), 0.5f) << "zone " << i + 1;
        }
    }
    EXPECT_EQ(RestartZipZones::CornerZones().count, 6);
}

}  // namespace
