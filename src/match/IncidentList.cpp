/*
 * Carries incidents from being raised to being executed, and owns them on the way. An incident's
 * timeStamp is its stage: -1 waits for CheckAdmissible, 0 for Assess, a positive time means
 * accepted and waiting, and -2 marks one the list refused. Update walks the pending list and hands
 * each finished incident to Drop or Decide. During that walk slots are only emptied, and deletions
 * asked for from outside are put off through m_disposal or clearRequested, so indices and running
 * incidents stay valid.
 */
#include "match/IncidentList.h"

#include "gamedata/MatchData.h"
#include "match/AiBallOutIncident.h"
#include "match/AiGame.h"
#include "match/AiGoalIncident.h"
#include "match/AiHandballIncident.h"
#include "match/AiObject.h"
#include "match/AiOffsideIncident.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiTimeUpIncident.h"
#include "match/IncidentBall.h"
#include "platform/kernel/Kernel.h"

#include <new>

IncidentList* IncidentList::ms_pInstance = nullptr;

// A repeated call returns the existing list. The object is placed in a block from AiAlloc, which
// is why Destroy runs the destructor by hand and returns the block with AiFree.
IncidentList* IncidentList::Create()
{
    if (ms_pInstance == nullptr) {
        if (void* block = AiAlloc(sizeof(IncidentList))) {
            ms_pInstance = new (block) IncidentList;
        }
    }
    return ms_pInstance;
}

void IncidentList::Destroy()
{
    if (ms_pInstance != nullptr) {
        ms_pInstance->~IncidentList();
        AiFree(ms_pInstance);
        // Reset last, so Instance still answers while the incidents are being deleted.
        ms_pInstance = nullptr;
    }
}

// The vectors hold plain pointers, so the incidents must be deleted before the storage is
// released.
IncidentList::~IncidentList()
{
    Clear();
    m_pending.Release();
    m_disposal.Release();
}

void IncidentList::Add(AiIncident* incident)
{
    if (incident != nullptr && !m_pending.push_back(incident)) {
        kvoPrintf("IncidentList::Add: no room for an incident of kind %d\n", incident->GetKind());
        // The constructor is still running: the raiser deletes what the
        // list could not take (see the raisers below).
        incident->timeStamp = -2.0f;
    }
}

int IncidentList::GetPendingCount() const
{
    int count = 0;
    for (const AiIncident* incident : m_pending) {
        count += incident != nullptr ? 1 : 0;
    }
    return count;
}

// The pointer leads into the record array, which Decide shifts and Clear empties, so it should be
// used at once and not kept.
const IncidentList::DecidedRecord* IncidentList::Find(int kind) const
{
    for (int i = 0; i < m_decidedCount; ++i) {
        if (kind == 0 || m_decided[i].incident->GetKind() == kind) {
            return &m_decided[i];
        }
    }
    return nullptr;
}

const IncidentList::DecidedRecord* IncidentList::FindNewest() const
{
    // Decide appends and drops the older record of the same kind.
    return m_decidedCount > 0 ? &m_decided[m_decidedCount - 1] : nullptr;
}

// Slots can be null while an update runs, hence the check before each use.
int IncidentList::IndexOfAccepted(int kind) const
{
    for (int i = 0; i < m_pending.size(); ++i) {
        const AiIncident* incident = m_pending[i];
        if (incident != nullptr && incident->IsAccepted() && (kind == 0 || incident->GetKind() == kind)) {
            return i;
        }
    }
    return -1;
}

AiIncident* IncidentList::FindAccepted(int kind) const
{
    const int i = IndexOfAccepted(kind);
    return i >= 0 ? m_pending[i] : nullptr;
}

// The incident goes without a Report call. During an update its slot is only emptied, since
// compacting would shift the indices the walk is using.
void IncidentList::RemoveAccepted(int kind)
{
    const int i = IndexOfAccepted(kind);
    if (i < 0) {
        return;
    }
    AiIncident* incident = m_pending[i];
    m_pending[i] = nullptr;
    if (processing != 0) {
        // The walk may still hold it: it goes when the update ends.
        if (!m_disposal.push_back(incident)) {
            kvoPrintf("IncidentList::RemoveAccepted: disposal list full; the incident is kept\n");
            m_pending[i] = incident;
        }
    } else {
        delete incident;
        Compact();
    }
}

