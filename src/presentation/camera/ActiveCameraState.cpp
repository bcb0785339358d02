/*
 * Works out the point a camera looks at and the volumes it is given to frame, in centimetres. The
 * setters choose a mode and its targets; Update turns them into m_Subject, smooths it and, during
 * automatic replays, clamps it to the pitch. FillTargetInfo then passes on that point with boxes,
 * velocity and direction taken from the same mode, so it belongs after Update. m_VolumeKind picks
 * both the aim point on a figure and the size of the box round it.
 */
#include "presentation/camera/ActiveCameraState.h"

#include "foundation/Clock.h"
#include "match/AiCharacter.h"
#include "match/CharacterModel.h"
#include "match/MatchQuery.h"
#include "presentation/replay/ReplayState.h"

#include <cmath>

ActiveCameraState* ActiveCameraState::ms_pInstance = nullptr;
std::uint32_t ActiveCameraState::ms_GameState = 1;
bool ActiveCameraState::ms_AutoReplayActive = false;

namespace {

// The value of ms_GameState in which UpdateSubject leaves the point unsmoothed.
constexpr std::uint32_t kInstantReplayState = 2;
// An incident x at or above this means there is no incident to look at.
constexpr float kNoIncident = 9e19f;

// Match positions are in metres and everything in the camera target is in centimetres: 1.5 becomes
// 150. The w is set to 1 whatever came in.
Vec4 Centimetres(const Vec4& metres) { return Vec4{metres.x * 100.0f, metres.y * 100.0f, metres.z * 100.0f, 1.0f}; }

// The ball the picture shows: a replay's while one runs.
Vec4 BallPoint() {
    float shown[3];
    if (GetShownReplayBall(shown)) return Centimetres(Vec4{shown[0], shown[1], shown[2], 1.0f});
    return Centimetres(MatchQuery::GetBallPosition());
}

// The model's root (R) and bone-6 (B) positions in centimetres; without an
// evaluated skeleton, B stands 100 above R.
void RootAndBone(const CharacterModel* model, int bone, Vec4& root, Vec4& b) {
    root = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // An empty target slot counts as a figure at the origin, so callers may pass null.
    if (model == nullptr) {
        b = Vec4{0.0f, 100.0f, 0.0f, 1.0f};
        return;
    }
    // The character's position is in metres and is converted; the model's own position is used as
    // it stands.
    if (model->m_pCharacter != nullptr)
        root = Centimetres(model->m_pCharacter->position);
    else
        root = Vec4{model->m_Position.x, model->m_Position.y, model->m_Position.z, 1.0f};
    // The camera only reads: a bone the match has not asked for yet is
    // worked out from the posing's matrices without filling the model's
    // cache, so that the match reads the same whatever the camera did.
    Vec4 bone6;
    // The cache can be read when no bones are pending or when this bone's bit in m_BonesRead is
    // set.
    const bool cached = !model->m_BonesPending || (model->m_BonesRead >> (bone & 31) & 1u) != 0;
    const bool read = cached ? model->GetBonePosition(bone, bone6)
                             : model->GetBonePosition(model->m_BoneSet, model->m_BoneRoot, model->m_Evaluated, bone, bone6);
    if (read)
        b = Centimetres(bone6);
    else
        b = Vec4{root.x, root.y + 100.0f, root.z, 1.0f};
}

// The box a model's figure stands in, relative to its position.
constexpr float kModelHalfWidth = 40.0f;
constexpr float kModelHeight = 190.0f;

// Normalising scales of the smoothing: half the pitch's two dimensions.
void PitchHalves(float& first, float& second) {
    float width = 0.0f, length = 0.0f;
    MatchQuery::GetPitchSize(width, length);
    // The fallback keeps the scale above zero, because Smooth divides by it.
    first = width > 0.0f ? width * 0.5f : 3613.5f;
    second = length > 0.0f ? length * 0.5f : 5190.0f;
}

}  // namespace

void CameraTargetInfo::AddBox(const Vec4& low, const Vec4& high) {
    // A box takes two slots, so it is dropped whole when fewer remain; half a box would upset the
    // pairing.
    if (volumeCount + 2 > kMaxVolumePoints) return;
    // The high corner goes first with w 1, then the low corner with w 2, so w tells the two apart.
    volumes[volumeCount++] = Vec4{high.x, high.y, high.z, 1.0f};
    volumes[volumeCount++] = Vec4{low.x, low.y, low.z, 2.0f};
    flags |= kVolumes;
}

