// Whether a replay is showing and at what speed, as the match's replay
// tasks set it; the cameras, the scene and the weather read it.
#pragma once

// The automatic replay starts or stops, or its speed changes.
void SetAutoReplayShowing(bool showing, float speed);
// The same for the user's replay; its speed is the instant-replay speed.
void SetInstantReplayShowing(bool showing, float speed);

// Whether the automatic or the user's replay is running.
bool IsReplayActive();
// The running replay's speed (the user's replay first); 1 with none.
float GetReplayPlaybackSpeed();
// The user's replay's speed (0 while it is not running).
float GetInstantReplaySpeed();

// The ball the running replay shows, in metres; the cameras follow it in
// place of the match's ball while a replay runs.
void SetShownReplayBall(float x, float y, float z);
// False (out untouched) while no replay runs.
bool GetShownReplayBall(float out[3]);
