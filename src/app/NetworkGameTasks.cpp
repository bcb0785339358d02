/*
 * Joins a running match to the network game. The start-of-frame task's constructor builds the
 * network objects and gives them function pointers into the match engine; its destructor detaches
 * these and then destroys the objects. While it lives, a serving console fills each snapshot from
 * the engine through CaptureMatch, and a client writes the shown one back through ApplyToMatch.
 * Update runs the network manager's frame start and acts on role changes and time-out pauses, and
 * the end-of-frame task closes the frame. State is held in file statics that outlive the task, so
 * SetLocalConsole must be called before construction and the constructor resets the per-match
 * values.
 */
#include "app/NetworkGameTasks.h"

#include "Network/BitStream.h"
#include "Network/ControllerMessage.h"
#include "Network/ControllerServer.h"
#include "Network/CutsceneKeepAliveMessage.h"
#include "Network/GameplayStatsSync.h"
#include "Network/CutsceneSync.h"
#include "Network/MatchMessages.h"
#include "Network/NetSituationDisplay.h"
#include "Network/NetworkGameHost.h"
#include "Network/OnlineMatchMessages.h"
#include "Network/OnlineTeamManager.h"
#include "Network/OnlineTimeoutManager.h"
#include "Network/PoseCompression.h"
#include "Network/VoiceChat.h"
#include "platform/host/HostConfig.h"
#include "Network/ServerControllerMessage.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/SkeletonFileCache.h"
#include "app/CameraTask.h"
#include "render/Camera.h"
#include "foundation/XmlFile.h"
#include "match/CharacterModel.h"
#include "match/MatchQuery.h"
#include "match/MatchQueryCache.h"
#include "match/PadInputState.h"
#include "presentation/camera/ActiveCameraState.h"
#include "sound/GameSfxModule.h"
#include "sound/SoundInterface.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkFrameClock.h"
#include "Network/NetworkGame.h"
#include "Network/ReplayMessage.h"
#include "Network/SnapshotBuffer.h"
#include "Network/netinterface/TPGASInterface.h"
#include "app/GameManager.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/AiBehaviourBases.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "gamedata/MatchAdmin.h"
#include "match/MatchClock.h"
#include "match/MatchDigest.h"
#include "matchai/team/setpieces/GsKickOff.h"
#include "presentation/CutsceneManager.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <strings.h>
#include <vector>