// Closes the gaps and keeps the raising order: [A, null, B] first becomes [A, B, B] with to = 2,
// then the tail is erased, leaving [A, B].
void IncidentList::Compact()
{
    int to = 0;
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i] != nullptr) {
            m_pending[to++] = m_pending[i];
        }
    }
    while (m_pending.size() > to) {
        m_pending.erase(m_pending.size() - 1);
    }
}

void IncidentList::DeletePending()
{
    for (AiIncident*& incident : m_pending) {
        delete incident;
        incident = nullptr;
    }
    m_pending.clear();
}

void IncidentList::DeleteDisposed()
{
    for (AiIncident*& incident : m_disposal) {
        delete incident;
        incident = nullptr;
    }
    m_disposal.clear();
}

// The slot is emptied first, so nothing that Report sets off can find the incident in the pending
// list; it is deleted only after reporting.
void IncidentList::Drop(int index)
{
    AiIncident* incident = m_pending[index];
    m_pending[index] = nullptr;
    incident->Report(1);
    delete incident;
}

void IncidentList::Decide(int index)
{
    AiIncident* incident = m_pending[index];
    m_pending[index] = nullptr;
    const int kind = incident->GetKind();
    // The older record of this kind is removed by shifting the later ones down, which keeps the
    // array in order of decision. With kinds 3, 5, 2 recorded, deciding another 5 leaves 3, 2, 5,
    // so the last entry is the newest.
    for (int i = 0; i < m_decidedCount; ++i) {
        if (m_decided[i].incident->GetKind() == kind) {
            delete m_decided[i].incident;
            for (int j = i + 1; j < m_decidedCount; ++j) {
                m_decided[j - 1] = m_decided[j];
            }
            --m_decidedCount;
            break;
        }
    }
    // An incident that finds no free record but fits the disposal list is still executed, and
    // lives until the update ends.
    const bool recorded = m_decidedCount < kKinds;
    if (recorded) {
        m_decided[m_decidedCount++] = DecidedRecord{incident, AiNow()};
    } else if (!m_disposal.push_back(incident)) {
        kvoPrintf("IncidentList::Decide: no room to keep an executed incident\n");
        return;
    }
    // The record already exists here, so code run by Execute can read it. If that code calls
    // Clear, the incident is only deferred and is still alive for the Report that follows.
    incident->Execute();
    incident->Report(0);
}

// An incident pending before the first call is admitted on call 2 at the earliest, accepted on
// call 4 and executed on call 6, as each working pass moves it one stage.
void IncidentList::Update()
{
    if ((++passCount & 1) != 0) {
        return;
    }
    processing = 1;
    // Incidents raised during the walk (a dive's foul) join its end.
    for (int i = 0; i < m_pending.size() && clearRequested == 0; ++i) {
        AiIncident* incident = m_pending[i];
        if (incident == nullptr) {
            continue;
        }
        // Exact comparison works because the stages -1 and 0 are assigned as constants, not
        // computed.
        if (incident->timeStamp == -1.0f) {
            if (incident->CheckAdmissible() == AiIncident::kDrop) {
                Drop(i);
            } else {
                incident->timeStamp = 0.0f;
            }
        } else if (incident->timeStamp == 0.0f) {
            // An answer other than kDrop and kGoOn leaves the stamp at 0, so the incident is
            // assessed again on the next working pass.
            const int answer = incident->Assess();
            if (answer == AiIncident::kDrop) {
                Drop(i);
            } else if (answer == AiIncident::kGoOn) {
                const float now = AiNow();
                // A time stamp of 0 means "not yet timed": an incident
                // accepted at the match's first instant is stamped just
                // after it.
                incident->timeStamp = now > 0.0f ? now : 1e-6f;
            }
        } else if (incident->timeStamp > 0.0f) {
            // kDrop and 0 end the wait; with other answers the incident stays for the next pass.
            const int answer = incident->IsWaiting();
            if (answer == AiIncident::kDrop) {
                Drop(i);
            } else if (answer == 0) {
                Decide(i);
                // Incidents further back are not looked at in this pass, not even for admission.
                break;
            }
        }
    }
    processing = 0;
    if (clearRequested != 0) {
        clearRequested = 0;
        DeletePending();
    }
    Compact();
    // Comes last, when the walk no longer refers to the deferred incidents.
    DeleteDisposed();
}

