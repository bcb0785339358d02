/*
 * Turns a skeleton's tree of animation cards into joint matrices in three steps: pose, placement
 * of the root, and model space. IAL0_BeginFrame marks slots due, IAL0_UpdateHierarchy runs the
 * steps still missing, evaluating an attachment's parent first, and IAL0_EndFrame swaps the two
 * matrix sets of the skeletons that were evaluated. When nothing needs the matrices at once the
 * pose is deferred: the card tree is captured, and joints are worked out as they are read. The
 * slots, the list of live skeletons and the table of joint links are shared by the whole file.
 */
#include "anim/IAL0_AnimatedSkeleton.h"

#include "anim/IAL0_Card.h"
#include "foundation/FrameScratch.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/VuMicrocodeManager.h"

#include <algorithm>
#include <cmath>
#include <new>

// One pose waiting to be worked out. A skeleton owns up to two, one for each matrix set, allocated
// on first use and then reused until the skeleton is destroyed.
struct IAL0_AnimatedSkeleton::DeferredPose {
    IAL0_PoseProgram program;
    // Points into this object's own jobs, so a byte copy of the struct would refer to the wrong
    // records.
    const std::uint8_t* jobsEnd = nullptr;
    // The skeleton's scale when the pose was deferred; the skeleton's own may have changed by the
    // time a joint is read.
    float scale = 1.0f;
    bool rest = false;  // no root card: the hierarchy's matrices
    // False when the program or its records did not fit; the joints then take the hierarchy's
    // matrices.
    bool complete = false;
    // The program is written when the matrices are first read, from the
    // snapshot of the card tree (most poses are never read).
    bool written = false;
    IAL0_CardSnapshot cards;
    // As large as a frame scratch block, because the block lent to the evaluation is given back
    // before a deferred joint is read.
    alignas(64) std::uint8_t jobs[FrameScratch::kBlockSize];
};

int IAL0_AnimatedSkeleton::ms_LiveCount = 0;
IAL0_AngleLimits g_IAL0_AngleLimits{};

namespace {

// Slot states: 0 free, 1 in use and due this frame, 2 evaluated this frame.
std::uint8_t s_Slots[IAL0_AnimatedSkeleton::kSlotCount] = {};
// Slots at this index and above have not been handed out since the last reset, so the slot loops
// stop here. Freeing a slot does not lower it.
int s_HighWater = 0;
// Newest first, linked through the skeletons themselves.
IAL0_AnimatedSkeleton* s_pLive = nullptr;

// The shared table of joint links.
JointLinkList::Link s_Links[JointLinkList::kTableSize];
// One bit per link, rounded up to whole words: 33 links would need (33 + 31) / 32 = 2 words.
std::uint32_t s_LinkUsed[(JointLinkList::kTableSize + 31) / 32] = {};
// No link below this index is free; it equals kTableSize when the table is full.
int s_LowestFreeLink = 0;

// Link 37, for example, is bit 5 of word 1.
bool LinkInUse(int i) { return (s_LinkUsed[i / 32] >> (i % 32) & 1u) != 0; }

}  // namespace

// ------------------------------------------------------------ joint links

JointLinkList::~JointLinkList()
{
    // Gives the links back and lowers the free mark where needed, so that Add finds the lowest
    // hole without searching from the start.
    for (std::uint16_t i : m_Entries) {
        s_LinkUsed[i / 32] &= ~(1u << (i % 32));
        if (i < s_LowestFreeLink) {
            s_LowestFreeLink = i;
        }
    }
}

// Takes the lowest free link and records its index in this list. False, with the list unchanged,
// when the table is full.
bool JointLinkList::Add(std::uint16_t joint, std::uint16_t parentJoint)
{
    if (s_LowestFreeLink >= kTableSize) {
        kvoPrintf("JointLinkList: all %d links in use; joint %u is not linked\n", kTableSize, joint);
        return false;
    }
    const int i = s_LowestFreeLink;
    s_Links[i] = Link{joint, parentJoint};
    s_LinkUsed[i / 32] |= 1u << (i % 32);
    m_Entries.push_back(static_cast<std::uint16_t>(i));
    // Moves the mark past links already in use. With 0, 2 and 3 in use, Add takes 1 and the mark
    // goes on to 4.
    while (s_LowestFreeLink < kTableSize && LinkInUse(s_LowestFreeLink)) {
        ++s_LowestFreeLink;
    }
    return true;
}

