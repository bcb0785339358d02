/*
 * Works out where one player should stand in his team's formation and stores it as his target.
 * UpdateTarget first settles which of two shape variants he follows, then picks a rule by game
 * state: normal play blends slot, neighbours, ball and opponents' line, while restarts start from
 * simpler slot positions. Depths, slots and spacings come from the team's tactics, and Sign
 * mirrors them for the end being defended. Noise and lane adjustment keep their own state between
 * updates, so the order of steps matters. KickOffPlace runs the kick-off rule alone and returns
 * the place.
 */
#include "matchai/team/openplay/PlayerFormation.h"

#include "match/AiBehaviourBases.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/team/openplay/OpenPlayContext.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCentreCircle = 9.144f;

}  // namespace

PlayerFormation::PlayerFormation(AiPlayer* owner) : player(owner)
{
    // Starting at the current time keeps the first chance in UpdateVariant from counting the time
    // before this object existed.
    variantCheckTime = openplay::RunningTime();
    noise.player = owner;
    noise.Fresh();
    lane.player = owner;
}

TeamTactics* PlayerFormation::Tactics() const
{
    return player != nullptr ? TeamTactics::Of(player->team) : nullptr;
}

void PlayerFormation::SetCurrentCode(int code)
{
    currentCode = code;
    if (code < 0) {
        defaultBand = -1;
    } else if ((code & 15) != GetSheetSlot()) {
        // The low four bits of a code are the slot. A player outside his sheet slot takes the
        // middle band, because sheetBand describes only the sheet slot.
        defaultBand = 1;
    } else {
        defaultBand = sheetBand;
    }
}

void PlayerFormation::FreezeTarget(const Vec4& position, float until)
{
    // Stored as given, without the pitch clamping of Store. The hold stops outfield updates in
    // normal play only; a restart or the keeper's rule still overwrites it.
    target = position;
    holdUntil = until;
}

bool PlayerFormation::IsFree(bool strict) const
{
    if (player == nullptr || player->IsHumanControlled() != 0) {
        return false;
    }
    if (IsA(player->GetActiveBehaviour(), AiClassId::PRDEFAULT) == 0) {
        return false;
    }
    if (openplay::RunningTime() < holdUntil) {
        return false;
    }
    // Team-mate avoidance comes with the roles' movement; until then it is
    // always idle.
    return !strict || IsLaneIdle();
}

// Moves the player to the shape of the team's mode, 1 for attacking and 0 otherwise. In normal
// play the change comes at a random moment within spreadTime of the switch, so team-mates do not
// all turn at once; in other states it is immediate.
void PlayerFormation::UpdateVariant()
{
    const TeamTactics* tactics = Tactics();
    if (tactics == nullptr) {
        return;
    }
    const int wanted = TacticalMode::IsAttacking(tactics->mode.mode) ? 1 : 0;
    const float now = openplay::RunningTime();
    if (variant == wanted) {
        variantCheckTime = now;
        return;
    }
    if (openplay::StateId() != AiClassId::GSNORMALPLAY) {
        variant = wanted;
        return;
    }
    const float e = now - tactics->mode.switchTime;
    const float T = tactics->mode.spreadTime;
    if (e >= T) {
        variant = wanted;
    } else {
        const float left = T - e;
        // The chance is the time since the last check over the square of the time left. With 0.1 s
        // between checks it is 0.025 when 2 s are left and 0.4 when 0.5 s are left, so a late
        // change becomes nearly certain.
        if (AiRandom::gFloats.NextUnit() < (now - variantCheckTime) / (left * left)) {
            variant = wanted;
        }
    }
    variantCheckTime = now;
}

float PlayerFormation::SlotZ(int third, int slot) const
{
    const TeamTactics* tactics = Tactics();
    if (tactics == nullptr || third < 0 || slot < 0) {
        return player->position.z;
    }
    const float z = tactics->thirds[third].slots[slot].lateral[variant != 0 ? 1 : 0];
    // A lateral of 1e20 or more marks a slot without a value, and the player's own z stands in.
    return z < 1e20f ? z : player->position.z;
}

