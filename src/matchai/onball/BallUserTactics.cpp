/*
 * Turns the "basicAreas" XML into one list of rated actions for each area the ball user can be in,
 * and answers rating queries from those lists. Load empties and refills them. A query finds the
 * player's area with AreaOf and scans that list: a pass takes the first record for the target's
 * area, the other kinds the last record of their type. The lists are static, so all callers read
 * the same ratings, and before a Load every rating is 0.
 */
#include "matchai/onball/BallUserTactics.h"

#include "foundation/XmlNode.h"
#include "match/AiClassRegistry.h"
#include "match/AiPlayer.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

std::vector<BallUserTactics::Record> BallUserTactics::ms_Lists[BallUserTactics::kAreas];

namespace {

// The order must follow enum Area, because AreaIndex returns the position found here as the area.
const char* const kAreaNames[BallUserTactics::kAreas] = {"WD", "CD", "WM", "CM", "WA", "CA", "GK", "GO"};
// Indexed by enum Type; Load's search stops at kDribbleTowardsGoal, so a new type must be added in
// both places.
const char* const kTypeNames[] = {"Pass", "Shoot", "KeepBall", "BeatPlayer", "DribbleTowardsGoal"};

const char* AttributeText(const XmlNode* node, const char* name)
{
    const XmlNode* a = node != nullptr ? node->GetAttribute(name) : nullptr;
    return a != nullptr ? a->AttributeValue() : nullptr;
}

}  // namespace

void BallUserTactics::Create()
{
    for (std::vector<Record>& list : ms_Lists) {
        list.clear();
    }
}

void BallUserTactics::Destroy()
{
    for (std::vector<Record>& list : ms_Lists) {
        // clear() would keep the capacity; swapping with an empty vector gives the memory back.
        std::vector<Record>().swap(list);
    }
}

int BallUserTactics::AreaIndex(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    for (int i = kAreas - 1; i >= 0; --i) {
        if (std::strcmp(kAreaNames[i], name) == 0) {
            return i;
        }
    }
    return -1;
}

void BallUserTactics::Load(const XmlNode* group)
{
    const XmlNode* areas = group != nullptr ? group->SelectSingleNode("basicAreas") : nullptr;
    // This return comes before Create, so a group without areas leaves the earlier ratings in
    // place.
    if (areas == nullptr) {
        return;
    }
    // Each match reads the group again: the table starts empty.
    Create();
    for (const XmlNode* area = areas->FirstChild(); area != nullptr; area = area->NextSibling()) {
        const char* areaName = AttributeText(area, "area");
        const int list = AreaIndex(areaName);
        if (list < 0) {
            kvoPrintf("BallUserTactics: unknown area \"%s\": its actions are skipped\n",
                      areaName != nullptr ? areaName : "");
            continue;
        }
        // Declared outside the action loop: an action with a missing or unknown type takes over
        // the type of the one before it.
        int type = kPass;
        for (const XmlNode* action = area->FirstChild(); action != nullptr; action = action->NextSibling()) {
            if (const char* typeName = AttributeText(action, "type")) {
                for (int t = 0; t <= kDribbleTowardsGoal; ++t) {
                    if (std::strcmp(kTypeNames[t], typeName) == 0) {
                        type = t;
                    }
                }
            }
            Record r{type, list, 0.0f};
            if (type == kPass) {
                // An unknown or missing area gives -1, which AreaOf does not return, so such a
                // pass record is stored but is not matched.
                r.targetArea = AreaIndex(AttributeText(action, "area"));
            } else if (type == kShoot) {
                r.targetArea = kGO;
            }
            if (const XmlNode* rating = action->GetAttribute("rating")) {
                r.rating = rating->AttributeFloatValue();
            }
            ms_Lists[list].push_back(r);
        }
    }
}

int BallUserTactics::AreaOf(const AiPlayer* player)
{
    if (player == nullptr) {
        return kCD;
    }
    if (player->GetRoleId() == AiClassId::PRKEEPER) {
        return kGK;
    }
    const int code = player->formation != nullptr ? player->formation->currentCode : -1;
    if (code < 0) {
        return kCD;
    }
    // The low four bits are the lane, the next four the band: code 0x13 is lane 3, band 1, so kCM,
    // while 0x21 is lane 1, band 2, so kWA.
    const int lane = code & 15;
    const int band = (code >> 4) & 15;
    const bool inside = lane >= 2 && lane <= 6;
    switch (band) {
    case 0:
        return inside ? kCD : kWD;
    case 1:
        return inside ? kCM : kWM;
    case 2:
        return inside ? kCA : kWA;
    default:
        return kCD;
    }
}

float BallUserTactics::GetPassRating(const AiPlayer* player, const AiPlayer* target)
{
    const int to = AreaOf(target);
    for (const Record& r : ms_Lists[AreaOf(player)]) {
        if (r.type == kPass && r.targetArea == to) {
            return r.rating;
        }
    }
    return 0.0f;
}

float BallUserTactics::LastOfType(const AiPlayer* player, int type)
{
    const std::vector<Record>& list = ms_Lists[AreaOf(player)];
    for (auto r = list.rbegin(); r != list.rend(); ++r) {
        if (r->type == type) {
            return r->rating;
        }
    }
    return 0.0f;
}

float BallUserTactics::GetShootRating(const AiPlayer* player) { return LastOfType(player, kShoot); }
float BallUserTactics::GetKeepBallRating(const AiPlayer* player) { return LastOfType(player, kKeepBall); }
float BallUserTactics::GetBeatPlayerRating(const AiPlayer* player) { return LastOfType(player, kBeatPlayer); }
float BallUserTactics::GetDribbleTowardsGoalRating(const AiPlayer* player)
{
    return LastOfType(player, kDribbleTowardsGoal);
}
