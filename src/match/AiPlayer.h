// A footballer in the match engine: a character that belongs to a team,
// carries his squad record and abilities, runs one player role and at most
// one player action at a time, may be driven by a pad, and owns the
// components the player AI uses (ball-user brain, tackle brain, marking
// assignment or keeper state, attacking movement, interception record).
#pragma once

#include "match/AiCharacter.h"
#include "match/SkillParam.h"

#include <cstdint>

class AiCharacterBehaviour;
class AiPlayerAction;
class AiPlayerRole;
class AiTeam;
class AiTeamRole;
class AttackingMovement;
class BallUserBrain;
class KeeperState;
class MarkingAssignment;
class PadInputState;
class PlayerFormation;
class PlayerAbilities;
class BaseTackleBrain;
struct StaticPlayerData;

// What the ball-received list hears when a player receives a delivery.
struct BallReceivedEvent {
    // 0/1 a pass from a team-mate / an opponent, 2/3 an air pass, 4/5 a
    // cross, 6 the player's own special pass, 7 another's, 8 anything else.
    int deliveryKind = 8;
    std::int16_t delivererId = -1;
    int delivererTeam = -1;
    // 1 a ball control; 3-6 a ball collision by its contact code; else 0.
    int receiveKind = 0;
    int ballSpeed = 0;
    std::int16_t receiverId = -1;
    int receiverTeam = -1;
};

class AiPlayer : public AiCharacter {
public:
    // cacheFlags bits.
    static constexpr std::uint16_t kZoneFlag = 1u << 0;
    static constexpr std::uint16_t kOffsideFlag = 1u << 2;
    static constexpr std::uint16_t kZoneComputed = 1u << 4;
    static constexpr std::uint16_t kOffsideComputed = 1u << 6;

    // The players' motion limits (ability 3), built by the start-up list.
    static SkillParam ms_MotionLimitPositive;
    static SkillParam ms_MotionLimitNegative;

    explicit AiPlayer(AiTeam* owner);
    // Slot 0: deletes the abilities and the formation record.
    ~AiPlayer() override;

    // Slot 1.
    void UpdateMovement() override;
    // Slot 2.
    void UpdateBehaviour() override;
    // Slot 3: the heading tracker, then the stamina step.
    void PostUpdate() override;
    // Slot 4.
    void OnBallContact(int code, float value) override;
    // Slot 5: the wall test of a free-kick role (the set pieces' own).
    int BallQuery(const void* query) override;
    // Slot 6: forwarded to the active behaviour.
    int MotionQuery(const float* values, const int* words) override;
    // Slot 7: inside the pitch, and the set pieces' distances from the ball.
    void ApplyMotionConstraints() override;
    // Slot 8.
    int GetId() const override { return id; }
    // Slot 9.
    void MotionEvent(const Vec4& where, float value) override;
    // Slots 10, 11, 14, 15: forwarded to the active behaviour.
    int CanCatchBall() override;
    void OnCatchRefused() override;
    int OnBallReleased() override;
    int OnKickEvent(const AiKickMessage& message) override;
    // Slot 16: the active behaviour's motion-ended answer, else a stand.
    int RequestIdle() override;

    // ---- life
    // squadIndex: the player's place in the squad; defaultRole 49 (keeper)
    // or 50; startRole: the team's newest team role chooses and starts his
    // role.
    void Init(int squadIndex, int defaultRole, int abilitiesOption, int startRole);
    void MakeKeeper();
    void MakeOutfield();
    void EnsureOpenPlayParts();
    void Shutdown();

    // ---- roles and actions
    void SetRole(AiPlayerRole* next);
    void StartAction(AiPlayerAction* next);
    void EndAction();
    void ClearPendingRole();
    void SetPendingRole(AiPlayerRole* next);
    void RefreshRole();
    void StartDeferredRole();
    AiCharacterBehaviour* GetActiveBehaviour() const;
    int GetActiveBehaviourId() const;
    int GetRoleId() const;
    int NeedsRole(int classId);
    int ShouldMoveToRole(const AiClassInfo* teamRoleClass, float timeInRole);
    // Creates a role of the class for the player and starts it; false when
    // the class cannot be made.
    bool StartRoleOfClass(int classId);

    // ---- pads
    void AttachPadController(PadInputState* padState);
    void JoinTeamRole(AiTeamRole* role);
    void DetachPad();

