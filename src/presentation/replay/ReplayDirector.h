// The automatic replay's director, in its least form: the replay's kind
// (0 goal, 1 booking, 2 dead ball) as the match engine asked for it, the
// pass being shown and the speed of each pass after its first frame.
#pragma once

class ReplayDirector {
public:
    static constexpr float kPassSpeed = 0.8f;
    static constexpr int kGoal = 0;
    static constexpr int kDeadBall = 2;

    // The engine's request: the kind and the team whose play it shows.
    static void Request(int kind, int team);
    static int GetRequestedKind() { return ms_RequestedKind; }
    static int GetRequestedTeam() { return ms_RequestedTeam; }

    // A pass starts (0 the first).
    void Start(int pass, bool first);
    void Update() {}

    int GetKind() const { return m_Kind; }
    int GetPass() const { return m_Pass; }
    float GetSpeed() const { return m_Speed; }

private:
    int m_Kind = kGoal;
    int m_Pass = 0;
    float m_Speed = 1.0f;
    static int ms_RequestedKind;
    static int ms_RequestedTeam;
};
