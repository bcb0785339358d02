/*
 * Advances a ball's velocity and spin by its body state, finds where a falling ball meets the
 * pitch, and works out the bounce there. A step's contact goes through m_Contact:
 * FindGroundContact fills it and sets the friction and restitution that Bounce then reads.
 * m_AngularMomentum must stay m_Inertia times m_Spin, because the friction test starts from the
 * momentum and not from the spin. The launch functions copy the body state to and from a
 * BallLaunch, and the pass predictors fill such a record from a solved speed and elevation.
 */
#include "match/BallPhysics.h"

#include "match/BallFrameContacts.h"
#include "match/BallLaunch.h"
#include "match/BallTrajectory.h"
#include "match/BallVector.h"
#include "match/CollisionGeometry.h"
#include "match/FlightModel.h"
#include "match/FlightModelScaling.h"

#include <cmath>
#include <initializer_list>

using namespace BallVec;

// The offset is the radius because planes here are met by the ball's centre. The address matters
// too: MakeLaunch recognises the pitch by comparing pointers, not values.
const BallSurface BallPhysics::kGround{Vec4{0.0f, 1.0f, 0.0f, 0.0f}, BallPhysics::kRadius};

namespace {

const Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

// e^y for y <= 0 as the drag's dip uses it: 1 / (1 - 0.249999 y +
// 0.0312576 y^2 - 0.00259137 y^3 + 0.000171562 y^4)^4.
float DipExp(float y)
{
    // Each term is zero or positive for y <= 0, so p is at least 1 and the division cannot fail.
    // At y = -1, p is about 1.284 and the result about 0.368, close to 1/e.
    const float p = 1.0f + y * (-0.249999f + y * (0.0312576f + y * (-0.00259137f + y * 0.000171562f)));
    const float p2 = p * p;
    return 1.0f / (p2 * p2);
}

// A ball at rest does not count as in contact, so callers that mean any grounded ball test kAtRest
// as well.
bool IsContactState(int state)
{
    return state == BallPhysics::kRolling || state == BallPhysics::kSliding;
}

}  // namespace

BallPhysics::BallPhysics() = default;

// For a unit normal, (n x v) x n is v without its part along n: with n up, (3, -2, 0) becomes (3,
// 0, 0). Tiny vertical remainders are then set to exactly zero.
void BallPhysics::ProjectOntoSurface(const Vec4& n)
{
    if (std::fabs(Dot(m_Velocity, n)) > 1e-5f) {
        m_Velocity = Direction(Cross(Cross(n, m_Velocity), n));
    }
    if (std::fabs(m_Velocity.y) < 1e-5f) {
        m_Velocity.y = 0.0f;
    }
}

// Keeps the pointer, not a copy, so the surface must not be null and must outlive the contact.
void BallPhysics::EnterContactState(int state, const BallSurface* surface)
{
    m_State = state;
    m_pSurface = surface;
    ProjectOntoSurface(surface->normal);
}

// The second term is the part of v along the surface, the first the share of the spin. The sign
// convention makes them cancel in rolling: at 3 m/s along +x the spin is 3 / 0.108, about 27.8,
// about +z, and the result is zero.
Vec4 BallPhysics::SlidingVelocity(const Vec4& v, const Vec4& w, const Vec4& n)
{
    return Direction(Sub(Scale(Cross(w, n), kRadius), Cross(Cross(v, n), n)));
}

void BallPhysics::PrepareContactInertia(const Vec4& n)
{
    // The cache is keyed on the normal alone. Code that changes m_Mass, m_Radius or m_Inertia must
    // clear m_ContactInertiaValid, or the old matrix stays in use.
    if (m_ContactInertiaValid && n.x == m_ContactInertiaNormal.x && n.y == m_ContactInertiaNormal.y &&
        n.z == m_ContactInertiaNormal.z) {
        return;
    }
    // A = (I + m r^2 |n|^2) E - m r^2 n n^T, whose inverse is
    // E / a + (m r^2 / (a I)) n n^T with a = I + m r^2 |n|^2.
    const float mr2 = m_Mass * m_Radius * m_Radius;
    const float a = m_Inertia + mr2 * Dot(n, n);
    const float diag = 1.0f / a;
    // With the default values and a unit normal, the matrix scales by 1 / a, about 139.4, across
    // the normal and by 1 / a + k, about 418.2, along it. The latter is 1 / m_Inertia, so spin
    // about the normal passes through unchanged.
    const float k = mr2 / (a * m_Inertia);
    const float c[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m_ContactInertia[i][j] = (i == j ? diag : 0.0f) + k * c[i] * c[j];
        }
    }
    m_ContactInertiaNormal = n;
    m_ContactInertiaValid = true;
}

