// A network game for the tests of the game data and the match engine: while
// it lives it is the installed link (gamedata/NetworkMatchLink.h) and keeps
// what the engine tells it; its session runs while `running` is set.
#pragma once

#include "gamedata/NetworkMatchLink.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace testsupport {

// Answers the engine in two ways that meet in one object: kCalls, a table of static functions that
// reach the double through s_Current, and the Session overrides, reached through the pointer
// RunningSession returns. Getters return fixed values or public fields a test can set; what the
// engine sends is kept as a last value, a list or a counter. Only one double may live at a time,
// since s_Current and the installed table are shared.
class NetworkMatchDouble final : public NetworkMatchLink::Session {
public:
    NetworkMatchDouble()
    {
        // Set before the table is installed, because its functions dereference s_Current without a
        // check.
        s_Current = this;
        NetworkMatchLink::Install(&kCalls);
    }
    ~NetworkMatchDouble()
    {
        // The table goes first, so no call can arrive through it once s_Current is null. Null is
        // installed, not a link that was there before.
        NetworkMatchLink::Install(nullptr);
        s_Current = nullptr;
    }
    NetworkMatchDouble(const NetworkMatchDouble&) = delete;
    NetworkMatchDouble& operator=(const NetworkMatchDouble&) = delete;

    struct CameraChoice {
        int camera, positionMode, panMode;
        bool operator==(const CameraChoice&) const = default;
    };
    struct TeamChange {
        int side, kind, index;
        std::vector<std::uint8_t> data;
        bool operator==(const TeamChange&) const = default;
    };

    bool running = true;
    int startFlag = 0;
    int cutsceneId = -1;
    int matchEnded = 0;
    float penaltyValue = 0.0f;
    float penaltyDirection = 1.0f;
    int penaltySent = 0;
    int penaltySyncActive = 0;
    Vec4 setPieceDirection{0.0f, 0.0f, 0.0f, 1.0f};
    const void* setPieceTakerModel = nullptr;
    int featuredEntity = 63;
    int landingMarkerCountdown = 0;
    int latency = 0;
    std::vector<TeamChange> teamChanges;
    int pendingSubstitutionsSent = 0;
    int tacticChangesSent = 0;
    std::vector<int> endedCutscenes;
    int deadBalls = 0;
    // The cameras: the serving console's mode, the mode a client is told,
    // the choices and the framed people told.
    int cameraMode = -2;
    // -2 stands for no mode told, and GetCameraMode then returns the caller's own mode; with 5
    // here, a caller whose own mode is 3 gets 5.
    int toldCameraMode = -2;
    std::vector<CameraChoice> choices;
    std::vector<std::pair<const void*, int>> targets;

    int GetStartFlag() const override { return startFlag; }
    int GetCutsceneId() const override { return cutsceneId; }
    void RecordMatchEnded() override { ++matchEnded; }
    int FindPlayerEntity(int, short) const override { return -1; }
    void RefreshEntityFromSnapshot(int) override {}
    int GetPlayerEntityIndex(const void*) const override { return 63; }
    float GetPenaltyMeter() const override { return penaltyValue; }
    float GetPenaltyMeterDirection() const override { return penaltyDirection; }
    // Writes the fields the getters read, so a sent meter is read back at once. SetPenaltyMeter
    // changes the value alone and is not counted.
    void SendPenaltyMeter(float value, float direction) override
    {
        penaltyValue = value;
        penaltyDirection = direction;
        ++penaltySent;
    }
    void SetPenaltyMeter(float value) override { penaltyValue = value; }
    void SetPenaltySyncActive(int active) override { penaltySyncActive = active; }
    void SetSetPieceDirection(const Vec4& direction) override { setPieceDirection = direction; }
    void ReportSetPieceTakerModel(const void* model) override { setPieceTakerModel = model; }
    void ReportFeaturedEntity(int entity) override { featuredEntity = entity; }
    void SetLandingMarkerCountdown(int countdown) override { landingMarkerCountdown = countdown; }
    void SetCameraMode(int mode) override { cameraMode = mode; }
    int GetCameraMode(int ownMode, int) override { return toldCameraMode == -2 ? ownMode : toldCameraMode; }
    void SendDirectorsChoice(int camera, int positionMode, int panMode) override
    {
        choices.push_back(CameraChoice{camera, positionMode, panMode});
    }
    void SendTargetType(const void* model, int kind) override { targets.emplace_back(model, kind); }

private:
    static inline NetworkMatchDouble* s_Current = nullptr;

    // Reads the flag on every call, so a test can stop and resume the session while the double
    // stays installed.
    static NetworkMatchLink::Session* RunningSession() { return s_Current->running ? s_Current : nullptr; }
    static int Latency(int) { return s_Current->latency; }
    static void PendingSubstitutions() { ++s_Current->pendingSubstitutionsSent; }
    static void TacticChanges(int, const short*) { ++s_Current->tacticChangesSent; }
    static void TeamChangeSent(int side, int kind, int index, const void* data, int length)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Copies the bytes, so the record outlives the caller's buffer. Null data counts as length
        // 0 and leaves an empty vector, whatever length was passed.
        s_Current->teamChanges.push_back(
            TeamChange{side, kind, index, std::vector<std::uint8_t>(bytes, bytes + (data != nullptr ? length : 0))});
    }
    static void CutsceneEnd(int cutsceneId) { s_Current->endedCutscenes.push_back(cutsceneId); }
    static void DeadBall() { ++s_Current->deadBalls; }

    // Matched by position, so the order must follow the members of NetworkMatchLink::Calls. Null
    // entries are calls the double does not provide.
    static constexpr NetworkMatchLink::Calls kCalls = {
        nullptr, nullptr, nullptr, nullptr, &Latency, nullptr, &RunningSession, nullptr,
        &TacticChanges, &PendingSubstitutions, &TeamChangeSent, &CutsceneEnd, &DeadBall,
    };
};

}  // namespace testsupport
