#pragma once
// The match engine's answers to the match administration (see
// gamedata/MatchPlayersLink.h): whether its game exists and the players of
// each side on the pitch.
namespace MatchPlayers {

// Installs the engine's calls into the link; the start-up's match-engine
// registrations call it.
void Install();

}  // namespace MatchPlayers