// Both v and w must be the values from before rolling starts. A ball sliding at 3 m/s without spin
// on level ground gets 2 / 0.108, about 18.5, which corresponds to rolling at 2 m/s: two thirds of
// the speed remain.
Vec4 BallPhysics::RollingSpin(const Vec4& v, const Vec4& w, const Vec4& n)
{
    PrepareContactInertia(n);
    const Vec4 b = Add(Scale(w, m_Inertia), Scale(Cross(v, n), m_Mass * m_Radius));
    const float c[3] = {b.x, b.y, b.z};
    float out[3];
    for (int i = 0; i < 3; ++i) {
        out[i] = m_ContactInertia[i][0] * c[0] + m_ContactInertia[i][1] * c[1] + m_ContactInertia[i][2] * c[2];
    }
    return Vec4{out[0], out[1], out[2], 0.0f};
}

// Tries the impulse on copies and leaves the body as it is. The comparison includes zero, so a
// contact that does not slide at all also counts as reversed and is treated as rolling.
bool BallPhysics::ReversesSliding(const Vec4& impulse, const Vec4& n, const Vec4& sigma) const
{
    const Vec4 v = AddScaled(m_Velocity, impulse, m_InvMass);
    const Vec4 w = Scale(Sub(m_AngularMomentum, Scale(Cross(impulse, n), m_Radius)), 1.0f / m_Inertia);
    const Vec4 after = SlidingVelocity(v, w, n);
    return Dot(after, sigma) <= 0.0f;
}

// Drops the spin about the vertical axis too, and returns to the pitch as surface whatever the
// ball was on before.
void BallPhysics::ComeToRest()
{
    m_State = kAtRest;
    m_Velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    m_Spin = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    m_AngularMomentum = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    m_pSurface = &kGround;
}

// Has to run before Bounce for a pitch contact. Until the first call the body holds the squared
// defaults, such as 0.36 for restitution instead of 0.6.
void BallPhysics::UseSurfaceContactValues()
{
    m_Friction = m_SurfaceFriction;
    m_Friction2 = m_SurfaceFriction2;
    m_Restitution = m_SurfaceRestitution;
}

