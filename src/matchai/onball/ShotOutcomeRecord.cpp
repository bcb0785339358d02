#include "matchai/onball/ShotOutcomeRecord.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/VibrationEventRecords.h"
#include "foundation/EventManager.h"
#include "matchai/onball/PaShot.h"

#include <cmath>

namespace {

float Ground(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

const BallTouchHistory* History()
{
    return gAiGame != nullptr && gAiGame->ball != nullptr ? &gAiGame->ball->history : nullptr;
}

// The point's place against the goal frame, and the shooter's part.
void Fill(ShotOutcomeRecord& record, int code, const AiPlayerAction* action, const AiPlayer* shooter,
          const Vec4& point, float value)
{
    record.code = code;
    if (shooter != nullptr) {
        record.shooterId = static_cast<std::int16_t>(shooter->GetDatabaseId());
        record.team = shooter->team != nullptr ? shooter->team->index : -1;
    }
    record.heightClass = ShotOutcomeRecord::HeightClassOf(point);
    record.shotClass = ShotOutcomeRecord::ShotClassOf(action, point);
    const int state = gAiGame != nullptr ? gAiGame->GetGameStateId() : 0;
    record.setPiece = (state == AiClassId::GSPENALTY || state == AiClassId::GSPENALTYSHOOTOUT) &&
                              IsA(action, AiClassId::PASETPIECESHOT) != 0
                          ? 1
                          : 0;
    record.outsidePost = std::max(std::fabs(point.z) - 3.66f, 0.0f);
    record.overBar = std::max(std::fabs(point.y) - 2.34f, 0.0f);
    record.value = value;
    // The first outcome of an action is its own; a later one of the same
    // action (the same one, started at the same time) is a repeat.
    static const AiPlayerAction* s_Reported = nullptr;
    static float s_ReportedStart = 0.0f;
    if (action != nullptr && action == s_Reported && action->startTime == s_ReportedStart) {
        record.repeated = 1;
    } else if (action != nullptr) {
        s_Reported = action;
        s_ReportedStart = action->startTime;
    }
    // Only a shot knows its quality; anything else leaves the factors 0.
    if (const auto* shot = dynamic_cast<const PaShot*>(action)) {
        for (int i = 0; i < 4; ++i) {
            record.quality[i] = shot->quality[i];
        }
    }
}

void Send(ShotOutcomeRecord& record)
{
    gEventManager.m_ShotResultEvents.Send(&record);
    // A near miss goes on the side list too: the fans and the commentator
    // answer it.
    if (const int kind = ShotOutcomeRecord::NearMissKind(record); kind != 0) {
        SideEvent nearMiss{kind, record.team};
        gEventManager.m_SideEvents.Send(&nearMiss);
    }
}

}  // namespace

int ShotOutcomeRecord::NearMissKind(const ShotOutcomeRecord& record)
{
    if (record.team != 0 && record.team != 1) {
        return 0;
    }
    const bool close = record.outsidePost < kNearMissMetres && record.overBar < kNearMissMetres;
    return record.code == kWoodwork || (record.code == kMiss && close) ? 3 : 0;
}

int ShotOutcomeRecord::HeightClassOf(const Vec4& point)
{
    // Taken as the game has always classed it: the across-the-pitch
    // coordinate, with its sign, decides class 3.
    if (point.z < 1.0f) {
        return 3;
    }
    if (point.y < 0.5f) {
        return 1;
    }
    return point.y > 1.6f ? 0 : 2;
}

int ShotOutcomeRecord::ShotClassOf(const AiPlayerAction* action, const Vec4& point)
{
    if (const auto* shot = dynamic_cast<const PaShot*>(action)) {
        const float d = Ground(shot->contactPoint, point);
        switch (shot->kickKind) {
        case 0:
            return 7;
        case 5:
            return 8;
        case 6:
            return 6;
        case 1:
            return d <= 15.0f ? 3 : 4;
        default:
            return shot->lob != 0 ? 5 : (d <= 15.0f ? 1 : 2);
        }
    }
    const auto* pass = IsA(action, AiClassId::PAPASS) != 0 ? dynamic_cast<const PaOneTime*>(action) : nullptr;
    if (pass != nullptr) {
        return Ground(pass->contactPoint, point) > 15.0f ? 2 : 1;
    }
    return 1;
}

void ShotOutcomeRecord::ReportGoal(int code, AiPlayer* scorer, int ownGoal, const Vec4& point, float value)
{
    (void)ownGoal;  // the code says it (1)
    ShotOutcomeRecord record;
    const BallTouchHistory* history = History();
    const AiPlayerAction* scorersAction = nullptr;
    int at = 0;
    const int count = history != nullptr ? history->GetCount() : 0;
    for (; at < count; ++at) {
        const AiPlayerAction* a = history->At(at);
        if (a != nullptr && a->GetPlayer() == scorer) {
            scorersAction = a;
            break;
        }
    }
    // A deflection between the scorer's action and the goal: a ball
    // collision of anyone but the keeper the scorer beat. The keeper's own
    // touch counts only when it put the ball into his own net.
    const AiTeam* opponents = scorer != nullptr && scorer->team != nullptr ? scorer->team->GetOpponents() : nullptr;
    const AiPlayer* keeper = opponents != nullptr ? opponents->GetKeeper() : nullptr;
    for (int i = 0; i < at && i < count; ++i) {
        const AiPlayerAction* a = history->At(i);
        if (IsA(a, AiClassId::PABALLCOLLISION) == 0) {
            continue;
        }
        if (a->GetPlayer() != keeper || code == kOwnGoal) {
            record.deflected = 1;
        }
    }
    Fill(record, code, scorersAction, scorer, point, value);
    Send(record);
}

void ShotOutcomeRecord::ReportShot(int code, const Vec4& point, float value)
{
    const BallTouchHistory* history = History();
    if (history == nullptr) {
        return;
    }
    const int at = history->FindByClass(AiClassId::PASHOT);
    const AiPlayerAction* shot = history->At(at);
    if (shot == nullptr) {
        return;
    }
    ShotOutcomeRecord record;
    Fill(record, code, shot, shot->GetPlayer(), point, value);
    Send(record);
}