// Here i counts within this list, not within the shared table; it must be below the list's count,
// as nothing checks it.
const JointLinkList::Link& JointLinkList::Get(std::uint32_t i) const { return s_Links[m_Entries[i]]; }

int JointLinkList::CountFree()
{
    int n = 0;
    for (int i = 0; i < kTableSize; ++i) {
        n += LinkInUse(i) ? 0 : 1;
    }
    return n;
}

// -------------------------------------------------------------- skeletons

IAL0_AnimatedSkeleton* IAL0_AnimatedSkeleton::Create()
{
    IAL0_AnimatedSkeleton* skeleton = NewFromPool<IAL0_AnimatedSkeleton>();
    // The constructor cannot report failure, so it leaves slot negative when no slot is left.
    // Deleting the skeleton also takes it off the live list again.
    if (skeleton != nullptr && skeleton->slot < 0) {
        kvoPrintf("IAL0_AnimatedSkeleton: all %d slots in use\n", kSlotCount);
        delete skeleton;
        return nullptr;
    }
    return skeleton;
}

IAL0_AnimatedSkeleton::IAL0_AnimatedSkeleton()
{
    Matrix44Vu0::Identity(root);
    Matrix44Vu0::Identity(m_Joint0);
    // A freed slot is reused before the high-water mark is raised, which keeps the per-frame loops
    // over the slots short.
    for (int s = 0; s < s_HighWater; ++s) {
        if (s_Slots[s] == 0) {
            slot = s;
            break;
        }
    }
    if (slot < 0 && s_HighWater < kSlotCount) {
        slot = s_HighWater++;
    }
    if (slot >= 0) {
        // Due at once, so a skeleton made in the middle of a frame can be evaluated in that same
        // frame.
        s_Slots[slot] = 1;
    }
    m_pNextLive = s_pLive;
    if (s_pLive != nullptr) {
        s_pLive->m_pPrevLive = this;
    }
    s_pLive = this;
    ++ms_LiveCount;
}

// Unlinks the skeleton in constant time. The root card is not deleted here, while the
// subscriptions, the slot and both deferred poses are given up.
IAL0_AnimatedSkeleton::~IAL0_AnimatedSkeleton()
{
    --ms_LiveCount;
    if (m_pPrevLive != nullptr) {
        m_pPrevLive->m_pNextLive = m_pNextLive;
    } else if (s_pLive == this) {
        s_pLive = m_pNextLive;
    }
    if (m_pNextLive != nullptr) {
        m_pNextLive->m_pPrevLive = m_pPrevLive;
    }
    IAL0_ClearSubscriptions(m_Subscriptions);
    if (slot >= 0) {
        s_Slots[slot] = 0;
    }
    joints.Release();
    delete m_pDeferred[0];
    delete m_pDeferred[1];
}

// Sets up two matrix sets, both starting from the hierarchy's matrices. A null hierarchy releases
// the joints and counts as success; a failed allocation leaves the skeleton without a hierarchy,
// which Evaluate treats as nothing to do.
bool IAL0_AnimatedSkeleton::SetHierarchy(const SkeletonHierarchy* h)
{
    hierarchy = h;
    // The steps done belonged to the old joints; clearing them lets the new ones be evaluated in
    // the same frame. Pending poses are dropped too, since they refer to the old hierarchy.
    done = 0;
    m_DeferredPending[0] = m_DeferredPending[1] = false;
    m_StatesDeferred = false;
    m_WrittenSet = 1;
    m_DeferredDone[0].clear();
    m_DeferredDone[1].clear();
    if (h == nullptr) {
        joints.Release();
        return true;
    }
    if (!joints.Init(h->joints.count, 2)) {
        hierarchy = nullptr;
        return false;
    }
    // A bit per joint, cleared by every deferred pose.
    m_DeferredDone[0].resize((joints.count + 63) / 64);
    // A word holds 64 joints, so 65 joints take (65 + 63) / 64 = 2 words.
    m_DeferredDone[1].resize((joints.count + 63) / 64);
    for (std::uint32_t j = 0; j < joints.count; ++j) {
        joints.states[j] = h->joints.states[j];
        joints.matrices[j] = h->joints.matrices[j];
        joints.matrices[joints.count + j] = h->joints.matrices[j];
    }
    // Joint 0 has no parent and counts as already in model space, which is why the joint loops
    // start at 1.
    joints.states[0] = static_cast<std::uint16_t>(JointArray::kNoParent | kModelValid);
    m_JointsSetByHand = false;
    for (std::uint32_t j = 1; j < joints.count; ++j) {
        m_JointsSetByHand = m_JointsSetByHand || (joints.states[j] & kSetByHand) != 0;
    }
    return true;
}

