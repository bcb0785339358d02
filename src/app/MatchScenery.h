// The named textures of a match's scenery that the stadium, the crowd and
// the people look up: the sky for the weather and the two stewards' looks,
// picked at random from their lists, and the teams' flags with the names
// the crowd and the stadium use.
//
// A flag without a picture of its own is composed from the team's layers
// and reduced to a palette; the managers' and assistants' faces are
// rendered and reduced to 64x64 palette textures.
#pragma once

#include <cstdint>

// Weather 0-3 names the sky's list ("CLEAR", "OVERCAST", "RAIN", "SNOW").
void LoadSkyTexture(int weather);
void LoadStewardTextures();
// The teams' flags; the crowd waves the home team's when the supporter
// value is below 90 (a negative value reads as its unsigned byte).
void LoadFlagTextures(std::int8_t supporter);
// The same with whether each team (home, away) is a club given: a club's
// second flag is its country's, "stats/countries.xml"'s "AREA" of the
// team's country id, else its side's default picture.
void LoadFlagTextures(std::int8_t supporter, const bool (&club)[2]);
void LoadMatchSceneryTextures(int weather, std::int8_t supporter);

bool CrowdSupportsHome(std::int8_t supporter);
// The stadium flag's edition word by the game version.
const char* StadiumFlagEdition(int gameVersion);
// The four faces: "RED_MANAGER_FACE_HOME.pim", "..._AWAY.pim" and the
// assistants' "RED_ASSISTANT_FACE_HOME.pim", "..._AWAY.pim".
void GenerateManagerFaces();
class BitMap;
// The face halved to at most 64x64 and reduced to 256 colours under name.
void ReduceFace(const BitMap& face, const char* name);
// Makes the image an 8-bit picture of the size with a 256-entry 32-bit CLUT,
// all zeros.
void InitIndexedImage(BitMap& image, int width, int height);
// Frees every scenery texture and alias (the match's end).
void FreeMatchSceneryTextures();
