// The base of every person on the pitch that the match engine drives: the
// footballers (AiPlayer) and the officials (AiExtra). It turns the
// behaviours' wishes (stand, move to a point at a speed) into motion plans
// for the animation engine, keeps the status flags, a hold-off timer and a
// few per-frame caches, answers questions about the skeleton and receives
// the animation's catch, kick and release events.
#pragma once

#include "anim/IAL0_AnimatedSkeleton.h"
#include "foundation/MathUtil.h"
#include "match/AiObject.h"
#include "match/BallFrameContacts.h"
#include "match/MotionHistory.h"

#include <cstdint>

class CharacterModel;
struct InterceptRecord;

namespace MotionUnit {
class CServerSidePlan;
}

// What a kick event of the animation hands the character's behaviour.
struct AiKickMessage {
    const void* animation = nullptr;
    int hasFollowOn = 0;
    float playbackPosition = 0.0f;
    Vec4 first{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 second{0.0f, 0.0f, 0.0f, 0.0f};
    int firstGiven = 0;
    int secondGiven = 0;
};

// An event of the character's animated skeleton.
struct AiAnimEvent {
    int kind = 0;  // 0 catch, 1 kick, 2 and 4 release, 3 and 5 others
    int value = 0;
    float values[2] = {0.0f, 0.0f};
};

class AiCharacter : public AiObject, public MotionHistory::Owner, public BallCharacterBody {
public:
    // status bits.
    static constexpr std::uint32_t Sprinting = 1u << 0;
    static constexpr std::uint32_t SprintRequested = 1u << 1;
    static constexpr std::uint32_t WasSprinting = 1u << 2;
    static constexpr std::uint32_t MotionLocked = 1u << 3;
    static constexpr std::uint32_t Collided = 1u << 5;
    static constexpr std::uint32_t Injured = 1u << 6;
    static constexpr std::uint32_t Stretchered = 1u << 7;
    static constexpr std::uint32_t HoldOffIdle = 1u << 8;
    static constexpr std::uint32_t BallContactDelivered = 1u << 9;
    static constexpr std::uint32_t AnimEventsAttached = 1u << 10;
    static constexpr std::uint32_t LyingComputed = 1u << 11;
    static constexpr std::uint32_t LyingOnGround = 1u << 12;
    static constexpr int kContactCountShift = 13;  // TargetContactCount, bits 13-14
    static constexpr std::uint32_t TargetContactCount = 3u << kContactCountShift;

    static constexpr int kBoneCount = 27;
    // Seconds between two samples of the motion history.
    static constexpr float kMotionHistoryInterval = 0.1f;

    AiCharacter();
    // Slot 0: releases the motion plan; leaves the animation's table.
    ~AiCharacter() override;

    // Slot 1: the per-frame movement step.
    virtual void UpdateMovement() = 0;
    // Slot 2: the per-frame behaviour step.
    virtual void UpdateBehaviour() = 0;
    // Slot 3: the per-frame step after the animation.
    virtual void PostUpdate() = 0;
    // Slot 4: the ball touched the character (a contact code and a value).
    virtual void OnBallContact(int code, float value) = 0;
    // Slot 5: the ball's query; 0.
    virtual int BallQuery(const void* query)
    {
        (void)query;
        return 0;
    }
    // Slot 6: the motion database's query.
    virtual int MotionQuery(const float* values, const int* words) = 0;
    // Slot 7: called when a plan is set while motion is locked.
    virtual void ApplyMotionConstraints() {}
    // Slot 8: the character's identifier.
    virtual int GetId() const { return 0; }
    // Slot 9: the motion database's event.
    virtual void MotionEvent(const Vec4& position, float value)
    {
        (void)position;
        (void)value;
    }
    // Slot 10.
    virtual int CanCatchBall() { return 1; }
    // Slot 11.
    virtual void OnCatchRefused() {}
    // Slots 12 and 13.
    virtual void Hook12() {}
    virtual void Hook13() {}
    // Slot 14.
    virtual int OnBallReleased() { return 0; }
    // Slot 15.
    virtual int OnKickEvent(const AiKickMessage& message)
    {
        (void)message;
        return 0;
    }
    // Slot 16: a stand facing the ball; answers 1.
    virtual int RequestIdle();

    // The motion history's owner.
    Vec4 GetPosition() const override { return position; }
    Vec4 GetVelocity() const override { return velocity; }

