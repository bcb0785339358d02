/*
 * Picks the next camera shot by scoring what every registered rig offers. A choice stores its
 * parameters in m_Params, gathers candidates, gives each a mean of five terms and hands the list
 * to Apply, which announces the winner and adds it to the history. That history feeds back into
 * scoring, where a repeated shot can drop to zero. The lookahead choice runs the same path with
 * two target states and scores the candidates in pairs.
 */
#include "presentation/camera/ShotSelector.h"

#include "presentation/camera/CameraNetwork.h"
#include "render/PresentationRandom.h"

#include <cmath>

ShotSelector* ShotSelector::ms_pInstance = nullptr;

namespace {

float Horizontal(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

const CameraNeeds& NeedsOf(const CameraDynamics* rig) {
    // Static because a reference to it is returned. Its value is the default -1, so a rig without
    // an owner matches no special case below.
    static const CameraNeeds kNone;
    return rig != nullptr && rig->m_pOwner != nullptr ? rig->m_pOwner->needs : kNone;
}

// Flag 8 is dropped for a camera that frames the subject's volumes itself.
std::uint32_t FlagsFor(std::uint32_t flags, const CameraTargetInfo& info, const CameraDynamics* rig) {
    // With this bit gone DistanceWeight no longer fades distant shots, while the near limit still
    // holds.
    if ((info.flags & CameraTargetInfo::kVolumes) && NeedsOf(rig).value == 2) flags &= ~ShotChoiceParams::kTooFar;
    return flags;
}

}  // namespace

// The newest selector becomes the instance; the destructor clears the pointer only if no later one
// has replaced it.
ShotSelector::ShotSelector(ShotSink* sink) : m_pSink(sink) { ms_pInstance = this; }

ShotSelector::~ShotSelector() {
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

void ShotSelector::AddRig(CameraDynamics* rig) {
    // The rig is only referred to and must outlive its place in the list. One added twice offers
    // its shots twice.
    if (rig != nullptr) m_Rigs.push_back(rig);
}

// Full weight from 400 to 4000, fading to zero at 200 and 8000: 300 and 6000 both give 0.5. Each
// end applies only if its own bit and kDistance are both set.
float ShotSelector::DistanceWeight(std::uint32_t flags, float d) {
    const std::uint32_t near = ShotChoiceParams::kDistance | ShotChoiceParams::kTooNear;
    const std::uint32_t far = ShotChoiceParams::kDistance | ShotChoiceParams::kTooFar;
    if ((flags & near) == near) {
        if (d < 200.0f) return 0.0f;
        if (d < 400.0f) return (d - 200.0f) / 200.0f;
    }
    if ((flags & far) != far) return 1.0f;
    if (d > 8000.0f) return 0.0f;
    if (d > 4000.0f) return (8000.0f - d) / 4000.0f;
    return 1.0f;
}

float ShotSelector::FacingTerm(std::uint32_t flags, const CameraTargetInfo& info, const CameraPose& pose) {
    // A neutral middle value, given equally to the shots when facing is not asked for or the
    // subject has no direction.
    if (!(flags & ShotChoiceParams::kFacing) || !(info.flags & CameraTargetInfo::kDirection)) return 0.5f;
    // The subject's direction as a heading, 0 along +z and 90 along +x. For direction (1, 0, 0) a
    // pose turned to 70 is 20 away and earns 1; one turned to 130 earns 0.8.
    const float h = std::atan2(-info.direction.x, -info.direction.z) / CameraAngles::kRadians + 180.0f;
    return std::fabs(CameraAngles::Difference(pose.angles.y, h)) < 30.0f ? 1.0f : 0.8f;
}

float ShotSelector::FocalTerm(const CameraNeeds& needs, const CameraPose& pose) {
    // Zero for a focal value under 2.5, unless the rig's needs value is 0.
    return needs.value != 0 && pose.focal < 2.5f ? 0.0f : 1.0f;
}

float ShotSelector::LookaheadT(const Vec4& k0, const Vec4& s0, const Vec4& k1, const Vec4& s1) {
    const float sx = s1.x + k1.x;
    const float sz = s1.z + k1.z;
    const float len2 = sx * sx + sz * sz;
    if (len2 == 0.0f) return 0.0f;
    const float t = -((k0.x - s0.x) * sx + (k0.z - s0.z) * sz) / (2.0f * len2);
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

void ShotSelector::Enumerate(const CameraTargetInfo& info, std::vector<Candidate>& out) const {
    ShotList list;
    for (CameraDynamics* rig : m_Rigs) {
        // The list is reused, so its count is cleared lest one rig's shots be listed again under
        // the next.
        list.count = 0;
        rig->EnumerateShots(info, list);
        for (int i = 0; i < list.count; ++i) out.push_back(Candidate{rig, list.shots[i], 0.0f});
    }
}

// A shot counts as used only if the camera and all three modes match, so the same camera in
// another mode is still new.
bool ShotSelector::Used(const CameraSettings& s) const {
    for (const CameraSettings& h : m_History)
        if (h.cameraId == s.cameraId && h.positionMode == s.positionMode && h.panMode == s.panMode &&
            h.focalMode == s.focalMode)
            return true;
    return false;
}

// A share in [0.25, 0.75) times the weight, from the presentation's own
// generator so that the shots never move the match's random numbers.
float ShotSelector::RandomTerm() const {
    // 2 to the 23rd is small enough for a float to hold each integer below it exactly, so the
    // division cannot round up to 1.
    const float r = float(PresentationRandom::IntFastRand(1u << 23)) / float(1u << 23);
    return (0.5f * r + 0.25f) * m_Params.weight;
}

float ShotSelector::Score(const Candidate& c, const CameraTargetInfo& info) const {
    std::uint32_t flags = m_Params.flags;
    // A used shot stays in the list with 0, so it can still win when no other scores higher.
    if ((flags & ShotChoiceParams::kExcludeUsed) && Used(c.shot.settings)) return 0.0f;
    flags = FlagsFor(flags, info, c.rig);
    const float b =
        (flags & ShotChoiceParams::kDistance) ? DistanceWeight(flags, Horizontal(info.subject, c.shot.pose.position)) : 1.0f;
    const float facing = FacingTerm(flags, info, c.shot.pose);
    const float random = RandomTerm();
    const float focal = FocalTerm(NeedsOf(c.rig), c.shot.pose);
    // The constant 1 takes the place of ScorePair's turn term. At distance 300, with random 0.5
    // and facing and focal 1, the score is (1 + 0.5 + 0.5 + 1 + 1) / 5 = 0.8.
    return (1.0f + b + random + facing + focal) / 5.0f;
}

float ShotSelector::ScorePair(const Candidate& a, const CameraTargetInfo& now, const Candidate& b,
                              const CameraTargetInfo& later) const {
    std::uint32_t flags = m_Params.flags;
    // Only the present shot is looked up, as it is the one Apply will select.
    if ((flags & ShotChoiceParams::kExcludeUsed) && Used(a.shot.settings)) return 0.0f;
    const Vec4& s0 = now.subject;
    const Vec4& s1 = later.subject;
    const Vec4& k0 = a.shot.pose.position;
    const Vec4& k1 = b.shot.pose.position;
    const float g0 = CameraAngles::Heading(k0, s0);
    const float g1 = CameraAngles::Heading(k1, s1);
    const float turn = std::fabs(CameraAngles::Difference(g0, g1));
    // Favours pairs whose view direction barely changes: a turn of 15 degrees gives 0.75, and 60
    // or more gives 0.
    const float k = turn > 60.0f ? 0.0f : (60.0f - turn) / 60.0f;
    // If either rig frames the volumes itself, the far limit is dropped for the whole pair.
    flags = FlagsFor(FlagsFor(flags, now, a.rig), later, b.rig);
    float distance = 1.0f;
    if (flags & ShotChoiceParams::kDistance) {
        const float t = LookaheadT(k0, s0, k1, s1);
        const Vec4 kt{k0.x + t * k1.x, 0.0f, k0.z + t * k1.z, 1.0f};
        const Vec4 st{s0.x + t * s1.x, 0.0f, s0.z + t * s1.z, 1.0f};
        distance = (DistanceWeight(flags, Horizontal(s0, k0)) + DistanceWeight(flags, Horizontal(s1, k1)) +
                    DistanceWeight(flags, Horizontal(kt, st))) /
                   3.0f;
    }
    const float facing = 0.5f * (FacingTerm(flags, now, a.shot.pose) + FacingTerm(flags, later, b.shot.pose));
    const float random = RandomTerm();
    const float focal = 0.5f * (FocalTerm(NeedsOf(a.rig), a.shot.pose) + FocalTerm(NeedsOf(b.rig), b.shot.pose));
    return (k + distance + random + facing + focal) / 5.0f;
}

const CameraSettings* ShotSelector::Apply(const std::vector<Candidate>& list) {
    const Candidate* best = nullptr;
    for (const Candidate& c : list)
        if (best == nullptr || c.score > best->score) best = &c;
    if (best == nullptr) return nullptr;
    if (m_pSink != nullptr) m_pSink->SelectCameraWithSettings(best->shot.settings);
    CameraNetwork::TellChoice(best->shot.settings);
    m_History.push_back(best->shot.settings);
    // Points into the history vector, so it holds only until the next choice or ClearHistory; copy
    // the settings to keep them.
    return &m_History.back();
}

const CameraSettings* ShotSelector::Choose(const ShotChoiceParams& params, const CameraTargetInfo& now) {
    // Stored before scoring, because Score and RandomTerm read the member.
    m_Params = params;
    std::vector<Candidate> list;
    Enumerate(now, list);
    for (Candidate& c : list) c.score = Score(c, now);
    return Apply(list);
}

const CameraSettings* ShotSelector::ChooseWithLookahead(const ShotChoiceParams& params, const CameraTargetInfo& now,
                                                        const CameraTargetInfo& later) {
    m_Params = params;
    std::vector<Candidate> a;
    std::vector<Candidate> b;
    Enumerate(now, a);
    Enumerate(later, b);
    // Candidates are paired by index, so a pair describes one shot only while the rigs offer the
    // same shots for both targets. With 5 now and 3 later, three pairs are scored.
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) a[i].score = b[i].score = ScorePair(a[i], now, b[i], later);
    // Drops the unpaired tail, which was never scored; with no pairs at all the result is null.
    a.resize(n);
    return Apply(a);
}