void BallPhysics::UpdateVelocity(float dt)
{
    if (m_State == kAtRest) {
        return;
    }
    const Vec4& n = m_pSurface->normal;
    if (m_State == kRolling) {
        const float s = Length(m_Velocity);
        // The loss is proportional to speed: with dt = 0.02 a ball above 4 m/s loses about 1.1%
        // per step, a slower one about 2.7%.
        const float c = s > m_RollingResistanceSpeed ? m_RollingResistanceFast : m_RollingResistanceSlow;
        m_Velocity = Scale(m_Velocity, 1.0f - c * dt / m_Mass);
        // Rolling fixes the spin about the horizontal axes; the spin about
        // the vertical axis is left to decay below.
        const float spinY = m_Spin.y;
        // The cross product with the up vector has no vertical part, so the spin about that axis
        // is saved first and put back after.
        m_Spin = Scale(Cross(m_Velocity, kUp), 1.0f / m_Radius);
        m_Spin.y = spinY;
    } else if (m_State == kSliding) {
        const Vec4 sigma = SlidingVelocity(m_Velocity, m_Spin, n);
        const float len = Length(sigma);
        // Below 1 mm/s the slide counts as finished, which also keeps the division by len away
        // from zero.
        if (len < 0.001f) {
            EnterContactState(kRolling, m_pSurface);
        } else {
            // Friction acts against the slide with a size independent of its speed; n.y is the
            // normal's share of gravity. On level ground with friction 1.99 and dt = 0.02 the
            // speed changes by about 0.39 m/s per step.
            const Vec4 impulse = Scale(sigma, -(m_Friction * m_Mass * kGravity * dt * n.y) / len);
            if (ReversesSliding(impulse, n, sigma)) {
                // Full friction would overshoot, so the ball goes straight to rolling. The spin
                // must be solved first, from the old velocity, since the new velocity is derived
                // from that spin.
                m_Spin = RollingSpin(m_Velocity, m_Spin, n);
                m_Velocity = Direction(Scale(Cross(m_Spin, Scale(n, m_Radius)), -1.0f));
                EnterContactState(kRolling, m_pSurface);
            } else {
                m_Velocity = AddScaled(m_Velocity, impulse, m_InvMass);
                m_Spin = Sub(m_Spin, Scale(Cross(impulse, n), m_Radius / m_Inertia));
            }
        }
    } else {
        const float s = Length(m_Velocity);
        // Despite its name this is an impulse: dt is already in each term, so the inverse mass
        // alone turns it into a change of velocity.
        Vec4 force{0.0f, -kGravity * m_Mass * dt, 0.0f, 0.0f};
        if (s >= m_SmallValue) {
            // The dip is deepest at 28 m/s, where y is 0: drag is 9.41 - 8.1, about 1.31, hardly
            // more than the 1.2 at 10 m/s, where the dip has all but vanished.
            const float y = -(0.2f * s - 5.6f) * (0.2f * s - 5.6f);
            const float drag = 0.012f * s * s - 8.1f * DipExp(y);
            // A smooth switch for the spin's sideways force: close to 0 for a slow ball, about one
            // half at 24 m/s, and near 1 well above that.
            const float lift = 1.0f / (1.0f + MathUtil::FastExp(8.0f - s / 3.0f));
            force = Sub(force, Scale(m_Velocity, drag * m_DragFactor * dt / s));
            force = Add(force, Scale(Cross(m_Velocity, m_Spin), dt * m_LiftFactor * lift));
        }
        m_Velocity = Direction(AddScaled(m_Velocity, force, m_InvMass));
    }

    if (IsContactState(m_State)) {
        const Vec4& sn = m_pSurface->normal;
        const Vec4 g{0.0f, -m_Mass * kGravity * kSampleInterval, 0.0f, 0.0f};
        // Adds the part of gravity that runs along the surface. It is zero on level ground, so it
        // moves the ball only on a slope.
        m_Velocity = AddScaled(m_Velocity, Sub(g, Scale(sn, Dot(g, sn))), m_InvMass);
        m_Spin.y *= 0.98f;
        // The limit is 0.05 m/s squared. A sliding ball has to turn to rolling before it can stop.
        if (m_State == kRolling && LengthSquared(m_Velocity) < 0.0025f) {
            ComeToRest();
        }
    }
    m_AngularMomentum = Scale(m_Spin, m_Inertia);
}

bool BallPhysics::FindGroundContact(float dt)
{
    if (m_State == kAtRest || IsContactState(m_State)) {
        return false;
    }
    // From a height of 0.208 at -10 m/s with dt = 0.02 the step would end at 0.008. The contact
    // then lies at t = 0.01, with 0.01 s remaining and the centre at 0.108.
    const float end = m_Position.y + m_Velocity.y * dt;
    if (!(end < kGround.offset) || m_Velocity.y == 0.0f) {
        return false;
    }
    float t = (kGround.offset - m_Position.y) / m_Velocity.y;
    // A ball that starts the step below the contact plane meets it at once.
    t = t < 0.0f ? 0.0f : (t > dt ? dt : t);
    // A fresh record drops the handler and surface velocity of an earlier contact, which Bounce
    // would otherwise apply to the pitch.
    m_Contact = BallContact{};
    m_Contact.found = true;
    m_Contact.kind = BallContact::kGround;
    m_Contact.remaining = dt - t;
    m_Contact.position = Point(AddScaled(m_Position, m_Velocity, t));
    m_Contact.surface = &kGround;
    m_Contact.rollable = true;
    UseSurfaceContactValues();
    return true;
}

