// The vector unit's microprograms. No program is uploaded yet.
#pragma once

class VuMicrocodeManager {
public:
    static void Initialise();
};
