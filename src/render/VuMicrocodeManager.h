// The vector unit's microprograms. No program is uploaded yet.
#pragma once

class VuMicrocodeManager {
public:
    static void Initialise();
    // The caches that keep track of which programs are resident in the
    // vector units' memory, made by the front end and destroyed with it.
    static void CreateResidencyCaches();
    static void DestroyResidencyCaches();
    static bool HasResidencyCaches() { return ms_ResidencyCaches; }

private:
    static bool ms_ResidencyCaches;
};
