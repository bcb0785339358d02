// The driver of the match engine: free functions that build every object
// of the engine when a match is set up, load its data, run it frame by
// frame, pause and resume it, restart it at each period and tear it down.
// The match task calls CreateAll and LoadAll when it is built, Update and
// PostUpdate in every frame of play (the animation, scene and presentation
// steps run between them), Deactivate and Activate around pauses and
// replays, and Shutdown then DestroyAll when it is deleted.
//
// The engine's objects live on the match engine's heap (AiHeap), which must
// exist before CreateAll; the animation manager must exist too (the engine
// makes a scratch motion plan when it is built).
#pragma once

class AiGame;

namespace AiManager {

void CreateAll();
void LoadAll(AiGame* game);
void Update(AiGame* game);
void PostUpdate(AiGame* game);
void Deactivate(AiGame* game);
void Activate(AiGame* game);
void RestartPeriod(AiGame* game);
void Shutdown(AiGame* game, int releaseModels);
void DestroyAll();

// 1 between Shutdown and the end of DestroyAll: players make no role
// changes then.
extern int gShutdown;
// The argument of the last Shutdown: while it is 1, a destroyed character
// releases its player model.
extern int gReleaseModels;
// 1 from Deactivate until the next Activate.
extern unsigned char gSuspended;

// Whether the match has officials (the match data's officials flag, read
// when the engine is built).
bool OfficialsEnabled();

}  // namespace AiManager
