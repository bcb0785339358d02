#include "matchai/team/EaOfficialAction.h"

#include "gamedata/MatchData.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"

AiExtra* EaOfficialAction::GetOfficial(int index)
{
    if (gMatchData.m_OfficialsFlag == 0 || gAiGame == nullptr || gAiGame->officialGroup == nullptr) {
        return nullptr;
    }
    const auto& members = gAiGame->officialGroup->members;
    if (index < 0 || index >= members.size() || IsA(members[index], AiClassId::EXTRA) == 0) {
        return nullptr;
    }
    return static_cast<AiExtra*>(members[index]);
}

EaOfficialAction::EaOfficialAction(AiExtra* official, int signalKind, int signalExtra)
    : AiExtraAction(official), kind(signalKind), extra(signalExtra)
{
    SetClass(AiClassId::EAOFFICIALACTION);
}

EaOfficialAction::~EaOfficialAction()
{
    // A follow-up that never started is owned by nobody else.
    if (followUp != nullptr && followUp->refCount <= 0) {
        delete followUp;
    }
    followUp = nullptr;
}

void EaOfficialAction::Update()
{
    if (GetTimeActive() >= kSignalSeconds) {
        FinishOwnerAction();  // this action may be gone after the call
    }
}

EaRefereeSignal::EaRefereeSignal(AiExtra* official, int signalKind, int signalExtra)
    : EaOfficialAction(official, signalKind, signalExtra)
{
    SetClass(kClassId);
}

void EaRefereeSignal::Issue(int signalKind, int followUpKind, const Vec4& where, int signalExtra)
{
    AiExtra* referee = GetOfficial(0);
    if (referee == nullptr) {
        return;
    }
    auto* signal = new EaRefereeSignal(referee, signalKind, signalExtra);
    if (signal == nullptr) {
        return;
    }
    signal->position = where;
    if (followUpKind != -1) {
        if (auto* follow = new EaRefereeSignal(referee, followUpKind, signalExtra)) {
            follow->position = where;
            signal->followUp = follow;  // started, and referenced, when this one ends
        }
    }
    signal->Start();
}

EaLinesmanSignal::EaLinesmanSignal(AiExtra* official, int signalKind, int signalExtra)
    : EaOfficialAction(official, signalKind, signalExtra)
{
    SetClass(kClassId);
}

AiExtra* EaLinesmanSignal::ChooseLinesman(int signalKind, const Vec4& where)
{
    const bool first = signalKind == 3 ? where.z > 0.0f : where.x > 0.0f;
    return GetOfficial(first ? 1 : 2);
}

void EaLinesmanSignal::Issue(int signalKind, const Vec4& where, int signalExtra)
{
    AiExtra* linesman = ChooseLinesman(signalKind, where);
    if (linesman == nullptr || IsA(linesman->GetActiveBehaviour(), AiClassId::EAOFFICIALACTION) != 0) {
        return;
    }
    auto* signal = new EaLinesmanSignal(linesman, signalKind, signalExtra);
    if (signal == nullptr) {
        return;
    }
    signal->position = where;
    signal->Start();
}
