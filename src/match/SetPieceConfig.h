// The set-piece configuration and the match-start settings: which state the
// match starts in, which team kicks off, the direction of play and where
// the ball is placed.
//
// This first version holds the match-start settings with their built-in
// values ("StartOfMatch", 11 players a side with keepers, "Random" first
// team and direction); the zones and routine files come with the set pieces.
#pragma once

#include "foundation/MathUtil.h"

class SetPieceConfig {
public:
    static SetPieceConfig* Create();
    static void Destroy();
    static SetPieceConfig* Instance() { return ms_pInstance; }

    // The zone and routine files, then the start settings resolved: the
    // random first team and direction are drawn (integer generator).
    void Load();
    // The ball's position for the start of the match by the side rule.
    Vec4 ResolveSideRule() const;

    int startStateId = 14;
    int startingTeam = 0;
    int playersPerTeam[2] = {11, 11};
    int hasKeeper[2] = {1, 1};
    // The end the kick-off team defends (0 negative x, 1 positive x).
    int startingEnd = 0;
    int normalPlayOptions = 1;
    int ballPositionCode = 0;
    int sideCode = 1;

private:
    static SetPieceConfig* ms_pInstance;
};