    // ---- motion requests (each ignored while MotionLocked is set)
    // A stand with the variant; option1 sets parameter 20 = 2, option2
    // parameter 5 = 2. Nothing when the plan already stands with it.
    void RequestStand(int variant, int option1, int option2);
    // Locomotion towards `target`. Without absoluteSpeed the speed is a
    // factor clamped to [0.15, 1].
    void RequestMove(int absoluteSpeed, int sprint, int variant, int option, float speed);
    // As RequestMove with a target: kind 0 a character, 1 a position, 2 a
    // direction.
    void RequestMoveTowards(int absoluteSpeed, int sprint, int variant, int option, float speed, int targetKind,
                            AiCharacter* targetCharacter, const Vec4& targetPoint);
    // Before a match's first frame: a stand where the character is, facing
    // as he does, that starts his running motion there (none when he has a
    // plan or a placing one is pending).
    void PlaceForFirstFrame();
    // A placing motion (a stand, kind 8, with the variant) that takes the
    // character to the position facing the point; with keepFacing set the
    // character keeps its facing instead. The position becomes his target
    // and his sprint flags are cleared.
    void RequestMotionFacing(const Vec4& where, const Vec4& facePoint, int variant, int keepFacing);
    // A stand with the variant turned towards the ground direction; nothing
    // when he already stands with that variant and facing.
    void RequestStandFacingDirection(const Vec4& direction, int variant);
    // Puts the character at the position (height 0) at once, facing the
    // point (or keeping its facing with the option).
    void PlaceAt(const Vec4& where, const Vec4& facePoint, int variant, int option);
    void KeepTenYardsFromBall();
    void KeepFiveYardsFromBall();
    void CancelPendingMotions();
    void ClearMotionHold();
    // Keeps the plan inside the pitch enlarged by 4 m on every side.
    void ConfineToPitch();

    // ---- queries
    // The plan's speed, cached once per frame; 0 without a plan.
    float GetSpeed();
    Vec4 GetMotionPosition() const;
    int IsAtRestAtTarget();
    float GetTimeSinceMotionStamp() const;
    int QueryMotion(int code) const;
    float GetPlanFactor() const;
    int IsMotionTargeting(const AiCharacter* other) const;
    // The bone's world position; without a model, the character's root.
    Vec4 GetBonePosition(int bone) const;
    // GetBonePosition with `root` standing in for the bones.
    Vec4 BonePositionOr(int bone, const Vec4& root) const;
    void GetBonePositions(const int* bones, int count, Vec4* out) const;
    // The bone read for `bone` while the animation plays mirrored (bones
    // 7-12 swap with 13-18, 19-22 with 23-26).
    static int MirroredBone(int bone);
    float GetCachedModelValue();
    int HasModelFlag() const;
    int IsLyingOnGround();
    // For a caller that can do without the answer now: the lying test is
    // answered later, when asked, as it would be now (from the place now and
    // the bones of the model's last evaluation), or dropped with this frame's.
    void PutOffLyingCheck();
    // Answers a lying test put off, before the state it reads changes (the
    // model evaluated again, rebound, or a skeleton evaluated for the ball).
    void SettleLyingCheck()
    {
        if (m_LyingPutOff) {
            IsLyingOnGround();
        }
    }
    bool HasLyingCheckPutOff() const { return m_LyingPutOff; }
    // The skeleton of the character's model; null without one.
    const IAL0_AnimatedSkeleton* GetModelSkeleton() const;
    // Instead of settling: the test put off reads these bones (a matrix set
    // of the model's skeleton that the next evaluation leaves alone, its
    // placement and mirroring); a second change settles it.
    void KeepLyingCheckBones(unsigned set, const Matrix44& root, int mirrored);
    int IsBallChaseParticipant() const;
    int IsSprinting() const { return (status & Sprinting) != 0; }
    int WasSprintingLastFrame() const { return (status & WasSprinting) != 0; }
    int IsMotionLocked() const { return (status & MotionLocked) != 0; }
    int IsCollided() const { return (status & Collided) != 0; }
    int IsInjured() const { return (status & Injured) != 0; }
    int NeedsStretcher() const { return (status & Stretchered) != 0; }
    int GetContactCount() const { return static_cast<int>((status & TargetContactCount) >> kContactCountShift); }

    // ---- other operations
    // Replaces the plan: the old one released, the new one referenced
    // (slot 7 first when motion is locked).
    void SetMotionPlan(MotionUnit::CServerSidePlan* plan);
    void SetHoldOffTime(float seconds);
    void RetimeHoldOff(float seconds);
    // The ball's skeleton follows the hand of the character's skeleton (when
    // the character has a model) and the character becomes its holder.
    void HoldBall();
    // The hand joint a held ball is attached to.
    static constexpr int kBallHoldBone = 12;
    // Maps the contact type through the contact table and calls slot 4.
    void DeliverBallContact(int contactType, float value);

