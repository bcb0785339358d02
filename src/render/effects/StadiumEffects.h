// The stadium's effect sets: flares burning in the home, away and neutral
// sections and ticker tape thrown at either goal and at the start of the
// match, placed on the scene's position lists where the crowd sits.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>
#include <vector>

class ParticleEffect;
struct ParticleTemplate;
class Scene;

class ParticleEffectSet {
public:
    // Keeps the positions where the crowd sits; instances up to the limit.
    ParticleEffectSet(const std::vector<Vec4>& positions, const std::vector<Vec4>& directions,
                      const ParticleTemplate& particleTemplate, int limit, Scene* scene);
    ~ParticleEffectSet();
    ParticleEffectSet(const ParticleEffectSet&) = delete;
    ParticleEffectSet& operator=(const ParticleEffectSet&) = delete;

    // Starts at most one idle instance at a free kept position; true when
    // one started.
    bool Emit(float share, float seconds);
    void Update(float playbackSpeed);

    int InstanceCount() const { return static_cast<int>(m_Instances.size()); }
    int KeptCount() const { return static_cast<int>(m_Positions.size()); }
    int BusyCount() const;
    int LiveCount() const;
    int UsedCount() const;
    ParticleEffect* Instance(int index) const { return m_Instances[static_cast<std::size_t>(index)]; }

private:
    std::vector<ParticleEffect*> m_Instances;
    std::vector<Vec4> m_Positions;
    std::vector<Vec4> m_Planes;
    std::vector<std::uint8_t> m_Used;
    Scene* m_pScene = nullptr;
};

// The sets of the scene's position lists (kinds 1-6 below; a list that is
// missing or empty makes no set).
void CreateStadiumEffects(Scene& scene);
void ReleaseStadiumEffects(Scene& scene);
// Kind 0 all sets, 1 home flares, 2 away flares, 3 neutral flares, 4 ticker
// tape at the left goal, 5 at the right goal, 6 at the start of the match.
void TriggerEffectSet(int kind, float share, float seconds);
ParticleEffectSet* GetEffectSet(int kind);
// Colours: which 0 all flare smokes, 1 home, 2 away, 3 neutral, 4-6 the
// ticker tape (colours 0 to 255).
void SetEffectColours(int which, const float start[4], const float end[4]);
// Each drawn frame outside replays: the triggers of the ticker-tape and
// flare flags (not in rain or snow); then every set's instances step.
void UpdateStadiumEffects(int weather, bool tickerTape, bool flares);
void UpdateActiveStadiumEffects(float playbackSpeed);
int StadiumEffectParticles();
int StadiumEffectsBusy();
