#include "Network/OnlineTimeoutManager.h"

int OnlineTimeoutManager::ms_CutsceneEnds = 0;
int OnlineTimeoutManager::ms_LastCutsceneId = -1;
int OnlineTimeoutManager::ms_DeadBalls = 0;

void OnlineTimeoutManager::OnCutsceneEnd(int cutsceneId)
{
    ++ms_CutsceneEnds;
    ms_LastCutsceneId = cutsceneId;
}

void OnlineTimeoutManager::OnDeadBall() { ++ms_DeadBalls; }

void OnlineTimeoutManager::ResetCounts()
{
    ms_CutsceneEnds = 0;
    ms_LastCutsceneId = -1;
    ms_DeadBalls = 0;
}