// Needs a root card. SubscribeEvent tells just the card present at the time, so a card put in
// later learns of the earlier subscriptions through this.
void IAL0_AnimatedSkeleton::TellRootCardOfSubscriptions()
{
    for (const AL0_EventElem* e : m_Subscriptions) {
        rootCard->WantEvent(e->id);
    }
}

bool IAL0_AnimatedSkeleton::AdvanceRootCard(float dt)
{
    if (rootCard == nullptr) {
        return false;
    }
    rootCard->Advance(dt);
    return true;
}

// Places one joint by hand for the next pose. EvaluatePose keeps the matrix and then clears the
// mark, so it must be set again for each evaluation; the model step still multiplies it by its
// parent's, so it is relative to the parent. An index out of range is ignored.
void IAL0_AnimatedSkeleton::SetJointMatrix(int joint, const Matrix44& m)
{
    if (joint < 0 || static_cast<std::uint32_t>(joint) >= joints.count) {
        return;
    }
    CurrentMatrices()[joint] = m;
    m_WrittenSet = joints.buffer;
    joints.states[joint] = static_cast<std::uint16_t>(joints.states[joint] | kSetByHand);
    // Joint 0 is left out because the pose loops do not write it, so setting it need not stop a
    // pose from being deferred.
    m_JointsSetByHand = m_JointsSetByHand || joint > 0;
    m_StatesDeferred = false;
}

void IAL0_AnimatedSkeleton::SetAttachment(Attachment* record)
{
    attachment = record;
    attached = record != nullptr ? 1 : 0;
}

void IAL0_AnimatedSkeleton::GetWorldMatrix(int joint, Matrix44& out) const
{
    if (joint < 0 || static_cast<std::uint32_t>(joint) >= joints.count) {
        Matrix44Vu0::Identity(out);
        return;
    }
    // Only the joint and those above it are worked out of a deferred pose.
    Matrix44Vu0::Multiply(out, PosedJoint(joints.buffer, static_cast<std::uint32_t>(joint)), root);
}

void IAL0_AnimatedSkeleton::GetWorldMatrices(Matrix44* out) const
{
    const Matrix44* m = CurrentMatrices();
    for (std::uint32_t j = 0; out != nullptr && j < joints.count; ++j) {
        Matrix44Vu0::Multiply(out[j], m[j], root);
    }
}

// Subscribers to the same id share one element. Repeated calls are not merged, so a user who
// subscribes twice is entered twice. False when no element can be made.
bool IAL0_AnimatedSkeleton::SubscribeEvent(std::uint32_t id, void* user, IAL0_EventCallback callback)
{
    AL0_EventElem* element = nullptr;
    for (AL0_EventElem* e : m_Subscriptions) {
        if (e->id == id) {
            element = e;
            break;
        }
    }
    if (element == nullptr) {
        element = AL0_EventElem::Create(id);
        if (element == nullptr) {
            return false;
        }
        m_Subscriptions.push_back(element);
    }
    element->subscribers.push_back(IAL0_Subscriber{callback, user});
    if (rootCard != nullptr) {
        rootCard->WantEvent(id);
    }
    return true;
}

