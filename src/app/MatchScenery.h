// The named textures of a match's scenery that the stadium, the crowd and
// the people look up: the sky for the weather and the two stewards' looks,
// picked at random from their lists, and the teams' flags with the names
// the crowd and the stadium use.
//
// This first version loads the pictures the disc has for them and falls
// back to the default pictures; composing a flag from a team's layers, the
// clubs' country flags and the managers' faces come with the renderer's
// layered textures and the people models.
#pragma once

#include <cstdint>

// Weather 0-3 names the sky's list ("CLEAR", "OVERCAST", "RAIN", "SNOW").
void LoadSkyTexture(int weather);
void LoadStewardTextures();
// The teams' flags; the crowd waves the home team's when the supporter
// value is below 90 (a negative value reads as its unsigned byte).
void LoadFlagTextures(std::int8_t supporter);
void LoadMatchSceneryTextures(int weather, std::int8_t supporter);

bool CrowdSupportsHome(std::int8_t supporter);
// The stadium flag's edition word by the game version.
const char* StadiumFlagEdition(int gameVersion);
// Frees every scenery texture and alias (the match's end).
void FreeMatchSceneryTextures();
