// The goalkeeper's one-touch actions: the save (a dive or stretch at a
// shot), the block (smothering a close shot), the miss (a dive that does not
// reach the ball) and the cross actions (punch and catch of a high ball).
//
// Each plans its contact against the ball's predicted flight: the sample
// nearest the keeper, reached when his dive covers the distance in the time
// the ball takes to get there. The action asks the animation engine for the
// matching motion and takes the contact moment from the clock: at the
// planned time, when the ball is where the plan expected it (nobody touched
// it on the way), the outcome acts on the ball. A catch holds the ball in
// the keeper's hands and makes his possessor role current.
#pragma once

#include "foundation/MathUtil.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/setpieces/KeeperState.h"

class AiBall;

// What the keeper actions share; each concrete action gives its class.
class PaKeeperAction : public PaOneTime {
public:
    static constexpr float kUnset = 9e20f;
    // The contact happens when the ball lies within this of the planned
    // contact point at the planned time.
    static constexpr float kContactTolerance = 1.0f;
    // After the contact the action lasts this long (the motion's recovery).
    static constexpr float kRecovery = 0.3f;

    explicit PaKeeperAction(AiCharacter* owner);

    // Plans the contact at the ball's sample nearest the keeper; true when
    // he reaches it before `timeLimit` (match time). Either way the contact
    // time, point and margin are filled (they teach a failed save).
    bool PlanKeeperContact(float timeLimit, bool stretch);
    // The flight's first sample he reaches in time, in place of the nearest
    // (for the actions that run to the ball); the view is left as it is
    // when there is none.
    void EarliestReach(KeeperState::PathView& view, float agility, bool stretch) const;
    // Plans the contact at a given point and time (the misses on a failed
    // save's times).
    void PlanFixedContact(const Vec4& point, float time);
    bool HasPlan() const { return planned != 0; }

    // Whether the action's motion runs him to a contact further off than a
    // dive reaches (the cross actions come off the line for the ball).
    virtual bool RunsToContact() const { return false; }
    // Whether the keeper is near enough the ball for his dive to bridge
    // the rest at the contact.
    bool InReachNow(const AiBall& ball) const;
    // Whether the point lies inside the keeper's own penalty area, where he
    // may handle the ball.
    bool InOwnArea(const Vec4& point) const;
    // Whether the ball comes within his arms' reach of his body in the
    // coming frame.
    bool MeetsBodyThisFrame(const AiBall& ball) const;
    // How far from his body's axis the ball meets him (his arms; more for
    // a block, where he spreads himself).
    virtual float BodyReach() const { return 0.9f; }

    void Enter() override;
    void Update() override;
    // The clock decides the contact; the animation's kick event is not used.
    int OnBallStrike(void* strike) override;
    int OnMotionPlanEnded(int flag) override;
    // A catch makes the keeper the possessor: nothing to end here.
    void OnPossessionChange(int gained) override;

    // The motion the action asks for (its kind and parameters).
    virtual void RequestMotion() = 0;
    // What happens at the contact when the ball is there.
    virtual void OnContact(AiBall& ball) = 0;
    // Whether the contact touches the ball (a miss does not).
    virtual bool TouchesBall() const { return true; }

    // Sends the ball off the keeper: `direction` (a ground direction,
    // normalised here) turned by up to `turn` radians either way, lifted by
    // `rise` m/s, at `speed`.
    void Deflect(AiBall& ball, Vec4 direction, float turn, float speed, float rise);
    // Holds the ball in the keeper's hands and makes his possessor role
    // current; the action goes onto the ball's touch history first.
    void Catch(AiBall& ball);
    // Whether the keeper stands on his own goal line or behind it: a ball
    // he took in his hands there would be out of play the moment he held
    // it, so he plays it away instead.
    bool StandsOverHisLine() const;
    static constexpr float kOverLineDepth = 0.25f;
    // The motion plan of the kind with the usual parameters, aimed at the
    // contact point; submitted and kept.
    void SubmitMotion(int kind, int variant, float speed);

    int outcome = 0;
    int success = 0;
    int planned = 0;
    int contacted = 0;
    float contactTime = kUnset;
    float motionTime = kUnset;
    float margin = 0.0f;
    int variant = 0;
};

class PaKeeperSave : public PaKeeperAction {
public:
    // Outcomes.
    enum Outcome { kParry = 0, kNoDeflection = 1, kCatch = 2, kParryOrTip = 3 };

    explicit PaKeeperSave(AiCharacter* owner);

    // The dive family of the save motion by outcome and style.
    static int DiveFamily(int outcome, int style);
    // Plans the save; true when a contact was found.
    bool Plan(int outcome, int style, float difficulty, float timeLimit, bool stretch);
    // Whether the ball is running out over his own line wide of the goal
    // and the contact point lies within kLetGoOutDepth of that line.
    bool LeavesWideNearLine(AiBall& ball, const Vec4& contact) const;
    static constexpr float kLetGoOutDepth = 3.0f;
    // A ball whose exit the prediction does not reach yet counts as going
    // out when its speed takes it to the line within this time.
    static constexpr float kLetGoOutSeconds = 1.5f;
    // Whether the contact point lies within kCatchLineDepth of his own line
    // (or behind it): the dive of a catch there (a step or a fall back, a
    // turn after a rebound) ends with the ball in his hands over the line.
    bool MeetsAtHisLine(const Vec4& contact) const;
    static constexpr float kCatchLineDepth = 1.5f;

    // Starting a save that neither deflects nor catches tells the shot code
    // the keeper is beaten; any other save that he is not.
    void Enter() override;
    void RequestMotion() override;
    void OnContact(AiBall& ball) override;

    int style = 0;
    int deflect = 1;
    float difficulty = 0.0f;
    float timeLimit = kUnset;
    int penalty = 0;
    int late = 0;
    // Set when the save carries its own report (kind 4).
    int ownReport = 0;
};

class PaKeeperBlock : public PaKeeperAction {
public:
    // Variants.
    enum { kAtShooter = 0, kSmother = 1 };
    explicit PaKeeperBlock(AiCharacter* owner);
    float BodyReach() const override { return 2.0f; }
    void RequestMotion() override;
    void OnContact(AiBall& ball) override;
};

class PaKeeperMiss : public PaKeeperAction {
public:
    // Causes.
    enum { kStanding = 0, kLate = 1, kDive = 2, kHighTurned = 3, kFailedSave = 4, kPenaltySide = 5 };
    explicit PaKeeperMiss(AiCharacter* owner);
    // The miss variant (43, 44 or 45) of a standing, late or other miss.
    static int MissVariant(int cause);
    void Enter() override;
    void RequestMotion() override;
    void OnContact(AiBall& ball) override { (void)ball; }
    bool TouchesBall() const override { return false; }

    int cause = 0;
};

// The cross actions' base (never made by itself).
class PaKeeperCross : public PaKeeperAction {
public:
    explicit PaKeeperCross(AiCharacter* owner, int classId, int motionVariant);
    bool RunsToContact() const override { return true; }
    void RequestMotion() override;

    int motionVariant;
    int commit = 0;
};

class PaKeeperCrossPunch : public PaKeeperCross {
public:
    explicit PaKeeperCrossPunch(AiCharacter* owner);
    void OnContact(AiBall& ball) override;
};

class PaKeeperCrossCatch : public PaKeeperCross {
public:
    explicit PaKeeperCrossCatch(AiCharacter* owner);
    void OnContact(AiBall& ball) override;
};

// Installs the keeper actions' and roles' factories in the class table.
void RegisterKeeperClasses();