namespace {

// The snapshot's lengths are centimetres; the match engine's metres.
constexpr float kCentimetres = 100.0f;
// Digest lines are written for frame numbers divisible by this (0, 150, 300), so the files of two
// consoles can be matched by frame.
constexpr int kDigestEvery = 150;

// Belongs to whoever passed it to SetDigestOutput and is not closed here; null turns the digest
// off.
std::FILE* s_pDigest = nullptr;
// -1 until SetLocalConsole is called. A value of 2 is passed to the situation display as side 1.
int s_LocalSide = -1;
// Snapshot bodies written or received since the current task was constructed.
int s_Snapshots = 0;
// Frames since the last snapshot body. It stays -1 until the first one, because Update counts only
// from 0 upwards.
long s_SinceSnapshot = -1;
// Holds up to 31 characters, of which the constructor passes on the first 13.
char s_LocalUser[32] = "";
// The clock of the last snapshot this console showed (0:00 before any).
int s_ShownMinutes = 0;
// Set only when the pause was requested here for a time-out, so that Update does not resume a
// pause that has another cause.
bool s_TimeoutPaused = false;
int s_ShownSeconds = 0;
// The control record of the snapshot a client showed last.
NetControlRecord s_ShownControl;

// Not owned. Set by the task's constructor and cleared by its destructor; CaptureMatch and
// SelectCamera reach the cameras through it and manage without it.
GameManager* s_pCameraMatch = nullptr;

// The frame source given to the message manager; without a frame clock it reports frame 0.
int NetworkFrame()
{
    NetworkFrameClock* clock = NetworkFrameClock::GetInstance();
    return clock ? clock->GetFrame() : 0;
}

// The network index of a team's player: side * 26 + his place in the team.
AiPlayer* PlayerOf(AiGame* game, int index)
{
    // Index 30 is side 1, place 4. An index of 52 or more gives side 2 or above and so null, as
    // does a place beyond the end of the team's list.
    const int side = index / 26, place = index % 26;
    AiTeam* team = side < 2 ? game->teams[side] : nullptr;
    return team && place < team->players.size() ? team->players[place] : nullptr;
}

// Hashes the ball's position and flags, the clock, and each person's active flag, ground position
// and heading. Height, joints and ball velocity are left out, so a difference in those does not
// show. Consoles can be compared only if they hash the same fields.
std::uint64_t DigestOf(const ReplayMessage& s)
{
    MatchDigest d;
    for (float v : s.m_Ball.m_Position) d.Add(v);
    d.Add(std::uint32_t(s.m_Ball.m_Flags));
    d.Add(std::uint32_t(s.m_Situation.m_Clock));
    for (const NetEntityState& p : s.m_Persons) {
        d.Add(std::uint32_t(p.m_Active));
        // An inactive person adds just his flag, so old values left in an unused record cannot
        // change the digest.
        if (!p.m_Active) continue;
        d.Add(p.m_Position[0]);
        d.Add(p.m_Position[2]);
        d.Add(p.m_Heading);
    }
    return d.Value();
}

// A joint's rotation with its rows made unit length (the skeleton's scale
// taken out).
Vec4 UnitRotationOf(const Matrix44& m)
{
    // Works on a copy, since the caller's matrix still carries the scale that later joints may
    // need.
    Matrix44 unit = m;
    for (int r = 0; r < 3; ++r) {
        const float length = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
        // A row (0, 2, 0) becomes (0, 1, 0). A row of zero length takes the identity's row
        // instead, which avoids a division by zero.
        for (int c = 0; c < 3; ++c) unit.m[r][c] = length > 0.0f ? m.m[r][c] / length : (r == c ? 1.0f : 0.0f);
    }
    return Matrix44Vu0::ToQuaternion(unit);
}

// The serving console: each joint's rotation against its parent's, from the
// model-space matrices the person's skeleton was posed with this frame.
void CaptureJoints(const IAL0_AnimatedSkeleton* skeleton, NetEntityState& record)
{
    // Cleared before the early return, so a person without a posed skeleton, or with fewer joints
    // than the record, does not keep rotations from an earlier capture.
    for (NetQuat& q : record.m_Joints) q = NetQuat{};
    if (!skeleton || !skeleton->hierarchy || skeleton->joints.count == 0) return;
    const Matrix44* model = skeleton->CurrentMatrices();
    const std::uint32_t count = skeleton->joints.count;
    // Joint 0 is not captured and keeps the default rotation; ApplyJoints starts at 1 for the same
    // reason. The loop stops at the shorter of the skeleton and the record.
    for (std::uint32_t j = 1; j < count && j < std::uint32_t(NetEntityState::kJoints); ++j) {
        const std::uint32_t parent = skeleton->joints.Parent(j);
        Matrix44 local = model[j];
        // A joint whose parent index is out of range has no parent to be taken against, so its
        // model-space rotation is used as it stands.
        if (parent < count) {
            Matrix44 inverse;
            Matrix44 parentUnit = model[parent];
            const Vec4 pq = UnitRotationOf(parentUnit);
            // The parent is rebuilt from its unit quaternion because InverseRigid holds only for a
            // matrix without scale.
            Matrix44Vu0::FromQuaternion(parentUnit, pq);
            Matrix44Vu0::InverseRigid(inverse, parentUnit);
            // Translation sits in row 3, so a model matrix is local times parent, and local is
            // model times the parent's inverse. Swapping the two factors would give a different
            // rotation.
            Matrix44Vu0::Multiply(local, model[j], inverse);
        }
        const Vec4 q = UnitRotationOf(local);
        record.m_Joints[j] = NetQuat{q.x, q.y, q.z, q.w};
    }
}

// A client: the received joint rotations pose the person's skeleton (each
// joint keeps its rest offset from its parent), then his model is posed
// around them at his shown place.
void ApplyJoints(const NetEntityState& record, AiPlayer* player)
{
    // Expects the player's position and facing to be set already, since the Pose call at the end
    // places the model by them.
    CharacterModel* model = player->model;
    IAL0_AnimatedSkeleton* skeleton = model ? model->GetSkeleton() : nullptr;
    if (!skeleton || !skeleton->hierarchy || skeleton->joints.count == 0) return;
    const SkeletonHierarchy& h = *skeleton->hierarchy;
    const std::uint32_t count = skeleton->joints.count;
    for (std::uint32_t j = 1; j < count && j < std::uint32_t(NetEntityState::kJoints); ++j) {
        const NetQuat& q = record.m_Joints[j];
        Matrix44 local;
        Matrix44Vu0::FromQuaternion(local, Vec4{q.x, q.y, q.z, q.w});
        const Matrix44& rest = h.joints.matrices[j];
        // The record carries rotations only. The offset from the parent comes from this console's
        // own rest matrix, and the scale that UnitRotationOf took out of the rotations is applied
        // to that offset here.
        local.m[3][0] = rest.m[3][0] * skeleton->scale;
        local.m[3][1] = rest.m[3][1] * skeleton->scale;
        local.m[3][2] = rest.m[3][2] * skeleton->scale;
        local.m[3][3] = 1.0f;
        skeleton->SetJointMatrix(int(j), local);
    }
    // Comes after the loop, so that the model is posed once from the full set of joint matrices
    // and not from a half-updated one.
    model->Pose();
}

// Writes one line of the decimal frame number and 16 hexadecimal digits.
void WriteDigest(const ReplayMessage& s)
{
    if (s_pDigest && s.m_Frame % kDigestEvery == 0)
        std::fprintf(s_pDigest, "%d %016llx\n", s.m_Frame, static_cast<unsigned long long>(DigestOf(s)));
}

// Whether a person is on the match's lens, and how far from it (squared
// centimetres); without a lens everyone is out of view and far.
void ViewOfCamera(const Camera* lens, const Vec4& place, ReplayMessage::PersonView& view)
{
    // The defaults come first so that the return without a lens leaves a complete view. The
    // distance 1e9 is in squared centimetres, which is about 316 metres.
    view.inView = 0;
    view.cameraDistance = 1e9f;
    if (!lens) return;
    // His middle, a metre above the ground.
    const Vec4 middle{place.x * kCentimetres, place.y * kCentimetres + kCentimetres, place.z * kCentimetres, 1.0f};
    // The lens position is already in centimetres, so only the person's place is scaled.
    const float dx = middle.x - lens->position.x, dy = middle.y - lens->position.y, dz = middle.z - lens->position.z;
    view.cameraDistance = dx * dx + dy * dy + dz * dz;
    float px = 0.0f, py = 0.0f;
    view.inView = lens->WorldToScreen(middle, &px, &py) ? 1 : 0;
}

// The serving console: the match as it stands, every frame.
void CaptureMatch(ReplayMessage& snapshot)
{
    // Without a game the snapshot is left untouched.
    AiGame* game = gAiGame;
    if (!game) return;
    const CameraTask* cameras = s_pCameraMatch ? s_pCameraMatch->GetCameraTask() : nullptr;
    const Camera* lens = cameras ? cameras->GetCurrentLens() : nullptr;
    for (int i = 0; i < ReplayMessage::kPersons; ++i) {
        NetEntityState& record = snapshot.m_Persons[i];
        ReplayMessage::PersonView& view = snapshot.m_Views[i];
        // Persons from kPlayers upwards have no player in the engine, so they take the branch
        // below and are sent as inactive.
        AiPlayer* player = i < ReplayMessage::kPlayers ? PlayerOf(game, i) : nullptr;
        if (!player) {
            // Both the record and the view are cleared, since the snapshot may still hold a player
            // who was in this place before.
            record.Clear();
            view = ReplayMessage::PersonView{};
            continue;
        }
        record.m_Active = 1;
        record.m_Index = std::uint8_t(i);
        // A player at 52.5 metres is stored as 5250.
        record.m_Position[0] = player->position.x * kCentimetres;
        record.m_Position[1] = player->position.y * kCentimetres;
        record.m_Position[2] = player->position.z * kCentimetres;
        record.m_Position[3] = 1.0f;
        // The angle runs from the x axis towards z: facing (0, 0, 1) gives a quarter turn.
        // ApplyToMatch reverses it with the cosine for x and the sine for z, so the two have to
        // change together.
        record.m_Heading = std::atan2(player->facing.z, player->facing.x);
        CaptureJoints(player->GetModelSkeleton(), record);
        const Vec4 ball = game->GetBallPosition();
        // Measured along the ground and left squared: 3 metres off in x and 4 in z gives 300 * 300
        // + 400 * 400 = 250,000.
        const float dx = (player->position.x - ball.x) * kCentimetres;
        const float dz = (player->position.z - ball.z) * kCentimetres;
        view.hasEntity = 1;
        view.wantsDetail = 0;
        view.ballDistance = dx * dx + dz * dz;
        ViewOfCamera(lens, player->position, view);
    }
    const Vec4 ball = game->GetBallPosition();
    const Vec4 velocity = game->GetBallVelocity();
    snapshot.m_Ball.m_Position[0] = ball.x * kCentimetres;
    snapshot.m_Ball.m_Position[1] = ball.y * kCentimetres;
    snapshot.m_Ball.m_Position[2] = ball.z * kCentimetres;
    snapshot.m_Ball.m_Velocity[0] = velocity.x * kCentimetres;
    snapshot.m_Ball.m_Velocity[1] = velocity.y * kCentimetres;
    snapshot.m_Ball.m_Velocity[2] = velocity.z * kCentimetres;
    // Who each game slot's pad controls, and whether a set piece is under way.
    snapshot.m_Control = NetControlRecord{};
    // The pad index is checked against 0 to 7 because it indexes the eight slots. A slot whose pad
    // controls nobody keeps the default set just above, and if two players share a pad the later
    // index wins.
    for (int i = 0; i < ReplayMessage::kPlayers; ++i)
        if (const AiPlayer* p = PlayerOf(game, i); p && p->pad && p->pad->padIndex >= 0 && p->pad->padIndex < 8)
            snapshot.m_Control.m_SlotPlayer[p->pad->padIndex] = std::uint8_t(i);
    snapshot.m_Situation.m_Flags = MatchQuery::IsSetPiece() ? 1 : 0;
    // Without a match clock the packed clock keeps whatever the snapshot held before.
    if (const MatchClock* clock = MatchClock::Instance())
        snapshot.m_Situation.m_Clock = ReplayMessage::PackClock(clock->minutes, clock->seconds, gMatchAdmin.m_Period,
                                                                clock->timeUp != 0, false, false);
}

// A client: the shown snapshot goes into the match.
void ApplyToMatch(const ReplayMessage& snapshot)
{
    AiGame* game = gAiGame;
    if (!game) return;
    for (int i = 0; i < ReplayMessage::kPlayers; ++i) {
        const NetEntityState& record = snapshot.m_Persons[i];
        AiPlayer* player = PlayerOf(game, i);
        // An inactive record leaves the engine's player where he was.
        if (!player || !record.m_Active) continue;
        // Position and facing are set before ApplyJoints, which poses the model around them. The
        // height is not taken from the record, so the player keeps the engine's own y.
        player->position.x = record.m_Position[0] / kCentimetres;
        player->position.z = record.m_Position[2] / kCentimetres;
        player->facing = Vec4{std::cos(record.m_Heading), 0.0f, std::sin(record.m_Heading), 1.0f};
        ApplyJoints(record, player);
    }
    // The ball is placed by position alone; the velocity in the snapshot is not applied.
    if (game->ball)
        game->ball->PlaceAt(Vec4{snapshot.m_Ball.m_Position[0] / kCentimetres,
                                 snapshot.m_Ball.m_Position[1] / kCentimetres,
                                 snapshot.m_Ball.m_Position[2] / kCentimetres, 1.0f});
    // Kept after the snapshot is gone, because EntitySlot answers from it on a client.
    s_ShownControl = snapshot.m_Control;
    NetSituationDisplay::Get().Apply(snapshot.m_Situation, s_LocalSide == 2 ? 1 : s_LocalSide);
    // Remembered apart from the match clock so that RestartAfterRoleChange can put this time back
    // if this console takes over serving.
    s_ShownMinutes = snapshot.m_Situation.Minutes();
    s_ShownSeconds = snapshot.m_Situation.Seconds();
    if (MatchClock* clock = MatchClock::Instance()) {
        clock->minutes = s_ShownMinutes;
        clock->seconds = s_ShownSeconds;
    }
}

// The network game's calls into this match.
int EntityIndexOfModel(const void* model)
{
    // 63 stands for no entity. Callers compare the result with kPlayers before using it, as
    // TakerAim does.
    AiGame* game = gAiGame;
    if (!game || !model) return 63;
    for (int i = 0; i < ReplayMessage::kPlayers; ++i)
        if (const AiPlayer* p = PlayerOf(game, i); p && p->model == model) return i;
    return 63;
}

// The reverse of EntityIndexOfModel: an index out of range, such as 63, or an empty place gives
// null.
const void* ModelOfEntity(int index)
{
    AiGame* game = gAiGame;
    const AiPlayer* p = game && index >= 0 && index < ReplayMessage::kPlayers ? PlayerOf(game, index) : nullptr;
    return p ? p->model : nullptr;
}

// The three outputs are always written, so the pointers must not be null. Kind 0 with zeros means
// that the model is not a set-piece taker; corners and free kicks set the kind but leave both
// values at zero.
void TakerAim(const void* model, int* kind, float* first, float* second)
{
    const int index = EntityIndexOfModel(model);
    const AiPlayer* p = gAiGame && index < ReplayMessage::kPlayers ? PlayerOf(gAiGame, index) : nullptr;
    const AiObject* role = p ? p->role : nullptr;
    *kind = 0;
    *first = *second = 0.0f;
    if (!role) return;
    if (IsA(role, AiClassId::PRCORNERTAKER)) *kind = 1;
    if (IsA(role, AiClassId::PRFREEKICKTAKER)) *kind = 2;
    if (IsA(role, AiClassId::PRPENALTYTAKER)) {
        // The meter's zone and speed of an ordinary taker.
        *kind = 3;
        *first = *second = 0.5f;
    }
}

// The slot whose pad controls an entity, or -1. The serving console reads the live pad, while a
// client searches the control record it showed last: if slot 2 holds 30, EntitySlot(30) returns 2.
int EntitySlot(int index)
{
    if (gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER]) {
        const AiPlayer* p = gAiGame ? PlayerOf(gAiGame, index) : nullptr;
        return p && p->pad ? p->pad->padIndex : -1;
    }
    for (int slot = 0; slot < 8; ++slot)
        if (s_ShownControl.m_SlotPlayer[slot] == index) return slot;
    return -1;
}

