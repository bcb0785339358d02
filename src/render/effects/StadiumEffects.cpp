/*
 * Runs the flares and ticker tape of the stands from one table of six kinds, each joining a scene
 * position list to a particle template and an instance limit. Creation builds a set per kind with
 * its instances already in the scene, so triggering only picks an idle instance and a free
 * position. UpdateStadiumEffects decides what starts, while UpdateActiveStadiumEffects advances
 * what is already running. Templates must be loaded before creation, and the scene must outlive
 * the sets.
 */
#include "render/effects/StadiumEffects.h"

#include "render/PresentationRandom.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/ParticleSystem.h"
#include "render/scene/Scene.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSetKinds = 6;

struct SetKind {
    const char* list;
    const char* templateName;
    int limit;
};

// By kind - 1.
const SetKind kSetTable[kSetKinds] = {
    {"FLARE_HOME", "HOMEFLARE_TEMPLATE", 10},
    {"FLARE_AWAY", "AWAYFLARE_TEMPLATE", 5},
    {"FLARE_NEUTRAL", "NEUTRALFLARE_TEMPLATE", 10},
    {"TICKER_TAPE_GOAL_LEFT", "TICKERTAPE_TEMPLATE", 4},
    {"TICKER_TAPE_GOAL_RIGHT", "TICKERTAPE_TEMPLATE", 4},
    {"TICKER_TAPE_START_MATCH", "TICKERTAPE_TEMPLATE", 4},
};

// Indexed by kind - 1; an entry stays null when its list or template was not found, so users test
// it first.
ParticleEffectSet* s_Sets[kSetKinds] = {};
// Counts UpdateStadiumEffects calls with tape on, not seconds.
int s_TapeCounter = 0;

}  // namespace

// Positions without crowd are dropped, so m_Positions, m_Planes and m_Used share an index that can
// differ from the input's.
ParticleEffectSet::ParticleEffectSet(const std::vector<Vec4>& positions, const std::vector<Vec4>& directions,
                                     const ParticleTemplate& particleTemplate, int limit, Scene* scene)
    : m_pScene(scene) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vec4& p = positions[i];
        if (!IsCrowdAtPosition(p)) continue;
        const Vec4 d = i < directions.size() ? directions[i] : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
        m_Positions.push_back(p);
        // The plane has normal d and passes through p: p = (0, 10, 0) with d = (0, 1, 0) gives w =
        // -10.
        m_Planes.push_back(Vec4{d.x, d.y, d.z, -(d.x * p.x + d.y * p.y + d.z * p.z)});
    }
    m_Used.assign(m_Positions.size(), 0);
    const int count = std::min(limit, KeptCount());
    for (int i = 0; i < count; ++i) {
        ParticleEffect* effect = ParticleEffect::CreateFromTemplate(particleTemplate);
        m_Instances.push_back(effect);
        if (m_pScene) m_pScene->AddNode(effect, 26);
    }
}

ParticleEffectSet::~ParticleEffectSet() {
    for (ParticleEffect* e : m_Instances) {
        // The node leaves the scene before its deletion, so the scene keeps no dangling pointer.
        if (m_pScene) m_pScene->RemoveNode(e);
        delete e;
    }
}

// Starts at most one effect per call, and returns false when the share is used up or no instance
// or position is free.
bool ParticleEffectSet::Emit(float share, float seconds) {
    if (m_Positions.empty() || m_Instances.empty()) return false;
    std::vector<ParticleEffect*> idle;
    for (ParticleEffect* e : m_Instances)
        if (e->IsIdle()) idle.push_back(e);
    const int busy = InstanceCount() - static_cast<int>(idle.size());
    // The + 1 lets even a small share start one: 0.1 of 5 instances allows 1, 0.1 of 10 allows 2.
    // A share of 1 allows one more than exist, so there the idle list is the limit.
    const int allowed = static_cast<int>(share * static_cast<float>(InstanceCount())) + 1;
    if (allowed - busy <= 0 || idle.empty()) return false;
    ParticleEffect* chosen = idle[PresentationRandom::IntFastRand(static_cast<std::uint32_t>(idle.size()))];
    // A free position: drawn among the free ones (none free, nothing starts).
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < m_Used.size(); ++i)
        if (m_Used[i] == 0) free.push_back(i);
    if (free.empty()) return false;
    const std::size_t at = free[PresentationRandom::IntFastRand(static_cast<std::uint32_t>(free.size()))];
    chosen->SetPosition(m_Positions[at]);
    chosen->SetCollisionPlane(m_Planes[at]);
    chosen->SetDirection(m_Planes[at]);
    // The effect receives the address of the position's flag, so m_Used must not be resized after
    // construction.
    chosen->StartEmitting(&m_Used[at], seconds);
    m_Used[at] = 1;
    return true;
}

