// A human free-kick taker driven by a pads script on the demo disc's input
// files: the charged direct shot from in front of goal (fired on the
// release, or by itself once fully charged) and the zone icons of a free
// kick from the own half.
#include "match/RestartPadFixture.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PaSetPieceShot.h"
#include "matchai/team/setpieces/FreeKickRoles.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace padtest;

class HumanFreeKick : public HumanRestart {
protected:
    // The free kick for the pad's side, `along` metres into the half it
    // attacks (from the goal line it attacks with fromGoalLine), at z.
    void StartFreeKick(const std::string& script, float along, float z, bool fromGoalLine)
    {
        StartRestart(script, GSFREEKICK, [&](float hl, float) {
            return Vec4{-(fromGoalLine ? hl - along : along), 0.0f, z, 1.0f};
        });
        side = home;
    }
    float ShotHeight(int releaseAt, int firedBy);
    PrFreeKickTaker* Taker() const
    {
        AiPlayerRole* r = role->taker->role;
        return GetClassIdOf(r) == PRFREEKICKTAKER ? static_cast<PrFreeKickTaker*>(r) : nullptr;
    }

    AiTeam* side = nullptr;
};

// The height the direct shot is aimed at when SQUARE is pressed at frame 60
// (the taker is ready after 0.8 s) and let go at releaseAt, checked at
// firedBy; 0 when no shot was started.
float HumanFreeKick::ShotHeight(int releaseAt, int firedBy)
{
    StartFreeKick(Script({{60, "press 0 0 SQUARE"}, {releaseAt, "release 0 0 SQUARE"}}), 20.0f, 0.0f, true);
    if (HasFatalFailure()) return 0.0f;
    StepTo(50);
    PrFreeKickTaker* taker = Taker();
    EXPECT_NE(taker, nullptr);
    if (taker == nullptr) return 0.0f;
    EXPECT_EQ(taker->directShot, 1);
    EXPECT_TRUE(taker->iconSet != nullptr && taker->iconSet->kind == SetPieceIconSet::kAim);
    EXPECT_EQ(role->phase, 0);
    StepTo(61);
    EXPECT_EQ(role->phase, 0);  // not on the press
    StepTo(firedBy);
    EXPECT_EQ(role->phase, 1);
    const AiPlayerAction* kick = role->taker->action;
    if (kick == nullptr || GetClassIdOf(kick) != PASETPIECESHOT) {
        ADD_FAILURE() << "no direct shot";
        return 0.0f;
    }
    return static_cast<const PaSetPieceShot*>(kick)->launchTarget.y;
}

TEST_F(HumanFreeKick, AShortPressShootsLowOnTheRelease)
{
    // Let go after 0.1 s: 0.4 of the full charge.
    const float y = ShotHeight(65, 66);
    EXPECT_GT(y, 0.4f);
    EXPECT_LT(y, 1.5f);
}

TEST_F(HumanFreeKick, AChargeHeldToTheFullFiresByItselfHigh)
{
    // Full after 0.25 s (by frame 74); the release comes long after.
    const float y = ShotHeight(200, 75);
    EXPECT_GT(y, 2.0f);
}

