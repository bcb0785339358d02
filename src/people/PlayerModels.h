// The models of the people in a match: one per squad player the match
// set-up makes (home side 0, away side 1), exchanged when a player is
// substituted, and one per official (side 2, by official index).
//
// Each model has a body skeleton on the player hierarchy and follows the
// match character it is bound to: after the animation manager's update the
// skeleton is posed by the selection the character's running motion plays,
// placed where the character stands facing his way, and evaluated once, so
// that the clips' kick, catch and release events reach the character.
//
// Nobody wears the armband yet; meshes and looks come with the people.
#pragma once

#include "anim/IAL0_Events.h"

class AiCharacter;
class CharacterModel;
class PlayerModel;

// Gives the side's current captain (its team manager's) the captain's
// armband and takes it from the others.
void UpdateCaptainArmband(int side);

// A model for the player of the side (a goalkeeper's when asked), bound to
// the first of the match world's players with that database id who has no
// model yet; null when the table is full.
PlayerModel* CreatePlayerModel(int side, short playerId, bool goalkeeper);
// A model for the official of that index (0 the referee, 1 and 2 the
// linesmen), bound to the match world's official when there is one.
PlayerModel* CreateOfficialModel(int index);
// The officials' animation event the sound hears, and who hears it: the
// sound's start-up installs its handler; each official's skeleton made from
// then on subscribes it (none installed: the event goes unheard).
constexpr std::uint32_t kOfficialSoundEvent = 129;
void SetOfficialEventHandler(IAL0_EventCallback handler);
// Skeleton events every footballer's skeleton made from then on subscribes,
// with his model as user data (the slides' skid marks); a second call
// replaces the handler.
void SetPlayerEventHandler(std::uint32_t firstId, std::uint32_t lastId, IAL0_EventCallback handler);
// The player's model, null when he has none.
PlayerModel* FindPlayerModel(int side, short playerId);
// The people model made of the character model; null when none of the
// table is.
PlayerModel* FindPlayerModelOf(const CharacterModel* model);
bool IsGoalkeeperModel(const PlayerModel* model);
// The footballer's model changes between the outfield and the goal: his
// person kind and kit variant (0 <-> 1, 2 <-> 3), the keeper's gloves on or
// off, the other variant's kit, skin and the name and number colours. The
// rebinding calls it for every bound footballer whose goalkeeping differs
// from his model's. Nothing for an official or a model not in the table.
void SwapGoalkeeperKit(PlayerModel* model);
// The model and the character follow each other (a null character unbinds
// the model). A character bound before loses his old model.
void BindPlayerModel(PlayerModel* model, AiCharacter* character);
// Takes the model out of the table and frees it: its character loses it
// (and the animation events he had subscribed), a ball held in its hands
// lets go, the skeleton and the hierarchy's reference go back.
void ReleasePlayerModel(PlayerModel* model);
void ReleaseAllPlayerModels();
int CountPlayerModels();

// Every player model without a character binds to the first player of its
// side and id who has none (the match engine makes a substitute's character
// after his model).
void RebindPlayerModels();
// The frame's step after the animation manager's update: the rebinding,
// then every bound model in table order.
void UpdatePlayerModels();
// One model: the running selection's card as the root card, the placement
// from the character (position x 100, his heading), one evaluation with
// events, the bones read back in metres.
void UpdatePlayerModel(PlayerModel& model);
