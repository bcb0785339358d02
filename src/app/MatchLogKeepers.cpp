// The match log's KEEPER lines: where each keeper stands against the ball.
#include "app/MatchLog.h"

#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/team/setpieces/KeeperState.h"

#include <cmath>

void MatchLog::WriteKeepers() {
    // A save since the last frame: who, of which kind (2 a save, 9 a catch),
    // how hard it was and whether the ball was going wide or over.
    if (m_SavesWritten < 0) m_SavesWritten = KeeperState::ms_SaveReports;
    if (KeeperState::ms_SaveReports != m_SavesWritten) {
        m_SavesWritten = KeeperState::ms_SaveReports;
        const KeeperSaveReport& r = KeeperState::ms_LastReport;
        // The shot saved: its SHOT line's number and the shooter (shot 0: the
        // keeper's touch was on no shot).
        Write("SAVE", "%d %d kind %d difficulty %.0f wide %d over %d shot %d by %d %d", r.team, r.keeperId, r.kind,
              double(r.difficulty), r.wide, r.over, m_SavedShot, m_SavedShotTeam, m_SavedShooter);
        if (m_SavedShot != 0 && (r.team == 0 || r.team == 1)) ++m_ShotsSaved[r.team];
        m_SavedShot = 0;
        m_SavedShotTeam = m_SavedShooter = -1;
    }
    if (gAiGame == nullptr || m_Frame % kKeeperInterval != 0 || m_Frame == m_KeepersFrame) return;
    if (gAiGame->GetGameStateId() != AiClassId::GSNORMALPLAY) return;
    m_KeepersFrame = m_Frame;
    const Vec4 ball = gAiGame->GetBallPosition();
    for (const AiTeam* team : gAiGame->teams) {
        const AiPlayer* keeper = team != nullptr ? team->GetKeeper() : nullptr;
        if (keeper == nullptr || keeper->keeperState == nullptr) continue;
        // How far the keeper stands off the line from the ball to his goal
        // centre (0: right between them).
        const Vec4 goal = keeper->keeperState->GetGoalCentre();
        const float lx = ball.x - goal.x, lz = ball.z - goal.z;
        const float len = std::sqrt(lx * lx + lz * lz);
        const float off =
            len > 1e-4f ? std::fabs((keeper->position.x - goal.x) * lz - (keeper->position.z - goal.z) * lx) / len : 0.0f;
        Write("KEEPER", "%d %s at %.1f,%.1f to %.1f,%.1f mode %d off-line %.2f ball %.1f,%.1f", team->index,
              TagOf(keeper->GetActiveBehaviourId()), double(keeper->position.x), double(keeper->position.z),
              double(keeper->target.x), double(keeper->target.z), keeper->keeperState->GetMode(false), double(off),
              double(ball.x), double(ball.z));
    }
}