bool IsSetPiece() { return MatchQuery::IsSetPiece(); }

// The players' energy by squad place, for the energy message.
bool PlaceEnergy(int side, int place, float* energy)
{
    // The side is used before anything is checked, so it must be a valid team. The energy is
    // written only when the result is true; an empty place or a player sent off leaves it
    // unchanged.
    const TeamManager& team = gMatchManager.GetTeamManager(side);
    if (place < 0 || place >= TeamManager::kSquadSize) return false;
    const TeamManager::SquadEntry& entry = team.GetSquadEntry(place);
    if (entry.m_PlayerId < 0 || team.IsPlayerSentOff(place)) return false;
    *energy = MatchQuery::GetPlayerEnergy(side, static_cast<short>(entry.m_PlayerId));
    return true;
}

void SetPlaceEnergy(int side, int place, float energy)
{
    // The current energy is read only for the checks PlaceEnergy makes, so that an empty place or
    // a sent-off player is not written to; the value itself is dropped.
    float current = 0.0f;
    if (!PlaceEnergy(side, place, &current)) return;
    MatchQuery::SetPlayerEnergy(side, static_cast<short>(gMatchManager.GetTeamManager(side).GetSquadEntry(place).m_PlayerId), energy);
}

// With group set, kind 0 empties the target list and kinds 1 to 3 add a character to it, so a
// group is sent as one call of kind 0 followed by one call per character. Any other call resets
// the camera and sets a single target. The position is read only for kind 5, so it may be null for
// the rest.
void CameraTarget(int kind, int group, const void* model, int value, const float* position)
{
    ActiveCameraState* camera = ActiveCameraState::Instance();
    if (!camera) return;
    // The cast is unchecked: the pointer has to be a CharacterModel, such as ModelOfEntity
    // returns.
    auto* character = static_cast<CharacterModel*>(const_cast<void*>(model));
    if (kind == 0 && group) {
        camera->ResetTargets();
    } else if (kind >= 1 && kind <= 3 && group) {
        camera->AddTargetEntity(character);
    } else {
        camera->Reset();
        if (kind == 0) camera->Cut();
        if (kind >= 1 && kind <= 3) camera->SetTargetEntity(character, kind);
        if (kind == 4) camera->SetIncidentTarget();
        if (kind == 5) camera->SetTargetPoint(Vec4{position[0], position[1], position[2], 1.0f});
        // Only the lowest bit chooses the goal, so 3 selects goal 1.
        if (kind == 6) camera->SetGoalTarget(value & 1);
    }
    camera->Update();
}


