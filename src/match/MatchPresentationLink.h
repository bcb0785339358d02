#pragma once
// What the match engine asks of the presentation above it (cut-scenes, screen
// wipes, the cameras, the people models, the markers and cursors, sound). The
// engine includes nothing of those parts: it reaches them through what is
// declared here, and with nothing in place it gets the answers of an idle
// presentation (no cut-scene plays, no wipe, no camera, no sound, nothing
// drawn, paramedics not ready, no people models left to load).
//
// Two kinds of door:
//  - the presentation's objects that live for a while (the cut-scene
//    manager, the screen wipes, the camera task) implement an interface
//    below and put themselves in its slot while they exist;
//  - its other services answer through a table of calls (Calls), which the
//    presentation installs with the match set-up.

#include "foundation/MathUtil.h"

// What the match asks to have drawn over the pitch each frame.
struct PlayerMarkerRequest {
    Vec4 position;  // the player's model position
    int pad;
    int r, g, b;
    int onBall;    // he holds or possesses the ball
    int zoneFlag;  // he was last found in his team's attacking zone
};

// A restart's target icon: kind 0 a zone (value its index, with the
// restart's game-state id), kind 1 a team-mate (value his slot among the
// four icons, at his position).
struct SetPieceIconRequest {
    int kind;
    int slot;
    int value;
    int stateId;
    Vec4 position;
};

struct AimArrowRequest {
    Vec4 position;  // the ball's
    float angle;    // about the vertical axis, atan2(z, x) of the aim
    float progress; // the aim's charge, 0 to 1
};

namespace MatchPresentationLink {

// The match's cut-scene manager. State: 0 idle, 1-3 loading, 4 loaded and
// waiting for its start, 5 playing.
class Cutscenes {
public:
    virtual ~Cutscenes() = default;
    // Asks for the cut-scene of the id, or queues it behind the current one.
    virtual void Request(int id) = 0;
    virtual void Queue(int id) = 0;
    // Plays the loaded cut-scene (state 5).
    virtual void Start() = 0;
    // Ends the playing cut-scene.
    virtual void End() = 0;
    virtual int GetState() const = 0;
    // Whether instant replays are blocked (the presentation's flag).
    virtual void BlockInstantReplays(bool on) = 0;
};

// The screen wipes (four slots: 0-2 the transitions into and out of replays,
// 3 the fade).
class Wipes {
public:
    virtual ~Wipes() = default;
    virtual void StartWipe(int slot) = 0;
    // Whether a wipe plays.
    virtual bool IsBusy() const = 0;
    // The flag that a cut-scene ended, which the wipes' end reads.
    virtual void SetEndOfCutscene(bool ended) = 0;
    // The replay overlay: the depth-of-field pass on or off, with its
    // number of copies and its row of depths.
    virtual void SetReplayOverlay(bool on, int copies, int row) {
        (void)on, (void)copies, (void)row;
    }
};

// The camera the pitch is seen through, by which the sticks give directions
// on the pitch.
class PitchView {
public:
    virtual ~PitchView() = default;
    // The current camera's unit forward view direction (w 0); null when no
    // camera is current.
    virtual const Vec4* GetViewForward() const = 0;
};

// The slots: null while the object does not exist. Setting a slot replaces
// what was in it; an object clears its slot when it goes.
Cutscenes* GetCutscenes();
void SetCutscenes(Cutscenes* cutscenes);
Wipes* GetWipes();
void SetWipes(Wipes* wipes);
const PitchView* GetPitchView();
void SetPitchView(const PitchView* view);

struct Calls {
    // Whether the paramedics' models are built and can walk on (non-zero).
    int (*paramedicsReady)() = nullptr;
    // Advances the loading of queued people models; non-zero once nothing
    // is left to load.
    int (*processPeopleAssetQueue)() = nullptr;
    // Shows or removes the whistle in the referee's hand (0 left, 1 right).
    void (*attachRefereeWhistle)(int hand) = nullptr;
    void (*detachRefereeWhistle)(int hand) = nullptr;
    // The shared cursor's mode: 2 for the ball's cursor, 8 for the players'.
    void (*setCursorMode)(int mode) = nullptr;
    // Whether the landing marker of an air pass may be shown.
    bool (*flightMarkerAllowed)() = nullptr;
    void (*drawPlayerMarker)(const PlayerMarkerRequest& request) = nullptr;
    // False when no cursor can be drawn this frame.
    bool (*drawPlayerCursor)(const Vec4& position, int r, int g, int b) = nullptr;
    void (*drawSetPieceIcon)(const SetPieceIconRequest& request) = nullptr;
    void (*drawAimArrow)(const AimArrowRequest& request) = nullptr;
    // Where an air pass comes down, on the ground in centimetres.
    void (*drawFlightMarker)(const Vec4& position) = nullptr;
    // One step of the sound system.
    void (*updateSound)() = nullptr;
    // One item of the challenge score (value and count), from which the
    // challenge's proof code is derived.
    void (*accumulateChallengeCode)(int value, int count) = nullptr;
};

// nullptr removes the installed calls.
void Install(const Calls* calls);
bool IsInstalled();

// The calls, with the idle presentation's answers when none are installed
// (or the call is missing): paramedics not ready, nothing left to load, the
// landing marker allowed, a cursor can be drawn; the rest do nothing.
int AreParamedicsReady();
int ProcessPeopleAssetQueue();
void AttachRefereeWhistle(int hand);
void DetachRefereeWhistle(int hand);
void SetCursorMode(int mode);
bool IsFlightMarkerAllowed();
void DrawPlayerMarker(const PlayerMarkerRequest& request);
bool DrawPlayerCursor(const Vec4& position, int r, int g, int b);
void DrawSetPieceIcon(const SetPieceIconRequest& request);
void DrawAimArrow(const AimArrowRequest& request);
void DrawFlightMarker(const Vec4& position);
void UpdateSound();
void AccumulateChallengeCode(int value, int count);

}  // namespace MatchPresentationLink