// The request is counted even when the state is neither play nor shoot-out, but then the pending
// incidents stay.
void IncidentList::RequestClear()
{
    ++clearRequests;
    if (AiIncident::IsPlayOrShootout() == 0) {
        return;
    }
    if (processing != 0) {
        clearRequested = 1;
    } else {
        DeletePending();
    }
}

void IncidentList::Clear()
{
    if (processing != 0) {
        // Cleared from inside an execution: the executing incident and the
        // walk's pending ones go when the update ends.
        int kept = 0;
        // Records that cannot be deferred are packed to the front; kept never exceeds i, so no
        // unread record is overwritten.
        for (int i = 0; i < m_decidedCount; ++i) {
            if (!m_disposal.push_back(m_decided[i].incident)) {
                m_decided[kept++] = m_decided[i];  // no room to defer it: kept
            }
        }
        m_decidedCount = kept;
        clearRequested = 1;
        return;
    }
    for (int i = 0; i < m_decidedCount; ++i) {
        delete m_decided[i].incident;
        m_decided[i].incident = nullptr;
    }
    m_decidedCount = 0;
    DeletePending();
    DeleteDisposed();
}

// Must follow construction: Add runs inside the incident's constructor, where it cannot be
// deleted. An incident with another stamp now belongs to the list, so raisers keep no pointer to
// it.
void IncidentList::DeleteIfRefused(AiIncident* incident)
{
    if (incident != nullptr && incident->timeStamp == -2.0f) {
        delete incident;
    }
}

void IncidentList::FileHandball(AiPlayer* player) { DeleteIfRefused(new AiHandballIncident(nullptr, player)); }

void IncidentList::FileKeeperKick(AiPlayer* player) { DeleteIfRefused(new AiKeeperKickIncident(nullptr, player)); }

// Only pending incidents block a new one; a time-up already decided does not.
void IncidentList::FileTimeUp()
{
    for (const AiIncident* incident : m_pending) {
        if (incident != nullptr && incident->GetKind() == AiIncident::kTimeUp) {
            return;
        }
    }
    DeleteIfRefused(new AiTimeUpIncident);
}

void AiRaiseGoalIncident(AiPlayer* scorer)
{
    if (IncidentList::Instance() != nullptr) {
        IncidentList::DeleteIfRefused(new AiGoalIncident(scorer));
    }
}

void AiRaiseBallOutIncident(AiPlayer* responsible)
{
    if (IncidentList::Instance() != nullptr) {
        IncidentList::DeleteIfRefused(new AiBallOutIncident(responsible));
    }
}

void AiRaiseOffsideIncident(int teamIndex)
{
    // The list must exist first, because the incident joins it while being constructed.
    if (IncidentList::Instance() != nullptr && (teamIndex == 0 || teamIndex == 1)) {
        IncidentList::DeleteIfRefused(new AiOffsideIncident(teamIndex));
    }
}

int AiIsAnyTeamMateOffside(int teamIndex)
{
    if (gMatchData.m_Settings.m_Offside == 0 || gAiGame == nullptr || (teamIndex != 0 && teamIndex != 1)) {
        return 0;
    }
    const int id = gAiGame->GetGameStateId();
    if (id != AiClassId::GSNORMALPLAY && id != AiClassId::GSFREEKICK && id != AiClassId::GSPENALTY) {
        return 0;
    }
    const AiTeam* team = gAiGame->teams[teamIndex];
    if (team == nullptr) {
        return 0;
    }
    // Read through IncidentBall, so an installed reader decides who kicked. With no last toucher,
    // every player of the team is tested.
    const AiPlayer* kicker = IncidentBall::Get().GetLastToucher();
    for (AiPlayer* player : team->players) {
        if (player != kicker && player->IsInOffsidePosition(nullptr) != 0) {
            return 1;
        }
    }
    return 0;
}
