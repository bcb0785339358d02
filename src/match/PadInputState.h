// The match engine's view of one controller taking part in a match: the
// player it controls, the team that owns it and its left stick as a
// direction on the pitch.
//
// This first version carries what the teams, players and behaviours read
// and write; the controller mapping fills in the buttons, sticks and input
// configuration when it is built on it.
#pragma once

class AiPlayer;
class AiTeam;

class PadInputState {
public:
    explicit PadInputState(int index) : padIndex(index) {}

    // The player becomes the controlled one; the attach time is the match
    // time (-1 with no player).
    void AttachPlayer(AiPlayer* controlled);
    void DetachPlayer() { AttachPlayer(nullptr); }
    void SetTeam(AiTeam* owner) { team = owner; }

    int padIndex;
    AiPlayer* player = nullptr;
    AiTeam* team = nullptr;
    float attachTime = -1.0f;
    // Camera-relative ground direction of the left stick, length at most 1.
    float leftStickX = 0.0f;
    float leftStickZ = 0.0f;
};
