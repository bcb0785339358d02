/*
 * Seats a team's outfield players in the nine slots of a third and works out where each slot lies
 * across the pitch. Init links the third to its tactics, Populate turns the team sheet into a slot
 * list, and ResetFromSheet copies that list into the live slots. Place, Empty and Spread change
 * only occupancy, so RewriteCodes and UpdateGeometry have to follow before players' codes and
 * lateral places agree with the slots again. UpdateGeometry also needs the line depths and the
 * ball to be current, as width and shift come from them.
 */
#include "matchai/team/openplay/FormationThird.h"

#include "foundation/XmlNode.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiTeamSheet.h"
#include "matchai/team/openplay/OpenPlayContext.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Indexed by the number of players; each pattern is symmetrical about slot 4, so a line stays
// centred whatever its size.
constexpr std::uint16_t kPattern[10] = {
    0x000,  // nobody
    0x010,  // 4
    0x028,  // 3 5
    0x054,  // 2 4 6
    0x0AA,  // 1 3 5 7
    0x0D6,  // 1 2 4 6 7
    0x0EE,  // 1 2 3 5 6 7
    0x0FE,  // 1-7
    0x1EF,  // all but 4
    0x1FF,  // all
};

// "NumInLine_" keys: [strategy and mode][third].
const char* const kNumInLineModes[6] = {
    "AllOutAttack_FullAttack",  "AllOutAttack_NormalAttack", "AllOutDefend_FullDefend",
    "AllOutDefend_NormalDefend", "NormalStrategy_FullAttack", "NormalStrategy_FullDefend",
};
const char* const kThirdNames[3] = {"Defence", "Midfield", "Attack"};
int s_NumInLine[6][3] = {{3, 4, 3}, {3, 4, 3}, {5, 4, 1}, {5, 4, 1}, {3, 4, 3}, {5, 4, 1}};
constexpr int kDefaultNumInLine[6][3] = {{3, 4, 3}, {3, 4, 3}, {5, 4, 1}, {5, 4, 1}, {3, 4, 3}, {5, 4, 1}};

PlayerFormation* FormationOf(AiPlayer* player) { return player != nullptr ? player->formation : nullptr; }

}  // namespace

// ---- slots ------------------------------------------------------------------

float FormationSlot::GetLateral() const
{
    if (player == nullptr) {
        return 9e20f;
    }
    const PlayerFormation* f = player->formation;
    return lateral[f != nullptr && f->GetVariant() != 0 ? 1 : 0];
}

// ---- the team-sheet list ----------------------------------------------------

void FormationLine::Populate()
{
    // Cleared before the links are checked, so a third without tactics ends with an empty list
    // instead of an old one.
    count = 0;
    for (AiPlayer*& p : players) {
        p = nullptr;
    }
    if (third == nullptr || third->tactics == nullptr) {
        return;
    }
    const AiTeam* team = third->tactics->team;
    AiPlayer* found[AiTeamSheet::kPlaceColumns] = {};
    int bands[AiTeamSheet::kPlaceColumns] = {};
    int n = 0;
    for (int column = 0; column < AiTeamSheet::kPlaceColumns; ++column) {
        const int squad = AiTeamSheet::GetPlaceSquadIndex(team->index, third->index, column);
        if (squad < 0) {
            continue;
        }
        for (AiPlayer* p : team->players) {
            // The keeper has no slot in any third, so a sheet place naming him is passed over and
            // does not count towards the pattern.
            if (p->squadIndex == squad && !openplay::IsKeeper(p)) {
                found[n] = p;
                bands[n] = AiTeamSheet::GetPlaceBand(team->index, third->index, column);
                ++n;
                break;
            }
        }
    }
    // Gaps between sheet columns are closed up here: four players found in any columns take slots
    // 1, 3, 5 and 7 in column order. More than nine would get pattern 0 and leave the list empty.
    const std::uint16_t pattern = FormationThird::OccupancyPattern(n);
    int next = 0;
    for (int slot = 0; slot < kSlots && next < n; ++slot) {
        if ((pattern & (1u << slot)) == 0) {
            continue;
        }
        players[slot] = found[next];
        if (PlayerFormation* f = FormationOf(found[next])) {
            // Third and slot are packed into one number, 16 to a third: slot 4 of the midfield is
            // 1 x 16 + 4 = 20.
            f->SetSheetCode(third->index * 16 + slot);
            f->SetSheetBand(bands[next]);
        }
        ++next;
        ++count;
    }
}

// ---- the third --------------------------------------------------------------

std::uint16_t FormationThird::OccupancyPattern(int n) { return n >= 0 && n <= kSlots ? kPattern[n] : 0; }

void FormationThird::Init(TeamTactics* owner, int thirdIndex)
{
    tactics = owner;
    index = thirdIndex;
    line.third = this;
    for (FormationSlot& s : slots) {
        s.third = this;
    }
}

