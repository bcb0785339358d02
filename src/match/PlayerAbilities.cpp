/*
 * Maps a player's raw ability bytes to floats and evaluates derived abilities from formulas read
 * out of XML. LoadAiAbilityStats fills one static table of term arrays that all players share,
 * while each PlayerAbilities holds its own base values. Compute must run before Get, because the
 * base values start at zero. GetDerived fetches its terms through Get, so formulas may build on
 * other derived abilities, and the recursion ends because the loader refuses definitions that lead
 * back to themselves.
 */
#include "match/PlayerAbilities.h"

#include "foundation/SmallBlockAllocator.h"
#include "foundation/XmlNode.h"
#include "match/MatchEnvironment.h"
#include "platform/kernel/Kernel.h"

#include <cstring>
#include <vector>

namespace {

// The position in this table is the ability id. Name lookups return it and the loader assigns
// definitions by it, so reordering entries changes which formula and which raw byte a name stands
// for.
const char* const s_names[PlayerAbilities::kCount] = {
    "Stamina", "Strength", "Speed", "Acceleration", "BallControl", "Dribbling", "KickPower",
    "PassingAccuracy", "PassingVision", "ShootingAccuracy", "Finishing", "Tackling", "HeadingJump",
    "HeadingAccuracy", "WorkRate", "AttackingMindedness", "OffensivePositioning",
    "DefensivePositioning", "DecisionMaking", "AbilityWithOtherFoot", "Composure", "InjuryResistance",
    "ShotStopping", "Agility", "Handling", "CrossCatching",
    // derived
    "CopingWithMarker", "LongDistancePassing", "LongDistanceShooting", "ScoringWithFoot",
    "ScoringWithHead", "Safeness", "Memory", "ShotTiming", "SetPiecePassing", "SetPieceShooting",
    "GoalKickPassing", "PenaltyFlair", "SetPieceAttackingSuitability", "SetPieceDefendingSuitability",
    "ThrowInPassing", "BrainSpeed", "Lobbing", "DribblingPreference", "SpecialMoveAbility",
    "KnockAheadAbility",
};

// The range record used by each base ability id 0-25.
const int s_rangeOfBase[PlayerAbilities::kBaseCount] = {0, 0, 0, 0, 3, 5, 0, 2, 2, 2, 2, 6, 0,
                                                        2, 0, 0, 5, 5, 4, 0, 3, 0, 4, 4, 1, 1};

// The order must match the values of Combination from kAdd on, because the loader stores the index
// found here as the combination.
const char* const s_combinations[] = {"Add", "Multiply", "SumMinusProduct"};

}  // namespace

// Record 0 has the same limits at both ends, so abilities that use it do not change with the
// level. The other records raise the minimum, and the maximum reaches 1 at level 3.
AbilityRange AiAbilityStats::ms_Ranges[7] = {
    {0.0f, 1.0f, 0.0f, 1.0f},   {0.0f, 0.3f, 0.7f, 1.0f}, {0.0f, 0.4f, 0.6f, 1.0f}, {0.0f, 0.6f, 0.4f, 1.0f},
    {0.0f, 0.5f, 0.8f, 1.0f},   {0.0f, 0.2f, 0.5f, 1.0f}, {0.0f, 0.3f, 0.75f, 1.0f},
};

// Indexed by id - kBaseCount. Each entry owns its term array, and an entry without terms makes its
// ability read as 0.
AiAbilityStats::Definition AiAbilityStats::ms_Definitions[PlayerAbilities::kDerivedCount];

// ------------------------------------------------------------------ ranges

void AbilityRange::AtLevel(int level, float& outMin, float& outMax) const
{
    // Levels outside 0..3 take the nearest end of the range.
    if (level <= 0) {
        outMin = lowMin;
        outMax = lowMax;
        return;
    }
    if (level >= 3) {
        outMin = highMin;
        outMax = highMax;
        return;
    }
    // Levels 1 and 2 lie one and two thirds of the way. For {0, 0.3, 0.7, 1} level 1 gives a
    // minimum of about 0.233 and a maximum of about 0.533.
    const float c = level == 1 ? 1.0f / 3.0f : 2.0f / 3.0f;
    outMin = lowMin + c * (highMin - lowMin);
    outMax = lowMax + c * (highMax - lowMax);
}

