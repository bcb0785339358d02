/*
 * Stands both sides in place for a kick-off and limits what a human may do with the stick while it
 * waits. Enter rebuilds the role's state around the centre spot, the side with possessionMode 0
 * picks a taker and a receiver, and LineUp then puts the players on their marks. Those two
 * pointers steer the rest: placing, role choice and pad choice compare against them, and Enter
 * leaves them null on the other side.
 */
#include "matchai/team/setpieces/TrKickOff.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <cmath>

namespace {

constexpr int kKickOffAttackThird = 2;

float LengthOf(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Whether the player may take part in the kick-off at all (on the pitch and
// not sent off).
bool OnThePitch(const AiPlayer* p) { return p != nullptr && p->discipline < 2; }

}  // namespace

TrKickOff::TrKickOff(AiTeam* owner) : TrSetPiece(owner) { SetClass(kClassId); }

// Does not go through TrSetPiece::Enter: the ball spot is the fixed centre instead of the game
// state's, the tactics are recomputed first, and no marking is restarted.
void TrKickOff::Enter()
{
    // Set before ReadLines, because ReadSide picks this side's part of the routine from it.
    defending = team->possessionMode;
    AiTeamRole::Enter();
    // Only the routine's lines are read at a kick-off.
    ReadLines(GetRoutine());
    TeamTactics* tactics = TeamTactics::Of(team);
    if (tactics != nullptr) {
        tactics->depths.Compute(*tactics);
        tactics->Refresh();
        tactics->OnTeamRoleEnter(this);
    }
    team->ReleasePlayersHoldOff();
    for (SetPiecePosition& slot : slots) {
        slot.Reset();
    }
    slotCount = 0;
    phase = -1;
    phaseTime = AiNow();
    position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    taker = nullptr;
    receiver = nullptr;
    // Must come before LineUp, which recognises the two by pointer.
    if (team->possessionMode == 0) {
        ChooseKickOffPlayers();
    }
    LineUp();
}

void TrKickOff::LineUp()
{
    // With end sign +1 the taker stands at z 0.55 and the receiver at x 0.5, z -1.5; with -1 these
    // signs flip, so the picture is the same seen from either goal.
    const float s = team->GetEndSign();
    for (AiPlayer* p : team->players) {
        if (p == taker) {
            p->PlaceAt(TakerMark(s), position, 9, 0);
        } else if (p == receiver) {
            p->PlaceAt(ReceiverMark(s), position, 17, 0);
        } else if (p->formation != nullptr) {
            p->PlaceAt(p->formation->KickOffPlace(), position, 9, 0);
        }
    }
}

int TrKickOff::ChoosePlayerRole(AiPlayer* player)
{
    // Once phase 2 begins the two special roles are no longer handed out, and both men get the
    // same role as the rest.
    if (phase != 2 && player != nullptr) {
        if (player == taker) return AiClassId::PRKICKOFFTAKER;
        if (player == receiver) return AiClassId::PRKICKOFFRECEIVER;
    }
    return SelectPlayerRole(player);
}

int TrKickOff::SelectPlayerRole(AiPlayer* player)
{
    (void)player;
    return AiClassId::PRKICKOFF;
}

AiPlayer* TrKickOff::ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction)
{
    // When the taker has a pad and the receiver has none, the answer is the receiver, even for the
    // taker's own pad. Once both are controlled, the pad that holds the receiver keeps him.
    if (taker != nullptr && taker->pad == nullptr) return taker;
    if (receiver != nullptr && receiver->pad == nullptr) return receiver;
    if (receiver != nullptr && receiver->pad == pad) return receiver;
    return AiTeamRole::ChoosePadPlayer(pad, flag, direction);
}

void TrKickOff::PickFromLine(const FormationLine& line, AiPlayer** first, AiPlayer** second)
{
    *first = nullptr;
    *second = nullptr;
    AiPlayer* found[2] = {nullptr, nullptr};
    int n = 0;
    for (int slot : kSlotOrder) {
        // The n < 2 test keeps found within bounds. With slots 3, 5 and 7 filled, slot 5 is found
        // first and slot 3 second.
        if (line.players[slot] != nullptr && n < 2) {
            found[n++] = line.players[slot];
        }
    }
    if (n == 2) {
        *first = found[0];
        *second = found[1];
    }
}

void TrKickOff::ChooseKickOffPlayers() { PickKickOffPlayers(team, &taker, &receiver); }

void TrKickOff::PickKickOffPlayers(const AiTeam* team, AiPlayer** takerOut, AiPlayer** receiverOut)
{
    AiPlayer*& taker = *takerOut;
    AiPlayer*& receiver = *receiverOut;
    taker = nullptr;
    receiver = nullptr;
    if (const TeamTactics* tactics = TeamTactics::Of(team)) {
        PickFromLine(tactics->thirds[kKickOffAttackThird].line, &taker, &receiver);
    }
    // PickFromLine names both or neither, so a taker here means a receiver too.
    if (taker != nullptr) {
        return;
    }
    // The two eligible players whose formation targets lie nearest the
    // centre of the goal line attacked.
    const Pitch* pitch = Pitch::Instance();
    const float halfLength = pitch != nullptr ? 0.5f * pitch->length : 52.5f;
    // The end sign gives the side of the team's own goal, hence the minus: with +1 and a half
    // length of 52.5 the attacked goal is at x -52.5.
    const Vec4 centre{-team->GetEndSign() * halfLength, 0.0f, 0.0f, 1.0f};
    AiPlayer* near[2] = {nullptr, nullptr};
    float best[2] = {9e20f, 9e20f};
    for (AiPlayer* p : team->players) {
        if (!OnThePitch(p) || p->IsKeeper() != 0 || p->IsInjured() != 0) {
            continue;
        }
        const Vec4 t = p->formation != nullptr ? p->formation->GetTarget() : p->position;
        const float dx = t.x - centre.x;
        const float dy = t.y - centre.y;
        const float dz = t.z - centre.z;
        const float d = dx * dx + dy * dy + dz * dz;
        // near keeps the best two in no order, and a closer man replaces the farther one: with
        // squared distances 100 and 400 held, a 225 takes the place of the 400.
        const int farther = best[0] > best[1] ? 0 : 1;
        if (d < best[farther]) {
            best[farther] = d;
            near[farther] = p;
        }
    }
    // A lone candidate sits in near[1], because equal starting distances select index 1. The other
    // distance is still 9e20, so he becomes taker and the receiver is left to the passes below.
    const bool firstNearer = best[0] < best[1];
    taker = firstNearer ? near[0] : near[1];
    receiver = firstNearer ? near[1] : near[0];
    // Nobody fit: the first outfield players on the pitch, an injured one
    // only when nobody else can, so that the kick-off is always taken.
    for (int pass = 0; pass < 2 && (taker == nullptr || receiver == nullptr); ++pass) {
        for (AiPlayer* p : team->players) {
            // Skipping the men already named lets these passes complete a half-filled pair without
            // naming one player twice. With fewer than two outfield players on the pitch, a
            // pointer stays null.
            if (!OnThePitch(p) || p->IsKeeper() != 0 || p == taker || p == receiver) continue;
            if (pass == 0 && p->IsInjured() != 0) continue;
            if (taker == nullptr) {
                taker = p;
            } else if (receiver == nullptr) {
                receiver = p;
            }
        }
    }
}

int TrKickOff::FilterStickMovement(const Vec4& p, Vec4& d, float* length, float r, float endSign)
{
    const float dl = LengthOf(d);
    if (dl <= 0.0f) {
        // No stick: the player stands.
        return 1;
    }
    Vec4 q{p.x + d.x, p.y + d.y, p.z + d.z, 1.0f};
    bool changed = false;
    if (q.x * q.x + q.y * q.y + q.z * q.z < r * r) {
        const float pl = LengthOf(p);
        if (pl >= r) {
            // A step along the stick to the circle's edge.
            const float k = (pl - r) / dl;
            // The step is as long as the gap to the circle, so it cannot end inside, whatever its
            // direction. From x 12 with a stick of -5 and radius 9.15, k is 0.57 and the point
            // lands on x 9.15.
            q = Vec4{p.x + d.x * k, p.y + d.y * k, p.z + d.z * k, 1.0f};
        } else if (pl > 0.0f) {
            // Inside the circle: out to its edge.
            const float k = r / pl;
            q = Vec4{p.x * k, p.y * k, p.z * k, 1.0f};
        } else {
            // On the centre spot itself there is no outward direction, so the point goes straight
            // back into the team's own half.
            q = Vec4{endSign * r, 0.0f, 0.0f, 1.0f};
        }
        changed = true;
    }
    if (endSign < 0.0f && q.x > -0.1f) {
        q.x = -0.1f;
        changed = true;
    } else if (endSign > 0.0f && q.x < 0.1f) {
        q.x = 0.1f;
        changed = true;
    }
    if (!changed) {
        return 1;
    }
    const Vec4 step{q.x - p.x, q.y - p.y, q.z - p.z, 0.0f};
    const float sl = LengthOf(step);
    *length = sl;
    // A player on the circle's edge pushing inwards can get a zero step. Dividing by it would
    // fail, so the direction stays and the length is 0.
    if (sl > 0.0f) {
        d = Vec4{step.x / sl, step.y / sl, step.z / sl, 0.0f};
    }
    return 0;
}

int TrKickOff::FilterStickMovement(AiPlayer* player, Vec4& direction, float* length)
{
    const Pitch* pitch = Pitch::Instance();
    const float radius = pitch != nullptr ? pitch->centreRadius : 9.15f;
    return FilterStickMovement(player->position, direction, length, radius, team->GetEndSign());
}
