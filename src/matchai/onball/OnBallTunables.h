// The tunable groups of the player AI on the ball, registered from the
// start-up list in the engine's registration order: the first part before
// the open-play groups, the next after them, the last at the end.
#pragma once

void RegisterOnBallTunablesFirst();
void RegisterOnBallTunablesAfterTeam();
void RegisterOnBallTunablesLast();
