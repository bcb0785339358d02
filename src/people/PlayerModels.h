// The models of the players in a match.
//
// This first version has no player models yet: nobody wears the armband.
#pragma once

// Gives the side's current captain (its team manager's) the captain's
// armband and takes it from the others.
void UpdateCaptainArmband(int side);