// Removes every entry of the user for this id, and the element too once nobody is left on it. An
// id has one element at most, so the search ends there, before the erased position could be used
// again.
void IAL0_AnimatedSkeleton::UnsubscribeEvent(std::uint32_t id, void* user)
{
    for (std::size_t i = 0; i < m_Subscriptions.size(); ++i) {
        AL0_EventElem* e = m_Subscriptions[i];
        if (e->id != id) {
            continue;
        }
        std::erase_if(e->subscribers, [user](const IAL0_Subscriber& s) { return s.user == user; });
        if (e->subscribers.empty()) {
            m_Subscriptions.erase(m_Subscriptions.begin() + static_cast<std::ptrdiff_t>(i));
            delete e;
        }
        return;
    }
}

// Needs a root card; both callers return earlier without one. The events taken are released once
// all have been delivered.
void IAL0_AnimatedSkeleton::DeliverEvents()
{
    const IAL0_EventTarget target{&m_Subscriptions, this, rootCard};
    IAL0_EventList events;
    rootCard->TakeEvents(target, events);
    if (events.empty()) {
        return;  // (most frames) nothing was queued
    }
    for (IAL0_EventStruct* e : events) {
        e->chain = IAL0_EventStruct::kSingle;
        target.Deliver(e);
    }
    IAL0_ClearEventList(events);
}

namespace {

// Divides the three axis rows by their lengths first, since scale would spoil the quaternion: a
// row (0, 2, 0) becomes (0, 1, 0). A row of zero length is replaced by the identity's.
Vec4 RotationOf(const Matrix44& m)
{
    Matrix44 unit = m;
    for (int r = 0; r < 3; ++r) {
        const float length = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
        for (int c = 0; c < 3; ++c) {
            unit.m[r][c] = length > 0.0f ? m.m[r][c] / length : (r == c ? 1.0f : 0.0f);
        }
    }
    return Matrix44Vu0::ToQuaternion(unit);
}

}  // namespace

// Works out the local matrices at once, leaving the joints marked fresh for the model step to
// multiply by their parents. Needs a hierarchy; without a root card the rest pose is used and
// there is no root motion or event.
void IAL0_AnimatedSkeleton::EvaluatePose(std::uint32_t steps, std::uint8_t* scratch)
{
    const SkeletonHierarchy& h = *hierarchy;
    // Every joint but those set by hand is written anew (a set by hand was
    // worked out when it was set).
    m_DeferredPending[joints.buffer] = false;
    m_StatesDeferred = false;
    Matrix44* current = MatrixSet(joints.buffer);
    const std::uint32_t n = joints.count;
    if (rootCard == nullptr) {
        for (std::uint32_t j = 1; j < n; ++j) {
            std::uint16_t& state = joints.states[j];
            if ((state & kSetByHand) == 0) {
                current[j] = h.joints.matrices[j];
            }
            if (outRotations != nullptr) {
                // Joints beyond the hierarchy's rest poses get the identity rotation.
                outRotations[j] = j < h.restPoseCount ? h.restPoses[j].rotation : Vec4{0, 0, 0, 1};
            }
            state = static_cast<std::uint16_t>((state & ~(kModelValid | kSetByHand)) | kLocalFresh);
        }
        m_JointsSetByHand = false;
        return;
    }

    // The card tree writes its program and job records; the program then
    // runs once per joint.
    IAL0_PoseProgram program;
    program.jointCount = n;
    program.jobEnd = scratch + FrameScratch::kBlockSize;
    std::uint8_t* end = rootCard->EmitPose(IAL0_JointMask::AllOf(n), scratch, program);
    program.Push(IAL0_PoseProgram::kWriteMatrix);
    program.Push(IAL0_PoseProgram::kEnd);
    // The job records are not read until the scratchpad channel has finished.
    ScratchpadChannel::Wait();
    const bool complete = end != nullptr && !program.overflowed;
    if (!complete) {
        kvoPrintf("IAL0_UpdateHierarchy: the pose tree does not fit its program; rest pose\n");
    }
    const IAL0_PoseProgram::Context context{&h, scratch, end != nullptr ? end : scratch};
    for (std::uint32_t j = 1; j < n; ++j) {
        std::uint16_t& state = joints.states[j];
        if ((state & kSetByHand) == 0) {
            JointPose pose;
            // The hierarchy's matrix serves both when the whole program is unusable and when it
            // gives no pose for this one joint.
            if (complete && program.Run(context, j, pose)) {
                VuSkeleton::BuildMatrix(current[j], pose.rotation, pose.translation, scale);
            } else {
                current[j] = h.joints.matrices[j];
            }
        }
        if (outRotations != nullptr) {
            outRotations[j] = RotationOf(current[j]);
        }
        state = static_cast<std::uint16_t>((state & ~(kModelValid | kSetByHand)) | kLocalFresh);
    }
    m_JointsSetByHand = false;
    TakeRootMotion(steps);
    DeliverEvents();
}