// The last argument is ignored. The two modes are narrowed to a byte, so they must lie between 0
// and 255.
void SelectCamera(int choice, int first, int second, int)
{
    CameraTask* cameras = s_pCameraMatch ? s_pCameraMatch->GetCameraTask() : nullptr;
    if (!cameras) return;
    cameras->ResetCameras(false);
    CameraSettings settings;
    settings.cameraId = choice;
    settings.positionMode = std::uint8_t(first);
    settings.panMode = std::uint8_t(second);
    cameras->SelectCameraWithSettings(settings);
}

// Returns the manager's raw state, or 0 when there is no cutscene manager.
int CutsceneState()
{
    const CutsceneManager* cutscenes = CutsceneManager::Instance();
    return cutscenes ? cutscenes->GetState() : 0;
}

void CutsceneRequest(int id, bool queued)
{
    if (CutsceneManager* cutscenes = CutsceneManager::Instance()) {
        if (queued)
            cutscenes->Queue(id);
        else
            cutscenes->Request(id);
        // Instant replays are blocked for a queued cutscene as well as for an immediate one;
        // nothing here lifts the block.
        cutscenes->BlockInstantReplays(true);
    }
}

void CutsceneStart()
{
    if (CutsceneManager* cutscenes = CutsceneManager::Instance()) cutscenes->Start();
}

