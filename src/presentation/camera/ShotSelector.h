// The shot selector: given the rigs of a few cameras and what is to be
// filmed, every shot each rig can cut to is scored (distance to the
// subject, facing, focal length and a random share) and the best one is
// made current and remembered, so later choices can avoid repeating it.
#pragma once

#include "presentation/GameCamera.h"
#include "presentation/camera/CameraTypes.h"

#include <cstdint>
#include <vector>

struct ShotChoiceParams {
    enum : std::uint32_t {
        kExcludeUsed = 1u << 0,
        kDistance = 1u << 1,
        kTooNear = 1u << 2,
        kTooFar = 1u << 3,
        kFacing = 1u << 4,
    };
    std::uint32_t flags = kExcludeUsed | kDistance | kTooNear | kTooFar | kFacing;
    float weight = 1.0f;
};

// Where the chosen shot goes: the camera task makes it current.
class ShotSink {
public:
    virtual ~ShotSink() = default;
    virtual void SelectCameraWithSettings(const CameraSettings& settings) = 0;
};

class ShotSelector {
public:
    explicit ShotSelector(ShotSink* sink);
    ~ShotSelector();
    ShotSelector(const ShotSelector&) = delete;
    ShotSelector& operator=(const ShotSelector&) = delete;
    static ShotSelector* Instance() { return ms_pInstance; }

    void AddRig(CameraDynamics* rig);
    void Clear() { m_Rigs.clear(); }
    void ClearHistory() { m_History.clear(); }
    // The chosen shot, already current, or null when no rig offers one.
    const CameraSettings* Choose(const ShotChoiceParams& params, const CameraTargetInfo& now);
    // The shot that films the subject both now and later.
    const CameraSettings* ChooseWithLookahead(const ShotChoiceParams& params, const CameraTargetInfo& now,
                                              const CameraTargetInfo& later);

    std::size_t RigCount() const { return m_Rigs.size(); }
    const std::vector<CameraSettings>& History() const { return m_History; }

    // The scoring terms (tests read them).
    static float DistanceWeight(std::uint32_t flags, float d);
    static float FacingTerm(std::uint32_t flags, const CameraTargetInfo& info, const CameraPose& pose);
    static float FocalTerm(const CameraNeeds& needs, const CameraPose& pose);
    // The lookahead's closest-approach parameter, clamped to [0, 1]; 0 when
    // the summed directions vanish.
    static float LookaheadT(const Vec4& k0, const Vec4& s0, const Vec4& k1, const Vec4& s1);

private:
    struct Candidate {
        CameraDynamics* rig;
        ShotCandidate shot;
        float score;
    };
    void Enumerate(const CameraTargetInfo& info, std::vector<Candidate>& out) const;
    bool Used(const CameraSettings& s) const;
    float RandomTerm() const;
    float Score(const Candidate& c, const CameraTargetInfo& info) const;
    float ScorePair(const Candidate& a, const CameraTargetInfo& now, const Candidate& b,
                    const CameraTargetInfo& later) const;
    const CameraSettings* Apply(const std::vector<Candidate>& list);

    ShotSink* m_pSink;
    std::vector<CameraDynamics*> m_Rigs;
    std::vector<CameraSettings> m_History;
    ShotChoiceParams m_Params;
    static ShotSelector* ms_pInstance;
};