// Needs m_Contact filled and the contact values set. It works on outgoing copies, so that
// settling, rolling and the handler can each adjust the result before it is stored at the end.
void BallPhysics::Bounce()
{
    const BallContact& c = m_Contact;
    const BallSurface* surface = c.surface != nullptr ? c.surface : &kGround;
    const Vec4& n = surface->normal;

    if (m_State == kRolling) {
        // A surface that cannot be rolled on (a wall, a post) leaves the ball
        // sliding on the one it was rolling on.
        EnterContactState(kSliding, c.rollable ? surface : m_pSurface);
    }
    const bool airborne = !(m_State == kAtRest || IsContactState(m_State));
    // Read after the switch to sliding above, which may have taken the part along the normal out
    // of the velocity.
    const Vec4 v = m_Velocity;
    const Vec4 w = m_Spin;

    // Only the approach speed relative to the surface counts, so a moving one adds its own push.
    // Falling at 5 m/s on a still pitch with restitution 0.6, the ball gets 1.6 * 5 = 8 m/s upward
    // and leaves at 3.
    const Vec4 normalImpulse = Scale(n, -(1.0f + m_Restitution) * m_Mass * Dot(Sub(v, c.surfaceVelocity), n));
    const Vec4 sigma = SlidingVelocity(v, w, n);
    const float sigmaLen = Length(sigma);
    Vec4 friction{0.0f, 0.0f, 0.0f, 0.0f};
    if (sigmaLen > 0.0f) {
        friction = Scale(sigma, -m_Friction * Length(normalImpulse) / sigmaLen);
    }
    const bool reversed = ReversesSliding(friction, n, sigma);

    Vec4 vOut;
    Vec4 wOut;
    if (reversed) {
        wOut = RollingSpin(v, w, n);
        // The rebound supplies the part along the normal, and the rolling spin alone decides the
        // part along the surface.
        vOut = Sub(AddScaled(Scale(n, Dot(v, n)), normalImpulse, m_InvMass), Cross(wOut, Scale(n, m_Radius)));
    } else {
        wOut = Scale(Sub(m_AngularMomentum, Scale(Cross(friction, n), m_Radius)), 1.0f / m_Inertia);
        vOut = AddScaled(v, Add(friction, normalImpulse), m_InvMass);
    }
    vOut = Direction(vOut);
    wOut = Direction(wOut);

    // A weak rebound ends the flight. With restitution 0.6 on a still surface, this happens for
    // impacts slower than about 1.67 m/s. On a surface that cannot be rolled on, the ball loses
    // the normal part but stays airborne.
    if (airborne && std::fabs(Dot(vOut, n)) < 1.0f) {
        vOut = Sub(vOut, Scale(n, Dot(vOut, n)));
        m_Velocity = vOut;
        if (c.rollable) {
            EnterContactState(kSliding, surface);
        }
    }

    // The ball already grips the pitch, so it skips sliding and rolls at once. Returning here also
    // passes over the spin cut and the handler below.
    if (reversed && m_State == kSliding && c.kind == BallContact::kGround) {
        Vec4 rolled = m_Velocity;
        rolled.y = 0.0f;
        m_Velocity = rolled;
        m_Spin = Scale(Cross(rolled, kUp), 1.0f / m_Radius);
        m_AngularMomentum = Scale(m_Spin, m_Inertia);
        m_State = kRolling;
        m_pSurface = &kGround;
        return;
    }

    wOut.y *= 0.1f;
    if (c.handler != nullptr) {
        c.handler->OnBallBounce(v, vOut, c.position, c);
        // A true answer from the listener keeps the handler's velocity as it is. Without a
        // listener the limits below apply.
        const bool keep = m_pListener != nullptr && m_pListener->TakeContactThisFrame();
        if (!keep) {
            // Guarantees a visible hop: -2 becomes 3, while -4 is left alone. The horizontal speed
            // is raised to 3 likewise, unless it is zero and has no direction to scale.
            if (std::fabs(vOut.y) < 3.0f) {
                vOut.y = 3.0f;
            }
            const float horizontal = HorizontalLength(vOut);
            if (horizontal < 3.0f && horizontal > 0.0f) {
                vOut.x *= 3.0f / horizontal;
                vOut.z *= 3.0f / horizontal;
            }
            // Flattens steep rebounds: (5, 12, 0) has length 13, is halved to (5, 6, 0) and
            // rescaled to length 9.75, about (6.2, 7.5, 0).
            if (vOut.y > 10.0f) {
                const float before = Length(vOut);
                vOut.y *= 0.5f;
                vOut = Scale(Normalised(vOut), 0.75f * before);
            }
            // m_Velocity is not yet overwritten by the outgoing value, so unless the ball settled
            // above this is its speed before the bounce. The cap comes last and beats the
            // minimums: a ball that came at 2 m/s leaves at no more than 2.
            const float held = Length(m_Velocity);
            if (Length(vOut) > held) {
                vOut = Scale(Normalised(vOut), 0.75f * held);
            }
        }
    }

    m_Velocity = Direction(vOut);
    m_Spin = wOut;
    m_AngularMomentum = Scale(m_Spin, m_Inertia);
    if (m_State == kAtRest || IsContactState(m_State)) {
        // A grounded ball takes off when it leaves with more than 1 m/s vertically or its centre
        // is over 0.3 m from the pitch plane; otherwise a rolling or sliding one has its vertical
        // speed removed below.
        const Vec4 onPlane = PointOnPlane(kGround);
        const float height = std::fabs(Dot(Sub(onPlane, m_Position), kGround.normal));
        if (std::fabs(m_Velocity.y) > 1.0f || height > 0.3f) {
            m_State = kAirborne;
        }
    }
    if (IsContactState(m_State)) {
        m_Velocity.y = 0.0f;
    }
}