    // ---- the body the ball meets
    // The limbs of the model's skeleton as its last posing left them
    // (CharacterBallBody), each with its contact type. A character without
    // a posed skeleton is an upright capsule of 0.3 m radius from the
    // ground up to 1.8 m whose contact type follows the height of the
    // contact (feet, legs, body, head), never an arm. A ball a limb already
    // holds within it (at the feet of a dribbler, from a kick) is not met
    // again.
    static constexpr float kBodyRadius = 0.3f;
    static constexpr float kBodyHeight = 1.8f;
    // How long a thrower's body lets his own throw go (seconds).
    static constexpr float kOwnThrowClearTime = 0.2f;
    static int ContactTypeAtHeight(float height);
    // Seconds after his own kick during which the ball passes through the
    // kicker's body.
    static constexpr float kOwnKickClearTime = 0.5f;
    bool SweepBall(const Vec4& start, const Vec4& move, float radius, float& t, Vec4& normal, int& part,
                   Vec4& velocity) override;
    // The ball tells the character after the bounce (flag 1).
    void DeliverBallContact(const BallContact& contact, int flag) override;
    // The bounce keeps the ball's own outgoing velocity.
    void OnBallBounce(const Vec4&, Vec4&, const Vec4&, const BallContact&) override {}
    // The contact code of a contact type; types outside the table (12 and
    // up, or negative) are code 1.
    static int ContactCodeOf(int contactType);
    // The animation event the handler of mode 0 takes (other modes take
    // every id, with no handler).
    static constexpr std::uint32_t kAnimEventId = 128;
    static constexpr std::uint32_t kAllAnimEvents = 0xffffffffu;
    void AttachAnimEventHandler(int mode);
    void DetachAnimEventHandler();
    // The skeleton's call-back of mode 0: the clip's event as the
    // character's (kick, catch, release; foot plants mean nothing to him).
    static int DeliverAnimEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* event, void* user);
    // The skeleton's event call-back.
    int OnAnimEvent(const AiAnimEvent& event);
    // True while the ball lies dead on its spot before a restart.
    static bool BallWaitsForRestart();
    // The target becomes the point when it lies at least `minimum` (squared
    // ground distance) from it; answers 1 then. (also (team AI):
    // SetDestinationIfFar)
    int RetargetIfMoved(const Vec4& point, float minimum);

    // ---- the per-frame steps of the subclasses
    // The first half of slot 1.
    void UpdateMotionState();
    // The start of slot 2: goal posts near the character become obstacles.
    void PrepareMotion();
    void AddGoalObstacles();
    // The start of slot 3.
    void TrackHeading();

    float speedStamp = 0.0f;
    float cachedSpeed = 0.0f;
    int index = -1;
    std::uint32_t linkWord = 0;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 target{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 facing{1.0f, 0.0f, 0.0f, 1.0f};
    Vec4 motionVector{1.0f, 0.0f, 0.0f, 1.0f};
    // Ground velocity, set by the animation engine each frame.
    Vec4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    // The position before the animation last moved the character at once.
    Vec4 previousPosition{0.0f, 0.0f, 0.0f, 1.0f};
    InterceptRecord* interceptRecord = nullptr;
    MotionUnit::CServerSidePlan* motionPlan = nullptr;
    float restStamp = 0.0f;
    float runSpeed = 6.7f;
    float sprintBonus = 1.3f;
    float baseRunSpeed = 6.7f;
    float baseSprintBonus = 1.3f;
    std::uint32_t status = HoldOffIdle;
    float holdOffTime = -1.0f;
    std::uint32_t motionWord = 0;
    // Non-zero: a contact with another character about to meet him counts
    // (the contact table); for players, with the player mark word.
    std::uint32_t contactFlags = 0;
    std::uint32_t playerMark = 0;
    // 1: the stick steers the character directly.
    int directSteering = 1;
    CharacterModel* model = nullptr;
    float turnTime = 0.0f;
    float turnWindowStart = 0.0f;
    Vec4 referenceFacing{1.0f, 0.0f, 0.0f, 1.0f};
    MotionHistory motionHistory;

protected:
    // A new plan with the owner filled in; null without a plan pool.
    MotionUnit::CServerSidePlan* NewRequest(int kind);
    // A stand request at p (on the ground): as the motion's destination, or as
    // its take-over position when `placed`; facing facePoint unless keepFacing.
    void SubmitStandAt(const Vec4& p, const Vec4& facePoint, int variant, int keepFacing, bool placed);

private:
    // IsAtRestAtTarget with a plan, told whether it is a stand.
    int IsPlanAtRestAtTarget(bool standing);
    // The holder record of the ball while this character holds it.
    Attachment m_ballHold;
    float m_modelValue = 0.0f;
    float m_modelValueStamp = -1.0f;
    // A lying test put off and the place it is answered from.
    bool m_LyingPutOff = false;
    Vec4 m_LyingPosition{};
    bool m_LyingBonesKept = false;
    unsigned m_LyingSet = 0;
    int m_LyingMirrored = 0;
    Matrix44 m_LyingRoot{};
};