ActiveCameraState::ActiveCameraState() {
    m_Extra = 0;
    ResetTargets();
    ResetSmoothing();
    ms_pInstance = this;
}

ActiveCameraState::~ActiveCameraState() {
    // A newer object may have taken the slot since; only the current holder clears it.
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

void ActiveCameraState::ResetTargets() {
    for (CharacterModel*& t : m_Targets) t = nullptr;
    m_TargetCount = 0;
    SetTargetPoint(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
}

void ActiveCameraState::SetTargetPoint(const Vec4& p) {
    m_Mode = kPoint;
    m_Subject = Vec4{p.x, p.y, p.z, 1.0f};
}

void ActiveCameraState::SetTargetEntity(CharacterModel* model, int type) {
    // A type outside 1 to 3 keeps the present mode and changes only the target.
    if (type > 0 && type < 4) m_Mode = type;
    m_TargetCount = 1;
    m_Targets[0] = model;
    m_VolumeKind = 8;
}

void ActiveCameraState::AddTargetEntity(CharacterModel* model) {
    // From ball mode the list starts afresh and the ball stays in the mean: adding A and then B
    // aims at the middle of A, B and the ball. From single-target mode the existing target stays
    // as the first of the group.
    if (m_Mode == kBall) {
        m_Mode = kTargetsAndBall;
        m_TargetCount = 0;
    } else if (m_Mode == kTarget) {
        m_Mode = kTargets;
    }
    // Once the list is full, further models are ignored.
    if (m_TargetCount < kMaxTargets) m_Targets[m_TargetCount++] = model;
    m_VolumeKind = 8;
}

void ActiveCameraState::SetIncidentTarget() {
    // The incident cache and the targets are cleared only on entering the mode, but smoothing
    // restarts on each call.
    if (m_Mode != kIncident) {
        MatchQuery::ResetIncidentCache();
        for (CharacterModel*& t : m_Targets) t = nullptr;
        m_Mode = kIncident;
        m_VolumeKind = 8;
        m_TargetCount = 0;
    }
    ResetSmoothing();
}

void ActiveCameraState::SetGroupMode() {
    m_Mode = kTargetsAndBall;
    m_VolumeKind = 8;
}

void ActiveCameraState::SetGoalTarget(int team) {
    m_Mode = kGoal;
    // UpdateSubject passes this index to GetGoalX to find the goal to aim at.
    m_MatchIndex = team;
    m_VolumeKind = -1;
}

void ActiveCameraState::SetOrbitPoint(const Vec4& point, const Vec4& orbitAngles, const Vec4& secondPoint) {
    SetTargetPoint(point);
    m_OrbitAngles = orbitAngles;
    m_SecondPoint = secondPoint;
    // Makes FillTargetInfo pass on the angles and the second point; Reset turns it off again.
    m_Extra = 1;
}

bool ActiveCameraState::IsTarget(const CharacterModel* model, bool allSlots) const {
    if (m_Mode != kTarget && m_Mode != kIncident && m_Mode != kTargets && m_Mode != kTargetsAndBall) return false;
    // With allSlots the slots past the count are compared too. They can hold models from an
    // earlier group, since SetTargetEntity overwrites only the first slot, and a null model
    // matches an empty one.
    const int n = allSlots ? kMaxTargets : m_TargetCount;
    for (int i = 0; i < n && i < kMaxTargets; ++i)
        if (m_Targets[i] == model) return true;
    return false;
}

Vec4 ActiveCameraState::TargetPoint(const CharacterModel* model, int kind) {
    Vec4 r, b;
    RootAndBone(model, 6, r, b);
    // Goes from the root (t = 0) to the bone (t = 1): with the root at height 0 and the bone at
    // 160, kind 5 aims at 120.
    auto towards = [&](float t) {
        return Vec4{r.x + t * (b.x - r.x), r.y + t * (b.y - r.y), r.z + t * (b.z - r.z), 1.0f};
    };
    switch (kind) {
    // Kind -1 follows the bone across the ground but holds the height at 100, so the figure's
    // vertical movement does not reach the camera.
    case -1: return Vec4{b.x, 100.0f, b.z, 1.0f};
    case 0: return Vec4{b.x, b.y + 10.0f, b.z, 1.0f};
    case 1: return Vec4{b.x, b.y + 8.0f, b.z, 1.0f};
    case 2: return Vec4{b.x, b.y + 6.0f, b.z, 1.0f};
    case 3: return Vec4{b.x, b.y + 4.0f, b.z, 1.0f};
    case 4: return b;
    case 5: return towards(0.75f);
    case 6: return towards(0.6f);
    case 7: return towards(0.5f);
    case 8:
    case 9:
    case 10: return Vec4{r.x, r.y + 100.0f, r.z, 1.0f};
    default: return Vec4{r.x, 100.0f, r.z, 1.0f};
    }
}

void ActiveCameraState::AddTargetBox(CameraTargetInfo& info, const CharacterModel* model, int kind) {
    const Vec4 p = TargetPoint(model, kind);
    Vec4 r, b;
    RootAndBone(model, 6, r, b);
    // The figure's box about its position, as offsets from the target point.
    const float mx0 = -kModelHalfWidth, mx1 = kModelHalfWidth;
    // Subtracting p.y here and adding it back at the end ties the heights to the root. For kind 5
    // the box runs from 85 to 130 above the root, wherever the aim point lies.
    const float my0 = r.y - p.y, my1 = r.y + kModelHeight - p.y;
    float lo[3], hi[3];
    auto set = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
        lo[0] = x0, lo[1] = y0, lo[2] = z0, hi[0] = x1, hi[1] = y1, hi[2] = z1;
    };
    switch (kind) {
    case -1:
        // Both corners fall on the aim point, giving a box without size that still marks the
        // point.
        info.AddBox(p, p);
        return;
    // Kinds 0 to 4 are fixed boxes round the aim point, growing taller with the kind; from 5 on
    // they are cut from or added to the whole figure.
    case 0: set(-10, -7, -10, 10, 10, 10); break;
    case 1: set(-10, -10, -10, 10, 10, 10); break;
    case 2: set(-10, -15, -10, 10, 20, 10); break;
    case 3: set(-10, -20, -10, 10, 22, 10); break;
    case 4: set(-10, -30, -10, 10, 25, 10); break;
    case 5: set(mx0, my0 + 85.0f, mx0, mx1, my1 - 60.0f, mx1); break;
    case 6: set(mx0, my0 + 75.0f, mx0, mx1, my1 - 50.0f, mx1); break;
    case 7: set(mx0, my0 + 50.0f, mx0, mx1, my1 - 45.0f, mx1); break;
    case 9: set(mx0 - 100.0f, my0, mx0 - 100.0f, mx1 + 100.0f, my1, mx1 + 100.0f); break;
    case 10: set(mx0 - 250.0f, my0 - 100.0f, mx0 - 250.0f, mx1 + 250.0f, my1 + 100.0f, mx1 + 250.0f); break;
    default: set(mx0, my0, mx0, mx1, my1, mx1); break;
    }
    info.AddBox(Vec4{p.x + lo[0], p.y + lo[1], p.z + lo[2], 1.0f}, Vec4{p.x + hi[0], p.y + hi[1], p.z + hi[2], 1.0f});
}

void ActiveCameraState::AddBallBox(CameraTargetInfo& info, const Vec4& ball, int kind) {
    static const float kGrowth[11] = {0, 10, 20, 40, 60, 100, 120, 150, 180, 250, 350};
    // Kind -1, which Cut and SetGoalTarget set, gives the ball no box, and the check keeps the
    // table index in range.
    if (kind < 0 || kind > 10) return;
    // Half the side of the cube: kind 0 gives 10, kind 8 gives 190.
    const float h = 10.0f + kGrowth[kind];
    info.AddBox(Vec4{ball.x - h, ball.y - h, ball.z - h, 1.0f}, Vec4{ball.x + h, ball.y + h, ball.z + h, 1.0f});
}

void ActiveCameraState::UpdateSubject() {
    // Starting from the last subject means that a mode with nothing to aim at, such as an incident
    // mode without an incident or an empty group, holds the point.
    Vec4 p = m_Subject;
    switch (m_Mode) {
    case kBall: p = BallPoint(); break;
    case kTarget: p = TargetPoint(m_Targets[0], m_VolumeKind); break;
    case kTargetBone18:
    case kTargetBone12: {
        Vec4 r, b;
        RootAndBone(m_Targets[0], m_Mode == kTargetBone18 ? 18 : 12, r, b);
        p = b;
        break;
    }
    case kIncident: {
        const Vec4 incident = MatchQuery::GetIncidentPosition();
        if (incident.x < kNoIncident) p = Centimetres(incident);
        break;
    }
    case kPoint: break;
    case kGoal: p = Vec4{MatchQuery::GetGoalX(m_MatchIndex), 100.0f, 0.0f, 1.0f}; break;
    case kTargets:
    case kTargetsAndBall: {
        Vec4 sum{0.0f, 0.0f, 0.0f, 1.0f};
        int n = 0;
        for (int i = 0; i < m_TargetCount && i < kMaxTargets; ++i) {
            m_TargetPoints[i] = TargetPoint(m_Targets[i], m_VolumeKind);
            sum.x += m_TargetPoints[i].x, sum.y += m_TargetPoints[i].y, sum.z += m_TargetPoints[i].z;
            ++n;
        }
        // The ball weighs as much as one figure: x values of 0 and 300 with the ball at 600 give
        // 300.
        if (m_Mode == kTargetsAndBall) {
            const Vec4 ball = BallPoint();
            sum.x += ball.x, sum.y += ball.y, sum.z += ball.z;
            ++n;
        }
        if (n > 0) p = Vec4{sum.x / float(n), sum.y / float(n), sum.z / float(n), 1.0f};
        break;
    }
    default: break;
    }
    m_Subject = p;
    if (ms_GameState != kInstantReplayState) Smooth();
}

// A second-order low-pass filter run on each axis separately, with m_S1 and m_S2 as its memory
// between calls. It overwrites m_Subject, so it should run once per frame.
void ActiveCameraState::Smooth() {
    float first, second;
    PitchHalves(first, second);
    const float fps = m_FramesPerSecond > 0 ? float(m_FramesPerSecond) : 50.0f;
    const float scale[3] = {first, 250.0f, second};
    float* point[3] = {&m_Subject.x, &m_Subject.y, &m_Subject.z};
    float* s1[3] = {&m_S1.x, &m_S1.y, &m_S1.z};
    float* s2[3] = {&m_S2.x, &m_S2.y, &m_S2.z};
    const float cut[3] = {m_CutOff.x, m_CutOff.y, m_CutOff.z};
    const bool firstFrame = m_FirstFrame != 0;
    for (int i = 0; i < 3; ++i) {
        // Turns the cut-off into a filter constant for the frame rate: 10 at 50 frames per second
        // gives t of about 0.73 and a of about 0.18. A lower cut-off makes both smaller and the
        // point slower to follow.
        const float t = std::tan(3.14159265f * cut[i] / fps);
        const float d = (1.0f + t) * (1.0f + t);
        const float a = t * t / d, c1 = 2.0f * (1.0f - t * t) / d, c2 = (t * t + 2.0f * t - 1.0f) / d;
        const float u = *point[i] / scale[i];
        // Seeds the memory with the values it would hold had the input long stood at u, where v is
        // 2u. The first point therefore passes unchanged, and the next frame does not swing in
        // from zero.
        if (firstFrame) {
            *s1[i] = 2.0f * u - a * u;
            *s2[i] = a * u + 2.0f * c2 * u;
            continue;
        }
        const float v = *s1[i] + a * u;
        *s1[i] = *s2[i] + 2.0f * a * u + c1 * v;
        *s2[i] = a * u + c2 * v;
        *point[i] = i == 1 ? v * 450.0f * 0.25f : v * scale[i] * 0.5f;
    }
    m_FirstFrame = 0;
}

void ActiveCameraState::Update() {
    // The clamp comes last so that it bounds the smoothed point; the filter's memory keeps the
    // unclamped motion.
    UpdateSubject();
    if (ms_AutoReplayActive) ClampToPitch();
}

void ActiveCameraState::ClampToPitch() {
    float width = 0.0f, length = 0.0f;
    MatchQuery::GetPitchSize(width, length);
    auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; };
    // The limits reach a little past the lines: 0.6 of the length each way from the centre, where
    // the pitch itself ends at 0.5.
    m_Subject.x = clamp(m_Subject.x, -0.6f * length, 0.6f * length);
    m_Subject.z = clamp(m_Subject.z, -0.6f * width, 0.6f * width);
    m_Subject.y = clamp(m_Subject.y, 50.0f, 500.0f);
}

