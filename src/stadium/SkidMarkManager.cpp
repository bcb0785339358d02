#include "stadium/SkidMarkManager.h"

#include "match/AiPlayer.h"
#include "matchai/onball/PaTackle.h"

namespace SkidMarkManager {
namespace {

int g_Ended = 0;
int g_LastId = -1;

}  // namespace

void Install() { PaTackle::InstallSlideEndedHook(&OnSlideEnded); }

void OnSlideEnded(const AiPlayer* player)
{
    if (player == nullptr) {
        return;
    }
    ++g_Ended;
    g_LastId = player->GetDatabaseId();
}

int EndedCount() { return g_Ended; }
int LastPlayerId() { return g_LastId; }

void Reset()
{
    g_Ended = 0;
    g_LastId = -1;
}

}  // namespace SkidMarkManager