// Band 0 shifts from the third's depth towards the next third forward, band 2 towards the one
// behind, and other bands stay on it. With depths 30 and 10 for thirds 0 and 1, band 0 of third 0
// at fraction 0.3 gives 24.
float PlayerFormation::BandDepth(int third, int band, float fraction) const
{
    const TeamTactics* tactics = Tactics();
    if (tactics == nullptr || third < 0 || third > 2) {
        return player->position.x;
    }
    const float* D = tactics->depths.depth[variant != 0 ? 1 : 0];
    const float s = tactics->Sign();
    if (band == 0 && third < 2) {
        return D[third] + (D[third + 1] - D[third]) * fraction;
    }
    if (band == 2 && third > 0) {
        return D[third] + (D[third - 1] - D[third]) * fraction;
    }
    if (band == 2 && third == 0) {
        // Nothing lies behind third 0, so the step back is up to 10 m and shrinks towards the own
        // goal line. On a 105 m pitch with s = 1, a depth of 30 becomes about 34.3 and a depth of
        // 52.5 stays put.
        return D[0] + 10.0f * s * (1.0f - 2.0f * s * D[0] / openplay::PitchLength());
    }
    return D[third];
}

Vec4 PlayerFormation::BasePosition(int third, int slot, bool withBand) const
{
    // The middle band ignores the fraction, hence the 0.
    const float x = withBand ? BandDepth(third, defaultBand, 0.3f) : BandDepth(third, 1, 0.0f);
    return Vec4{x, 0.0f, SlotZ(third, slot), 1.0f};
}

// Gives the z for normal play: wide for certain outermost players, otherwise midway between the
// neighbours. It reads tactics and the third unchecked, so callers must have made sure of both.
float PlayerFormation::NormalLateral(int third, int slot) const
{
    const TeamTactics* tactics = Tactics();
    const FormationThird& t = tactics->thirds[third];
    const float W = openplay::PitchWidth();
    const float s = tactics->Sign();
    // On a 68 m pitch this is 31.28 m from the middle, 2.72 m inside the touchline.
    const float wide = 0.5f * W - 0.04f * W;
    const int own = slot < 4 ? -1 : 1;
    if (t.GetCount() >= 3 && (t.flank == 0 || t.flank == 2)) {
        const int flankSide = t.flank == 0 ? -1 : 1;
        if (t.IsOutermost(slot, flankSide)) {
            // The side comes from the slot number, below 4 or not, rather than from flankSide.
            return -s * static_cast<float>(own) * wide;
        }
    }
    if (tactics->Strategy() == 1 && TacticalMode::IsAttacking(tactics->mode.mode) && third == 1 && t.GetCount() >= 3) {
        if (t.IsOutermost(slot, 1)) {
            return -s * wide;
        }
        if (t.IsOutermost(slot, -1)) {
            return s * wide;
        }
    }
    const int v = variant != 0 ? 1 : 0;
    const float ownZ = SlotZ(third, slot);
    float sum = 0.0f;
    for (int side : {-1, 1}) {
        int j = slot + side;
        // Empty slots are skipped, so the neighbour is the next occupied slot on that side, and
        // his real position counts, not his slot's.
        while (j >= 0 && j < FormationThird::kSlots && t.slots[j].player == nullptr) {
            j += side;
        }
        if (j >= 0 && j < FormationThird::kSlots) {
            sum += t.slots[j].player->position.z;
        } else {
            // One share further out (side -1 is z' falling, z rising for s = +1).
            const float out = ownZ + s * static_cast<float>(-side) * t.share[v];
            sum += std::clamp(out, -0.5f * W, 0.5f * W);
        }
    }
    // With neighbours at 12 and -6 the middle is 3; for an own slot at 0 and a spacing of 2 the
    // result is held to 2, so the player cannot be dragged far from his slot.
    return std::clamp(0.5f * sum, ownZ - t.spacing[v], ownZ + t.spacing[v]);
}

// Chooses a band, records it in chosenBand and turns it into an x. The first matching case wins:
// flank player, player moved forward from his sheet third, player moved back from it, then a third
// holding more players than its line.
float PlayerFormation::NormalDepth(int third, int slot, float z)
{
    const TeamTactics* tactics = Tactics();
    const FormationThird& t = tactics->thirds[third];
    const int b = defaultBand;
    int chosen = b;
    const int sheetThird = GetSheetThird();
    const bool attackingShape = variant != 0;
    const int flankSide = t.flank == 0 ? -1 : t.flank == 2 ? 1 : 0;
    if (t.GetCount() >= 3 && flankSide != 0 && t.IsOutermost(slot, flankSide)) {
        chosen = third == 0 ? 2 : third == 1 ? 1 : 0;
    } else if (sheetThird >= 0 && sheetThird < third) {
        chosen = third == 2 ? 2 : 1;
    } else if (sheetThird > third) {
        chosen = 0;
    } else if (t.GetCount() > t.line.count) {
        // Surplus players step one band forward in the attacking shape and one band back in the
        // other.
        if (attackingShape) {
            chosen = std::max(chosen - 1, 0);
        } else {
            chosen = std::min(chosen + 1, 2);
        }
    }
    if (third == 0) {
        // This reads the team's mode directly, whereas variant may still lag behind it while
        // UpdateVariant spreads the change.
        const bool attacking = TacticalMode::IsAttacking(tactics->mode.mode);
        if (attacking && t.GetCount() >= 4 && t.IsOutermost(slot, 0)) {
            chosen = 0;
        } else if (!attacking && b == 0 && chosen == 0) {
            chosen = 1;
        }
    }
    chosenBand = chosen;
    // A band other than the player's own is applied more weakly, 0.2 of the gap instead of 0.3.
    float x = BandDepth(third, chosen, chosen == b ? 0.3f : 0.2f);
    if (third < 2) {
        const float W = openplay::PitchWidth();
        const Vec4 ball = openplay::BallPosition();
        const float* D = tactics->depths.depth[attackingShape ? 1 : 0];
        const float q = std::min(std::fabs(z - ball.z), W) / W;
        // Pulls the player forward when the ball is wide and he is level with it across the pitch.
        // With width 68, a 20 m gap and the ball at z = 34, a player at z = 34 gains 8 m and one
        // at z = 0 gains 2 m; a central ball adds nothing. Third 2 has no next depth to move
        // towards.
        x += (1.0f - q) * (1.0f - q) * (std::fabs(ball.z) * 2.0f / W) * 0.4f * (D[third + 1] - D[third]);
    }
    return x;
}

