// The one door to sound. The sound system has no modules yet: the interface
// exists once started and its per-frame update has nothing to run.
#pragma once

namespace Sound {

class Interface {
public:
    // The interface, or null while the sound system is not running.
    static Interface* Instance();
    // One step of the sound system, once per frame.
    void Update() { ++m_Updates; }

    unsigned m_Updates = 0;
};

}  // namespace Sound

// Starts the sound system (once, at start-up).
void InitSoundSystem();
