// The tackled reactions (PATACKLED and its kinds PAREACTTACKLED,
// PARIDETACKLED, PAFOULED, PADELIBERATEDIVE): a player struck by a tackle,
// or about to be, plays a fall, stumble or ride motion and then ends. The
// tackle system starts them; a deliberate dive is started by the ball
// carrier himself and files a dive incident for the referee.
#pragma once

#include "match/SkillParam.h"
#include "matchai/onball/PaOneTime.h"

class AiPlayer;
class PaTackle;
class XmlNode;

// A reaction kind's tunables (groups "PaReactTackled" ...).
struct TackledTunables {
    SkillParam exitDelay;
    float maxResponseDistance = 0.0f;
    float maxResponseTime = 0.0f;
};

class PaTackled : public PaOneTime {
public:
    static constexpr int kClassId = 139;
    // The one-touch flag of a reaction.
    static constexpr std::uint64_t kReactionBit = 0x1000;

    explicit PaTackled(AiCharacter* owner);

    // Called by the tackle system before the reaction starts: false when
    // no reaction motion can be had (the reaction is then deleted).
    bool Setup(AiPlayer* tackler, PaTackle* tackle);
    // The reaction motion without a tackle (the deliberate dive).
    bool RequestMotion();
    // Whether the player can react to the tackle in time.
    virtual bool CanReact(const PaTackle* tackle) const;

    virtual int GetMotionCode() const = 0;
    virtual const TackledTunables& Tunables() const = 0;
    float GetMaxResponseDistance() const { return Tunables().maxResponseDistance; }
    float GetMaxResponseTime() const { return Tunables().maxResponseTime; }
    float GetExitDelay() const;

    void Enter() override;
    void Exit() override;
    void Update() override;
    int OnMotionPlanEnded(int flag) override;
    void BuildPrediction() override;

    // The pure rule of the default reaction test: the tackler's contact
    // point within D of the player, or the two extrapolated positions
    // within D of each other.
    static bool CanReactAt(const Vec4& contactPoint, const Vec4& player, const Vec4& playerVelocity,
                           const Vec4& tackler, const Vec4& tacklerVelocity, float distance, float time);
    // The ride test: the tackle comes more than about 45 degrees off the
    // player's heading.
    static bool CanRideAt(const Vec4& tackleDirection, const Vec4& playerFacing);

    static void LoadKind(int kindIndex, const XmlNode* node);
    static TackledTunables ms_Kinds[4];

    AiPlayer* tackler = nullptr;
    // When the motion ended, for the exit delay.
    float endTime = -1.0f;

protected:
    bool SubmitReaction(Plan* reaction);
    // A new reaction motion of this action's code (one count held), null
    // when none can be made.
    Plan* CreateReaction(int motionKind) const;
};

class PaReactTackled : public PaTackled {
public:
    static constexpr int kClassId = 140;
    explicit PaReactTackled(AiCharacter* owner);
    int GetMotionCode() const override { return 32; }
    const TackledTunables& Tunables() const override { return ms_Kinds[0]; }
};

class PaRideTackled : public PaTackled {
public:
    static constexpr int kClassId = 141;
    explicit PaRideTackled(AiCharacter* owner);
    int GetMotionCode() const override { return 33; }
    const TackledTunables& Tunables() const override { return ms_Kinds[1]; }
    bool CanReact(const PaTackle* tackle) const override;
};

class PaFouled : public PaTackled {
public:
    static constexpr int kClassId = 142;
    explicit PaFouled(AiCharacter* owner);
    int GetMotionCode() const override { return 34; }
    const TackledTunables& Tunables() const override { return ms_Kinds[2]; }
};

class PaDeliberateDive : public PaTackled {
public:
    static constexpr int kClassId = 143;
    explicit PaDeliberateDive(AiCharacter* owner);
    int GetMotionCode() const override { return 36; }
    const TackledTunables& Tunables() const override { return ms_Kinds[3]; }
    // Files the dive incident, then enters as every reaction does.
    void Enter() override;
};

// Installs the four reactions' factories.
void RegisterTackledClasses();
// Registers the reactions' tunable groups.
void RegisterTackledTunables();
