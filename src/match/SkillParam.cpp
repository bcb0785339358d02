/*
 * Holds a tunable value as a straight line over one player ability, set directly or from a node's
 * attributes, then evaluates it for a given player. Load checks all required attributes before it
 * writes any field, so a failed load leaves the earlier values in use.
 */
#include "match/SkillParam.h"

#include "foundation/XmlNode.h"
#include "match/PlayerAbilities.h"
#include "platform/kernel/Kernel.h"

void SkillParam::Set(int skillId, float varForMinSkill, float varForMaxSkill, float minSkill, float maxSkill)
{
    SkillId = skillId;
    VarForMinSkill = varForMinSkill;
    VarForMaxSkill = varForMaxSkill;
    MinSkill = minSkill;
    MaxSkill = maxSkill;
}

bool SkillParam::Load(const XmlNode* node)
{
    if (node == nullptr) {
        return false;
    }
    const XmlNode* forMin = node->GetAttribute("VarForMinSkill");
    const XmlNode* forMax = node->GetAttribute("VarForMaxSkill");
    const XmlNode* skill = node->GetAttribute("SkillId");
    const char* skillName = skill != nullptr ? skill->AttributeValue() : nullptr;
    if (forMin == nullptr || forMax == nullptr || skillName == nullptr) {
        kvoPrintf("SkillParam: \"%s\" lacks %s: values kept\n", node->NodeName(),
                  forMin == nullptr ? "\"VarForMinSkill\"" : (forMax == nullptr ? "\"VarForMaxSkill\"" : "\"SkillId\""));
        return false;
    }
    VarForMinSkill = forMin->AttributeFloatValue();
    VarForMaxSkill = forMax->AttributeFloatValue();
    SkillId = AiAbilityStats::AbilityIdByName(skillName);
    // An unknown name still counts as loaded: the negative id stays in SkillId and the result is
    // true.
    if (SkillId < 0) {
        kvoPrintf("SkillParam: \"%s\" names the unknown ability \"%s\"\n", node->NodeName(), skillName);
    }
    if (const XmlNode* a = node->GetAttribute("MinSkill")) {
        MinSkill = a->AttributeFloatValue();
    }
    if (const XmlNode* a = node->GetAttribute("MaxSkill")) {
        MaxSkill = a->AttributeFloatValue();
    }
    return true;
}

// With 2 at ability 0 and 6 at ability 1, an ability of 0.25 gives 2 + 0.25 x 4 = 3.
float SkillParam::Evaluate(const PlayerAbilities& abilities) const
{
    const float a = abilities.Get(SkillId);
    return VarForMinSkill + a * (VarForMaxSkill - VarForMinSkill);
}
