// The application state machine: a process holding a request and a state
// word, the front-end or the match process and the sound task. A request is
// carried out at the start of the next update; then the processes of its
// list are updated in list order.
#pragma once

#include "app/TaskProcess.h"

class FrontEndManager;
class GameManager;
class SoundTask;

// Requests (and states): 1 front end, 2 end the program, 3 match, 4 rebuild
// the front end.
enum ProgramRequest : int {
    PROGRAM_NONE = 0,
    PROGRAM_FRONT_END = 1,
    PROGRAM_QUIT = 2,
    PROGRAM_MATCH = 3,
    PROGRAM_REBUILD_FRONT_END = 4,
};

class ProgramManager : public TaskProcess {
public:
    ProgramManager();

    // Builds gProgramManager (an entry of the start-up's static initialisers).
    static void ConstructInstance();

    void Update() override;

    int m_Request;  // written directly by its callers
    int m_State;    // the last request carried out
    FrontEndManager* m_pFrontEnd;
    GameManager* m_pMatch;
    SoundTask* m_pSoundTask;
    int m_FirstUpdate;

    // Takes the match process out of the list and deletes it (if any).
    void DeleteMatch();

private:
    void BuildFrontEnd();
    void DeleteFrontEnd();
};

extern ProgramManager& gProgramManager;

// Set when the front end is requested: background loads then do not wait.
extern int gImmediateLoads;
