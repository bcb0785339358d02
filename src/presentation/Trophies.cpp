/*
 * Keeps the match's trophy model name and type in two file-wide variables and loads the files they
 * call for. SetMatchTrophy has to run before LoadTrophiesAndPodiums, because the load reads both
 * variables along with the difficulty, time of day and weather in gMatchData. The three file-name
 * functions depend only on their arguments.
 */
#include "presentation/Trophies.h"

#include "gamedata/MatchData.h"
#include "platform/kernel/Kernel.h"
#include "render/images/TexManager.h"
#include "render/mesh/MeshDescription.h"

#include <cstdio>

namespace Trophies {

namespace {
char s_Model[64] = {};
int s_Type = 1;
}  // namespace

void SetMatchTrophy(const char* model, int modelSize)
{
    // A null model is stored as an empty name, and a name longer than 63 characters is cut.
    std::snprintf(s_Model, sizeof s_Model, "%s", model != nullptr ? model : "");
    // A size outside 0 to 2 leaves the type unchanged; size 2 gives type 3.
    if (modelSize >= 0 && modelSize <= 2) s_Type = modelSize + 1;
}

const char* GetTrophyModelName() { return s_Model; }
int GetTrophyType() { return s_Type; }

const char* TrophyTextureFile(int difficulty)
{
    static const char* const kFiles[] = {"Trophies\\Models\\TrophyAm.pim", "Trophies\\Models\\TrophyPro.pim",
                                         "Trophies\\Models\\TrophyWorld.pim", "Trophies\\Models\\TrophyMaster.pim"};
    return difficulty >= 0 && difficulty <= 3 ? kFiles[difficulty] : nullptr;
}

const char* EnvironmentMapFile(int timeOfDay, int weather)
{
    // Time of day 1 wins over the weather: (1, 2) gives the NC map, (0, 2) the OC one.
    if (timeOfDay == 1) return "Trophies\\Models\\TrophyEnvMap_NC.pim";
    if (weather >= 1 && weather <= 3) return "Trophies\\Models\\TrophyEnvMap_OC.pim";
    return "Trophies\\Models\\TrophyEnvMap_DC.pim";
}

const char* PodiumFile(int trophyType)
{
    return trophyType == 1 ? "podium_022.xml" : trophyType == 2 ? "podium_020.xml" : "podium_021.xml";
}

void LoadTrophiesAndPodiums()
{
    static const char* const kNames[] = {"TrophyAm.pim", "TrophyPro.pim", "TrophyWorld.pim", "TrophyMaster.pim"};
    const int difficulty = gMatchData.m_Difficulty;
    // The null check also guards kNames, since a difficulty outside 0 to 3 has no file.
    if (const char* file = TrophyTextureFile(difficulty)) TexManager::LoadNamedTexture(file, kNames[difficulty], Texture::kStreamed, Texture::kStreamed);
    // Whichever map is chosen gets the same registered name.
    TexManager::LoadNamedTexture(EnvironmentMapFile(gMatchData.m_Settings.m_TimeOfDay.m_Resolved,
                                                    gMatchData.m_Settings.m_Weather.m_Resolved),
                                 "TrophyEnvMap.pim", Texture::kStreamed, Texture::kStreamed);
    if (s_Model[0] == '\0') return;
    char name[80];
    std::snprintf(name, sizeof name, "%s.xml", s_Model);
    if (!LoadMeshDescriptionFile(name, "\\Trophies\\Models\\", "InGame", true, nullptr))
        kvoPrintf("Trophies: the trophy \"%s\" did not load\n", name);
    if (!LoadMeshDescriptionFile(PodiumFile(s_Type), "\\resources\\cutscenes\\props\\podiums\\", "InGame", true, nullptr))
        kvoPrintf("Trophies: the podium \"%s\" did not load\n", PodiumFile(s_Type));
}

}  // namespace Trophies
