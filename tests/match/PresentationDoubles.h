// Stand-ins for the presentation's objects that the match engine reaches
// through its slots (match/MatchPresentationLink.h): each one takes its slot
// while it exists, as the camera task, the screen wipes and the cut-scene
// manager do in the game, and records what the engine asks of it.
#pragma once

#include "foundation/MathUtil.h"
#include "match/MatchPresentationLink.h"

#include <cmath>
#include <vector>

// The camera the sticks give directions by: looking along +z (across the
// pitch) until pointed elsewhere; no camera once taken away.
class PitchViewDouble : public MatchPresentationLink::PitchView {
public:
    PitchViewDouble() { MatchPresentationLink::SetPitchView(this); }
    ~PitchViewDouble() override
    {
        if (MatchPresentationLink::GetPitchView() == this) {
            MatchPresentationLink::SetPitchView(nullptr);
        }
    }
    PitchViewDouble(const PitchViewDouble&) = delete;
    PitchViewDouble& operator=(const PitchViewDouble&) = delete;

    const Vec4* GetViewForward() const override { return current ? &forward : nullptr; }

    // Looks from one point at another (the unit direction between them).
    void LookAt(const Vec4& from, const Vec4& at)
    {
        const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        forward = Vec4{dx / length, dy / length, dz / length, 0.0f};
    }
    // No camera is current any more.
    void Remove() { current = false; }

    Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    bool current = true;
};

// The screen wipes: the starts of the four slots (another slot starts
// nothing), busy while the test says so.
class WipesDouble : public MatchPresentationLink::Wipes {
public:
    static constexpr int kSlots = 4;

    WipesDouble() { MatchPresentationLink::SetWipes(this); }
    ~WipesDouble() override
    {
        if (MatchPresentationLink::GetWipes() == this) {
            MatchPresentationLink::SetWipes(nullptr);
        }
    }
    WipesDouble(const WipesDouble&) = delete;
    WipesDouble& operator=(const WipesDouble&) = delete;

    void StartWipe(int slot) override
    {
        if (slot >= 0 && slot < kSlots) {
            lastStarted = slot;
            ++starts;
        }
    }
    bool IsBusy() const override { return busy; }
    void SetEndOfCutscene(bool ended) override { endOfCutscene = ended; }

    int lastStarted = -1;
    int starts = 0;
    bool busy = false;
    bool endOfCutscene = false;
};

// The cut-scene manager as a test scripts it: the ids asked for and queued
// in call order; Request loads (state 1), Start plays (5), End goes idle
// (0), and between them the state is what the test sets.
class CutscenesDouble : public MatchPresentationLink::Cutscenes {
public:
    CutscenesDouble() { MatchPresentationLink::SetCutscenes(this); }
    ~CutscenesDouble() override
    {
        if (MatchPresentationLink::GetCutscenes() == this) {
            MatchPresentationLink::SetCutscenes(nullptr);
        }
    }
    CutscenesDouble(const CutscenesDouble&) = delete;
    CutscenesDouble& operator=(const CutscenesDouble&) = delete;

    void Request(int id) override
    {
        requests.push_back(id);
        state = 1;
    }
    void Queue(int id) override
    {
        requests.push_back(id);
        ++queued;
    }
    void Start() override
    {
        ++starts;
        state = 5;
    }
    void End() override
    {
        state = 0;
        ++ends;
    }
    int GetState() const override { return state; }
    void BlockInstantReplays(bool on) override { instantReplaysBlocked = on; }

    std::vector<int> requests;
    int queued = 0;
    int state = 0;
    int starts = 0;
    int ends = 0;
    bool instantReplaysBlocked = false;
};
