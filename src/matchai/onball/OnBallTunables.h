// The tunable groups of the player AI on the ball, registered from the
// start-up list: the first part before the open-play groups, the rest after
// them, in the engine's registration order.
#pragma once

void RegisterOnBallTunablesFirst();
void RegisterOnBallTunablesAfterTeam();