TEST_F(HumanFreeKick, FromTheOwnHalfTheTargetIconsShowTheFirstZoneSetMovedUpThePitch)
{
    // Just inside the own half. The fixture's players all stand on the
    // centre spot and do not walk, so once team-mates are sent to the zones
    // another is as near the ball and takes the kick over: the icons are
    // switched to (as the mode key does) and looked at in the same frame.
    StartFreeKick(Script({}), -0.3f, 0.0f, false);
    if (HasFatalFailure()) return;
    ASSERT_GT(RestartZipZones::FreeKickZones(0).count, 0);
    const float intoAttack = static_cast<const TrFreeKick*>(role)->SpotIntoAttack();
    ASSERT_LT(intoAttack, 0.0f);
    StepTo(58);
    PrFreeKickTaker* taker = Taker();
    ASSERT_NE(taker, nullptr);
    EXPECT_EQ(taker->directShot, 0);
    ASSERT_NE(taker->iconSet, nullptr);
    EXPECT_EQ(taker->iconSet->kind, SetPieceIconSet::kAim);
    ASSERT_EQ(taker->OnSwitchMode(), 1);
    ASSERT_NE(taker->iconSet, nullptr);
    ASSERT_EQ(taker->iconSet->kind, SetPieceIconSet::kTarget);
    const auto& icons = static_cast<const SetPieceTargetIconSet&>(*taker->iconSet);
    ASSERT_EQ(icons.zones.size(), static_cast<std::size_t>(RestartZipZones::FreeKickZones(0).count));
    // Set 1, moved up the pitch by min(x + 51.9 - 25, 15) and turned to the
    // side's direction of attack and the ball's side.
    float shift = 0.0f;
    ASSERT_EQ(PrFreeKickTaker::ZoneSetFor(intoAttack, false, &shift), 0);
    EXPECT_NEAR(shift, std::min(intoAttack + 51.901851f - 25.0f, 15.0f), 1e-3f);
    const SetPieceZone written = SetPieceZone::FromRecord(RestartZipZones::FreeKickZones(0).zones[0]);
    const float sx = side->end != 0 ? -1.0f : 1.0f;
    const float sz = role->position.z < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(icons.zones[0].Centre().x, sx * (written.Centre().x + shift), 1e-3f);
    EXPECT_NEAR(icons.zones[0].Centre().z, sz * written.Centre().z, 1e-3f);
}

TEST_F(HumanFreeKick, APlayerIconsPassGoesOverTheWallWhenAWallPlaceBlocksItsLine)
{
    // 25 m out in front of goal: the defenders build a wall.
    StartFreeKick(Script({}), 25.0f, 0.0f, true);
    if (HasFatalFailure()) return;
    StepTo(58);
    const auto* defenders = TrSetPiece::Of(side->GetOpponents());
    ASSERT_NE(defenders, nullptr);
    ASSERT_EQ(defenders->GetClassId(), TRFREEKICK);
    const FreeKickWall* wall = static_cast<const TrFreeKick*>(defenders)->wall;
    ASSERT_NE(wall, nullptr);
    ASSERT_FALSE(wall->members.empty());
    PrFreeKickTaker* taker = Taker();
    ASSERT_NE(taker, nullptr);
    ASSERT_EQ(taker->OnSwitchMode(), 1);
    ASSERT_NE(taker->iconSet, nullptr);
    ASSERT_EQ(taker->iconSet->kind, SetPieceIconSet::kTarget);
    auto& icons = static_cast<SetPieceTargetIconSet&>(*taker->iconSet);
    ASSERT_FALSE(icons.members.empty());
    const Vec4 ball = game->GetBallPosition();
    // The fixture moves nobody: the taker is put at the ball.
    aiworld::Teleport(role->taker, ball);
    const Vec4 through = wall->members.front().place;
    const float tx = through.x - ball.x;
    const float tz = through.z - ball.z;
    const float reach = std::hypot(tx, tz);
    AiPlayer* mate = nullptr;
    for (AiPlayer* p : side->players) {
        if (p != role->taker && p->IsKeeper() == 0) {
            mate = p;
            break;
        }
    }
    ASSERT_NE(mate, nullptr);
    struct Case {
        const char* what;
        Vec4 at;
        int kick;
    };
    // 16 m out: beyond the wall on the line through one of its places, and
    // the same distance square to it.
    const float k = 16.0f / reach;
    const Case cases[] = {
        {"behind the wall", Vec4{ball.x + tx * k, 0.0f, ball.z + tz * k, 1.0f}, PASETPIECEAIRPASS},
        {"clear of it", Vec4{ball.x - tz * k, 0.0f, ball.z + tx * k, 1.0f}, PASETPIECEGROUNDPASS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(icons.WallBlocks(ball, c.at), c.kick == PASETPIECEAIRPASS) << c.what;
        aiworld::Teleport(mate, c.at);
        icons.members[0].player = mate;
        icons.flags = 0;
        icons.SelectIcon(icons.playerIcons[0]);
        PaPass* kick = icons.MakeAction(Vec4{0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_NE(kick, nullptr) << c.what;
        EXPECT_EQ(kick->GetClassId(), c.kick) << c.what;
        kick->Release();
    }
}

}  // namespace