// Leaves the motion in m_Joint0 for the placement step, which uses it and resets it to the
// identity. An attached skeleton takes the change even when the absolute pose is asked for.
void IAL0_AnimatedSkeleton::TakeRootMotion(std::uint32_t steps)
{
    if (ownerPlacesRoot) {
        return;
    }
    // The root motion: the absolute pose places a free skeleton when asked
    // for; otherwise the change accumulates.
    JointPose absolute, change;
    absolute.flags = change.flags = JointPose::kRotation | JointPose::kTranslation;
    rootCard->GetRootMotion(absolute, change);
    ((steps & kAbsoluteRoot) != 0 && attached == 0 ? absolute : change).ToMatrix(m_Joint0);
}

// A deferred joint is worked out straight to model space, so both steps must be due. A parent's
// linked joints and the rotations are needed during the evaluation itself, and joints set by hand
// would be overwritten when the pose is worked out later.
bool IAL0_AnimatedSkeleton::CanDefer(std::uint32_t todo, const IAL0_AnimatedSkeleton* parent) const
{
    constexpr std::uint32_t kPoseAndModel = kStepPose | kStepModel;
    return deferMatrices && parent == nullptr && outRotations == nullptr && (todo & kPoseAndModel) == kPoseAndModel &&
           !m_JointsSetByHand;
}

// Captures what the pose depends on and leaves the matrices for later. Root motion and events are
// still handled now, after the capture, so what a callback does to the cards comes too late to
// change this pose.
void IAL0_AnimatedSkeleton::DeferPose(std::uint32_t steps)
{
    const std::uint32_t set = joints.buffer;
    if (m_pDeferred[set] == nullptr) {
        m_pDeferred[set] = new DeferredPose;
    }
    DeferredPose& d = *m_pDeferred[set];
    const std::uint32_t n = joints.count;
    d.scale = scale;
    d.rest = rootCard == nullptr;
    // When the snapshot cannot be taken the program counts as due now, and is written from the
    // live cards just below.
    d.written = d.rest || !d.cards.Take(rootCard);
    if (!d.rest && d.written) {
        WriteDeferredProgram(d, *rootCard);
    }
    m_DeferredPending[set] = true;
    // Bits left from the set's previous pose would make its old matrices pass for new ones.
    std::fill(m_DeferredDone[set].begin(), m_DeferredDone[set].end(), 0);
    // The joints' states as the pose and the model-space steps leave them
    // (as the last deferred pose left them, unless written since).
    if (!m_StatesDeferred) {
        // The states are the same after each deferred pose, so the loop is skipped until something
        // else has changed them.
        for (std::uint32_t j = 1; j < n; ++j) {
            std::uint16_t& state = joints.states[j];
            state = static_cast<std::uint16_t>((state & ~(kModelValid | kSetByHand | kLocalFresh)) | kModelValid);
        }
        m_StatesDeferred = true;
    }
    m_JointsSetByHand = false;
    if (d.rest) {
        return;
    }
    // Stored poses are written and read as the program runs: such a pose is
    // worked out now.
    if (d.written && d.complete && d.program.UsesPoseStore()) {
        RunDeferred(set);
    }
    TakeRootMotion(steps);
    DeliverEvents();
}

