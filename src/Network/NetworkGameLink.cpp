// The network game's side of the game data's and the match engine's link:
// its pad assignment and network pads, the manager of the running match as
// the link's session, the team-change messages and the time-outs.
#include "Network/CutsceneSync.h"
#include "Network/NetworkGame.h"
#include "Network/OnlineTeamManager.h"
#include "Network/OnlineTimeoutManager.h"
#include "foundation/PadDevice.h"
#include "gamedata/NetworkMatchLink.h"

namespace NetworkGame {

namespace {

// The running manager as the link's session; handed out only while a
// manager exists.
class ManagerSession final : public NetworkMatchLink::Session {
public:
    int GetStartFlag() const override { return Get().m_StartFlag; }
    int GetCutsceneId() const override { return Get().m_CutsceneId; }
    void RecordMatchEnded() override { Get().RecordMatchEnded(); }
    int FindPlayerEntity(int side, short playerId) const override { return Get().FindPlayerEntity(side, playerId); }
    void RefreshEntityFromSnapshot(int entity) override { Get().RefreshEntityFromSnapshot(entity); }
    int GetPlayerEntityIndex(const void* model) const override { return Get().GetPlayerEntityIndex(model); }
    float GetPenaltyMeter() const override { return Get().GetPenaltyMeter(); }
    float GetPenaltyMeterDirection() const override { return Get().GetPenaltyMeterDirection(); }
    void SendPenaltyMeter(float value, float direction) override { Get().SendPenaltyMeter(value, direction); }
    void SetPenaltyMeter(float value) override { Get().SetPenaltyMeter(value); }
    void SetPenaltySyncActive(int active) override { Get().SetPenaltySyncActive(active); }
    void SetSetPieceDirection(const Vec4& direction) override { Get().SetSetPieceDirection(direction); }
    void ReportSetPieceTakerModel(const void* model) override
    {
        Get().ReportSetPieceTakerModel(model);
        Get().SendSetPieceTaker(model);
    }
    void SetCameraMode(int mode) override { Get().SetCameraMode(mode); }
    int GetCameraMode(int ownMode, int cutsceneState) override
    {
        return Get().GetCameraMode(ownMode, cutsceneState);
    }
    void SendDirectorsChoice(int cameraId, int positionMode, int panMode) override
    {
        Get().SendDirectorsChoice(cameraId, positionMode, panMode);
    }
    // Nothing is told of nobody.
    void SendTargetType(const void* model, int kind) override
    {
        if (model != nullptr) Get().SendCameraTarget(kind, 0, Get().GetPlayerEntityIndex(model), 0, nullptr);
    }
    void SendCrowdReaction(int reaction, int side) override { Get().SendCrowdReaction(reaction, side); }
    void OnCutsceneRequest(int id, bool queued) override
    {
        CutsceneSync& sync = CutsceneSync::Get();
        if (queued) return;
        // A cut-scene over without its end told (the manager went idle)
        // ends on the clients before the next one.
        if (!sync.m_Idle) sync.OnCutsceneEnd();
        sync.SetStateId(id);
        sync.FinishEntry();
    }
    void OnCutsceneStart() override { CutsceneMessage::SendStart(); }
    void OnCutsceneEnded() override { CutsceneSync::Get().OnCutsceneEnd(); }
    void ReportFeaturedEntity(int entity) override
    {
        Get().ReportFeaturedEntity(entity);
        // The camera's featured player is the clients' camera focus.
        Get().SetCameraFocusPlayer(entity >= 0 && entity < 63 ? entity : 255);
    }
    void SetLandingMarkerCountdown(int countdown) override { Get().SetLandingMarkerCountdown(countdown); }

private:
    static Manager& Get() { return *Manager::GetInstance(); }
};

ManagerSession s_Session;

NetworkMatchLink::Session* RunningSession() { return Manager::GetInstance() != nullptr ? &s_Session : nullptr; }

const PadDevice* NetworkPad(int pad) { return GetNetworkPad(pad); }

void SendTakerChanges(int side, const short* earlier) { OnlineTeamManager::SendSetPieceTakerChanges(side, earlier); }

const NetworkMatchLink::Calls kCalls = {
    &GetPadTeam,
    &GetPadConfig,
    &GetPadOption,
    &NetworkPad,
    &GetRemoteControllerLatency,
    &SendMenuMessage,
    &RunningSession,
    &OnlineTeamManager::GetSetPieceTakers,
    &SendTakerChanges,
    &OnlineTeamManager::BroadcastPendingSubstitutions,
    &SendOnlineTeamManagerMessage,
    &OnlineTimeoutManager::OnCutsceneEnd,
    &OnlineTimeoutManager::OnDeadBall,
};

}  // namespace

void InstallMatchLink() { NetworkMatchLink::Install(&kCalls); }

}  // namespace NetworkGame
