#include "app/MatchScenery.h"

#include "foundation/MathUtil.h"
#include "foundation/PackFile.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "render/TexManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kWeatherNames[4] = {"CLEAR", "OVERCAST", "RAIN", "SNOW"};
const char* const kSceneryTextures[] = {
    "_override_sky.pim", "_override_steward1.pim", "_override_steward2.pim", "_FLAGH1.pim",
    "_FLAGA1.pim",       "_FLAGH2.pim",            "_FLAGA2.pim",            "_FLAGN.pim",
    "_FLAGWAVINGH.pim",  "_FLAGWAVINGA.pim",
};

bool Exists(const std::string& file) { return PackLookup(file.c_str(), PACK_EXISTS) == 1; }

// One of the element's "PIM" children at random, loaded from the folder.
void LoadRandomPim(const XmlNode* element, const char* folder, const char* texture) {
    if (element == nullptr) return;
    XmlNodeList pims;
    element->SelectNodes("PIM", pims);
    const int count = pims.Count();
    if (count == 0) return;
    const XmlNode* pick = pims.Item(int(MathUtil::IntFastRand(std::uint32_t(count))));
    if (pick != nullptr) TexManager::LoadNamedTexture((std::string(folder) + pick->NodeValue()).c_str(), texture);
}

// The team's flag from its own picture, else the default picture of its
// side ("brelkind" at home, "fifpro" away).
void MakeFlagTexture(bool home, const std::string& fileName, const char* texture) {
    const std::string own = "resources/global/Flags/Stadium/Stadium_" + fileName + ".pim";
    if (!fileName.empty() && Exists(own)) {
        TexManager::LoadNamedTexture(own.c_str(), texture);
        return;
    }
    TexManager::LoadNamedTexture(
        (std::string("resources/global/Flags/Stadium/Stadium_") + (home ? "brelkind" : "fifpro") + ".pim").c_str(),
        texture);
}

std::string TeamFileName(const XmlNode* root, short teamId) {
    if (root == nullptr) return std::string();
    XmlNodeList teams;
    root->SelectNodes("TEAM", teams);
    while (const XmlNode* team = teams.NextNode()) {
        const XmlNode* id = team->SelectSingleNode("TEAMID");
        const XmlNode* name = team->SelectSingleNode("FILENAME");
        if (id && name && id->NodeIntValue() == teamId) return name->NodeValue();
    }
    return std::string();
}

}  // namespace

bool CrowdSupportsHome(std::int8_t supporter) {
    const int value = supporter < 0 ? int(std::uint8_t(supporter)) : int(supporter);
    return value < 90;
}

const char* StadiumFlagEdition(int gameVersion) {
    if (gameVersion == 8) return "hok2003";
    if (gameVersion == 9 || gameVersion == 10) return "japkob";
    return "kob2003";
}

void LoadSkyTexture(int weather) {
    if (weather < 0 || weather > 3) return;
    XmlFile file("resources/global/sky/sky.xml");
    const XmlNode* root = file.RootNode();
    LoadRandomPim(root ? root->SelectSingleNode(kWeatherNames[weather]) : nullptr, "resources/global/sky/",
                  "_override_sky.pim");
}

void LoadStewardTextures() {
    XmlFile file("resources/global/steward/steward.xml");
    const XmlNode* root = file.RootNode();
    for (int i = 1; i <= 2; ++i) {
        char element[16], texture[32];
        std::snprintf(element, sizeof element, "STEWARD%i", i);
        std::snprintf(texture, sizeof texture, "_override_steward%i.pim", i);
        LoadRandomPim(root ? root->SelectSingleNode(element) : nullptr, "resources/global/steward/", texture);
    }
}

void LoadFlagTextures(std::int8_t supporter) {
    XmlFile names("stats/filenames.xml");
    const std::string files[2] = {TeamFileName(names.RootNode(), gMatchData.m_HomeTeam.m_TeamId),
                                  TeamFileName(names.RootNode(), gMatchData.m_AwayTeam.m_TeamId)};
    static const char* const kFirst[2] = {"_FLAGH1.pim", "_FLAGA1.pim"};
    static const char* const kShort[2] = {"_FLAGH.pim", "_FLAGA.pim"};
    static const char* const kSecond[2] = {"_FLAGH2.pim", "_FLAGA2.pim"};
    static const char* const kWaving[2] = {"_FLAGWAVINGH.pim", "_FLAGWAVINGA.pim"};
    for (int side = 0; side < 2; ++side) {
        MakeFlagTexture(side == 0, files[side], kFirst[side]);
        TexManager::SetTextureAlias(kShort[side], kFirst[side]);
        // The clubs' country flags come with the countries' areas: the second
        // flag is the team's own.
        TexManager::SetTextureAlias(kSecond[side], kFirst[side]);
    }
    const int crowd = CrowdSupportsHome(supporter) ? 0 : 1;
    TexManager::SetTextureAlias("_FLAGN1.pim", kFirst[crowd]);
    TexManager::SetTextureAlias("_FLAGN2.pim", kSecond[crowd]);
    TexManager::LoadNamedTexture((std::string("resources/global/flags/Stadium/Stadium_") +
                                  StadiumFlagEdition(X5GameSettings::m_GameVersion) + ".pim")
                                     .c_str(),
                                 "_FLAGN.pim");
    for (int side = 0; side < 2; ++side) {
        const std::string unique = "resources/global/flags/Unique/Unique_" + files[side] + ".pim";
        if (!files[side].empty() && Exists(unique))
            TexManager::LoadNamedTexture(unique.c_str(), kWaving[side]);
        else
            TexManager::LoadNamedTexture("resources/global/Flag_anim/_FLAG_WAVING.pim", kWaving[side]);
    }
    TexManager::SetTextureAlias("_FLAGWAVINGN.pim", kWaving[crowd]);
}

void LoadMatchSceneryTextures(int weather, std::int8_t supporter) {
    LoadSkyTexture(weather);
    LoadStewardTextures();
    LoadFlagTextures(supporter);
}

void FreeMatchSceneryTextures() {
    for (const char* name : kSceneryTextures) {
        // A texture that failed to load is not there; the aliases go below.
        const int index = TexManager::GetNamedTexture(name);
        if (index >= 0 && std::strcmp(TexManager::ResolveAlias(name), name) == 0) TexManager::FreeNamedTexture(index);
    }
    TexManager::ClearAliases();
}
