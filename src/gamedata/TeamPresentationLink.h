#pragma once
// What a team's running of its match asks of the presentation and the people
// models above the game data: the people of the substitution cut-scene, the
// replay record and the captain's armband. The presentation installs its
// calls with the match set-up; without them (tests, tools) the requests do
// nothing, as with no presentation running.
namespace TeamPresentationLink {

struct Calls {
    // The cut-scene person of the team's substitution slot is taken off the
    // built people.
    void (*detachSubstitutePerson)(int team, int slot) = nullptr;
    // The replay ring starts afresh (its snapshot buffers allocated), as the
    // players on the pitch changed.
    void (*resetReplayRecord)() = nullptr;
    // Gives the side's current captain the armband and takes it from the
    // others.
    void (*updateCaptainArmband)(int side) = nullptr;
};

// nullptr removes the installed calls.
void Install(const Calls* calls);
bool IsInstalled();

void DetachSubstitutePerson(int team, int slot);
void ResetReplayRecord();
void UpdateCaptainArmband(int side);

}  // namespace TeamPresentationLink
