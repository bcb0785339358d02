// The simulation of the season's matches that nobody plays on the pitch.
// For now only its life with the front end: made once by the first
// front end, its parameters read when the front end is built and dropped
// when it is torn down.
#pragma once

class MatchSimulation {
public:
    // Makes the one simulation (once) and reads its parameters.
    static void Load();
    // Drops the parameters; the object stays for the run.
    static void Unload();

    static MatchSimulation* GetInstance() { return ms_pInstance; }
    bool IsLoaded() const { return m_Loaded; }

private:
    bool m_Loaded = false;
    static MatchSimulation* ms_pInstance;
};