void FormationThird::Place(int slot, AiPlayer* player)
{
    if (slot < 0 || slot >= kSlots || player == nullptr) {
        return;
    }
    // Replacing an occupant leaves the count alone; only filling an empty slot raises it. Empty
    // mirrors this, so clearing a slot twice is harmless to the count.
    if (slots[slot].player == nullptr) {
        ++count;
    }
    slots[slot].player = player;
}

void FormationThird::Empty(int slot)
{
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    if (slots[slot].player != nullptr) {
        --count;
    }
    slots[slot].player = nullptr;
    slots[slot].lateral[0] = slots[slot].lateral[1] = 9e20f;
}

void FormationThird::EmptyAll()
{
    for (int i = 0; i < kSlots; ++i) {
        Empty(i);
    }
}

void FormationThird::Spread(AiPlayer* const* list, int n)
{
    EmptyAll();
    // The list must hold n entries; those after the ninth are dropped, and a null entry leaves its
    // slot empty.
    n = std::min(n, kSlots);
    const std::uint16_t pattern = OccupancyPattern(n);
    int next = 0;
    for (int slot = 0; slot < kSlots && next < n; ++slot) {
        if ((pattern & (1u << slot)) != 0) {
            Place(slot, list[next++]);
        }
    }
}

// The caller's array needs room for nine players.
int FormationThird::GetPlayers(AiPlayer** out) const
{
    int n = 0;
    for (const FormationSlot& s : slots) {
        if (s.player != nullptr) {
            out[n++] = s.player;
        }
    }
    return n;
}

int FormationThird::FindSlot(const AiPlayer* player) const
{
    for (int i = 0; i < kSlots; ++i) {
        // The null test matters because a null player would otherwise match the first empty slot.
        if (player != nullptr && slots[i].player == player) {
            return i;
        }
    }
    return -1;
}

void FormationThird::RewriteCodes()
{
    for (int i = 0; i < kSlots; ++i) {
        if (PlayerFormation* f = FormationOf(slots[i].player)) {
            f->SetCurrentCode(index * 16 + i);
        }
    }
}

void FormationThird::ResetFromSheet()
{
    EmptyAll();
    for (int i = 0; i < kSlots; ++i) {
        if (line.players[i] != nullptr) {
            Place(i, line.players[i]);
        }
    }
    RewriteCodes();
    // Done before the early return, so thirds that may not shuffle still get their places.
    UpdateGeometry();
    if (tactics == nullptr || !AiTeamSheet::AllowsCentralShuffle(tactics->team->index, index)) {
        return;
    }
    // The central players of the sheet may change places: the first of
    // slots 2-6 with each later one, three chances in four each.
    int first = -1;
    for (int i = 2; i <= 6; ++i) {
        if (line.players[i] == nullptr) {
            continue;
        }
        if (first < 0) {
            first = i;
        } else if ((AiRandom::gIntegers.Next() & 3) != 0) {
            // The swap changes the sheet list itself, so the new order is kept for later resets.
            // Slot first stays the pivot while its player changes: with A, B and C in slots 2, 4
            // and 6 and both swaps taken, the result is C, A, B.
            std::swap(line.players[first], line.players[i]);
        }
    }
    for (int i = 2; i <= 6; ++i) {
        if (PlayerFormation* f = FormationOf(line.players[i])) {
            f->SetSheetCode(index * 16 + i);
            slots[i].player = line.players[i];
            f->SetCurrentCode(index * 16 + i);
        }
    }
    UpdateGeometry();
}

