/*
 * Runs a cut-scene from request to end as a state machine stepped by Update. m_State is 0 idle, 1
 * requested, 2 first part loading, 3 first part parsed, 4 ready and 5 playing; Start makes the
 * step to 5 and End the step back to 0. Beneath it StreamStep takes one file at a time through
 * m_LoadState: read, build the part, parse it, wait for a free buffer half. The database calls
 * back QueuePartLoad for the parts it picks, and the front of m_Parts is the one that plays. Start
 * needs LoadImmediately or enough updates before it.
 */
#include "presentation/CutsceneManager.h"
#include "render/nodes/GrassLayers.h"

#include "foundation/BackgroundFileLoad.h"
#include "foundation/EventManager.h"
#include "foundation/XmlDocument.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/Stadiums.h"
#include "gamedata/TeamManager.h"
#include "gamedata/MatchManager.h"
#include "match/AiClassRegistry.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "people/CutscenePeople.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "people/models/PeopleAssetQueue.h"
#include "presentation/ScreenWipes.h"
#include "presentation/Trophies.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "stadium/crowd/CameraFlashes.h"
#include "stadium/props/PitchsideProps.h"
#include "stadium/walkons/WalkOns.h"

namespace {

bool CutsceneRunsEngine();

// What a part's "Crowd Cheer", "Camera Flash" and commentary events do in
// the match: the crowd cheers the part's side (as a goal's celebration
// starts it; both sides for a part of no one team, such as the walk-out)
// and the commentator hears of a card, on the console that runs the match
// engine; the stands' camera flashes go off on every console.
void OnWorldEvent(int code, int side) {
    const bool engine = CutsceneRunsEngine();
    if ((code == 5 || code == 7 || code == 8) && engine) {
        CutsceneEvent event;
        event.code = code == 5 ? 0 : 3;
        // A side other than 0 or 1 stands for both: code 5 with side 2 sends event code 0 twice,
        // for side 0 and then side 1, while side 1 sends it once.
        const bool oneSide = side == 0 || side == 1;
        for (int s = oneSide ? side : 0; s <= (oneSide ? side : 1); ++s) {
            event.side = s;
            gEventManager.m_CutsceneEvents.Send(&event);
        }
    } else if (code == 6) {
        CameraFlashes::Start(800, 1.0f);
    }
    // Each code is noted, also those that had no effect on this console.
    if (CutsceneManager* manager = CutsceneManager::Instance()) manager->NoteWorldEvent(code, side);
}

// The linesmen's flags are put away while a cut-scene plays.
void ShowLinesmanFlags(bool on) {
    for (int i = 0; i < 2; ++i)
        if (LinesmanFlag* flag = LinesmanFlag::Get(i)) flag->m_Visible = on ? 1 : 0;
}

// The serving console of a network match tells the clients of its
// cut-scenes; a client hears of them and plays them as it is told.
NetworkMatchLink::Session* ServingSession() {
    if (gMatchData.m_NetworkGame == 0 || gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] == 0) return nullptr;
    return NetworkMatchLink::GetSession();
}

// Unlike ServingSession this also gives a client its session, which End needs to report from
// either side.
NetworkMatchLink::Session* AnySession() {
    return gMatchData.m_NetworkGame != 0 ? NetworkMatchLink::GetSession() : nullptr;
}

// True outside network games and on the serving console; a client must not cheer, note incidents
// or reset the camera states by itself.
bool CutsceneRunsEngine() {
    return gMatchData.m_NetworkGame == 0 || gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0;
}

// Whether the built cut-scene person of the slot is there. The people's
// own readiness query comes with the cut-scene people pool; until then a
// person counts as ready once the pool holds its model.
// A pool person is there once his slot is dressed in the variant asked for
// and every file the people-asset queue was asked for has arrived.
bool CutscenePersonThere(int slot, int variant) {
    return slot >= 0 && IsCutscenePersonReady(slot, variant) && CountPendingPeopleAssets() == 0;
}