float AbilityRange::Map(std::uint8_t rawValue, int level) const
{
    float mn, mx;
    AtLevel(level, mn, mx);
    // Raw 50 in the range 0.233 to 0.533 gives about 0.383. The result is not clamped, so a raw
    // value above 100 goes past the maximum.
    return static_cast<float>(rawValue) * 0.01f * (mx - mn) + mn;
}

// -------------------------------------------------------- player abilities

PlayerAbilities::PlayerAbilities(const std::uint8_t* rawBytes) : raw(rawBytes) {}

void PlayerAbilities::Compute(bool applyLevel)
{
    // The level is read once here and the results are stored, so a later change of difficulty
    // needs another Compute. The raw bytes are read through the kept pointer, which must still be
    // valid; a null pointer gives zeros.
    const int level = applyLevel ? AiAbilityStats::MatchLevel() : 2;
    for (int id = 0; id < kBaseCount; ++id) {
        values[id] = raw != nullptr ? AiAbilityStats::RangeOf(id).Map(raw[id], level) : 0.0f;
    }
}

float PlayerAbilities::GetBase(int id) const
{
    return id >= 0 && id < kBaseCount ? values[id] : 0.0f;
}

float PlayerAbilities::Get(int id) const
{
    if (id < 0 || id >= kCount) {
        return 0.0f;  // an unknown ability (a name that matched nothing)
    }
    return id < kBaseCount ? values[id] : GetDerived(id);
}

float PlayerAbilities::GetDerived(int id) const
{
    if (id < kBaseCount || id >= kCount) {
        return 0.0f;
    }
    const AiAbilityStats::Definition& def = AiAbilityStats::GetDefinition(id);
    const int n = def.count;
    const AiAbilityStats::Term* t = def.terms;
    if (n < 2 || t == nullptr) {
        return 0.0f;  // refused or never loaded
    }
    // Goes through Get, so a term may be a base ability, another derived one, or the id -1 of an
    // unknown name, which counts as 0.
    const auto a = [&](int i) { return Get(t[i].abilityId); };
    // Importance-weighted average of the leading terms: values 0.4, 0.6 and 0.8 with weights 1, 1
    // and 2 give 2.6 / 4 = 0.65. Weights that sum to zero give 0 instead of a division by zero.
    const auto mean = [&](int count) {
        float sum = 0.0f;
        float weights = 0.0f;
        for (int i = 0; i < count; ++i) {
            sum += a(i) * t[i].importance;
            weights += t[i].importance;
        }
        return weights == 0.0f ? 0.0f : sum / weights;
    };
    float r = 0.0f;
    int next;
    // The last term of a leading group decides whether the group is averaged, and the longest
    // group is tried first. An Add on the fourth term therefore averages four terms, whatever the
    // second and third say.
    if (n >= 4 && t[3].combination == AiAbilityStats::kAdd) {
        r = mean(4);
        next = 4;
    } else if (n >= 3 && t[2].combination == AiAbilityStats::kAdd) {
        r = mean(3);
        next = 3;
    } else if (t[1].combination == AiAbilityStats::kAdd) {
        r = mean(2);
        next = 2;
    } else {
        // Nothing is averaged, so the loop below starts at the second term and brings in the first
        // one itself.
        next = 1;
    }
    // The remaining terms are folded in from left to right, so their order matters. A term here
    // that is neither Multiply nor SumMinusProduct leaves r unchanged.
    for (int i = next; i < n; ++i) {
        const float ai = a(i);
        const float w = t[i].importance;
        if (t[i].combination == AiAbilityStats::kMultiply) {
            // Importance draws the factor towards 1: an ability of 0.6 at importance 0.5
            // multiplies by 0.8, and at importance 0 it has no effect.
            const float m = ai * w + (1.0f - w);
            if (i == 1) {
                r = (a(0) * t[0].importance + (1.0f - t[0].importance)) * m;
            } else {
                r = r * m;
            }
        } else if (t[i].combination == AiAbilityStats::kSumMinusProduct) {
            // Adding both parts and taking off their product keeps the result within 0..1 when
            // both parts are: 0.5 and 0.4 combine to 0.7, not 0.9.
            const float s = ai * w;
            if (i == 1) {
                const float s0 = a(0) * t[0].importance;
                r = s0 + s - s0 * s;
            } else {
                r = r + s - r * s;
            }
        }
    }
    return r;
}

// ------------------------------------------------------------ definitions

