// The models of the players in a match: one per squad player the match
// set-up makes (home side 0, away side 1), exchanged when a player is
// substituted.
//
// This first version keeps the table of models (with no mesh or skeleton):
// nobody wears the armband yet, and the match engine's characters do not
// read these models.
#pragma once

class PlayerModel;

// Gives the side's current captain (its team manager's) the captain's
// armband and takes it from the others.
void UpdateCaptainArmband(int side);

// A model for the player of the side (a goalkeeper's when asked); null when
// the table is full.
PlayerModel* CreatePlayerModel(int side, short playerId, bool goalkeeper);
// The player's model, null when he has none.
PlayerModel* FindPlayerModel(int side, short playerId);
bool IsGoalkeeperModel(const PlayerModel* model);
// Takes the model out of the table and frees it.
void ReleasePlayerModel(PlayerModel* model);
void ReleaseAllPlayerModels();
int CountPlayerModels();
