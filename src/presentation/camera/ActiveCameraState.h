// The camera subject: the one thing every camera looks at (the ball, one to
// four people, a fixed point or the match's incident point), turned every
// frame into a smoothed subject point and, for each evaluation, into the
// target information the rigs read. Centimetres; the match's metres are
// multiplied by 100. One object, made by the camera task.
#pragma once

#include "presentation/camera/CameraTypes.h"

#include <cstdint>

class CharacterModel;

class ActiveCameraState {
public:
    static constexpr int kMaxTargets = 4;
    enum Mode : std::int32_t {
        kBall = 0,
        kTarget = 1,
        kTargetBone18 = 2,
        kTargetBone12 = 3,
        kIncident = 4,
        kPoint = 5,
        kGoal = 6,
        kTargets = 7,
        kTargetsAndBall = 8,
    };

    ActiveCameraState();
    ~ActiveCameraState();
    static ActiveCameraState* Instance() { return ms_pInstance; }

    void ResetTargets();
    void SetTargetPoint(const Vec4& p);
    void SetTargetEntity(CharacterModel* model, int type);
    // A full list keeps its four.
    void AddTargetEntity(CharacterModel* model);
    void SetIncidentTarget();
    void SetVolumeKind(int kind) { m_VolumeKind = kind; }
    void SetGroupMode();
    void SetGoalTarget(int team);
    void SetOrbitPoint(const Vec4& point, const Vec4& orbitAngles, const Vec4& secondPoint);
    bool IsTarget(const CharacterModel* model, bool allSlots) const;

    void UpdateSubject();
    // UpdateSubject, then held on the pitch while an automatic replay runs.
    void Update();
    void ClampToPitch();
    void ResetSmoothing();
    void Reset();
    void StorePrevious();
    void RestorePrevious();
    void Cut();
    void FillTargetInfo(CameraTargetInfo& info) const;

    // What the subject reads of the match process: its game-state bits (the
    // point is not smoothed in an instant replay) and whether the automatic
    // replay runs.
    static void SetGameState(std::uint32_t bits) { ms_GameState = bits; }
    static void SetAutoReplayActive(bool active) { ms_AutoReplayActive = active; }

    // A target's point and box by the volume kind.
    static Vec4 TargetPoint(const CharacterModel* model, int volumeKind);
    static void AddTargetBox(CameraTargetInfo& info, const CharacterModel* model, int volumeKind);
    static void AddBallBox(CameraTargetInfo& info, const Vec4& ball, int volumeKind);

    Vec4 m_Subject{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t m_Mode = kPoint;
    std::int32_t m_TargetCount = 0;
    CharacterModel* m_Targets[kMaxTargets] = {};
    Vec4 m_TargetPoints[kMaxTargets] = {};
    std::int32_t m_MatchIndex = 0;
    Vec4 m_OrbitAngles{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t m_Extra = 0;
    Vec4 m_SecondPoint{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t m_VolumeKind = 8;

    struct Previous {
        Vec4 subject;
        std::int32_t mode, count;
        CharacterModel* targets[kMaxTargets];
        Vec4 targetPoints[kMaxTargets];
        Vec4 orbitAngles;
        std::int32_t extra;
        Vec4 secondPoint;
    } m_Previous{};

    Vec4 m_S1{}, m_S2{};
    std::int32_t m_FramesPerSecond = 50;
    Vec4 m_CutOff{10.0f, 10.0f, 10.0f, 0.0f};
    std::int32_t m_FirstFrame = 1;

private:
    void Smooth();
    static ActiveCameraState* ms_pInstance;
    static std::uint32_t ms_GameState;
    static bool ms_AutoReplayActive;
};
