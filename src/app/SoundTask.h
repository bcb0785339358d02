// The first task of the application state machine: one step of the sound
// system per frame, in the front end and in a match alike.
#pragma once

#include "app/Task.h"

class SoundTask : public TaskBase {
public:
    explicit SoundTask(int active);
    ~SoundTask() override;
    void Update() override;
    // Does nothing at all: not even the active flag changes.
    void Activate() override {}
};

// Installs what sound needs to know of the game: the match's sound set from
// the picked stadium.
void InstallSoundLinks();
