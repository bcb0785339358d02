// The application state machine: a process holding a request and a state
// word, the front-end or the match process and the sound task. A request is
// carried out at the start of the next update; then the processes of its
// list are updated in list order (the sound task first).
//
//   state 0  start: no process (the sound task after the first update)
//   state 1  request 1: the front end, built with the menus module
//   state 3  request 3: the match, built after the front end is torn down
//   state 4  request 4: a new front end in place of the old one
//
// Request 2 ends the program from any state. Request 1 while a match exists
// means the match is over or the player left it: the match is faded out and
// torn down and the front end comes back with its main menu (the host's
// debug hook instead ends the program there).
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

// What the state machine does to the rest of the program at the steps of
// its transitions, one call per step. The program's own services make the
// real calls; a test puts in services that record the order of the steps.
class ProgramServices {
public:
    virtual ~ProgramServices() = default;

    // The services the program runs with.
    static ProgramServices& Program();

    // First update: wait for the graphics DMA, free the packet buffers, make
    // the small-block allocator's second page set current, reserve its
    // pages and allocate the front end's packet buffers.
    virtual void RecyclePacketMemory();
    // First update: the program's symbol table and the module loader over
    // it, every module unloaded.
    virtual void UnloadAllModules();

    // Every request: the image decoder reset and the boot screens' offset
    // from the display position.
    virtual void ResetImageDecoder();
    virtual void RealignVibration();

    // The display.
    virtual void WaitForGraphicsIdle();
    virtual void WaitForVBlank();
    // The transition call-back on vertical-blank list 1: it keeps showing
    // the last frame (and steps the fades) while no frame is rendered.
    virtual void AddTransitionCallback();
    virtual void RemoveTransitionCallback();
    virtual void ResetFades();
    virtual void SetFadeTime(float seconds);
    virtual void SetFadeStep(float alphaPerFrame);
    virtual void StartFadeIn();
    virtual void StartFadeOut();
    virtual void WaitForFade();
    // The loading icon: loaded as a texture, drawn and sent as one frame;
    // then pulsed through the display's overlay; then freed.
    virtual void SendLoadingIcon();
    virtual void PulseLoadingIcon();
    virtual void FreeLoadingIcon();

    // Memory.
    virtual void ResetMemory(int request);
    virtual void SetDeferredRelease(bool on);
    virtual void ReserveMatchHeap();
    virtual void ReleaseMatchHeap();

    // After a match, before the front end comes back: the match emptied the
    // texture manager, so the fonts loaded at start-up are loaded again.
    virtual void RestoreStartUpFonts();

    // The menus module: true when it is linked and its main menu is there.
    virtual bool LoadMenusModule();
    virtual void UnloadMenusModule();

    // The processes.
    virtual FrontEndManager* NewFrontEnd();
    virtual void DeleteFrontEnd(FrontEndManager* frontEnd);
    virtual GameManager* NewMatch();
    // One of the match process's construction steps (1-19, in order).
    virtual void BuildMatchStep(GameManager& match, int step);
    virtual void DeleteMatch(GameManager* match);

    // The end of the program: Quit (the features screen and the relaunch),
    // or a stop with a message when the program cannot go on.
    virtual void Quit();
    virtual void Stop(const char* message);
};

class ProgramManager : public TaskProcess {
public:
    ProgramManager();

    // Builds gProgramManager (an entry of the start-up's static initialisers).
    static void ConstructInstance();

    void Update() override;

    // How match code asks to leave the match (request 1 unless the state is
    // already 1).
    void RequestMenus();

    // Recycles memory between the phases: the packet buffers are freed, the
    // heap's deferred blocks and the small-block allocator's empty pages
    // released, and the packet buffers made again at the sizes of the
    // request being carried out.
    void ResetMemory();

    // Takes the match process out of the list and deletes it (if any).
    void DeleteMatch();

    // The services the transitions call (the program's by default).
    void SetServices(ProgramServices* services) { m_pServices = services; }

    int m_Request;  // written directly by its callers
    int m_State;    // the last request carried out
    FrontEndManager* m_pFrontEnd;
    GameManager* m_pMatch;
    SoundTask* m_pSoundTask;
    int m_FirstUpdate;
    // Set by the host's debug hook: leaving the match ends the program
    // rather than going back to the front end.
    bool m_QuitAfterMatch = false;

private:
    void FirstUpdate();
    void EnterFrontEnd();
    void LeaveMatch();
    void EnterMatch();
    void RebuildFrontEnd();
    void BuildFrontEnd();
    void DeleteFrontEnd();

    ProgramServices* m_pServices;
};

extern ProgramManager& gProgramManager;

// Set when the front end is requested: background loads then do not wait.
extern int gImmediateLoads;