void CutsceneEnd()
{
    if (CutsceneManager* cutscenes = CutsceneManager::Instance()) cutscenes->End();
}

void LeaveWaitMenu()
{
    if (NetworkGameHost::IsInGameMenuOpen()) NetworkGameHost::LeaveInGameMenu();
}

void LogNetworkLine(const char* word, const char* text)
{
    // The text goes through "%s", so a percent sign in a message or user name is not read as a
    // format.
    if (GameManager* match = GameManager::Current()) match->GetLog().Write(word, "%s", text);
}

// Turns a name from the sound list into an effect index, ignoring case; -1 means there is no such
// effect.
int EffectOfName(const char* name)
{
    for (int i = 0; i < GameSfx::kEffects; ++i)
        if (strcasecmp(GameSfx::EffectName(i), name) == 0) return i;
    return -1;
}

// The effects a serving console has its clients play.
void LoadNetworkSounds()
{
    XmlFile file("network/NetworkSounds.xml");
    if (!SoundMessage::LoadSoundList(file.RootNode(), &EffectOfName))
        kvoPrintf("Network: \"network/NetworkSounds.xml\" cannot be read; no sounds are sent\n");
}

// The pose-compression table: the data file's levels over the rest angles
// of the first player's skeleton (the identity without one). The rest angles
// only give the values of the angles not sent, so every console reads each
// level's records alike whatever its skeletons.
void LoadPoseCompression()
{
    PoseCompression& table = PoseCompression::Get();
    // The table is loaded once and kept for later matches, so the rest angles stay those of the
    // first match that loaded it.
    if (table.IsLoaded()) return;
    NetQuat rest[PoseCompression::kJoints];
    const AiPlayer* first = gAiGame ? PlayerOf(gAiGame, 0) : nullptr;
    const IAL0_AnimatedSkeleton* skeleton = first ? first->GetModelSkeleton() : nullptr;
    // Entry j of the table is skeleton joint j + 1, because joint 0 is not sent: entry 0 reads
    // restPoses[1]. Joints beyond the skeleton's rest poses keep the default rotation.
    if (skeleton && skeleton->hierarchy)
        for (int j = 0; j < PoseCompression::kJoints; ++j)
            if (std::uint32_t(j + 1) < skeleton->hierarchy->restPoseCount) {
                const Vec4& r = skeleton->hierarchy->restPoses[j + 1].rotation;
                rest[j] = NetQuat{r.x, r.y, r.z, r.w};
            }
    XmlFile file("network/player_compression_lods.xml");
    if (!file.RootNode())
        kvoPrintf("Network: \"network/player_compression_lods.xml\" cannot be read; poses are not sent\n");
    table.Load(rest, file.RootNode());
    kvoPrintf("Network: pose records of %d %d %d %d %d %d bytes\n", table.RecordBytes(0), table.RecordBytes(1),
              table.RecordBytes(2), table.RecordBytes(3), table.RecordBytes(4), table.RecordBytes(5));
}