// Cards is either the live root card or the snapshot of the tree.
template <class Cards>
void IAL0_AnimatedSkeleton::WriteDeferredProgram(DeferredPose& d, Cards& cards) const
{
    // The program and its job records as an evaluation writes them, kept
    // with the skeleton instead of the frame scratch.
    IAL0_PoseProgram& program = d.program;
    const std::uint32_t n = joints.count;
    program.count = 0;
    program.overflowed = false;
    program.jointCount = n;
    program.jobEnd = d.jobs + FrameScratch::kBlockSize;
    std::uint8_t* end = cards.EmitPose(IAL0_JointMask::AllOf(n), d.jobs, program);
    program.Push(IAL0_PoseProgram::kWriteMatrix);
    program.Push(IAL0_PoseProgram::kEnd);
    ScratchpadChannel::Wait();
    d.complete = end != nullptr && !program.overflowed;
    if (!d.complete) {
        kvoPrintf("IAL0_UpdateHierarchy: the pose tree does not fit its program; rest pose\n");
    }
    d.jobsEnd = end != nullptr ? end : d.jobs;
    d.written = true;
}

// Works out what is left of a set; joints already read are skipped by their bits.
void IAL0_AnimatedSkeleton::RunDeferred(std::uint32_t set) const
{
    for (std::uint32_t j = 1; j < joints.count; ++j) {
        WorkOutDeferredJoint(set, j);
    }
    m_DeferredPending[set] = false;
}

// Works out one joint and those above it, once per pose. If joint 9 hangs from 4 and 4 from 1,
// reading 9 works out 1, 4 and 9 and leaves the rest alone.
void IAL0_AnimatedSkeleton::WorkOutDeferredJoint(std::uint32_t set, std::uint32_t j) const
{
    std::uint64_t& word = m_DeferredDone[set][j / 64];
    const std::uint64_t bit = std::uint64_t{1} << (j % 64);
    if (j == 0 || (word & bit) != 0) {
        return;
    }
    // A joint's model-space matrix is its local one times its parent's:
    // the parent's first.
    const std::uint16_t p = static_cast<std::uint16_t>(joints.states[j] & JointArray::kParentMask);
    // Parents come before their children, so the index falls with each call and the recursion
    // ends. Joint 0 adds no matrix of its own.
    const bool linked = p > 0 && p < j;
    if (linked) {
        WorkOutDeferredJoint(set, p);
    }
    DeferredPose& d = *m_pDeferred[set];
    if (!d.written) {
        WriteDeferredProgram(d, d.cards);
    }
    const SkeletonHierarchy& h = *hierarchy;
    Matrix44* current = MatrixSet(set);
    JointPose pose;
    if (d.rest) {
        current[j] = h.joints.matrices[j];
    } else if (d.complete && d.program.Run(IAL0_PoseProgram::Context{&h, d.jobs, d.jobsEnd}, j, pose)) {
        VuSkeleton::BuildMatrix(current[j], pose.rotation, pose.translation, d.scale);
    } else {
        current[j] = h.joints.matrices[j];
    }
    if (linked) {
        Matrix44Vu0::Multiply(current[j], current[j], current[p]);
    }
    // Set last, once the matrix is in model space; a second multiplication by the parent would
    // move the joint twice.
    word |= bit;
}

// Gives a joint's model-space matrix from either set once the set has been evaluated, working it
// out first if its pose is pending.
const Matrix44& IAL0_AnimatedSkeleton::PosedJoint(std::uint32_t set, std::uint32_t joint) const
{
    set &= 1u;
    if (m_DeferredPending[set]) {
        WorkOutDeferredJoint(set, joint);
    }
    return MatrixSet(set)[joint];
}

