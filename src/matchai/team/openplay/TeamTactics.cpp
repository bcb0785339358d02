/*
 * Holds a team's slots, mode and line depths together and moves them on once a frame. Update()
 * runs the parts in a fixed order: mode, balancer, depths, swapper, then the geometry of the
 * thirds. Outside that cycle, set pieces and role changes rewrite the slots wholesale and
 * recompute all targets at once. A slot code is the third times 16 plus the slot, with a negative
 * code for a player without one. ClearUpdatedFlag() must be called between frames, or Update()
 * does nothing.
 */
#include "matchai/team/openplay/TeamTactics.h"

#include "match/AiBehaviourBases.h"
#include "match/AiPlayer.h"
#include "matchai/team/openplay/OpenPlayContext.h"
#include "matchai/team/openplay/PlayerFormation.h"

#include <algorithm>
#include <cmath>

TeamTactics::TeamTactics(AiTeam* owner) : team(owner)
{
    for (int t = 0; t < 3; ++t) {
        thirds[t].Init(this, t);
    }
}

float TeamTactics::OwnGoalX() const { return Sign() * 0.5f * openplay::PitchLength(); }

void TeamTactics::Populate()
{
    for (FormationThird& t : thirds) {
        t.line.Populate();
    }
}

void TeamTactics::Refresh()
{
    Populate();
    for (const FormationThird& t : thirds) {
        for (const AiPlayer* p : t.line.players) {
            // One listed player without a slot is enough to put the whole team back on the sheet.
            // Returning at once also ends the walk over lists the reset may touch.
            if (p != nullptr && p->formation != nullptr && p->formation->currentCode < 0) {
                ResetFromSheet();
                return;
            }
        }
    }
}

void TeamTactics::Init()
{
    for (int t = 0; t < 3; ++t) {
        thirds[t].Init(this, t);
    }
    Populate();
    swapper.changed = false;
    mode.Reset(team);
    depths.Compute(*this);
}

void TeamTactics::ResetFromSheet()
{
    for (FormationThird& t : thirds) {
        t.ResetFromSheet();
    }
}

void TeamTactics::RecomputeAllTargets()
{
    // Covers everyone in one go, where Update() serves two players a frame; after a wholesale
    // change nobody should run to a target from his old slot until his turn comes.
    for (AiPlayer* p : team->players) {
        if (p->formation != nullptr) {
            p->formation->UpdateTarget();
        }
    }
}

void TeamTactics::OnTeamRoleEnter(AiTeamRole* role)
{
    mode.Reset(team);
    // The set-piece team roles hand over their own lines with the routines;
    // until then they are treated as any other stoppage role.
    if (IsA(role, AiClassId::TRNORMALPLAY) != 0) {
        return;
    }
    // Reached for any role but normal play. Going into normal play resets the mode only, so slots
    // and targets carry over and Update() takes them on from there.
    depths.Compute(*this);
    ResetFromSheet();
    RecomputeAllTargets();
}

void TeamTactics::Update()
{
    if (updatedThisFrame) {
        return;
    }
    updatedThisFrame = true;
    const bool normal = openplay::StateId() == AiClassId::GSNORMALPLAY;
    // Comes first, because the balancer's flank choice and CurrentShape() read the mode.
    mode.Update(team);
    if (normal) {
        balancer.Update(*this);
    }
    depths.Compute(*this);
    swapper.Update(*this);
    // Runs after the balancer and swapper, so the geometry covers the slots as they stand after
    // this frame's moves.
    for (FormationThird& t : thirds) {
        t.UpdateGeometry();
    }
    if (normal && !team->players.empty()) {
        for (int k = 0; k < 2; ++k) {
            // Wrapped before use, not after the increment, as the team may have shrunk since:
            // index 10 with ten players left becomes 0. Eleven players all get a turn within six
            // frames.
            nextPlayer = nextPlayer % team->players.size();
            if (PlayerFormation* f = team->players[nextPlayer]->formation) {
                f->UpdateTarget();
            }
            ++nextPlayer;
        }
    }
}

AiPlayer* TeamTactics::GetPlayerAt(int code) const
{
    if (code < 0) {
        return nullptr;
    }
    // Code 18 is 1 * 16 + 2, third 1 and slot 2. The low four bits can reach 15, hence the check
    // against kSlots.
    const int t = code >> 4;
    const int i = code & 15;
    return t < 3 && i < FormationThird::kSlots ? thirds[t].slots[i].player : nullptr;
}

// Walks n steps from the player's slot and gives null as soon as a step finds nobody. Directions
// other than 1, -1 and 2 all go back a third. With n = 0 the result is whoever holds the player's
// own slot.
AiPlayer* TeamTactics::GetNeighbour(const AiPlayer* player, int direction, int n) const
{
    const PlayerFormation* f = player != nullptr ? player->formation : nullptr;
    if (f == nullptr || f->currentCode < 0) {
        return nullptr;
    }
    int t = f->GetCurrentThird();
    int i = f->GetCurrentSlot();
    for (int step = 0; step < n; ++step) {
        if (direction == 1 || direction == -1) {
            // Empty slots are passed over and do not count as steps: with slots 1, 4 and 6 filled,
            // two steps of +1 from slot 1 end at 6.
            do {
                i += direction;
            } while (i >= 0 && i < FormationThird::kSlots && thirds[t].slots[i].player == nullptr);
            if (i < 0 || i >= FormationThird::kSlots) {
                return nullptr;
            }
            continue;
        }
        const int next = direction == 2 ? t + 1 : t - 1;
        if (next < 0 || next > 2 || thirds[next].GetCount() == 0) {
            return nullptr;
        }
        // Thirds with equal counts keep the slot index if it is filled there; otherwise the index
        // would not match sideways, so the nearest slot is searched.
        if (thirds[next].GetCount() != thirds[t].GetCount() || thirds[next].slots[i].player == nullptr) {
            // The slot nearest the player across.
            const float z = player->position.z;
            // Measured from the starting player, also on a later step.
            float best = 9e20f;
            int at = -1;
            for (int j = 0; j < FormationThird::kSlots; ++j) {
                const FormationSlot& s = thirds[next].slots[j];
                if (s.player != nullptr && std::fabs(s.GetLateral() - z) < best) {
                    best = std::fabs(s.GetLateral() - z);
                    at = j;
                }
            }
            i = at;
        }
        t = next;
    }
    return i >= 0 ? thirds[t].slots[i].player : nullptr;
}