// After a change of the serving console play restarts here: the clock this
// console showed last, the ends of the period being played, and a kick-off
// by the side behind (home when level).
void RestartAfterRoleChange(MatchLog& log)
{
    AiGame* game = gAiGame;
    if (!game) return;
    const int period = gMatchAdmin.m_Period;
    // A client's engine stood still since the kick-off: the ends of the
    // second halves are still those of the first.
    if (period == 2 || period == 5 || period == 7)
        for (AiTeam* team : game->teams)
            if (team) {
                // The thirds are refreshed after the swap so that they are worked out from the new
                // ends.
                team->SwapEnds();
                team->RefreshThirds();
            }
    AiManager::RestartPeriod(game);
    // Set after RestartPeriod, so that whatever the restart does to the clock is replaced by the
    // time last shown.
    if (MatchClock* clock = MatchClock::Instance()) clock->SetDisplayed(s_ShownMinutes, s_ShownSeconds);
    // Home 2, away 1 gives 1, the away side; home 1, away 1 gives 0, the home side.
    const int behind = gMatchAdmin.m_AwayGoals < gMatchAdmin.m_HomeGoals ? 1 : 0;
    // The kick-off takes its side from the period and the first kick-off
    // team: that team is set for the moment so that the side behind kicks off.
    const int firstKickOff = game->kickOffTeam;
    // KickOffSide is asked who would kick off this period if the side behind had taken the first
    // kick-off. If the answer is that side, it is set as the first; otherwise the other side is.
    // With side 1 behind and an answer of 0, kickOffTeam becomes 0, which makes side 1 kick off
    // now.
    game->kickOffTeam = GsKickOff::KickOffSide(-1, 0, period, behind) == behind ? behind : 1 - behind;
    AiObject* made = AiClassRegistry::Create(AiClassId::GSKICKOFF, game);
    // Create returns a general object, so its class is checked before the cast. If nothing
    // suitable was made, the current game state stays.
    if (made && IsA(made, AiClassId::GAMESTATE)) static_cast<AiGameState*>(made)->MakeCurrent();
    // Put back once the kick-off state has been made, because the kick-offs of later periods are
    // worked out from the true first team.
    game->kickOffTeam = firstKickOff;
    log.Write("NETRESTART", "%d:%02d kick-off %d period %d", s_ShownMinutes, s_ShownSeconds, behind, period);
}

// The serving console's digest: the body it wrote, read back; a client's:
// the body it received.
void OnSnapshotWritten(const std::uint8_t* body, int length, int frame)
{
    // Counted before the digest test, so the snapshot figures are kept whether or not a digest is
    // being written.
    ++s_Snapshots;
    s_SinceSnapshot = 0;
    if (!s_pDigest || frame % kDigestEvery != 0) return;
    // Decoding the bytes gives the serving console the same rounded values a client reads from
    // them. Hashing the live snapshot could give another digest for the same match. The object is
    // static, so it must be reset before each use.
    static ReplayMessage decoded;
    decoded.ResetSnapshot();
    BitStream stream(const_cast<std::uint8_t*>(body), length);
    if (!decoded.Decode(stream, false)) return;
    // WriteDigest tests and prints this number, so it is set from the argument before the call.
    decoded.m_Frame = frame;
    WriteDigest(decoded);
}

// A pad record refused on the serving console.
void LogRefusedRecord(int slot, int sender)
{
    if (GameManager* match = GameManager::Current())
        match->GetLog().Write("NETREFUSE", "pads slot %d from %d", slot, sender);
}

// A client's log hears of goals from the serving console's figures.
// A sending-off judged by the serving console's match goes to the clients'
// team managers.
void OnIncidentForTeams(const void* record)
{
    // Incidents are passed on whatever their decision is; nothing is filtered here.
    const auto* report = static_cast<const IncidentReport*>(record);
    if (report != nullptr) OnlineTeamManager::OnPlayerEvent(report->teamIndex, report->decision, report->playerId);
}

// Adding and removing build the handler from the same function, which is how the list can find the
// entry again. The constructor's add needs the destructor's remove, or incidents would still be
// reported after the network match has ended.
void SubscribeTeamIncidents(bool remove)
{
    StorableHandler handler;
    StorableHandlerMaker::ConstructFunctionHandler(handler, &OnIncidentForTeams);
    if (remove)
        HandlerList::Remove(gEventManager.m_IncidentEvents, handler);
    else
        HandlerList::Add(gEventManager.m_IncidentEvents, handler);
}

void LogReceivedGoal(int side, int home, int away)
{
    if (GameManager* match = GameManager::Current())
        match->GetLog().Write("GOAL", "%d received score %d-%d", side, home, away);
}

}  // namespace

void NetworkGameStartOfFrameTask::SetDigestOutput(std::FILE* out) { s_pDigest = out; }

int NetworkGameStartOfFrameTask::GetSnapshotCount() { return s_Snapshots; }
long NetworkGameStartOfFrameTask::GetFramesSinceSnapshot() { return s_SinceSnapshot; }
int NetworkGameStartOfFrameTask::GetOwnClientId()
{
    return gpNetwork && gpNetwork->GetMigration() ? gpNetwork->GetMigration()->GetOwnId() : 0;
}
int NetworkGameStartOfFrameTask::GetInputCount() { return ControllerMessage::ms_Records; }
// Adds up three separate counts: pad records refused, messages refused by the manager, and
// messages the transport had from strangers. A part whose object does not exist counts as 0.
int NetworkGameStartOfFrameTask::GetRefusedCount()
{
    const NetMessageManager* messages = NetMessageManager::GetInstance();
    const TPGASInterface* transport = gpNetwork ? gpNetwork->GetTransport() : nullptr;
    return ControllerMessage::ms_Refused + (messages ? messages->GetRefusedCount() : 0) +
           (transport ? transport->GetStrangerMessages() : 0);
}