void PlayerFormation::ApplyOnside(Vec4& goal) const
{
    const TeamTactics* tactics = Tactics();
    const AiTeam* opponents = player->team->GetOpponents();
    if (tactics == nullptr || opponents == nullptr || opponents->shape == nullptr) {
        return;
    }
    const float s = tactics->Sign();
    const float O = opponents->shape->GetPlayerValue();
    // Further towards the attacked goal is a smaller x * s.
    if (goal.x * s < O * s) {
        goal.x = O;
    }
    // Measured from 2 m short of the opponents' line. With s = 1, a line at -30 and the player at
    // -32 he is 4 m beyond, so only 80 percent of the sideways move remains; past 5 m he keeps his
    // z.
    const float delta = player->position.x - (O + 2.0f * s);
    if (delta * -s > 0.0f) {
        const float beyond = std::fabs(delta);
        if (beyond > 5.0f) {
            goal.z = player->position.z;
        } else {
            goal.z = player->position.z + (goal.z - player->position.z) * (1.0f - 0.05f * beyond);
        }
    }
}

void PlayerFormation::AddNoise(Vec4& goal, int third) const
{
    const TeamTactics* tactics = Tactics();
    if (tactics == nullptr || openplay::IsKeeper(player) || third < 0) {
        return;
    }
    const int v = variant != 0 ? 1 : 0;
    const float* D = tactics->depths.depth[v];
    // The minus sign makes a positive offset point towards the attacked goal at either end. The
    // noise must have been stepped or renewed by the caller.
    goal.x += -tactics->Sign() * noise.OffsetX(third, std::fabs(D[2] - D[0]));
    goal.z += noise.OffsetZ(tactics->thirds[third].spacing[v]);
}

Vec4 PlayerFormation::NormalTarget()
{
    const int t = GetCurrentThird();
    const int i = GetCurrentSlot();
    if (t < 0) {
        return player->position;
    }
    // The lateral comes first because the pull towards the ball in NormalDepth depends on it.
    const float z = NormalLateral(t, i);
    Vec4 goal{NormalDepth(t, i, z), 0.0f, z, 1.0f};
    ApplyOnside(goal);
    // Added after the onside limit, so the noise may carry the goal slightly across that line.
    AddNoise(goal, t);
    return goal;
}

Vec4 PlayerFormation::KickOffTarget()
{
    const int t = GetCurrentThird();
    const int i = GetCurrentSlot();
    if (t < 0) {
        return player->position;
    }
    const TeamTactics* tactics = Tactics();
    const float z = SlotZ(t, i);
    Vec4 goal{NormalDepth(t, i, z), 0.0f, z, 1.0f};
    AddNoise(goal, t);
    if (t == 2) {
        // Replaces band, ball pull and noise in depth; only the sideways noise survives for third
        // 2.
        goal.x = tactics->depths.GetDepth(*tactics, 2);
    }
    const Pitch* pitch = Pitch::Instance();
    const float radius = pitch != nullptr && pitch->centreRadius > 0.0f ? pitch->centreRadius : kCentreCircle;
    const float d = std::sqrt(goal.x * goal.x + goal.z * goal.z);
    // Places inside the centre circle are pushed out to 10 m along their own direction: (3, 4)
    // becomes (6, 8). The exact centre has no direction, so it goes straight back towards the own
    // goal.
    if (d < radius) {
        if (d > 1e-4f) {
            goal.x *= 10.0f / d;
            goal.z *= 10.0f / d;
        } else {
            goal.x = 10.0f * tactics->Sign();
        }
    }
    return goal;
}