    // ---- components
    void AcquireBallUserBrain();
    // Answers 1 when the brain was deleted.
    int ReleaseBallUserBrain();
    void RebuildBallUserBrain();
    void EnsureTackleBrain();
    void ReleaseTackleBrain();
    int TryTackle();
    int ConsiderTackle();

    // ---- per frame
    void UpdateWorld(AiCharacter* other);
    void UpdateStamina(int force);

    // ---- queries
    int IsInOffsidePosition(const Vec4* positionOverride);
    int ComputeOffsidePosition(const Vec4& where, float* margin) const;
    int GetCachedZoneFlag();
    float GetDistanceToAttackedGoal() const;
    float GetAbsAngleToAttackedGoal() const;
    const std::uint8_t* GetAttributes() const;
    int GetDatabaseId() const;
    float GetInjurySpeedFactor() const { return IsInjured() ? 0.15f : 1.0f; }
    int GetActivityLevel();
    Vec4 GetKickingFootPosition() const;
    float GetMotionLimitPositive() const;
    float GetMotionLimitNegative() const;
    int RollAbilityBand(int abilityId) const;
    void PushSkillMoveTime();
    int CountSkillMovesSince(float window) const;
    void EnableBehaviourInput();
    void DisableBehaviourInput();
    int IsKeeper() const { return defaultRoleId == 49; }
    int IsHumanControlled() const { return pad != nullptr; }
    // Whether a pad may take the player: none has him, he is not injured
    // and he is not the goalkeeper.
    bool MayBeControlled() const { return pad == nullptr && !IsInjured() && !IsKeeper(); }
    // The stamina model's match length in minutes (never below 1).
    static int StaminaMinutes();

    // The ball was received: the event for the ball-received list.
    void ReportBallReceived(AiPlayerAction* contact);

    AiTeam* team;
    PlayerFormation* formation = nullptr;
    AiPlayerRole* role = nullptr;
    AiPlayerAction* action = nullptr;
    AiPlayerRole* pendingRole = nullptr;
    int lastRoleId = 0;
    int lastActionId = 0;
    int lastBehaviourId = 0;
    int defaultRoleId = 50;
    AiTeamRole* teamRole = nullptr;
    PadInputState* pad = nullptr;
    PadInputState* lastPad = nullptr;
    int squadIndex = -1;
    int id = -1;  // the database id the squad record names
    const StaticPlayerData* squadRecord = nullptr;
    PlayerAbilities* abilities = nullptr;
    float energy = 1.0f;
    float fatigue = 0.0f;
    std::uint16_t cacheFlags = 0;
    // The disciplinary state: -1 clean, 0 warned, 1 booked, 2 and 3 sent off.
    int discipline = -1;
    int possessionWatch = -1;
    BallUserBrain* ballUserBrain = nullptr;
    MarkingAssignment* marking = nullptr;
    AttackingMovement* attackingMovement = nullptr;
    KeeperState* keeperState = nullptr;
    BaseTackleBrain* tackleBrain = nullptr;
    // How provoked he is by the opponents' tackles and fouls (0..1).
    float tacklingAnger = 0.0f;
    // No new tackle of his own before this match time.
    float tackleCoolDown = -9e20f;
    int activityLevel = 1;
    float activityStamp = 0.0f;
    std::uint8_t teamHadBall = 0;
    std::uint8_t squadFlag = 0;
    AiPlayerRole* deferredRole = nullptr;
    float unsetTime = -9e20f;
    float skillMoveTimes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int skillMoveWrite = 0;
    int skillMoveCount = 0;
    // The spin feints counted towards a stumble and the time of the last.
    int spinFeintCount = 0;
    float lastSpinFeintTime = -9e20f;

private:
    // The stamina step's rates, which depend only on base abilities 0 and 2
    // and the match length: worked out again whenever one of those differs
    // from the values they were worked out from.
    struct StaminaRates {
        float base0 = 0.0f;
        float base2 = 0.0f;
        int minutes = 0;  // 0: not worked out yet
        float a = 0.0f;     // recovery ability
        float c = 0.0f;     // tiring rate
        float l = 0.0f;     // the steps' scale by match length
        float top = 0.0f;   // top run speed
        float low = 0.0f;   // run speed when worn out
    };
    const StaminaRates& GetStaminaRates();
    StaminaRates staminaRates;
};