// Sets just part of the request; options, arrival values and the pending mark keep what the record
// held. Callers that need a clean one run ClearRequest afterwards and then set the kind again,
// since clearing resets it.
void BallPhysics::MakeLaunch(BallLaunch& launch, const Vec4& velocity) const
{
    launch.m_Position = m_Position;
    launch.m_Orientation = m_Orientation;
    launch.m_Velocity = Direction(velocity);
    launch.m_Fourth = m_Fourth;
    launch.m_Spin = m_Spin;
    launch.m_AngularMomentum = m_AngularMomentum;
    launch.m_BodyState = m_State;
    launch.m_Surface = *m_pSurface;
    launch.m_SurfaceIsGround = m_pSurface == &kGround;
    launch.m_TimeStep = kSampleInterval;
    launch.m_Kind = BallLaunch::kSimulate;
    launch.m_Origin = m_Position;
    launch.m_HasTarget = false;
}

void BallPhysics::TackleFlightHelper(BallLaunch& launch, const BallPhysics& body, const Vec4& velocity)
{
    // The order matters: ClearRequest wipes the kind that MakeLaunch sets, and the airborne state
    // and zero spin must replace the values copied from the body.
    body.MakeLaunch(launch, velocity);
    launch.ClearRequest();
    launch.m_Kind = BallLaunch::kSimulate;
    launch.m_BodyState = kAirborne;
    launch.m_Spin = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    launch.m_AngularMomentum = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    launch.m_Origin = body.m_Position;
}

void BallPhysics::TakeLaunchState(const BallLaunch& launch)
{
    m_Position = Point(launch.m_Position);
    m_Orientation = launch.m_Orientation;
    m_Velocity = Direction(launch.m_Velocity);
    m_Fourth = launch.m_Fourth;
    m_Spin = Direction(launch.m_Spin);
    // Recomputed from the spin instead of copied, so the two agree even if the record's own
    // momentum does not.
    m_AngularMomentum = Scale(m_Spin, m_Inertia);
    m_State = launch.m_BodyState;
    if (launch.m_SurfaceIsGround) {
        // Points back at the shared pitch record so that address comparisons still hold. Another
        // surface is copied into the body, which then does not depend on the launch record's
        // lifetime.
        m_pSurface = &kGround;
    } else {
        m_OwnSurface = launch.m_Surface;
        m_pSurface = &m_OwnSurface;
    }
    m_TimeStep = launch.m_TimeStep;
}

namespace {

// Fills a pass launch of kind 3 from the solved speed and elevation: on the
// target at the arrival step, without spin.
void FillPassLaunch(BallLaunch& launch, const FlightRequest& request, float speed, float elevation,
                    const Vec4& control, int word, const BallTrajectory& body, float arrivalTime)
{
    const Vec4 origin = request.origin;
    const Vec4 target = request.target;
    body.MakeLaunch(launch, FlightModels::LaunchVelocity(origin, target, speed, elevation));
    launch.ClearRequest();
    launch.m_BodyState = BallPhysics::kAirborne;
    launch.m_Spin = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    launch.m_AngularMomentum = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    launch.m_Kind = BallLaunch::kToArrivalStep;
    launch.m_Speed = speed;
    launch.m_Elevation = elevation;
    launch.m_Category = request.category;
    launch.m_Origin = origin;
    launch.m_TargetOffset = Direction(Sub(Point(target), origin));
    launch.m_HasTarget = true;
    launch.m_Options = BallLaunch::kHeightArrival;
    launch.m_ArrivalMode = 1;
    launch.m_ArrivalTime = arrivalTime;
    // Samples are 0.02 s apart, hence 50 per second. The fraction is cut off before adding one:
    // 0.75 s gives 37.5, then 37, then step 38.
    launch.m_ArrivalStep = static_cast<int>(arrivalTime * 50.0f) + 1;
    launch.m_ArrivalDistance = HorizontalLength(launch.m_TargetOffset);
    const auto clamp = [](float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); };
    launch.m_Control = Vec4{clamp(control.x), clamp(control.y), clamp(control.z), 0.0f};
    launch.m_Word = word;
}

