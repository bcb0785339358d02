/*
 * Loads the restart zones from XML into static tables and hands them out by reference. Each public
 * reader finds its taker's element under the root and passes the zone set to one shared table
 * reader, which tolerates missing nodes. The tables are rewritten in place, so a reference from an
 * accessor shows the new zones after another read.
 */
#include "matchai/team/RestartZipZones.h"

#include "foundation/XmlNode.h"

#include <cstdio>
#include <strings.h>

namespace {

RestartZipZones::ZoneTable s_Corner;
RestartZipZones::ZoneTable s_FreeKick[RestartZipZones::kFreeKickSets];
RestartZipZones::ZoneTable s_GoalKick;
const RestartZipZones::ZoneTable kEmpty;

// The first child of that name, in any case.
const XmlNode* Child(const XmlNode* node, const char* name)
{
    // A null node simply gives no child, so lookups can be chained without checks.
    for (const XmlNode* c = node != nullptr ? node->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
        const char* n = c->NodeName();
        if (n != nullptr && strcasecmp(n, name) == 0) {
            return c;
        }
    }
    return nullptr;
}

// A missing attribute reads as 0, with no warning.
float Attribute(const XmlNode* node, const char* name)
{
    const XmlNode* a = node->GetAttribute(name);
    return a != nullptr ? a->AttributeFloatValue() : 0.0f;
}

// "NUM_ZONES" and "Zone1" .. of one zone-set element into the table.
void ReadTable(const XmlNode* set, const char* file, RestartZipZones::ZoneTable& table)
{
    // Emptied before the null check, so a missing set leaves no zones from an earlier read.
    table = RestartZipZones::ZoneTable{};
    if (set == nullptr) {
        return;
    }
    const XmlNode* countNode = Child(set, "NUM_ZONES");
    int count = countNode != nullptr ? countNode->NodeIntValue() : 0;
    if (count < 0) {
        count = 0;
    }
    if (count > RestartZipZones::kMaxZones) {
        std::fprintf(stderr, "warning: %s gives %d zones; the first %d are read\n", file, count,
                     RestartZipZones::kMaxZones);
        count = RestartZipZones::kMaxZones;
    }
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Zone%d", i + 1);
        const XmlNode* zone = Child(set, name);
        if (zone == nullptr) {
            std::fprintf(stderr, "warning: %s has no %s; its zones end there\n", file, name);
            break;
        }
        table.zones[i] = SetPieceZoneRecord{Attribute(zone, "topX"), Attribute(zone, "topZ"),
                                            Attribute(zone, "bottomX"), Attribute(zone, "bottomZ")};
        // Raised only after a zone is stored, so the count matches what was read: with NUM_ZONES 5
        // and no Zone3, it ends at 2.
        table.count = i + 1;
    }
}

const XmlNode* TakerNode(const XmlNode* root, const char* taker)
{
    return root != nullptr ? Child(root, taker) : nullptr;
}

}  // namespace

namespace RestartZipZones {

void ReadCornerZones(const XmlNode* root)
{
    ReadTable(TakerNode(root, "PrCornerTaker"), "Ai/cornerzones.xml", s_Corner);
}

void ReadFreeKickZones(const XmlNode* root)
{
    const XmlNode* taker = TakerNode(root, "PrFreeKickTaker");
    // Runs through the sets even without a taker element, so that each one is emptied. Set 0 comes
    // from ZONESET1.
    for (int s = 0; s < kFreeKickSets; ++s) {
        char name[16];
        std::snprintf(name, sizeof name, "ZONESET%d", s + 1);
        ReadTable(taker != nullptr ? Child(taker, name) : nullptr, "Ai/FreeKickZipZones.xml",
                  s_FreeKick[s]);
    }
}

void ReadGoalKickZones(const XmlNode* root)
{
    ReadTable(TakerNode(root, "PrGoalKickTaker"), "Ai/GoalKickZipZones.xml", s_GoalKick);
}

const ZoneTable& CornerZones() { return s_Corner; }

// Out-of-range sets share one constant empty table, so the reference is valid for any argument.
const ZoneTable& FreeKickZones(int set) { return set >= 0 && set < kFreeKickSets ? s_FreeKick[set] : kEmpty; }

const ZoneTable& GoalKickZones() { return s_GoalKick; }

}  // namespace RestartZipZones
