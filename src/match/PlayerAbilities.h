// A player's abilities as the player AI reads them: 26 base abilities from
// his game-data record (percentages) mapped into a range that depends on the
// match's skill level, and 20 derived abilities combined from them by the
// formulas of the "AiAbilityStats" tunable group. Values are nominally 0..1.
#pragma once

#include <cstdint>

class XmlNode;

// A level range {lowMin, lowMax, highMin, highMax}: at level 0 the range is
// [lowMin, lowMax], at level 3 [highMin, highMax], between them interpolated.
struct AbilityRange {
    float lowMin;
    float lowMax;
    float highMin;
    float highMax;

    void AtLevel(int level, float& outMin, float& outMax) const;
    // A raw percentage mapped into the range at the level.
    float Map(std::uint8_t raw, int level) const;
};

class PlayerAbilities {
public:
    static constexpr int kBaseCount = 26;
    static constexpr int kDerivedCount = 20;
    static constexpr int kCount = kBaseCount + kDerivedCount;

    // raw: the player's 26 ability bytes in his game-data record.
    explicit PlayerAbilities(const std::uint8_t* raw);
    virtual ~PlayerAbilities() = default;

    // Fills the base values at the match's level (the difficulty setting when
    // applyLevel is set, else level 2).
    void Compute(bool applyLevel);
    float GetBase(int id) const;
    // Base or derived; 0 for an id outside 0..45.
    float Get(int id) const;
    float GetDerived(int id) const;

    float values[kBaseCount] = {};
    const std::uint8_t* raw;
    int usesMatchLevel = 0;

private:
    float Derived(int id, int depth) const;
    float GetAtDepth(int id, int depth) const;
};

class AiAbilityStats {
public:
    enum Combination { kNone = -1, kAdd = 0, kMultiply = 1, kSumMinusProduct = 2 };

    struct Term {
        int abilityId;
        float importance;
        int combination;
    };
    struct Definition {
        Term* terms = nullptr;
        int count = 0;
    };

    // Ability name -> id: the derived names first (exact), then the game
    // data's base names (ids 1-25; -1 for any other text).
    static int AbilityIdByName(const char* name);
    static int BaseAbilityIdByName(const char* name);
    static const char* AbilityName(int id);

    // The level range record of a base ability (0..25).
    static const AbilityRange& RangeOf(int baseId);
    // raw[index] mapped into range at the match level when the owner uses
    // it, else at level 2.
    static float SelectByMatchLevel(const PlayerAbilities& abilities, int index, const AbilityRange& range);

    static const Definition& GetDefinition(int derivedId);
    // Frees the 20 term arrays.
    static void Release();

    // The match's level for abilities: the difficulty setting (0..3).
    static int MatchLevel();

    static AbilityRange ms_Ranges[7];
    static Definition ms_Definitions[PlayerAbilities::kDerivedCount];
};

// The loader of the "AiAbilityStats" group: the first 20 child elements define
// the derived ids 26..45 in order; their child elements are the terms.
// Definitions with fewer than two terms, with no rule to start from, or
// that lead back to themselves are refused (left without terms).
void LoadAiAbilityStats(const XmlNode* node);
