#include "matchai/team/RestartZipZones.h"

#include "foundation/XmlNode.h"

namespace {

int s_Elements[RestartZipZones::KINDS] = {-1, -1, -1};

void Read(int kind, const XmlNode* root)
{
    int count = -1;
    if (root != nullptr) {
        count = 0;
        for (const XmlNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
            ++count;
        }
    }
    s_Elements[kind] = count;
}

}  // namespace

namespace RestartZipZones {

void ReadCornerZones(const XmlNode* root) { Read(CORNER, root); }
void ReadFreeKickZones(const XmlNode* root) { Read(FREE_KICK, root); }
void ReadGoalKickZones(const XmlNode* root) { Read(GOAL_KICK, root); }

int ZoneElements(int kind) { return kind >= 0 && kind < KINDS ? s_Elements[kind] : -1; }

}  // namespace RestartZipZones
