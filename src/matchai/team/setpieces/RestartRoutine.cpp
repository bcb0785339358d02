/*
 * Reads one side of a restart's routine document into formation lines and placings. ReadSide
 * begins with DefaultLines, overwrites each line the document gives a value for, then turns the
 * children of the side's players element into placings, using PlaceCodeOf for the role and PointOf
 * for the mirrored points. XSignFor and ZSignFor supply the signs, which have to be worked out
 * before ReadSide is called.
 */
#include "matchai/team/setpieces/RestartRoutine.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "match/AiTeam.h"

#include <cstring>
#include <strings.h>

namespace RestartRoutine {

namespace {

// The row is picked by restartTeam (1 for the attacking names). The columns must stay in the order
// of the lines array in ReadSide, or a value would land on the wrong line.
const char* const kLineNames[2][3] = {
    {"DEFENDINGDEFENCELINE", "DEFENDINGMIDFIELDLINE", "DEFENDINGATTACKLINE"},
    {"ATTACKINGDEFENCELINE", "ATTACKINGMIDFIELDLINE", "ATTACKINGATTACKLINE"},
};

// The float attribute of the node; fallback when the node or attribute is
// missing.
float AttributeOr(const XmlNode* node, const char* name, float fallback)
{
    const XmlNode* value = node != nullptr ? node->GetAttribute(name) : nullptr;
    return value != nullptr ? value->AttributeFloatValue() : fallback;
}

Vec4 PointOf(const XmlNode* node, float xSign, float zSign)
{
    // A missing coordinate counts as 0. With both signs -1, posX 40 and posZ 10 become (-40, 0,
    // -10).
    return Vec4{AttributeOr(node, "posX", 0.0f) * xSign, 0.0f, AttributeOr(node, "posZ", 0.0f) * zSign, 1.0f};
}

}  // namespace

int PlaceCodeOf(const char* text)
{
    static const struct {
        const char* text;
        int code;
    } kCodes[] = {{"StandAndAttack", PLACE_STAND_AND_ATTACK},
                  {"FarPost", PLACE_FAR_POST},
                  {"NearPost", PLACE_NEAR_POST},
                  {"ShortMan", PLACE_SHORT_MAN},
                  {"Stand", PLACE_STAND},
                  {"Keeper", PLACE_KEEPER}};
    if (text == nullptr) {
        return PLACE_NONE;
    }
    for (const auto& c : kCodes) {
        if (std::strcmp(text, c.text) == 0) {
            return c.code;
        }
    }
    return PLACE_OTHER;
}

Lines DefaultLines(bool restartTeam, float xSign)
{
    // With xSign -1 the restart team's defence line moves from x -27 to 27; the result must not be
    // signed again.
    return restartTeam ? Lines{-27.0f * xSign, -11.0f * xSign, -0.1f * xSign}
                       : Lines{26.0f * xSign, 12.0f * xSign, 3.0f * xSign};
}

float XSignFor(const AiTeam* restartTeam) { return restartTeam != nullptr && restartTeam->end != 0 ? -1.0f : 1.0f; }

float ZSignFor(const Vec4& spot) { return spot.z < 0.0f ? -1.0f : 1.0f; }

const XmlNode* FindChild(const XmlNode* node, const char* name)
{
    // The first match wins; later siblings of the same name are not looked at.
    for (const XmlNode* c = node != nullptr ? node->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
        const char* cName = c->NodeName();
        if (cName != nullptr && strcasecmp(cName, name) == 0) {
            return c;
        }
    }
    return nullptr;
}

Side ReadSide(const XmlDocument* routine, bool restartTeam, float xSign, float zSign)
{
    Side side;
    side.lines = DefaultLines(restartTeam, xSign);
    const XmlNode* root = routine != nullptr ? routine->RootNode() : nullptr;
    if (root == nullptr) {
        return side;
    }
    float* lines[3] = {&side.lines.defence, &side.lines.midfield, &side.lines.attack};
    for (int i = 0; i < 3; ++i) {
        const XmlNode* line = FindChild(root, kLineNames[restartTeam ? 1 : 0][i]);
        const XmlNode* value = line != nullptr ? line->GetAttribute("value") : nullptr;
        // Without a value the default stays. It is already signed, so only a value read here is
        // multiplied by xSign.
        if (value != nullptr) {
            *lines[i] = value->AttributeFloatValue() * xSign;
        }
    }

    const XmlNode* players = FindChild(root, restartTeam ? "ATTACKINGPLAYERS" : "DEFENDINGPLAYERS");
    int read = 0;
    // Every child uses up one of the places, whatever its element name or role.
    for (const XmlNode* child = players != nullptr ? players->FirstChild() : nullptr;
         child != nullptr && read < kMaxPlayers; child = child->NextSibling(), ++read) {
        Placing placing;
        const XmlNode* role = child->GetAttribute("role");
        placing.placeCode = role != nullptr ? PlaceCodeOf(role->AttributeValue() != nullptr ? role->AttributeValue() : "")
                                            : PLACE_NONE;
        // Pushed before the waypoints, so points is not empty and Position() can take its front.
        placing.points.push_back(PointOf(child, xSign, zSign));
        int waypoints = 0;
        for (const XmlNode* w = child->FirstChild(); w != nullptr && waypoints < kMaxWaypoints;
             w = w->NextSibling(), ++waypoints) {
            placing.points.push_back(PointOf(w, xSign, zSign));
        }
        if (placing.placeCode == PLACE_KEEPER) {
            side.hasKeeper = true;
            side.keeper = std::move(placing);
        } else {
            side.players.push_back(std::move(placing));
        }
    }
    return side;
}

}  // namespace RestartRoutine
