// The ball's body in the match engine. When the ball is launched it
// simulates the whole flight ahead of time (bounces, sliding and rolling
// included) and stores it as samples on a grid of 50 per second, with one
// extra sample at each bounce; every frame it then advances along the
// samples, meeting the goal frames, the stadium's collision volume, the
// players' bodies and the goal nets on the way. Everything that reasons about
// where the ball will be reads the samples through the queries below.
//
// Sample counts follow the match engine's convention: the "sample count" is
// the index of the flight's last sample (0 for a body without a flight), so
// samples 0 to count are valid when count > 0.
#pragma once

#include "match/BallFrameContacts.h"
#include "match/BallLaunch.h"
#include "match/BallPhysics.h"

#include <cstdint>

class CollisionVolume;

// Position of the ball's centre and t: 0 for a sample on the 0.02 s grid,
// the offset of the bounce after the grid sample before it for a bounce
// sample.
struct BallSample {
    float x, y, z, t;
};
static_assert(sizeof(BallSample) == 16, "a sample is four floats");

// The spin at a sample and the body state (the surface in contact: the
// ground while rolling or sliding, none while airborne).
struct BallSpinRecord {
    float x, y, z;
    std::int32_t state;
};

class BallTrajectory : public BallPhysics {
public:
    static constexpr unsigned kSampleCapacity = 800;
    static constexpr unsigned kLastSampleIndex = 799;
    static constexpr unsigned kBounceCapacity = 45;
    // The flight simulation ends at rest once the write index reaches this.
    static constexpr unsigned kWriteLimit = 798;

    // The arrival of a launch with a target, found by the first simulation.
    struct Arrival {
        bool found = false;
        unsigned index = 0;                      // the arrival sample (at most 799)
        Vec4 miss{0.0f, 0.0f, 0.0f, 0.0f};       // target - the arrival point
        float time = -1.0f;                      // height crossings only
    };

    // The body loads the flight models (once for all bodies that exist) and
    // becomes the engine-wide current body.
    BallTrajectory();
    // A body for simulations of its own (searches, tools): it neither holds
    // the flight models nor becomes the current body.
    struct Scratch {};
    explicit BallTrajectory(Scratch);
    ~BallTrajectory() override;
    BallTrajectory(const BallTrajectory&) = delete;
    BallTrajectory& operator=(const BallTrajectory&) = delete;

    static BallTrajectory* GetCurrent() { return ms_pCurrent; }
    void MakeCurrent() { ms_pCurrent = this; }

    // ---- time, steps and sample indices (steps of 0.02 s)
    unsigned StepToSampleIndex(unsigned step) const;
    unsigned SampleIndexToStep(unsigned index) const;
    unsigned SampleIndexAtTime(float time) const;
    float TimeAtSample(unsigned index) const;
    Vec4 GetVelocityAtSample(unsigned index) const;
    // The sample nearest the point (all three coordinates): index -1 and
    // distance 3e20 when the body has no samples.
    void FindClosestSample(const Vec4& point, int& outIndex, float& outDistance) const;
    // FindClosestSample, then index x 0.02 (bounce samples not corrected for);
    // -1 when there are no samples.
    float TimeOfClosestSample(const Vec4& point, float& outTime) const;
    // Raises or lowers the flight's samples so that the sample reaches the
    // height, ramping in from the bounce (or current sample) before it and
    // out towards the next bounce.
    void InterpolateInBounceSegment(unsigned index, float height);

    // ---- the body's own steps
    // Copies the launch and simulates its flight by the launch's kind.
    void StartFlight(const BallLaunch& launch);
    // One frame: along the samples to the next grid sample, meeting what is
    // in the way; contacts start a new flight and are reported.
    void AdvanceFrame();
    // A new ball: random orientation, everything else zero, at rest, no samples.
    void Reset();
    void SetPosition(const Vec4& position);
    // At rest at the position, without samples.
    void PlaceAtRest(const Vec4& position);
    // Empties the samples, the bounce table and the arrival record.
    void ClearSamples();

    const BallSample& GetSample(unsigned index) const { return m_Samples[index < kSampleCapacity ? index : kLastSampleIndex]; }
    Vec4 GetSamplePosition(unsigned index) const;
    const BallSpinRecord& GetSpinRecord(unsigned index) const { return m_Spins[index < kSampleCapacity ? index : kLastSampleIndex]; }
    bool IsBounceSample(unsigned index) const;
    unsigned GetBounceEntryCount() const { return m_BounceCount < kBounceCapacity ? m_BounceCount : kBounceCapacity; }

    // The players' bodies and goal nets the frame step meets (null: none).
    void SetCharacterBodies(BallCharacterBody* const* bodies, int count);
    void SetNetColliders(BallNetCollider* const* nets, int count);
    // What clears the nets' pending contacts when a net met the ball's move
    // but something nearer (a post, a player) took it first (null: none).
    void SetNetContactsClear(void (*clear)()) { m_pClearNetContacts = clear; }

    // ---- trajectory fields, in order
    std::uint32_t m_BounceTable[kBounceCapacity];
    std::uint32_t m_SampleCount = 0;
    std::uint32_t m_BounceCount = 0;
    std::uint32_t m_CurrentSample = 0;
    std::uint32_t m_SampleCapacity = kSampleCapacity;
    BallLaunch m_Launch;
    BallSample m_Samples[kSampleCapacity];
    BallSpinRecord m_Spins[kSampleCapacity];
    BallSample* m_pSampleArray = m_Samples;
    Arrival m_Arrival;
    int m_Following = 0;

    // ---- frame-contact state
    // The woodwork capsule hit last (0 none, else 1 + its index).
    int m_LastWoodwork = 0;
    bool m_ContactThisFrame = false;

private:
    struct Tracking;

    // The flight simulation from the body's state, writing from index w on.
    void Simulate(unsigned writeFrom, float firstStep, Tracking* tracking);
    void WriteSample(unsigned& w, const Vec4& p, float t);
    void AddBounce(unsigned index);
    bool TrackArrival(Tracking& tracking, unsigned firstWritten, unsigned w);
    void CorrectToTarget();
    void Bend(unsigned k);
    void Shear(unsigned m);
    void Retime(unsigned n);
    void ApplyHeightBand(unsigned n);
    void ContinueFrom(unsigned last);
    bool MeetFrameContacts(const Vec4& from, const Vec4& to, float duration);
    void RestartFlightFromState();
    void TurnOrientation(float dt);
    void CheckLineCrossing(const Vec4& from, const Vec4& to);

    BallCharacterBody* const* m_pCharacters = nullptr;
    int m_CharacterCount = 0;
    BallNetCollider* const* m_pNets = nullptr;
    int m_NetCount = 0;
    bool m_NetHeard = false;  // this flight's net contact was sent on the ball list
    void (*m_pClearNetContacts)() = nullptr;
    CollisionVolume* m_pVolume = nullptr;
    unsigned m_VolumeGeneration = ~0u;
    bool m_HoldsModels = true;

    static BallTrajectory* ms_pCurrent;
};