void ParticleEffectSet::Update(float playbackSpeed) {
    for (ParticleEffect* e : m_Instances) e->UpdateEffect(playbackSpeed);
}

int ParticleEffectSet::BusyCount() const {
    int n = 0;
    for (const ParticleEffect* e : m_Instances) n += e->IsIdle() ? 0 : 1;
    return n;
}

int ParticleEffectSet::LiveCount() const {
    int n = 0;
    for (const ParticleEffect* e : m_Instances) n += e->LiveCount();
    return n;
}

int ParticleEffectSet::UsedCount() const {
    int n = 0;
    for (std::uint8_t u : m_Used) n += u != 0 ? 1 : 0;
    return n;
}

void CreateStadiumEffects(Scene& scene) {
    ReleaseStadiumEffects(scene);
    s_TapeCounter = 0;
    for (int k = 0; k < kSetKinds; ++k) {
        const SetKind& kind = kSetTable[k];
        Scene::PositionList* list = nullptr;
        // With duplicate names the last list wins.
        for (Scene::PositionList* l : scene.m_PositionLists)
            if (l->name == kind.list) list = l;
        const ParticleTemplate* t = ParticleSystem::FindTemplate(kind.templateName);
        if (list == nullptr || list->positions.empty() || t == nullptr) continue;
        s_Sets[k] = new ParticleEffectSet(list->positions, list->directions, *t, kind.limit, &scene);
    }
}

void ReleaseStadiumEffects(Scene& scene) {
    (void)scene;
    // Taken by reference so that the null lands in the table; each set removes its nodes from the
    // scene it was built with, not from the argument.
    for (ParticleEffectSet*& set : s_Sets) {
        delete set;
        set = nullptr;
    }
}

ParticleEffectSet* GetEffectSet(int kind) { return kind >= 1 && kind <= kSetKinds ? s_Sets[kind - 1] : nullptr; }

// Kind 0 triggers every set that exists.
void TriggerEffectSet(int kind, float share, float seconds) {
    if (kind < 0 || kind > kSetKinds) return;
    for (int k = 1; k <= kSetKinds; ++k)
        if ((kind == 0 || kind == k) && s_Sets[k - 1] != nullptr) s_Sets[k - 1]->Emit(share, seconds);
}

// 0 recolours all three smokes, 1 to 3 a single one, and 4 to 6 all ticker tape alike. Only
// systems active at the call are changed.
void SetEffectColours(int which, const float start[4], const float end[4]) {
    static const char* const kNames[] = {"HOMEFLARESMOKE", "AWAYFLARESMOKE", "NEUTRALFLARESMOKE"};
    if (which < 0 || which > 6) return;
    for (ParticleSystem* s : ParticleSystem::Active()) {
        bool match = false;
        if (which == 0)
            for (const char* n : kNames) match = match || s->m_Name == n;
        else if (which <= 3)
            match = s->m_Name == kNames[which - 1];
        else
            match = s->m_Name == "TICKERTAPE";
        if (match) s->SetColours(start, end);
    }
}

void UpdateStadiumEffects(int weather, bool tickerTape, bool flares) {
    // Returning here also freezes the tape counter.
    if (weather == 2 || weather == 3) return;
    if (tickerTape) {
        // The counter wraps from 2001 to 3, so the first burst spans 100 calls and later ones 98,
        // repeating every 1999 calls.
        if (++s_TapeCounter > 2001) s_TapeCounter -= 1999;
        if (s_TapeCounter <= 100)
            for (int kind = 4; kind <= 6; ++kind) TriggerEffectSet(kind, 1.0f, 5.0f);
    }
    if (flares) {
        TriggerEffectSet(1, 0.1f, 15.0f);
        TriggerEffectSet(3, 0.1f, 15.0f);
        TriggerEffectSet(2, 0.1f, 15.0f);
    }
}

void UpdateActiveStadiumEffects(float playbackSpeed) {
    for (ParticleEffectSet* set : s_Sets)
        if (set) set->Update(playbackSpeed);
}

int StadiumEffectParticles() {
    int n = 0;
    for (const ParticleEffectSet* set : s_Sets)
        if (set) n += set->LiveCount();
    return n;
}

int StadiumEffectsBusy() {
    int n = 0;
    for (const ParticleEffectSet* set : s_Sets)
        if (set) n += set->BusyCount();
    return n;
}
