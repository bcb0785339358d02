// What the crowd's reactions ask of the sound: a reaction sample for a
// side's supporters, the period sound re-sent from the match phases, and the
// chant module's per-side chant counter. The sound sits above the stadium, so
// it installs its own link at start-up; until it does, the quiet link below
// stands in: it plays nothing, counts what it was asked and keeps the last
// calls.
#pragma once

#include <cstdint>

class CrowdSoundLink {
public:
    static constexpr int kReactionCodes = 26;

    virtual ~CrowdSoundLink() = default;

    // Reaction sample code (0-25) for side 0, 1 or 2 (both).
    virtual void TriggerCrowdReaction(int side, int code) = 0;
    // The period sound (0 a period starts, 1 one ends, 2 the match ends),
    // sent on the period-sound list.
    virtual void SendPeriodSound(int kind) = 0;
    virtual void SetChantCounter(int side, int value) = 0;

    // The period sound of a match phase: 0, 2, 4 and 6 start a period (0),
    // 1, 3, 5 and 7 end one (1), 14 ends the match (2); -1 for the others.
    static int PeriodSoundOf(int phase);

    // The installed link; the quiet one while none is.
    static CrowdSoundLink& Get();
    // Null puts the quiet link back.
    static void Install(CrowdSoundLink* link);
};

class QuietCrowdSound : public CrowdSoundLink {
public:
    static constexpr int kKept = 64;

    struct Call {
        std::int32_t side = 0;
        std::int32_t code = 0;
    };

    void TriggerCrowdReaction(int side, int code) override;
    void SendPeriodSound(int kind) override;
    void SetChantCounter(int side, int value) override;

    // Reactions heard (codes of 26 and above are ignored), the count of one
    // code, and the i-th newest kept call (0 the newest; i below Kept()).
    int Reactions() const { return m_Reactions; }
    int CountOf(int code) const;
    int Kept() const { return m_Reactions < kKept ? m_Reactions : kKept; }
    Call Newest(int i) const;
    int ChantCounter(int side) const { return side == 0 || side == 1 ? m_Chant[side] : 0; }
    int PeriodSounds() const { return m_PeriodSounds; }
    void Clear();

    static QuietCrowdSound& Instance();

private:
    Call m_Calls[kKept];
    int m_Reactions = 0;
    int m_Counts[kReactionCodes] = {};
    int m_Chant[2] = {0, 0};
    int m_PeriodSounds = 0;
};