int AiAbilityStats::BaseAbilityIdByName(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    // The game data's lookup knows ids 1-25 only.
    for (int id = 1; id < PlayerAbilities::kBaseCount; ++id) {
        if (std::strcmp(name, s_names[id]) == 0) {
            return id;
        }
    }
    return -1;
}

int AiAbilityStats::AbilityIdByName(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    for (int id = PlayerAbilities::kBaseCount; id < PlayerAbilities::kCount; ++id) {
        if (std::strcmp(name, s_names[id]) == 0) {
            return id;
        }
    }
    // Derived names that fail to match fall through to the base names, so a formula can mix both
    // kinds.
    return BaseAbilityIdByName(name);
}

const char* AiAbilityStats::AbilityName(int id)
{
    return id >= 0 && id < PlayerAbilities::kCount ? s_names[id] : nullptr;
}

const AbilityRange& AiAbilityStats::RangeOf(int baseId)
{
    // An id out of range falls back to record 0, which keeps the table index valid.
    return ms_Ranges[baseId >= 0 && baseId < PlayerAbilities::kBaseCount ? s_rangeOfBase[baseId] : 0];
}

int AiAbilityStats::MatchLevel()
{
    const MatchEnvironment* env = MatchEnvironment::Instance();
    // Without a match environment the level is 2, the same one Compute uses when applyLevel is
    // off.
    int level = env != nullptr ? env->GetDifficulty() : 2;
    // The ranges have four levels; the hardest setting uses the top one.
    return level < 0 ? 0 : (level > 3 ? 3 : level);
}

float AiAbilityStats::SelectByMatchLevel(const PlayerAbilities& abilities, int index, const AbilityRange& range)
{
    if (abilities.raw == nullptr || index < 0 || index >= PlayerAbilities::kBaseCount) {
        return 0.0f;
    }
    // Works from the raw byte and not from the computed values, so it needs no earlier Compute,
    // and the caller may pass a range other than the ability's own.
    return range.Map(abilities.raw[index], abilities.usesMatchLevel ? MatchLevel() : 2);
}

const AiAbilityStats::Definition& AiAbilityStats::GetDefinition(int derivedId)
{
    static const Definition s_empty;
    const int i = derivedId - PlayerAbilities::kBaseCount;
    // An id out of range gets a shared definition without terms, so callers need no null check.
    // References into the table see its contents change on a reload.
    return i >= 0 && i < PlayerAbilities::kDerivedCount ? ms_Definitions[i] : s_empty;
}