// The name is copied, so the caller's text need not outlive the call; null becomes an empty name.
// The constructor reads both values, so a later call does not change what the running task has
// registered.
void NetworkGameStartOfFrameTask::SetLocalConsole(int side, const char* user)
{
    s_LocalSide = side;
    std::snprintf(s_LocalUser, sizeof s_LocalUser, "%s", user ? user : "");
}

NetworkGameStartOfFrameTask::NetworkGameStartOfFrameTask(GameManager* match, std::uint32_t currentBits)
    : Task(currentBits, kMask), m_pMatch(match)
{
    kvoPrintf("NetworkGameStartOfFrameTask::NetworkGameStartOfFrameTask\n");
    // These are statics, so a second match would otherwise start with the counts and clock of the
    // one before.
    s_Snapshots = 0;
    s_SinceSnapshot = -1;
    s_ShownMinutes = s_ShownSeconds = 0;
    // An existing network is reused, but the destructor deletes it either way, so ownership passes
    // to this task.
    if (!gpNetwork) gpNetwork = new Network;
    NetClientInfo info;
    info.m_Side = s_LocalSide;
    std::snprintf(info.m_UserName, sizeof info.m_UserName, "%.13s", s_LocalUser);
    gpNetwork->GetMigration()->SetLocalConsole(info, false);
    NetworkGame::ControllerServer::CreateLocalSlotList();
    NetworkGame::ControllerServer::CreateRemoteInputHistory();
    if (!NetworkFrameClock::GetInstance()) NetworkFrameClock::Create();
    NetMessageManager* messages = NetMessageManager::GetInstance();
    if (!messages) messages = NetMessageManager::Create();
    messages->SetFrameSource(&NetworkFrame);
    ReplayMessage::InstallAndRegister(*messages);
    GameplayStatsUpdateMessage::InstallAndRegister(*messages);
    ControllerMessage::InstallAndRegister(*messages);
    CutsceneKeepAliveMessage::InstallAndRegister(*messages);
    ServerControllerMessage::InstallAndRegister(*messages);
    NetworkGame::InstallMatchMessages(*messages);
    LoadNetworkSounds();
    LoadPoseCompression();
    CutsceneSync::Get().Reset();
    s_pCameraMatch = match;
    s_ShownControl = NetControlRecord{};
    // The network code reaches the engine only through this table of calls, which the destructor
    // replaces with an empty one.
    NetworkGame::MatchCalls calls;
    calls.entityIndexOfModel = &EntityIndexOfModel;
    calls.modelOfEntity = &ModelOfEntity;
    calls.takerAim = &TakerAim;
    calls.cameraTarget = &CameraTarget;
    calls.selectCamera = &SelectCamera;
    calls.cutsceneState = &CutsceneState;
    calls.cutsceneRequest = &CutsceneRequest;
    calls.cutsceneStart = &CutsceneStart;
    calls.cutsceneEnd = &CutsceneEnd;
    calls.isSetPiece = &IsSetPiece;
    calls.entitySlot = &EntitySlot;
    calls.leaveWaitMenu = &LeaveWaitMenu;
    calls.placeEnergy = &PlaceEnergy;
    calls.setPlaceEnergy = &SetPlaceEnergy;
    NetworkGame::SetMatchCalls(calls);
    NetworkGame::SetLogSink(&LogNetworkLine);
    ControllerMessage::ms_Records = ControllerMessage::ms_Refused = 0;
    ControllerMessage::ms_OnRefused = &LogRefusedRecord;
    GameplayStatsUpdateMessage::ms_OnGoal = &LogReceivedGoal;
    ReplayMessage::ms_CutToggle = 0;
    // The serving console's capture, the client's apply and the digest are attached before the
    // snapshot buffer and the manager are created.
    ReplayMessage::ms_Hooks.capture = &CaptureMatch;
    ReplayMessage::ms_Hooks.apply = &ApplyToMatch;
    ReplayMessage::ms_Hooks.written = &OnSnapshotWritten;
    SnapshotBuffer::Create();
    NetworkGame::Manager::Create();
    OnlineTimeoutManager::Create();
    SubscribeTeamIncidents(false);
    s_TimeoutPaused = false;
    VoiceControlMessage::ms_Talk = VoiceTalkState{};
    VoiceControlMessage::ms_Talk.Reset();
    const HostConfig& host = GetHostConfig();
    // The files named on the command line, else the window's own capture
    // and playback (none without a window).
    if (!host.headsetIn.empty())
        lgAudUseFileDevice(host.headsetIn, host.headsetOut, host.headsetScript);
    else
        lgAudUseHostDevice();
    VoiceChat::Get().Initialise();
}