// Runs the steps asked for that this frame has not seen yet. The first call of a frame clears the
// steps done; a later one adds just the missing ones, so a skeleton reached both directly and
// through an attached child is posed once.
void IAL0_AnimatedSkeleton::Evaluate(std::uint32_t steps, std::uint8_t* scratch)
{
    if (slot >= 0 && s_Slots[slot] == 1) {
        done = 0;
        s_Slots[slot] = 2;
    } else if ((done & kAllSteps) == kAllSteps) {
        return;
    }
    if (hierarchy == nullptr || joints.count == 0) {
        done = kAllSteps;
        return;
    }
    const std::uint32_t todo = steps & ~done;
    m_WrittenSet = joints.buffer;
    // A skeleton attached to itself counts as having no parent, which avoids endless recursion.
    IAL0_AnimatedSkeleton* parent =
        attached != 0 && attachment != nullptr && attachment->parent != this ? attachment->parent : nullptr;
    const bool deferred = (todo & kStepPose) != 0 && CanDefer(todo, parent);
    if ((todo & kStepPose) != 0) {
        if (deferred) {
            DeferPose(steps);
        } else {
            EvaluatePose(steps, scratch);
        }
        done |= kStepPose;
    }
    if ((todo & kStepPlacement) != 0) {
        if (parent != nullptr) {
            // The parent must be complete before its joint is read, or the child would trail it by
            // a frame. If the parent is already done this call returns quickly.
            IAL0_UpdateHierarchy(parent, kAllSteps);
            Matrix44 joint;
            parent->GetWorldMatrix(attachment->parentJoint, joint);
            attachment->work = joint;
            // The child's own root motion applies first, within the space of the parent's joint.
            Matrix44Vu0::Multiply(root, m_Joint0, attachment->work);
        } else if ((steps & kAbsoluteRoot) != 0) {
            root = m_Joint0;
        } else if (!ownerPlacesRoot) {
            // (An owner placing the root took no root motion: the change is
            // the identity, and the owner places the root afterwards.)
            Matrix44Vu0::Multiply(root, m_Joint0, root);
        }
        // The motion has been used; left in place, a later placement without a new pose would
        // apply it again.
        Matrix44Vu0::Identity(m_Joint0);
        done |= kStepPlacement;
    }
    if ((todo & kStepModel) != 0 && deferred) {
        done |= kStepModel;  // worked out with the deferred pose
    } else if ((todo & kStepModel) != 0) {
        m_StatesDeferred = false;
        Matrix44* current = CurrentMatrices();
        if (parent != nullptr) {
            IAL0_UpdateHierarchy(parent, kAllSteps);
            // Linked joints take over the parent's model-space matrix. Marking them valid and not
            // fresh keeps the loop below from multiplying them again, while their children still
            // build on them.
            for (std::uint32_t i = 0; i < attachment->links.Count(); ++i) {
                const JointLinkList::Link& link = attachment->links.Get(i);
                if (link.joint < joints.count && link.parentJoint < parent->joints.count) {
                    current[link.joint] = parent->PosedJoint(parent->joints.buffer, link.parentJoint);
                    joints.states[link.joint] =
                        static_cast<std::uint16_t>((joints.states[link.joint] & ~kLocalFresh) | kModelValid);
                }
            }
        }
        // Going upwards, a parent is in model space before its children need it. A joint that is
        // not fresh is passed over, as a second multiplication would move it twice.
        for (std::uint32_t j = 1; j < joints.count; ++j) {
            std::uint16_t& state = joints.states[j];
            if ((state & kLocalFresh) == 0 || (state & kModelValid) != 0) {
                continue;
            }
            const std::uint16_t p = static_cast<std::uint16_t>(state & JointArray::kParentMask);
            if (p > 0 && p < j) {
                Matrix44Vu0::Multiply(current[j], current[j], current[p]);
            }
            state = static_cast<std::uint16_t>((state & ~kLocalFresh) | kModelValid);
        }
        done |= kStepModel;
    }
}

// Lends the evaluation one scratch block. Parents are updated through here too, so each level of
// an attachment chain holds a block of its own until it returns.
void IAL0_UpdateHierarchy(IAL0_AnimatedSkeleton* skeleton, std::uint32_t steps)
{
    if (skeleton == nullptr) {
        return;
    }
    void* scratch = FrameScratch::Take(FrameScratch::kBlockSize);
    if (scratch == nullptr) {
        // An attachment chain deeper than the stack (or a loop of them).
        kvoPrintf("IAL0_UpdateHierarchy: the frame scratch stack is full; skeleton %d is not evaluated\n",
                  skeleton->slot);
        return;
    }
    // The constants are loaded again just when the selection answers true.
    if (VuMicrocodeManager::SelectProgramSet(VuMicrocodeManager::kSkeletonPrograms)) {
        LoadVu0AnimationConstants();
    }
    skeleton->Evaluate(steps, static_cast<std::uint8_t*>(scratch));
    FrameScratch::Restore(scratch);
}