// Passes null through, so callers may hand on a query's result untested.
PlayerModel* PeopleModelOf(CharacterModel* model) { return model != nullptr ? FindPlayerModelOf(model) : nullptr; }

// The match's own people as the parts' actors.
class MatchPeople : public Cutscene::PeopleLink {
public:
    PlayerModel* ModelForRole(int role, int variant, int& crowd, int& paramedic, int& personSlot) override {
        // Read afresh for each role asked, so the casting follows the match as it stands when the
        // part asks.
        const Cutscene::Situation s = CutsceneManager::Instance() != nullptr ? CutsceneManager::Instance()->ReadSituation()
                                                                             : Cutscene::Situation{};
        personSlot = Cutscene::RoleToPersonSlot(role, variant, s, crowd, paramedic, nullptr);
        // -1 leaves the role to the match's own people: footballers through the match's casting,
        // then the officials, who are the models of team 2. What is neither falls through to the
        // fixed person slots below.
        if (personSlot == -1) {
            if (Cutscene::IsFootballerRole(role)) return PeopleModelOf(MatchQuery::GetCutsceneRoleModel(role));
            if (role == 59) return PeopleModelOf(MatchQuery::GetRefereeModel());
            if (role == 60) return FindPlayerModel(2, 1);
            if (role == 61 || role == 87) return FindPlayerModel(2, 2);
            // Twelve roles map in order onto slots 23 to 34, so role 70 gives 23 + 2 = 25. The
            // slot is written to the caller's reference, so he learns it as well as the model.
            if (role >= 68 && role <= 79) personSlot = 23 + (role - 68);
            else if (role == 88) personSlot = 22;
        }
        return personSlot != -1 ? GetCutscenePerson(personSlot, false) : nullptr;
    }
    void ForgetCasting() override { MatchQuery::ResetCutsceneCasting(); }
    void HideMatchPeople(bool hide) override {
        // Hiding changes the control mode together with the visibility, and showing puts the mode
        // back to 0 whatever it was before.
        const auto apply = [&](PlayerModel* m) {
            if (m == nullptr) return;
            m->m_Hidden = hide;
            m->m_ControlMode = hide ? 2 : 0;
        };
        for (int team = 0; team < 2; ++team)
            for (int i = 0; i < MatchQuery::GetTeamPlayerCount(team); ++i)
                apply(PeopleModelOf(MatchQuery::GetTeamPlayerModel(team, i)));
        for (short official = 0; official < 3; ++official) apply(FindPlayerModel(2, official));
    }
};

MatchPeople s_MatchPeople;

}  // namespace

CutsceneManager* CutsceneManager::ms_pInstance = nullptr;
// When false, requests are still recorded and passed to the network session, but no file is read
// and no state leaves idle.
bool CutsceneManager::ms_Plays = true;

// The buffer and the hook exist only when cut-scenes play, and the destructor tests the same
// switch, so ms_Plays must not change during a manager's life. The situation read here decides
// which elements of the files are kept.
CutsceneManager::CutsceneManager() : m_pDatabase(std::make_unique<Cutscene::CutsceneDatabase>()), m_pPeople(&s_MatchPeople) {
    if (!ms_Plays) return;
    CreatePartBuffer();
    Cutscene::SetWorldEventHook(&OnWorldEvent);
    const Cutscene::Situation s = ReadSituation();
    m_pDatabase->Load(gMatchData.m_NetworkGame != 0 ? kOnlineScriptsFile : kScriptsFile, kScenesFile, s);
}

CutsceneManager::~CutsceneManager() {
    m_Parts.clear();
    // A background read must be over before its load is deleted and the part buffer is freed, so
    // the buffer goes last.
    for (auto& load : m_PendingLoads) load->WaitForCompletion();
    m_PendingLoads.clear();
    m_PartRequests.clear();
    m_pLoadingFile.reset();
    if (ms_Plays) {
        Cutscene::SetWorldEventHook(nullptr);
        FreePartBuffer();
    }
}