NetworkGameStartOfFrameTask::~NetworkGameStartOfFrameTask()
{
    // The hooks and calls into the match are detached first, so that the disconnection and
    // destruction below cannot reach back into it.
    ReplayMessage::ms_Hooks = ReplayMessage::Hooks{};
    NetworkGame::SetMatchCalls(NetworkGame::MatchCalls{});
    NetworkGame::SetLogSink(nullptr);
    s_pCameraMatch = nullptr;
    GameplayStatsUpdateMessage::ms_OnGoal = nullptr;
    ControllerMessage::ms_OnRefused = nullptr;
    if (NetworkGame::Manager* manager = NetworkGame::Manager::GetInstance()) {
        // The disconnection is skipped when the manager has already quit. It has to come while
        // both the manager and the network still exist.
        if (!manager->m_QuitDone && gpNetwork) gpNetwork->ForceDisconnect();
    }
    VoiceChat::Get().Shutdown();
    VoiceControlMessage::ms_Talk.Reset();
    if (OnlineTimeoutManager* timeouts = OnlineTimeoutManager::Instance()) timeouts->ClearAll();
    SubscribeTeamIncidents(true);
    OnlineTimeoutManager::Destroy();
    NetworkGame::Manager::Destroy();
    SnapshotBuffer::Destroy();
    NetworkGame::ControllerServer::DestroyLocalSlotList();
    NetworkGame::ControllerServer::DestroyRemoteInputHistory();
    NetMessageManager::Destroy();
    NetworkFrameClock::Destroy();
    delete gpNetwork;
    // Cleared because the constructor and the static getters test this pointer to tell whether a
    // network exists.
    gpNetwork = nullptr;
}

void NetworkGameStartOfFrameTask::Update()
{
    // Counts up from the 0 that OnSnapshotWritten sets; before the first snapshot it stays at -1.
    if (s_SinceSnapshot >= 0) ++s_SinceSnapshot;
    NetworkGame::Manager* manager = NetworkGame::Manager::GetInstance();
    if (!manager) return;
    if (const CutsceneManager* cutscenes = CutsceneManager::Instance())
        manager->m_CutscenePlaying = cutscenes->GetState() == 5 ? 1 : 0;
    // The pending restart is taken last in the condition, so while play is suspended it is not
    // asked for and remains for a later frame.
    if (m_pMatch && AiManager::gSuspended == 0 && manager->TakePendingRestart()) RestartAfterRoleChange(m_pMatch->GetLog());
    // The result is a game state to move to, or 0 for no change. The play state means that this
    // console now serves; any other is logged as a client's.
    const std::uint32_t request = manager->StartOfFrame(m_pMatch ? m_pMatch->GetState() : 0);
    if (request != 0 && m_pMatch) {
        m_pMatch->RequestState(request);
        m_pMatch->GetLog().Write("NETROLE", "%s", request == GAMESTATE_PLAY ? "serving" : "client");
    }
    // A time-out's pause: the serving console pauses play while one is asked
    // for and resumes what it paused; the clients follow its game state.
    if (m_pMatch && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER]) {
        const std::uint32_t state = m_pMatch->GetState();
        // If the match is not in play when the time-out is asked for, nothing is marked, and the
        // test is made again each frame until play can be paused.
        if (manager->m_TimeoutPauseRequested && !s_TimeoutPaused && (state & GAMESTATE_PLAY) != 0) {
            s_TimeoutPaused = true;
            m_pMatch->RequestState(GAMESTATE_PAUSED);
            m_pMatch->GetLog().Write("NETPAUSE", "time-out");
        } else if (!manager->m_TimeoutPauseRequested && s_TimeoutPaused) {
            s_TimeoutPaused = false;
            // Play resumes only if the match is still paused. If it has moved to another state
            // meanwhile, that state is left alone and only the mark is cleared.
            if ((state & GAMESTATE_PAUSED) != 0) m_pMatch->RequestState(GAMESTATE_PLAY);
            m_pMatch->GetLog().Write("NETPAUSE", "resumed");
        }
    }
    // The slots that left come as one bit each: a value of 5 logs slots 0 and 2.
    if (m_pMatch)
        if (const int left = manager->TakeSlotsLeft())
            for (int slot = 0; slot < 8; ++slot)
                if ((left >> slot & 1) != 0) m_pMatch->GetLog().Write("NETLEFT", "slot %d", slot);
}

// Uses the start-of-frame task's mask, so a change to kMask affects both tasks.
NetworkGameEndOfFrameTask::NetworkGameEndOfFrameTask(GameManager* match, std::uint32_t currentBits)
    : Task(currentBits, NetworkGameStartOfFrameTask::kMask), m_pMatch(match)
{
    kvoPrintf("NetworkGameEndOfFrameTask::NetworkGameEndOfFrameTask\n");
}

void NetworkGameEndOfFrameTask::Update()
{
    // The serving console's restart taker goes to the clients (the query
    // hands him on in a network match; headless nothing else asks).
    if (gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] && MatchQuery::IsSetPiece())
        MatchQuery::GetSetPieceTakerModel(MatchQueryCache::Instance());
    // Runs after the set-piece query above, so that a taker found this frame is known before the
    // network frame is closed.
    if (NetworkGame::Manager* manager = NetworkGame::Manager::GetInstance())
        manager->EndOfFrame(m_pMatch ? m_pMatch->GetState() : 0);
}
