// A tunable value interpolated by one of the player's abilities: the value
// for the least able player (ability 0) and for the most able (ability 1).
#pragma once

class PlayerAbilities;
class XmlNode;

class SkillParam {
public:
    SkillParam() = default;

    void Set(int skillId, float varForMinSkill, float varForMaxSkill, float minSkill, float maxSkill);
    // Reads "VarForMinSkill", "VarForMaxSkill" and "SkillId" (an ability
    // name), and "MinSkill" and "MaxSkill" when present. When one of the
    // three required attributes is missing, the current values are kept and
    // a warning is printed. False then (or for a null node).
    bool Load(const XmlNode* node);
    // VarForMinSkill + ability x (VarForMaxSkill - VarForMinSkill), not
    // clamped. An unknown ability reads as 0.
    float Evaluate(const PlayerAbilities& abilities) const;

    float VarForMinSkill = 0.0f;
    float VarForMaxSkill = 0.0f;
    int SkillId = -1;
    float MinSkill = 0.0f;
    float MaxSkill = 1.0f;
};