void TeamTactics::RebuildThird(int third, AiPlayer** list, int n, const AiPlayer* taker, float takerZ)
{
    const float s = Sign();
    // The factor -s turns the order with the end defended: z = 20 with s = 1 and z = -20 with s =
    // -1 both give -20. The taker sorts by takerZ, not by where he stands now.
    const auto lateral = [&](const AiPlayer* p) { return -s * (p == taker ? takerZ : p->position.z); };
    // Sorts the caller's array in place; players level with each other keep their list order.
    std::stable_sort(list, list + n, [&](const AiPlayer* a, const AiPlayer* b) { return lateral(a) < lateral(b); });
    thirds[third].Spread(list, n);
}

void TeamTactics::RewriteAllCodes()
{
    for (FormationThird& t : thirds) {
        t.RewriteCodes();
    }
}

namespace {

// The outfield players of the list in order, the excluded ones skipped.
int Outfield(AiPlayer* const* players, int count, const AiPlayer* skip, AiPlayer** out)
{
    int n = 0;
    for (int k = 0; k < count; ++k) {
        AiPlayer* p = players[k];
        // The limit of 11 protects the callers' fixed arrays.
        if (n < 11 && p != nullptr && p != skip && !openplay::IsKeeper(p) && p->formation != nullptr) {
            out[n++] = p;
        }
    }
    return n;
}

}  // namespace

namespace {

// The first n listed outfield players (at most nine) as `placed`, the
// team's other outfield players in order as `rest`; the skipped player is
// in neither.
void Partition(const AiTeam* team, AiPlayer* const* players, int n, const AiPlayer* skip, AiPlayer** placed,
               int* placedCount, AiPlayer** rest, int* restCount)
{
    AiPlayer* first[11];
    const int m0 = Outfield(players, n, skip, first);
    AiPlayer* all[11];
    const int count = Outfield(team->players.begin(), team->players.size(), skip, all);
    *placedCount = 0;
    *restCount = 0;
    // A third has only nine slots. A tenth listed player is not placed, so the search below puts
    // him in the rest with his team-mates.
    for (int k = 0; k < m0 && *placedCount < FormationThird::kSlots; ++k) {
        placed[(*placedCount)++] = first[k];
    }
    for (int k = 0; k < count; ++k) {
        if (std::find(placed, placed + *placedCount, all[k]) == placed + *placedCount) {
            rest[(*restCount)++] = all[k];
        }
    }
}

}  // namespace

void TeamTactics::DistributeForSetPiece(AiPlayer* const* players, int n)
{
    AiPlayer* defence[11];
    AiPlayer* rest[11];
    int d = 0;
    int r = 0;
    Partition(team, players, n, nullptr, defence, &d, rest, &r);
    // With four listed and six others, three go to attack and three to midfield; with seven
    // others, midfield takes the odd one.
    const int a = r / 2;
    RebuildThird(0, defence, d);
    RebuildThird(2, rest, a);
    // Sorting the first half in place does not disturb this one, as the two ranges do not overlap.
    RebuildThird(1, rest + a, r - a);
    // The codes wait until all three thirds are filled, and the targets follow the codes.
    RewriteAllCodes();
    RecomputeAllTargets();
}

void TeamTactics::DistributeForSetPieceWithTaker(AiPlayer* const* players, int n, AiPlayer* taker)
{
    AiPlayer* attack[11];
    AiPlayer* rest[11];
    int at = 0;
    int r = 0;
    // Here the listed players form the attack. Leaving the taker out keeps him from being placed
    // twice.
    Partition(team, players, n, taker, attack, &at, rest, &r);
    const bool takerPlays = taker != nullptr && !openplay::IsKeeper(taker) && taker->formation != nullptr;
    // The taker takes the first midfield place and counts among the rest.
    AiPlayer* midfield[11];
    int mid = 0;
    const int total = r + (takerPlays ? 1 : 0);
    // With five others and a taker the total is 6, so three defend and midfield gets the taker and
    // two more.
    const int a = std::min(total / 2, r);
    if (takerPlays) {
        midfield[mid++] = taker;
    }
    for (int k = a; k < r; ++k) {
        midfield[mid++] = rest[k];
    }
    RebuildThird(2, attack, at);
    RebuildThird(0, rest, a);
    // The taker is ordered by the ball's z, since he may still be on his way to it.
    RebuildThird(1, midfield, mid, taker, openplay::BallPosition().z);
    RewriteAllCodes();
    RecomputeAllTargets();
}
