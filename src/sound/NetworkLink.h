// What the sound asks of the network game: whether this console serves a
// network match, and the messages through which the other consoles play
// what it plays. The network game's side installs it at start-up; without
// it no console serves and nothing is sent.
#pragma once

namespace Sound {

struct NetworkLink {
    bool (*isServingConsole)() = nullptr;
    // A game effect just played: its number (below 72) and its voice.
    void (*sendNetworkSound)(int effect, int voice) = nullptr;
    // A commentary line: its sample id and its group's network id (0xFFFF
    // for a line of no group).
    void (*sendSoundStart)(int id, int value) = nullptr;
    // A crowd reaction (its code) of a side.
    void (*sendCrowdReaction)(int reaction, int side) = nullptr;
};

// nullptr removes the installed link.
void InstallNetworkLink(const NetworkLink* link);
// The installed calls when this console serves a network match, else null.
const NetworkLink* ServingNetworkLink();

}  // namespace Sound
