#include "stadium/GoalNetCloth.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/BallVector.h"
#include "match/Pitch.h"

#include <cmath>

using namespace BallVec;

GoalNetCloth::GoalNetCloth(float goalLineX, float intoField, float width, float height)
    : m_GoalLineX(goalLineX), m_IntoField(intoField >= 0.0f ? 1.0f : -1.0f), m_HalfWidth(width * 0.5f), m_Height(height) {}

GoalNetCloth::GoalNetCloth(const PitchGoal& goal)
    : GoalNetCloth(goal.goalLineX, goal.direction.x != 0.0f ? goal.direction.x : -goal.goalLineX, goal.goalWidth,
                   goal.height) {}

bool GoalNetCloth::SweepBall(const Vec4& start, const Vec4& move, float radius, BallNetHit& hit) {
    // The box's faces as planes: a point p on the face, the normal n (into
    // the box) and the face's extent along the other two axes.
    const float back = m_GoalLineX - m_IntoField * kDepth;
    const float behind0 = std::fmin(m_GoalLineX, back), behind1 = std::fmax(m_GoalLineX, back);
    struct Face {
        Vec4 point, normal;
    };
    const Face faces[] = {
        {Vec4{back, 0.0f, 0.0f, 1.0f}, Vec4{m_IntoField, 0.0f, 0.0f, 0.0f}},
        {Vec4{0.0f, 0.0f, -m_HalfWidth, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}},
        {Vec4{0.0f, 0.0f, m_HalfWidth, 1.0f}, Vec4{0.0f, 0.0f, -1.0f, 0.0f}},
        {Vec4{0.0f, m_Height, 0.0f, 1.0f}, Vec4{0.0f, -1.0f, 0.0f, 0.0f}},
    };
    bool found = false;
    float best = 2.0f;
    for (int f = 0; f < 4; ++f) {
        const Face& face = faces[f];
        const float d0 = Dot(Sub(start, face.point), face.normal);
        const float d1 = d0 + Dot(move, face.normal);
        // Either side of the net: the ball's surface reaches the face.
        const float side = d0 >= 0.0f ? 1.0f : -1.0f;
        const float a0 = side * d0 - radius, a1 = side * d1 - radius;
        if (a0 < 0.0f || a1 >= 0.0f) continue;
        const float t = a0 / (a0 - a1);
        const Vec4 at = AddScaled(start, move, t);
        // Within the face (the ball's radius beyond its edges still meets it).
        const bool inX = at.x >= behind0 - radius && at.x <= behind1 + radius;
        const bool inZ = std::fabs(at.z) <= m_HalfWidth + radius;
        const bool inY = at.y >= 0.0f && at.y <= m_Height + radius;
        if (!((f == 0 || inX) && (f == 1 || f == 2 || inZ) && (f == 3 || inY))) continue;
        if (t >= best) continue;
        best = t;
        found = true;
        const Vec4 n = Scale(face.normal, side);  // from the net towards the ball
        hit.t = t;
        hit.position = Point(at);
        hit.normal = n;
        // The net gives way and drops the ball: it leaves mostly downwards,
        // a little away from the net; a ball landing on the roof is thrown
        // off upwards.
        hit.response = n.y > 0.0f ? n : Normalised(Direction(Vec4{n.x * 0.25f, n.y * 0.25f - 1.0f, n.z * 0.25f, 0.0f}));
        hit.factor = kResponseFactor;
        hit.arm = Scale(n, -radius);
    }
    return found;
}

void GoalNetList::Build() {
    Clear();
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr) return;
    for (int g = 0; g < kNets; ++g) {
        m_pNets[g] = new GoalNetCloth(pitch->goals[g]);
        m_pColliders[g] = m_pNets[g];
    }
    m_Count = kNets;
}

void GoalNetList::GiveToBall() const {
    if (gAiGame != nullptr && gAiGame->ball != nullptr) gAiGame->ball->body.SetNetColliders(m_pColliders, m_Count);
}

void GoalNetList::Clear() {
    if (gAiGame != nullptr && gAiGame->ball != nullptr && m_Count > 0) gAiGame->ball->body.SetNetColliders(nullptr, 0);
    for (int g = 0; g < kNets; ++g) {
        delete m_pNets[g];
        m_pNets[g] = nullptr;
        m_pColliders[g] = nullptr;
    }
    m_Count = 0;
}

void ResetGoalNets() {}