void ActiveCameraState::ResetSmoothing() {
    m_S1 = Vec4{};
    m_S2 = Vec4{};
    m_FramesPerSecond = FramesPerSecond;
    m_CutOff = Vec4{10.0f, 10.0f, 10.0f, 0.0f};
    // Makes the next Smooth seed the memory again, so the zeros set above are never filtered from.
    m_FirstFrame = 1;
}

void ActiveCameraState::Reset() {
    m_Extra = 0;
    // Has to come before the count is cleared, since a group's mean needs its targets; the
    // smoothing is reset afterwards so that the next update starts from a fresh point.
    UpdateSubject();
    m_TargetCount = 0;
    ResetSmoothing();
}

// Saves the aim only: the volume kind, the goal index and the smoothing memory are not part of it,
// so RestorePrevious leaves those as they are at that time.
void ActiveCameraState::StorePrevious() {
    m_Previous.subject = m_Subject;
    m_Previous.mode = m_Mode;
    m_Previous.count = m_TargetCount;
    for (int i = 0; i < kMaxTargets; ++i) {
        m_Previous.targets[i] = m_Targets[i];
        m_Previous.targetPoints[i] = m_TargetPoints[i];
    }
    m_Previous.orbitAngles = m_OrbitAngles;
    m_Previous.extra = m_Extra;
    m_Previous.secondPoint = m_SecondPoint;
}

