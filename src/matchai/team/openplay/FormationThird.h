// A team's formation thirds: each of the three horizontal lines (defence,
// midfield, attack) has nine lateral slots; every outfield player sits in
// exactly one slot of one third. A third keeps its team-sheet list, its
// width, its lateral shift towards the ball and the slots' lateral places
// for both shapes (index 0 the defending shape, 1 the attacking shape).
#pragma once

#include <cstdint>

class AiPlayer;
class FormationThird;
class XmlNode;
class TeamTactics;

class FormationSlot {
public:
    // The slot's lateral place for its occupant's current shape (9e20 when
    // empty).
    float GetLateral() const;

    FormationThird* third = nullptr;
    AiPlayer* player = nullptr;
    float lateral[2] = {9e20f, 9e20f};
};

// The team-sheet list of a third, indexed by slot after Populate.
class FormationLine {
public:
    static constexpr int kSlots = 9;

    // Rebuilds the list from the team sheet's places of this third.
    void Populate();

    FormationThird* third = nullptr;
    int count = 0;
    AiPlayer* players[kSlots] = {};
};

class FormationThird {
public:
    static constexpr int kSlots = 9;

    // Which slots n players (1-9) use, bit i for slot i.
    static std::uint16_t OccupancyPattern(int n);

    void Init(TeamTactics* owner, int thirdIndex);
    // Empties the slots, puts the team sheet back, recomputes the geometry
    // and gives the central slots their chance to be shuffled.
    void ResetFromSheet();
    // Width, shift, share, spacing and slot places of both shapes.
    void UpdateGeometry();

    void Place(int slot, AiPlayer* player);
    void Empty(int slot);
    void EmptyAll();
    // Places the players in order over the slots the occupancy pattern
    // gives their number (at most nine).
    void Spread(AiPlayer* const* list, int n);
    // The occupants in slot order.
    int GetPlayers(AiPlayer** out) const;
    int FindSlot(const AiPlayer* player) const;
    // Every occupant's current code becomes third x 16 + slot.
    void RewriteCodes();

    int GetCount() const { return count; }
    // The number of players the strategy and tactical mode want here.
    int RequiredCount() const;
    // No occupied slot beyond this one on that side (-1 the slot-0 side, +1
    // the slot-8 side, 0 either side).
    bool IsOutermost(int slot, int side) const;

    // The "FormationThird" tunables: players wanted per third ([key][third],
    // keys in the order AllOutAttack_FullAttack, AllOutAttack_NormalAttack,
    // AllOutDefend_FullDefend, AllOutDefend_NormalDefend,
    // NormalStrategy_FullAttack, NormalStrategy_FullDefend).
    static void Load(const XmlNode* group);
    static int GetNumInLine(int key, int third);

    FormationSlot slots[kSlots];
    FormationLine line;
    TeamTactics* tactics = nullptr;
    int index = 0;
    float share[2] = {9e20f, 9e20f};
    float spacing[2] = {0.0f, 0.0f};
    int count = 0;
    // 0 the slot-0 side, 1 none, 2 the slot-8 side.
    int flank = 1;
    float width[2] = {0.0f, 0.0f};
    float shift[2] = {0.0f, 0.0f};
};
