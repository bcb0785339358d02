/*
 * Exchanges the slots of team-mates who have drifted past one another during normal play, and
 * brings players back to their team-sheet slots afterwards. Update walks the slots of the three
 * thirds, looks for a partner in the neighbouring third and then along the same third, and swaps
 * the two. Swaps across thirds and MoveToThird rebuild both thirds and set the changed flag.
 * RestoreSheet acts on that flag: it marks the players who must stay where they are and respreads
 * the thirds with the others at their sheet codes. The slots and the players' current codes must
 * agree, since Where finds a player by his code.
 */
#include "matchai/team/openplay/SlotSwapper.h"

#include "match/AiBehaviourBases.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/team/openplay/OpenPlayContext.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <cmath>

namespace {

constexpr int kSlots = FormationThird::kSlots;

// How far the player stands ahead (> 0) of, or behind, the line's depth.
float AheadOf(const TeamTactics& tactics, const AiPlayer* p, int third)
{
    // With Sign() at 1, ahead means a smaller x: a line at x = 10 and a player at x = 4 give 6.
    return (p->position.x - tactics.depths.GetDepth(tactics, third)) * -tactics.Sign();
}

// The player's current code's third and slot (false for none).
bool Where(const AiPlayer* p, int* third, int* slot)
{
    const PlayerFormation* f = p != nullptr ? p->formation : nullptr;
    if (f == nullptr || f->currentCode < 0) {
        return false;
    }
    *third = f->GetCurrentThird();
    *slot = f->GetCurrentSlot();
    // A code's low four bits can hold up to 15, so the slot is checked before callers index with
    // it.
    return *third >= 0 && *third < 3 && *slot >= 0 && *slot < kSlots;
}

// The partner in the next third the player stands towards, when the swap
// is wanted.
AiPlayer* AcrossPartner(const TeamTactics& tactics, int t, int i)
{
    const FormationThird& third = tactics.thirds[t];
    const AiPlayer* p = third.slots[i].player;
    const float q = AheadOf(tactics, p, t);
    const int next = q > 0.0f ? t + 1 : t - 1;
    if (q == 0.0f || next < 0 || next > 2) {
        return nullptr;
    }
    const float own = third.slots[i].GetLateral();
    AiPlayer* partner = nullptr;
    float best = 9e20f;
    for (const FormationSlot& s : tactics.thirds[next].slots) {
        if (s.player != nullptr && std::fabs(s.GetLateral() - own) < best) {
            best = std::fabs(s.GetLateral() - own);
            partner = s.player;
        }
    }
    if (partner == nullptr) {
        return nullptr;
    }
    // The partner is measured against this third's line too, not his own, so the two distances can
    // be compared. He must be on the same side of it, which also rules out dividing by zero below.
    const float qp = AheadOf(tactics, partner, t);
    if (qp * q <= 0.0f) {
        return nullptr;
    }
    const bool sameSheet = p->formation->GetSheetThird() == partner->formation->GetSheetThird();
    // The player must be clearly further from the line than his partner, and less so when both
    // share a sheet third. With q = 6 and qp = 5 the ratio is 1.2, enough for the 1.1 limit but
    // not for 1.25.
    return q / qp > (sameSheet ? 1.1f : 1.25f) ? partner : nullptr;
}

// The partner along the third on the side the player has drifted to, when
// the swap is wanted.
AiPlayer* AlongPartner(const TeamTactics& tactics, int t, int i)
{
    const FormationThird& third = tactics.thirds[t];
    const AiPlayer* p = third.slots[i].player;
    const float s = tactics.Sign();
    const float ownZ = third.slots[i].GetLateral();
    const float z = p->position.z;
    // Towards higher slot indexes z falls for s = +1.
    const float drift = -s * (z - ownZ);
    if (drift == 0.0f) {
        return nullptr;
    }
    const int side = drift > 0.0f ? 1 : -1;
    int j = i + side;
    while (j >= 0 && j < kSlots && third.slots[j].player == nullptr) {
        j += side;
    }
    if (j < 0 || j >= kSlots) {
        return nullptr;
    }
    AiPlayer* partner = third.slots[j].player;
    const float partnerZ = third.slots[j].GetLateral();
    const auto passed = [&](float at) { return -s * (z - at) * static_cast<float>(side) >= 0.0f; };
    // A partner who is not free may be well away from his slot, so his real position is what the
    // player must have passed.
    if (!partner->formation->IsFree(true)) {
        return passed(partner->position.z) ? partner : nullptr;
    }
    if (passed(partnerZ)) {
        return partner;
    }
    const float a = std::fabs(z - ownZ);
    // The share of the way from his own slot to the partner's. From 10 towards 0, standing at z =
    // 4 gives 0.6. That is enough only for the 0.55 limit, used when the two stand in the reverse
    // of their sheet order and the swap would put it right.
    const float r = a / (a + std::fabs(z - partnerZ));
    const int mine = p->formation->GetSheetSlot();
    const int theirs = partner->formation->GetSheetSlot();
    const float threshold = mine == theirs ? 0.67f : (theirs - mine) * side < 0 ? 0.55f : 0.8f;
    return r > threshold ? partner : nullptr;
}

void Mark(TeamTactics& tactics, AiPlayer* p)
{
    PlayerFormation* f = p != nullptr ? p->formation : nullptr;
    if (f == nullptr || f->mark) {
        return;
    }
    // Set before the recursion below, so that players who lead back to each other end it.
    f->mark = true;
    int t;
    int i;
    if (!Where(p, &t, &i)) {
        return;
    }
    const FormationThird& third = tactics.thirds[t];
    Mark(tactics, third.line.players[i]);
    if (f->IsFree(false)) {
        return;
    }
    // A player who is not free also holds the line entries at the empty slots beside him, up to
    // the next occupied slot on each side.
    for (int side : {-1, 1}) {
        for (int j = i + side; j >= 0 && j < kSlots && third.slots[j].player == nullptr; j += side) {
            Mark(tactics, third.line.players[j]);
        }
    }
}

}  // namespace