Vec4 PlayerFormation::GoalKickTarget()
{
    const int t = GetCurrentThird();
    const int i = GetCurrentSlot();
    if (t < 0) {
        return player->position;
    }
    const TeamTactics* tactics = Tactics();
    const float s = tactics->Sign();
    const float W = openplay::PitchWidth();
    const Vec4 ball = openplay::BallPosition();
    // k names the side the ball is on in slot terms. With s = 1 and the ball at z = 5 it is -1,
    // and the wide place below then has a positive z as well.
    const int k = -s * ball.z < 0.0f ? -1 : 1;
    Vec4 goal = BasePosition(t, i, true);
    if (player->team->possessionMode == 0 && t < 2) {
        const FormationThird& third = tactics->thirds[t];
        if (third.IsOutermost(i, k)) {
            goal.z = -s * static_cast<float>(k) * (0.5f * W - 5.0f);
            return goal;
        }
        if (t == 0) {
            // Searches from slot 4 towards the ball's side for the first occupied slot. That
            // player goes 9 m upfield of the penalty mark, at 32.5 m when the fallback of 41.5 is
            // used, and like the wide player gets no noise.
            int j = 4;
            while (j >= 0 && j < FormationThird::kSlots && third.slots[j].player == nullptr) {
                j += k;
            }
            if (j == i) {
                const Pitch* pitch = Pitch::Instance();
                const float spot = pitch != nullptr ? std::fabs(pitch->penaltyAreas[0].penaltyMarkX)
                                                    : 0.5f * openplay::PitchLength() - 11.0f;
                goal.x = s * (spot - 9.0f);
                return goal;
            }
        }
    }
    AddNoise(goal, t);
    return goal;
}

void PlayerFormation::Store(Vec4 goal)
{
    goal.y = 0.0f;
    goal.w = 1.0f;
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->KeepInside(goal, 0.0f);
    }
    target = goal;
}

Vec4 PlayerFormation::KickOffPlace()
{
    // Without tactics the current position is returned and the stored target stays as it was.
    if (player == nullptr || Tactics() == nullptr) {
        return player != nullptr ? player->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    UpdateVariant();
    Vec4 goal;
    if (openplay::IsKeeper(player)) {
        goal = Vec4{Tactics()->Sign() * (0.5f * openplay::PitchLength() - 2.0f), 0.0f, 0.0f, 1.0f};
    } else {
        noise.Fresh();
        goal = KickOffTarget();
    }
    Store(goal);
    return target;
}

void PlayerFormation::UpdateTarget()
{
    if (player == nullptr || Tactics() == nullptr) {
        return;
    }
    // Must precede the rules below, since depths, laterals and spacings are all read by variant.
    UpdateVariant();
    const float s = Tactics()->Sign();
    Vec4 goal = target;
    if (openplay::IsKeeper(player)) {
        goal = Vec4{s * (0.5f * openplay::PitchLength() - 2.0f), 0.0f, 0.0f, 1.0f};
    } else {
        const int state = openplay::ShapeStateId(false);
        const int t = GetCurrentThird();
        const int i = GetCurrentSlot();
        // Normal play, the usual case, is none of the restarts below (its
        // class is a direct child of the game state), so it is tested first.
        if (state == AiClassId::GSNORMALPLAY) {
            // Leaving before the noise step and the lane adjustment freezes their state along with
            // the target.
            if (openplay::RunningTime() < holdUntil) {
                return;
            }
            noise.Step();
            // The lane turn works on the finished target, noise included; restarts skip both it
            // and the onside limit.
            goal = lane.Adjust(NormalTarget());
        } else if (openplay::StateIs(state, AiClassId::GSKICKOFF)) {
            noise.Fresh();
            goal = KickOffTarget();
        } else if (openplay::StateIs(state, AiClassId::GSGOALKICK)) {
            noise.Fresh();
            goal = GoalKickTarget();
        } else if (openplay::StateIs(state, AiClassId::GSTHROWIN)) {
            noise.Fresh();
            goal = t >= 0 ? BasePosition(t, i, true) : player->position;
            AddNoise(goal, t);
            // Shifts the whole shape 7 m towards the ball's side; Store then brings back anyone
            // pushed over the touchline.
            goal.z += openplay::BallPosition().z > 0.0f ? 7.0f : -7.0f;
        } else {
            noise.Fresh();
            goal = t >= 0 ? BasePosition(t, i, true) : player->position;
            AddNoise(goal, t);
        }
    }
    Store(goal);
}