// Goes into the same list as the part starts and ends, told apart by the event code; the part
// field carries the side here.
void CutsceneManager::NoteWorldEvent(int code, int side) {
    PlayRecord r;
    r.id = m_PlayingId;
    r.event = code;
    r.part = side;
    r.vblank = m_VBlanks;
    m_PlayRecords.push_back(r);
}

CutsceneManager* CutsceneManager::Create() {
    Install(new CutsceneManager);
    return ms_pInstance;
}

void CutsceneManager::Destroy() {
    // Unlinked before the delete, so that the presentation link never holds a deleted manager.
    // Without an instance all three steps do no harm, which Install relies on for the first
    // manager.
    MatchPresentationLink::SetCutscenes(nullptr);
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

// Takes ownership: the manager must come from new, as Destroy deletes it.
void CutsceneManager::Install(CutsceneManager* manager) {
    Destroy();
    ms_pInstance = manager;
    MatchPresentationLink::SetCutscenes(manager);
}

// Replaces the database whole, so nothing of the earlier files stays. Elements are filtered by the
// situation of this moment, not by that of a later Play.
void CutsceneManager::LoadDatabase(const XmlNode* scriptsRoot, const XmlNode* scenesRoot) {
    m_pDatabase = std::make_unique<Cutscene::CutsceneDatabase>();
    m_pDatabase->LoadFromRoots(scriptsRoot, scenesRoot, ReadSituation());
}

Cutscene::Situation CutsceneManager::ReadSituation() const {
    Cutscene::Situation s;
    const int team = MatchQuery::GetStateTeamIndex();
    // The query may give a negative index when there is no state team; it counts as team 0.
    s.stateTeam = team < 0 ? 0 : team;
    s.stateTeamSlot = MatchQuery::GetStateTeam();
    s.scoringTeam = MatchQuery::GetScoringTeam();
    s.winningTeam = MatchQuery::GetWinningTeam();
    s.incidentZone = m_IncidentZone;
    s.incidentEnd = m_IncidentEnd;
    for (int t = 0; t < 2; ++t) s.pendingSubs[t] = int(gMatchManager.GetTeamManager(t).GetPendingSubstitutions().size());
    s.stadiumId = Stadiums::m_PickedStadium.m_Id;
    s.tunnelPosition = Stadiums::m_PickedStadium.m_TunnelPosition;
    s.benchPosition = Stadiums::m_PickedStadium.m_BenchPosition;
    s.benchType = Stadiums::m_PickedStadium.m_BenchType;
    s.personReady = &CutscenePersonThere;
    s.trophyType = Trophies::GetTrophyType();
    return s;
}

void CutsceneManager::ResetActorSlots() {
    for (Cutscene::ActorSlot& slot : m_Slots) slot = Cutscene::ActorSlot{};
}

// Keeps the goal's place at the time of the request, since PlayChosen reads the situation only in
// a later step. A client keeps the values it has.
void CutsceneManager::NoteIncident() {
    if (!CutsceneRunsEngine()) return;
    m_IncidentTeam = MatchQuery::GetScoringTeam();
    m_IncidentEnd = MatchQuery::GetTeamEnd(m_IncidentTeam) != 0 ? 1 : 0;
    m_IncidentZone = MatchQuery::GetGoalZone();
}

void CutsceneManager::Record(int id, bool queued) {
    // Once the list is full later requests are dropped, so the first kMaxRecorded stay with their
    // indices unchanged.
    if (m_RequestCount >= kMaxRecorded) return;
    m_Requests[m_RequestCount] = id;
    m_WasQueued[m_RequestCount] = queued;
    ++m_RequestCount;
}

void CutsceneManager::Request(int id) {
    Record(id, false);
    if (NetworkMatchLink::Session* session = ServingSession()) session->OnCutsceneRequest(id, false);
    if (!ms_Plays) return;
    m_RequestedId = id;
    // A new request drops the id queued behind an earlier one, so Queue has to follow the Request
    // it belongs to, and come before PlayChosen runs.
    m_QueuedId = -1;
    m_State = 1;
    NoteIncident();
}

void CutsceneManager::Queue(int id) {
    Record(id, true);
    // Counts each call, also one that is turned away below.
    ++m_Queued;
    if (!ms_Plays) return;
    // In a network game only id 18 may follow another cut-scene.
    if (gMatchData.m_NetworkGame != 0 && id != 18) return;
    m_QueuedId = id;
    NoteIncident();
}

// Called back by the database once per picked part, in playing order. The load and its request go
// onto two queues in step; StreamStep takes one from the front of each, so they must always be
// pushed together.
void CutsceneManager::QueuePartLoad(const char* fileName, int partIndex, const Cutscene::SceneDesc* scene, int variant) {
    auto load = std::make_unique<BackgroundFileLoad>(fileName);
    // PlayChosen has just set the state to 0, so this holds for the first part only. That one
    // starts reading at once and moves the state to 2; the others wait for StreamStep.
    if (m_State == 0) {
        load->Start();
        m_LoadState = 1;
        m_State = 2;
    }
    m_PendingLoads.push_back(std::move(load));
    m_PartRequests.push_back(PartRequest{partIndex, scene, variant});
}

void CutsceneManager::PlayChosen() {
    // Must come before Play: QueuePartLoad knows the first part by state 0. If neither call queues
    // a part the state stays 0 and the request ends quietly.
    m_State = 0;
    m_PlayingId = m_RequestedId;
    const Cutscene::Situation s = ReadSituation();
    m_pDatabase->Play(m_RequestedId, s, *this);
    // The queued id's parts line up behind the requested one's and play as one cut-scene, recorded
    // under the requested id.
    if (m_QueuedId != -1) m_pDatabase->Play(m_QueuedId, s, *this);
}

// Does one step of the streaming and returns true only in the step that finishes parsing a part.
// With two parts m_LoadState runs 1, 2, 3, 4, 1, 2, 3, 0. Modes 0 and 2 raise m_State to 3 when a
// part is parsed; mode 1 leaves it alone, for use when the cut-scene is already past loading.
bool CutsceneManager::StreamStep(int mode) {
    switch (m_LoadState) {
    case 1: {
        if (m_PendingLoads.empty()) {
            m_LoadState = 0;
            return false;
        }
        BackgroundFileLoad& load = *m_PendingLoads.front();
        // Parts after the first may arrive here unstarted.
        if (load.GetState() == BackgroundFileLoad::STATE_CREATED) load.Start();
        // The read ends in the step that starts it: when a part is ready
        // depends neither on the host nor on the sound.
        if (load.UpdateToEnd()) {
            m_pLoadingFile = std::move(m_PendingLoads.front());
            m_PendingLoads.pop_front();
            m_LoadState = 2;
        }
        return false;
    }
    case 2: {
        if (m_PartRequests.empty()) {
            m_pLoadingFile.reset();
            m_LoadState = m_PendingLoads.empty() ? 0 : 4;
            return false;
        }
        // Belongs to the file just read, as both queues were filled in the same order.
        const PartRequest request = m_PartRequests.front();
        m_PartRequests.pop_front();
        XmlDocument* document = m_pLoadingFile->GetXml();
        // A file without a document still makes a part, with a null root, so that the queues stay
        // in step.
        auto part = std::make_unique<Cutscene::CutscenePart>(document != nullptr ? document->RootNode() : nullptr,
                                                               m_pLoadingFile->GetName().c_str(),
                                                               m_pLoadingFile->m_BufferHalf, request.variant,
                                                               request.scene, request.partIndex);
        m_Parts.push_back(std::move(part));
        m_LoadState = 3;
        return false;
    }
    case 3: {
        Cutscene::CutscenePart& part = *m_Parts.back();
        // Parsing may take several steps. The part was given the root node of the loading file's
        // document, so the file is released only after Parse returns true.
        if (!part.Parse(m_Slots, m_pPeople, m_IncidentEnd)) return false;
        m_pLoadingFile.reset();
        m_LoadState = m_PendingLoads.empty() ? 0 : 4;
        if (mode == 0 || mode == 2) m_State = 3;
        return true;
    }
    case 4:
        // The next read needs a half of the part buffer; until one is free this state repeats.
        if (IsPartBufferHalfFree() && !m_PendingLoads.empty()) {
            m_PendingLoads.front()->Start();
            m_LoadState = 1;
        } else if (m_PendingLoads.empty()) {
            m_LoadState = 0;
        }
        return false;
    default:
        return false;
    }
}

void CutsceneManager::BeginFront() {
    Cutscene::CutscenePart& part = *m_Parts.front();
    part.slots = m_Slots;
    // Part 0 opens a scene and sets the location back to the origin; the scene's later parts are
    // given the location as it stands.
    if (part.PartIndex() == 0) m_Location = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    part.location = m_Location;
    part.Begin();
    PlayRecord r;
    r.id = m_PlayingId;
    r.scene = part.Scene() != nullptr ? part.Scene()->name : "";
    r.part = part.PartIndex();
    r.frames = part.FrameCount();
    r.vblank = m_VBlanks;
    m_PlayRecords.push_back(r);
    m_HoldFrames = 0;
}

void CutsceneManager::NextPart() {
    m_Parts.pop_front();
    if (m_Parts.empty()) {
        // Both tests are needed: a file already taken off m_PendingLoads may still be on its way
        // to becoming a part, and then only m_LoadState shows it.
        if (m_PendingLoads.empty() && m_LoadState == 0) {
            End();
            return;
        }
        // Streams on the spot rather than leaving a gap in the picture. The tries are bounded, so
        // a part that does not come ends the cut-scene instead of hanging the match.
        for (int i = 0; i < kPartTries && m_Parts.empty(); ++i) StreamStep(1);
        if (m_Parts.empty()) {
            End();
            return;
        }
    }
    for (int i = 0; i < kParseTries && !m_Parts.front()->IsParsed(); ++i) StreamStep(1);
    if (!m_Parts.front()->IsParsed()) {
        End();
        return;
    }
    BeginFront();
    // Steps at once, so the new part's first frame appears in the same update in which the old
    // part ended.
    m_Parts.front()->Step();
}

void CutsceneManager::Update() {
    ++m_Updates;
    ++m_VBlanks;
    m_PictureHeld = false;
    switch (m_State) {
    case 1:
        PlayChosen();
        break;
    case 2:
        // Parts wait until the people-asset queue reports that it is done, as parsing casts roles
        // to those people's models.
        if (MatchPresentationLink::ProcessPeopleAssetQueue() != 0) StreamStep(0);
        break;
    case 3:
        StreamStep(1);
        // Ready when no more can be read ahead: both buffer halves are taken or no load is left.
        if (!IsPartBufferHalfFree() || m_PendingLoads.empty()) m_State = 4;
        break;
    case 4:
        StreamStep(1);
        break;
    case 5: {
        StreamStep(1);
        if (m_Parts.empty()) {
            End();
            break;
        }
        // Each part frame shows for two frames of the match.
        if (++m_HoldFrames < 2) {
            // From a count of 0 the first update reaches 1 and holds the picture; the second
            // reaches 2, resets the count and steps the part.
            m_PictureHeld = true;
            break;
        }
        m_HoldFrames = 0;
        Cutscene::CutscenePart& front = *m_Parts.front();
        if (front.IsParsed() && front.Step()) NextPart();
        break;
    }
    default:
        break;
    }
}

// Does in one call what Update spreads over states 1 to 4, blocking until the cut-scene is ready
// or has failed.
void CutsceneManager::LoadImmediately() {
    if (!ms_Plays) return;
    if (m_State == 1) {
        PlayChosen();
        while (MatchPresentationLink::ProcessPeopleAssetQueue() == 0) {
        }
    }
    if (m_State == 0) return;
    // The bound stops the loop if a part never finishes. Failing to reach state 4 clears what was
    // loaded and goes back to idle.
    for (int tries = 0; m_State != 4 && tries < 100000; ++tries) {
        StreamStep(2);
        if (m_State >= 3 && (!IsPartBufferHalfFree() || m_PendingLoads.empty())) m_State = 4;
        if (m_LoadState == 0 && m_State < 3) break;  // nothing came
    }
    if (m_State != 4) ClearStreaming(), m_State = 0;
}

void CutsceneManager::Start() {
    ++m_Starts;
    if (NetworkMatchLink::Session* session = ServingSession()) session->OnCutsceneStart();
    gGrassSuspended = false;  // the layered grass shows in cutscenes only
    if (ScreenWipes* wipes = ScreenWipes::Instance()) wipes->m_DofOn = 1;
    // Without a built part the state does not become 5, so the End that follows counts as not
    // played and makes neither a wipe nor an end record.
    if (!ms_Plays || m_Parts.empty()) return;
    ShowLinesmanFlags(false);
    m_State = 5;
    BeginFront();
    // The next step poses the part's first frame, in the frame whose camera
    // shows the first entry of the part's recorded lists.
    m_HoldFrames = 1;
}

void CutsceneManager::ClearStreaming() {
    m_Parts.clear();
    m_PendingLoads.clear();
    m_pLoadingFile.reset();
    m_PartRequests.clear();
    m_LoadState = 0;
    // Comes last, after the parts and loads that use the buffer's halves are gone.
    ResetPartBuffer();
}

void CutsceneManager::End() {
    // A substitution's cut-scene still being chosen or its people built
    // ends later: the match flow asks again.
    if (CutsceneRunsEngine() && (m_State == 1 || m_State == 2) &&
        MatchQuery::GetGameStateId() == AiClassId::GSSUBSTITUTION)
        return;
    // Kept before the state is cleared, as the flags, the end record and the wipe depend on it.
    const bool played = m_State == 5;
    m_State = 0;
    ClearStreaming();
    if (played) ShowLinesmanFlags(true);
    if (played || ms_Plays) {
        PlayRecord r;
        r.end = true;
        r.id = m_PlayingId;
        r.vblank = m_VBlanks;
        if (played) m_PlayRecords.push_back(r);
    }
    // Where the match engine runs the camera states start afresh after a
    // cut-scene.
    if (CutsceneRunsEngine())
        if (CameraBehaviourSet* behaviours = CameraBehaviourSet::Instance()) behaviours->Reset();
    gGrassSuspended = true;
    ++m_Ends;
    if (gWalkOns != nullptr) gWalkOns->CutsceneEnded();
    if (ScreenWipes* wipes = ScreenWipes::Instance()) {
        wipes->SetEndOfCutscene(true);
        wipes->m_Finished = 0;
        wipes->m_DofOn = 0;
        // Wipe 2 leads into an automatic replay, wipe 1 into anything else.
        if (played) wipes->StartWipe(MatchQuery::GetNextGameStateId() == AiClassId::GSAUTOREPLAY ? 2 : 1);
    }
    // Clients report the end too, whereas requests and starts are told by the serving console
    // alone.
    if (NetworkMatchLink::Session* session = AnySession()) session->OnCutsceneEnded();
}

void CutsceneManager::Abort() {
    m_Queued = 0;
    // Every state but idle ends the cut-scene, a cut-scene whose first
    // parts are loading too (its parts and loads would outlive the buffer).
    if (m_State != 0) End();
    ClearStreaming();
}

// Gives -1 outside the recorded range; queued may be null when the caller needs only the id.
int CutsceneManager::GetRequest(int i, bool* queued) const {
    if (i < 0 || i >= m_RequestCount) return -1;
    if (queued) *queued = m_WasQueued[i];
    return m_Requests[i];
}