void ActiveCameraState::RestorePrevious() {
    m_Subject = m_Previous.subject;
    m_Mode = m_Previous.mode;
    m_TargetCount = m_Previous.count;
    for (int i = 0; i < kMaxTargets; ++i) {
        m_Targets[i] = m_Previous.targets[i];
        m_TargetPoints[i] = m_Previous.targetPoints[i];
    }
    m_OrbitAngles = m_Previous.orbitAngles;
    m_Extra = m_Previous.extra;
    m_SecondPoint = m_Previous.secondPoint;
}

void ActiveCameraState::Cut() {
    // With kind -1 the ball is followed without a box.
    m_VolumeKind = -1;
    m_Mode = kBall;
}

void ActiveCameraState::FillTargetInfo(CameraTargetInfo& info) const {
    // Velocities are scaled by the playback speed, so that they match the motion shown: at half
    // speed a ball moving at 20 metres a second is reported as 1000.
    const float speed = CameraReplay::PlaybackSpeed();
    info.subject = m_Subject;
    if (m_Extra) {
        info.orbitAngles = m_OrbitAngles;
        info.secondPoint = m_SecondPoint;
        info.flags |= CameraTargetInfo::kOrbitAngles | CameraTargetInfo::kSecondPoint;
    }
    // Drops the boxes of the previous fill, as AddBox appends to whatever the caller's structure
    // already holds.
    info.volumeCount = 0;
    info.flags &= ~CameraTargetInfo::kVolumes;
    switch (m_Mode) {
    case kBall: {
        const Vec4 v = MatchQuery::GetBallVelocity();
        info.velocity = Vec4{v.x * 100.0f * speed, v.y * 100.0f * speed, v.z * 100.0f * speed, 0.0f};
        info.flags |= CameraTargetInfo::kVelocity;
        AddBallBox(info, BallPoint(), m_VolumeKind);
        break;
    }
    case kTarget: {
        const CharacterModel* model = m_Targets[0];
        const AiCharacter* c = model != nullptr ? model->m_pCharacter : nullptr;
        // Without a character the direction falls back to the x axis and the speed to zero.
        const Vec4 facing = c != nullptr ? c->facing : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        info.direction = Vec4{facing.x, facing.y, facing.z, 0.0f};
        info.flags |= CameraTargetInfo::kDirection;
        AddTargetBox(info, model, m_VolumeKind);
        const float ground =
            c != nullptr ? std::sqrt(c->velocity.x * c->velocity.x + c->velocity.z * c->velocity.z) * 100.0f : 0.0f;
        // The speed over the ground is laid along the facing, not along the actual movement: a
        // velocity of (3, 0, 4) gives 500 in the direction the figure faces.
        info.velocity = Vec4{facing.x * ground * speed, 0.0f, facing.z * ground * speed, 0.0f};
        info.flags |= CameraTargetInfo::kVelocity;
        break;
    }
    case kTargets:
    case kTargetsAndBall:
        for (int i = 0; i < m_TargetCount && i < kMaxTargets; ++i) AddTargetBox(info, m_Targets[i], m_VolumeKind);
        if (m_Mode == kTargetsAndBall) AddBallBox(info, BallPoint(), m_VolumeKind);
        break;
    default: break;
    }
}