bool SlotSwapper::MoveToThird(TeamTactics& tactics, AiPlayer* player, int target)
{
    int t;
    int i;
    if (!Where(player, &t, &i) || target < 0 || target > 2 || target == t) {
        return false;
    }
    FormationThird& to = tactics.thirds[target];
    if (to.GetCount() >= kSlots) {
        return false;
    }
    FormationThird& from = tactics.thirds[t];
    // He leaves his old third before its list is gathered, so that he is not rebuilt into both.
    from.Empty(i);
    AiPlayer* list[kSlots + 1];
    int n = from.GetPlayers(list);
    tactics.RebuildThird(t, list, n);
    n = to.GetPlayers(list);
    list[n++] = player;
    tactics.RebuildThird(target, list, n);
    changed = true;
    tactics.RewriteAllCodes();
    return true;
}

void SlotSwapper::Swap(TeamTactics& tactics, AiPlayer* a, AiPlayer* b)
{
    int ta;
    int ia;
    int tb;
    int ib;
    if (!Where(a, &ta, &ia) || !Where(b, &tb, &ib)) {
        return;
    }
    // Within one third the two just trade places and no spacing changes. The changed flag stays as
    // it was, so this swap does not call for RestoreSheet.
    if (ta == tb) {
        FormationThird& third = tactics.thirds[ta];
        third.slots[ia].player = b;
        third.slots[ib].player = a;
        third.RewriteCodes();
        return;
    }
    tactics.thirds[ta].Empty(ia);
    tactics.thirds[tb].Empty(ib);
    AiPlayer* list[kSlots + 1];
    int n = tactics.thirds[ta].GetPlayers(list);
    list[n++] = b;
    tactics.RebuildThird(ta, list, n);
    n = tactics.thirds[tb].GetPlayers(list);
    list[n++] = a;
    tactics.RebuildThird(tb, list, n);
    changed = true;
    tactics.RewriteAllCodes();
}

void SlotSwapper::Update(TeamTactics& tactics)
{
    if (openplay::StateId() != AiClassId::GSNORMALPLAY || openplay::RunningTime() < holdUntil) {
        return;
    }
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < kSlots; ++i) {
            // Read afresh at each step, because an earlier swap in this walk may have put someone
            // else here.
            AiPlayer* p = tactics.thirds[t].slots[i].player;
            if (p == nullptr || p->formation == nullptr) {
                continue;
            }
            AiPlayer* partner = nullptr;
            // One free test serves both: the strict one only adds the idle lane.
            const bool free = p->formation->IsFree(false);
            if (!free) {
                partner = AcrossPartner(tactics, t, i);
            }
            if (partner == nullptr && !(free && p->formation->IsLaneIdle())) {
                partner = AlongPartner(tactics, t, i);
            }
            if (partner != nullptr) {
                Swap(tactics, p, partner);
            }
        }
    }
    RestoreSheet(tactics);
}

void SlotSwapper::RestoreSheet(TeamTactics& tactics)
{
    if (!changed) {
        return;
    }
    changed = false;
    AiTeam* team = tactics.team;
    for (AiPlayer* p : team->players) {
        if (p->formation != nullptr) {
            p->formation->mark = false;
        }
    }
    for (AiPlayer* p : team->players) {
        PlayerFormation* f = p->formation;
        if (f == nullptr || f->currentCode < 0 || openplay::IsKeeper(p)) {
            continue;
        }
        // Being out of his sheet third is reason enough to stay put, even for a free player; Mark
        // then spreads this to the players tied to him.
        if (!f->IsFree(false) || f->GetCurrentThird() != f->GetSheetThird()) {
            Mark(tactics, p);
        }
    }
    bool differs = false;
    for (AiPlayer* p : team->players) {
        const PlayerFormation* f = p->formation;
        if (f != nullptr && f->currentCode >= 0 && !f->mark && f->sheetCode >= 0 && f->sheetCode != f->currentCode) {
            differs = true;
        }
    }
    if (!differs) {
        return;
    }
    // Everyone at his chosen code, then each third compacted and respread.
    AiPlayer* chosen[3][kSlots] = {};
    for (AiPlayer* p : team->players) {
        const PlayerFormation* f = p->formation;
        if (f == nullptr || f->currentCode < 0) {
            continue;
        }
        // Marked players and those without a sheet code keep their current one. Code 18 is third
        // 1, slot 2; a second player with code 18 goes to slot 3.
        const int code = !f->mark && f->sheetCode >= 0 ? f->sheetCode : f->currentCode;
        const int t = code >> 4;
        int i = code & 15;
        while (i < kSlots && chosen[t][i] != nullptr) {
            ++i;  // never two players in one slot
        }
        if (t >= 0 && t < 3 && i < kSlots) {
            chosen[t][i] = p;
        }
    }
    for (int t = 0; t < 3; ++t) {
        AiPlayer* list[kSlots];
        int n = 0;
        for (AiPlayer* p : chosen[t]) {
            if (p != nullptr) {
                list[n++] = p;
            }
        }
        tactics.thirds[t].Spread(list, n);
    }
    // The codes are rewritten last, since the choices above still read the old ones.
    tactics.RewriteAllCodes();
}