namespace {

void FreeDefinition(AiAbilityStats::Definition& d)
{
    // The size handed back must equal the size allocated, so count has to stay the true length of
    // terms until this call. Clearing both afterwards makes a repeated Release harmless.
    if (d.terms != nullptr) {
        SmallBlockAllocator::OutlineFree(d.terms, sizeof(AiAbilityStats::Term) * static_cast<std::size_t>(d.count));
    }
    d.terms = nullptr;
    d.count = 0;
}

// Whether following the derived terms of definition `from` leads back to `target`.
bool Reaches(int from, int target, std::vector<bool>& seen)
{
    const AiAbilityStats::Definition& d = AiAbilityStats::GetDefinition(from);
    for (int i = 0; i < d.count; ++i) {
        const int id = d.terms[i].abilityId;
        // Base abilities and the id -1 of an unknown name have no terms to follow.
        if (id < PlayerAbilities::kBaseCount) {
            continue;
        }
        if (id == target) {
            return true;
        }
        const std::size_t k = static_cast<std::size_t>(id - PlayerAbilities::kBaseCount);
        // Following a definition once is enough, and it ends the search when the terms contain a
        // loop that does not pass through target.
        if (!seen[k]) {
            seen[k] = true;
            if (Reaches(id, target, seen)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void AiAbilityStats::Release()
{
    for (Definition& d : ms_Definitions) {
        FreeDefinition(d);
    }
}

void LoadAiAbilityStats(const XmlNode* node)
{
    if (node == nullptr) {
        return;  // no file holds the group: the definitions stay as they are
    }
    // The old definitions go before the new ones are read, so a refused or absent definition ends
    // up without terms instead of keeping its former formula.
    AiAbilityStats::Release();
    int index = 0;
    for (const XmlNode* def = node->FirstChild(); def != nullptr && index < PlayerAbilities::kDerivedCount;
         def = def->NextSibling(), ++index) {
        // The id comes from the element's position. A refused element still uses up its index,
        // because continue runs the loop's increment, so the definitions after it keep their ids.
        const int id = PlayerAbilities::kBaseCount + index;
        int count = 0;
        for (const XmlNode* t = def->FirstChild(); t != nullptr; t = t->NextSibling()) {
            ++count;
        }
        if (count < 2) {
            kvoPrintf("AiAbilityStats: \"%s\" has %d terms, at least two are needed: refused\n",
                      AiAbilityStats::AbilityName(id), count);
            continue;
        }
        auto* terms = static_cast<AiAbilityStats::Term*>(
            SmallBlockAllocator::Alloc(sizeof(AiAbilityStats::Term) * static_cast<std::size_t>(count)));
        if (terms == nullptr) {
            kvoPrintf("AiAbilityStats: no memory for \"%s\"\n", AiAbilityStats::AbilityName(id));
            continue;
        }
        bool selfReference = false;
        int i = 0;
        for (const XmlNode* t = def->FirstChild(); t != nullptr; t = t->NextSibling(), ++i) {
            AiAbilityStats::Term& term = terms[i];
            term.abilityId = AiAbilityStats::AbilityIdByName(t->NodeName());
            // An unknown name is reported but does not refuse the definition; the term stays and
            // reads as 0.
            if (term.abilityId < 0) {
                kvoPrintf("AiAbilityStats: \"%s\" names the unknown ability \"%s\"\n", AiAbilityStats::AbilityName(id),
                          t->NodeName());
            }
            if (term.abilityId == id) {
                selfReference = true;
            }
            const XmlNode* imp = t->GetAttribute("imp");
            // A missing importance is 0, which leaves the term without weight in an average and
            // without effect in the other two combinations.
            term.importance = imp != nullptr ? imp->AttributeFloatValue() : 0.0f;
            term.combination = AiAbilityStats::kNone;
            if (i > 0) {
                const XmlNode* comb = t->GetAttribute("comb");
                const char* text = comb != nullptr ? comb->AttributeValue() : nullptr;
                // A text that matches no combination leaves kNone, just like a missing attribute.
                // The first term's attribute is not read, since it has nothing before it to
                // combine with.
                for (int c = 0; text != nullptr && c < 3; ++c) {
                    if (std::strcmp(text, s_combinations[c]) == 0) {
                        term.combination = c;
                    }
                }
            }
        }
        // Without a leading average the second term must say how to combine.
        const bool leading = (count >= 4 && terms[3].combination == AiAbilityStats::kAdd) ||
                             (count >= 3 && terms[2].combination == AiAbilityStats::kAdd);
        const bool noRule = !leading && terms[1].combination == AiAbilityStats::kNone;
        if (noRule) {
            kvoPrintf("AiAbilityStats: \"%s\" has no rule for its second term: refused\n", AiAbilityStats::AbilityName(id));
        }
        if (selfReference) {
            kvoPrintf("AiAbilityStats: \"%s\" names itself: refused\n", AiAbilityStats::AbilityName(id));
        }
        // Both faults are reported before the array is released. It has not entered the table yet,
        // so Release would not reach it.
        if (noRule || selfReference) {
            SmallBlockAllocator::OutlineFree(terms, sizeof(AiAbilityStats::Term) * static_cast<std::size_t>(count));
            continue;
        }
        // From here the table owns the array, and count records the size needed to free it.
        AiAbilityStats::ms_Definitions[index].terms = terms;
        AiAbilityStats::ms_Definitions[index].count = count;
    }
    // A definition that leads back to itself through others would recurse
    // without end: refuse it.
    for (int k = 0; k < PlayerAbilities::kDerivedCount; ++k) {
        // The search marks what it visits, so each start needs a fresh record.
        std::vector<bool> seen(PlayerAbilities::kDerivedCount, false);
        const int id = PlayerAbilities::kBaseCount + k;
        if (AiAbilityStats::ms_Definitions[k].count > 0 && Reaches(id, id, seen)) {
            kvoPrintf("AiAbilityStats: \"%s\" leads back to itself: refused\n", AiAbilityStats::AbilityName(id));
            // Freeing at once breaks the loop for the definitions checked later. If 26 uses 27 and
            // 27 uses 26, then 26 is refused, while 27 no longer leads back to itself and stays,
            // reading 26 as 0.
            FreeDefinition(AiAbilityStats::ms_Definitions[k]);
        }
    }
}