void FormationThird::UpdateGeometry()
{
    if (tactics == nullptr) {
        return;
    }
    const float L = openplay::PitchLength();
    const float W = openplay::PitchWidth();
    const float s = tactics->Sign();
    const int strategy = tactics->Strategy();
    // The share of the pitch's width that the line may fill, before the defending shape takes a
    // further tenth off.
    const float f = strategy == 1 ? 1.0f : (strategy == 2 || strategy == 5) ? 0.8f : 0.9f;
    Vec4 ball = openplay::BallPosition();
    ball.x = std::clamp(ball.x, -0.5f * L, 0.5f * L);
    ball.z = std::clamp(ball.z, -0.5f * W, 0.5f * W);
    const bool attackingFamily = TacticalMode::IsAttacking(tactics->mode.mode);
    // The goal the lateral focus line starts from.
    const float goalX = attackingFamily ? -s * 0.5f * L : s * 0.5f * L;
    // The outer edge and the step between slots of each shape, the same for
    // every slot; the slots' places are written for both shapes in one pass.
    float edge[2];
    float step[2];
    for (int v = 0; v < 2; ++v) {
        const float depth = tactics->depths.depth[v][index];
        const float base = W * f * (v == 1 ? 1.0f : 0.9f);
        float w = base;
        // A line close to either goal line narrows in proportion. On a pitch of 105 by 68 with f =
        // 0.9, the attacking shape's defence has base 61.2; 21 metres out, half of g = 42, it gets
        // 13.6 + 0.5 x 47.6 = 37.4 metres.
        if (depth > -1e20f) {
            const float e = 0.5f * L - std::fabs(depth);
            const float g = index == 0 ? 0.4f * L : 0.25f * L;
            const float h = index == 0 ? 0.2f * W : 0.4f * W;
            if (e < g) {
                w = h + (e / g) * (base - h);
            }
        }
        width[v] = w;
        float r = 0.0f;
        if (std::fabs(ball.x - goalX) > 1e-6f && depth > -1e20f) {
            // How much of the ball's sideways position the line follows: 0 at the goal, 1 level
            // with the ball, then falling again beyond it. With the goal at 52.5, the ball at 2.5
            // and the line at 27.5, r is 0.5; a raw 1.4 folds back to 0.6.
            r = std::clamp((depth - goalX) / (ball.x - goalX), 0.0f, 2.0f);
            if (r > 1.0f) {
                r = 2.0f - r;
            }
        }
        const float focus = r * ball.z;
        float sh = 0.0f;
        if (count > 0) {
            const float limit = 0.5f * (W - w);
            // Fuller lines shift less, and nine players not at all. With focus 10, w = 37.4, W =
            // 68 and four players the shift is about 3.1 metres. The limit, here 15.3, keeps both
            // edges of the line on the pitch.
            sh = std::clamp(focus * (2.0f / W) * (0.5f * w) * (1.0f - static_cast<float>(count) / 9.0f), -limit, limit);
        }
        shift[v] = sh;
        share[v] = count > 0 ? w / static_cast<float>(count) : 9e20f;
        spacing[v] = w / 8.0f;
        // Slot 0 lies on the s side and slot 8 on the other, so slot numbers run the same way as
        // seen by either team; slot 4 lies exactly at the shift.
        edge[v] = 0.5f * w * s + sh;
        step[v] = spacing[v] * s;
    }
    for (int i = 0; i < kSlots; ++i) {
        FormationSlot& slot = slots[i];
        if (slot.player != nullptr) {
            slot.lateral[0] = edge[0] - step[0] * static_cast<float>(i);
            slot.lateral[1] = edge[1] - step[1] * static_cast<float>(i);
        } else {
            slot.lateral[0] = slot.lateral[1] = 9e20f;
        }
    }
}

int FormationThird::RequiredCount() const
{
    if (tactics == nullptr) {
        return count;
    }
    const int mode = tactics->mode.mode;
    const int strategy = tactics->Strategy();
    int key = -1;
    if (strategy == 4) {
        key = mode == 1 ? 0 : mode == 0 ? 1 : -1;
    } else if (strategy == 5) {
        key = mode == 3 ? 2 : mode == 2 ? 3 : -1;
    } else {
        key = mode == 1 ? 4 : mode == 3 ? 5 : -1;
    }
    // Pairs of strategy and mode without a key fall back to the sheet's own number. Strategy 5 in
    // mode 3 asks for 5, 4 and 1 by default, while strategy 5 in an attacking mode keeps the
    // sheet.
    return key >= 0 ? s_NumInLine[key][index] : line.count;
}

bool FormationThird::IsOutermost(int slot, int side) const
{
    bool low = true;
    bool high = true;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].player == nullptr || i == slot) {
            continue;
        }
        if (i < slot) {
            low = false;
        } else {
            high = false;
        }
    }
    return side < 0 ? low : side > 0 ? high : (low || high);
}

// ---- tunables ---------------------------------------------------------------

void FormationThird::Load(const XmlNode* group)
{
    for (int k = 0; k < 6; ++k) {
        for (int t = 0; t < 3; ++t) {
            // Restored first, so a key absent from a reload goes back to its default and does not
            // keep the last loaded number.
            s_NumInLine[k][t] = kDefaultNumInLine[k][t];
            if (group == nullptr) {
                continue;
            }
            char key[80];
            std::snprintf(key, sizeof key, "NumInLine_%s_%s", kNumInLineModes[k], kThirdNames[t]);
            if (const XmlNode* node = group->SelectSingleNode(key)) {
                // Kept within 0 to 9, the range OccupancyPattern has patterns for.
                s_NumInLine[k][t] = std::clamp(node->NodeIntValue(), 0, FormationThird::kSlots);
            }
        }
    }
}

int FormationThird::GetNumInLine(int key, int third)
{ return key >= 0 && key < 6 && third >= 0 && third < 3 ? s_NumInLine[key][third] : 0; }