bool InRange(float v, FlightModelScaling::Range r, float slack)
{
    // Slack widens both ends, so a range with equal ends becomes a tolerance around one value.
    return v >= r.lo - slack && v <= r.hi + slack;
}

}  // namespace

bool BallPhysics::PredictPassFlight(BallLaunch& launch, const Vec4& target, const Vec4& control, int word,
                                    BallTrajectory& body, float arrivalTime)
{
    body.MakeCurrent();
    const Vec4 origin = body.m_Position;
    FlightRequest request;
    request.origin = origin;
    request.target = Point(target);
    request.time = arrivalTime;
    float speed = 0.0f;
    float elevation = 0.0f;
    bool solved = false;
    // A target up to 0.3 m above the ball, or below it, is played along the ground; a higher one
    // has category 6 as its sole candidate. If nothing solves, the launch record is left
    // untouched.
    if (target.y - origin.y <= 0.3f) {
        // Along the ground: the first ground category whose answer lies in
        // its speed range; the slowest passes have no model data.
        for (int category : {1, 2, 3, 4, 5}) {
            request.category = category;
            const FlightModelDescriptor& d = FlightModel::GetDescriptor(category);
            if (FlightModels::SolveRequest(request, speed, elevation) && speed >= d.outputRange[0] &&
                speed <= d.outputRange[1]) {
                solved = true;
                break;
            }
        }
        if (!solved) {
            request.category = 1;
            float s1 = 0.0f;
            float e1 = 0.0f;
            const bool short1 = FlightModels::SolveRequest(request, s1, e1);
            // Category 1 was already rejected above, so a solved speed not under its minimum is
            // one over its maximum, and that answer is accepted. Otherwise category 0 takes the
            // pass without a range check.
            if (!short1 || s1 < FlightModel::GetDescriptor(1).outputRange[0]) {
                request.category = 0;
                solved = FlightModels::SolveRequest(request, speed, elevation);
            } else {
                speed = s1;
                elevation = e1;
                solved = true;
            }
        }
    } else {
        request.category = 6;
        solved = FlightModels::SolveRequest(request, speed, elevation);
    }
    if (!solved) {
        return false;
    }
    FillPassLaunch(launch, request, speed, elevation, control, word, body, arrivalTime);
    return true;
}

bool BallPhysics::PredictAirPassFlight(BallLaunch& launch, const Vec4& target, const Vec4& control, int word,
                                       BallTrajectory& body, float arrivalTime)
{
    body.MakeCurrent();
    FlightRequest request;
    request.origin = body.m_Position;
    request.target = Point(target);
    // The ball's centre comes down to the pitch no lower than its radius.
    if (request.target.y < kRadius) {
        request.target.y = kRadius;
    }
    request.time = arrivalTime;
    const float distance = HorizontalLength(Sub(request.target, request.origin));
    const float height = request.target.y - request.origin.y;
    // The air-pass set in its order: the first model fitted over the request
    // (launch height, distance, time, height) whose answer lies in its ranges.
    for (int category : {6, 9, 8, 7}) {
        const FlightModelScaling::Fit& fit = FlightModelScaling::kFits[category];
        // The equal-ended range means the ball may start up to 0.6 m above or below the height the
        // model was fitted for. Distance and time get no slack.
        if (!InRange(request.origin.y, FlightModelScaling::Range{fit.originHeight, fit.originHeight}, 0.6f) ||
            !InRange(distance, fit.distance, 0.0f) || !InRange(arrivalTime, fit.time, 0.0f) ||
            !InRange(height, fit.height, 0.2f)) {
            continue;
        }
        request.category = category;
        float speed = 0.0f;
        float elevation = 0.0f;
        const FlightModelDescriptor& d = FlightModel::GetDescriptor(category);
        // Unlike the ground search, this checks the elevation range too and has no fallback: when
        // all four models fail, the caller gets false and an unchanged launch.
        if (FlightModels::SolveRequest(request, speed, elevation) && speed >= d.outputRange[0] &&
            speed <= d.outputRange[1] && elevation >= d.outputRange[2] && elevation <= d.outputRange[3]) {
            FillPassLaunch(launch, request, speed, elevation, control, word, body, arrivalTime);
            return true;
        }
    }
    return false;
}