// Evaluated slots become due again; free ones stay free.
void IAL0_BeginFrame()
{
    for (int s = 0; s < s_HighWater; ++s) {
        if (s_Slots[s] != 0) {
            s_Slots[s] = 1;
        }
    }
}

void IAL0_EndFrame()
{
    for (IAL0_AnimatedSkeleton* s = s_pLive; s != nullptr; s = s->m_pNextLive) {
        if (s->slot >= 0 && s_Slots[s->slot] == 2 && s->joints.count > 0) {
            // The set just written becomes the previous one. A skeleton not evaluated this frame
            // keeps its buffer, since a swap would bring back an older pose.
            s->joints.buffer ^= 1u;
        }
    }
}

// Finishes the pending poses of both sets. Afterwards no live skeleton needs a card snapshot or
// its hierarchy for a pose already taken.
void IAL0_ResolveDeferredPoses()
{
    for (IAL0_AnimatedSkeleton* s = s_pLive; s != nullptr; s = s->m_pNextLive) {
        for (std::uint32_t set = 0; set < 2; ++set) {
            if (s->m_DeferredPending[set]) {
                s->RunDeferred(set);
            }
        }
    }
}

// Drops the pointers to the root cards without deleting the cards, and clears the event
// subscriptions.
void IAL0_DetachAllCards()
{
    for (IAL0_AnimatedSkeleton* s = s_pLive; s != nullptr; s = s->m_pNextLive) {
        s->rootCard = nullptr;
        IAL0_ClearSubscriptions(s->m_Subscriptions);
    }
}

namespace {

template <class T>
void MakeSkeletonPool()
{
    // A pool that exists is kept, so creating the pools again does no harm.
    if (T::g_Pool == nullptr) {
        FixedPool<T>::Init(T::kPoolCount);
    }
}

// A pool may have grown by further pages; the count covers the whole chain.
template <class T>
int PoolInUse()
{
    int n = 0;
    for (const FixedPool<T>* p = T::g_Pool; p != nullptr; p = p->GetNext()) {
        n += static_cast<int>(p->GetUsed());
    }
    return n;
}

}  // namespace

void IAL0_CreatePools()
{
    MakeSkeletonPool<IAL0_Animation>();
    MakeSkeletonPool<IAL0_AnimationCard>();
    MakeSkeletonPool<IAL0_BlendCard>();
    MakeSkeletonPool<IAL0_AnimatedSkeleton>();
    MakeSkeletonPool<IAL0_EventStruct>();
    MakeSkeletonPool<IAL0_EventManager>();
    MakeSkeletonPool<AL0_EventElem>();
    MakeSkeletonPool<AL0_ManualJoint>();
    // Live skeletons hold indices into the slot table, so it is reset just when there are none.
    if (IAL0_AnimatedSkeleton::CountLive() == 0) {
        for (std::uint8_t& s : s_Slots) {
            s = 0;
        }
        s_HighWater = 0;
    }
}

// Frees nothing; it only reports objects that are still live.
void IAL0_DestroyPools()
{
    // Pages live for the rest of the run: what is still in use is a leak.
    const int left = IAL0_AnimatedSkeleton::CountLive() + PoolInUse<IAL0_BlendCard>() +
                     PoolInUse<IAL0_EventStruct>() + PoolInUse<AL0_EventElem>();
    if (left != 0) {
        kvoPrintf("IAL0_DestroyPools: %d skeleton-layer objects still live\n", left);
    }
}

void IAL0_InitAngleLimits()
{
    // As radians these are whole degrees: 0.8727 is 50, 0.2618 is 15, 3.4907 is 200, 0.4363 is 25
    // and 0.7854 is 45. Until this runs the limits are all zero.
    g_IAL0_AngleLimits = IAL0_AngleLimits{-0.8727f, 0.8727f, -0.2618f, 0.2618f, 3.4907f, -0.4363f, 0.7854f};
}
