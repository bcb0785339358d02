// The trophy of the competition being played and the podium that fits its
// size, loaded while the match is built for the cut-scenes that end a
// final: the trophy's texture by the match difficulty, its environment map
// by the time of day and the weather, its mesh and the podium.
#pragma once

namespace Trophies {

// The trophy model of the match ("" when its competition has none) and its
// type (1-3 from the model size; 1 when nothing sets it), which the
// cut-scene scenes' "trophytype" filter reads.
void SetMatchTrophy(const char* model, int modelSize);
const char* GetTrophyModelName();
int GetTrophyType();

// The names the load uses: the difficulty's texture (null for another
// difficulty), the environment map and the podium of the trophy type.
const char* TrophyTextureFile(int difficulty);
const char* EnvironmentMapFile(int timeOfDay, int weather);
const char* PodiumFile(int trophyType);

// Loads the textures, and with a trophy model its mesh description and the
// podium.
void LoadTrophiesAndPodiums();

}  // namespace Trophies
