// The chase for a loose ball: which players go for it, where and when each
// meets it, which of them is the active chaser the play centres on, and who
// takes the ball when somebody reaches it.
//
// One match-wide object, updated once per frame by the match engine while a
// chase runs (or a restart is pending). Three slots: the chaser of team 0,
// of team 1 and a goalkeeper beside his team's chaser. Chasers are chosen
// from the two teams' interception candidates (ChaseSolver) and carried out
// by a receiving role each.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiRandom.h"

#include <cstdint>

class AiCharacter;
class AiPlayer;
class BallChaser;
class BallPrediction;
class ChaseSolver;
class PaControl;
class PaOneTime;
struct BallUserRequest;
struct ChaseCandidate;

class BallChase {
public:
    static constexpr float kNever = 9e20f;
    static constexpr float kUnset = -9e20f;
    static constexpr int kSlots = 3;

    // stateFlags bits.
    static constexpr std::uint32_t kFromTrackedPass = 1u << 0;
    static constexpr std::uint32_t kRunning = 1u << 1;
    static constexpr std::uint32_t kRestartRequested = 1u << 2;

    // Makes the singleton on the match engine's heap (null without room).
    static BallChase* Create();
    static void Destroy();
    static BallChase* Instance() { return ms_pInstance; }

    BallChase();
    virtual ~BallChase();
    BallChase(const BallChase&) = delete;
    BallChase& operator=(const BallChase&) = delete;

    // Begin a chase (a running one is stopped first).
    virtual void Start();
    // The per-frame step.
    virtual void Update();
    // End the chase and release everything.
    virtual void Stop();
    // Keep only the player's chase and idle; restart at the next update.
    virtual void Suspend(AiPlayer* player, int value);
    // The player's cross-header pick released; -1 when he has none.
    virtual int ReleaseCrossPick(AiPlayer* player, int refreshRole);
    // Takes the player out of the chase; restoreMove: he moves normally.
    virtual void Remove(AiPlayer* player, int restoreMove);
    virtual int IsChasing(const AiPlayer* player) const;
    // Called every frame before the step: in open play a loose ball with no
    // possessor that no chase follows gets one after kUnchasedFrames frames.
    void KeepBallChased();
    static constexpr int kUnchasedFrames = 5;
    // How often (frames) a side the own-touch rule left out of the chase is
    // searched again while the other side's chaser cannot meet the ball.
    static constexpr int kLeftOutSearchFrames = 25;
    // Back to the constructed state (a new period, a new match).
    void Reset();

    // Whether the character occupies one of the slots.
    static int IsParticipant(const AiCharacter* character);
    // The chase record of that player, or null when he takes no part.
    static BallChaser* ChaserOf(const AiCharacter* character);
    static AiPlayer* GetTeamChaser(int team);
    static AiPlayer* GetActiveChaser();
    static float GetActiveArrivalTime();
    // The active chaser's meeting point and arrival time; false (nothing
    // written) without an active chaser with a point still to come.
    static bool GetActiveMeetingPoint(Vec4* point, float* time);
    // False only while the teams' possession mode is 4 and a running chase
    // follows the ball's flight.
    static bool CanBallUserAct();
    static int IsCrossPick(const AiPlayer* player);

    // ---- the rules (public for the tools and the tests)
    // The better of two slots.
    int Compare(int i, int j);
    // The winner between a team's outfield candidate and its keeper's (null
    // either); opponentArrival: the other team's chaser's arrival (kNever
    // none).
    static int ChooseKeeperOrOutfield(const ChaseCandidate* outfield, const ChaseCandidate* keeper,
                                      float opponentArrival, float now);
    // Between the two team chasers: who yields.
    void Contest(int mayResearch);
    void ComputeHandicap();
    void ComputeFiftyFifty();
    // The reach radius of the hand-over by difficulty (metres).
    static float HandOverRadius(int difficulty);
    // The human player who takes the ball this frame, null when none.
    AiPlayer* FindTaker();
    void ChooseActive();
    // The other slot's action plans a timed touch where and when the
    // active chaser meets the ball.
    void FollowActive(int slot);
    // The slot preferred in ties of a followed flight (-1 none).
    void ChoosePreferredSlot();
    // Lets the chaser go: his action is called off or dropped, his slot
    // removed; keepSlot: the flight goes on for him.
    void Release(BallChaser* chaser, int keepSlot);
    // A human team's pad moves to the player of a side about to yield
    // after an air pass.
    void HandPadToChaser(BallChaser* chaser);
    // The team's player to attack a cross: he gets the role that runs the
    // pick and goes for the point (null: none).
    void SetCrossPick(int team, AiPlayer* player, const Vec4& target);
    // A chaser of his own touch plans his next touch at once.
    void StartOwnTouchChase(BallChaser* chaser);

    // ---- the arrival decision (BallChaseArrival.cpp): what a chaser's
    // first touch will be, prepared as his action from his receiving
    // role's requests.
    // Whether the chaser is handled (an action prepared, or nothing to do).
    int DecideArrival(BallChaser* chaser, int retry);
    // The slot's request is decided on again (a queued one promoted first).
    void RefreshContact(int slot);
    bool PrepareAction(BallChaser* chaser, BallUserRequest* request);
    // The candidate touch kinds of a request, in order; their count (at
    // most four).
    int ListTouchKinds(const BallChaser* chaser, int* out, const BallUserRequest* request);
    // Whether the skill chance lets the player try the touch kind (mode 3:
    // a kick request).
    static bool TouchKindAllowed(const BallChaser* chaser, int kind, int mode);
    bool RequestStillValid(const BallChaser* chaser, BallUserRequest* request, const BallUserRequest* queued);
    bool MayFirstTime(const BallChaser* chaser) const;
    PaOneTime* MakeControl(BallChaser* chaser, BallUserRequest* request);
    // The controlled touch's settings from the request (its contact, its
    // dribble variant, kick kind and touch); whether it takes the ball as
    // one who has it.
    int ConfigureControl(BallChaser* chaser, BallUserRequest* request, PaControl* control);
    PaOneTime* MakeKick(BallChaser* chaser, BallUserRequest* request, int kind);
    PaOneTime* MakeShot(BallChaser* chaser, BallUserRequest* request, int kind);
    PaOneTime* MakeSkillTouch(BallChaser* chaser, BallUserRequest* request);
    PaOneTime* MakePlannedPass(BallChaser* chaser, BallUserRequest* request);
    void FillContact(BallChaser* chaser, PaOneTime* action, const BallUserRequest* request);
    // The speed-up factor and sprint state of the touch.
    void ContactSpeed(const BallChaser* chaser, const BallUserRequest* request, float* factor, int* sprint) const;
    // The direction a chaser's receiving role aims in, for a human who is
    // not touching the stick.
    Vec4 ChaserAimDirection(const BallChaser* chaser) const;
    // Where in the flight window (its earliest, mid and latest touch times,
    // seconds of flight) the request was posted, 0 to 1, stored in it; -9e20
    // for an immediate request. Of two kicks a human queues, the later-timed
    // one is kept.
    float TouchProgress(BallUserRequest& request) const;
    // The follower of a locked active chaser: his action only plans a timed
    // touch at the active chaser's meeting point; true when it did.
    bool FollowInstead(BallChaser* chaser, PaOneTime* action, const BallUserRequest* request, float ratio);

    BallChaser* slots[kSlots] = {nullptr, nullptr, nullptr};
    AiPlayer* crossPicks[2] = {nullptr, nullptr};
    std::int32_t activeSlot = -1;
    std::uint32_t stateFlags = 0;
    float startTime = kNever;
    ChaseSolver* solver = nullptr;
    std::uint8_t chaserCount = 0;
    // Frames the ball has been loose with nobody playing or chasing it.
    std::int32_t unchasedFrames = 0;
    // The chase's own generators (integer and float draws), seeded from
    // the match-wide ones once, when the match's chase is made (Create).
    AiRandom randomA;
    AiRandom randomB;
    std::int32_t newChaser[kSlots] = {0, 0, 0};
    std::int32_t slotSearched[kSlots] = {0, 0, 0};
    std::int32_t arrivalPhase = 0;
    std::int32_t modeOneSeen = 0;
    std::int32_t modeOneLatched = 0;
    std::int32_t suspended = 0;
    std::int32_t fullSearch = 1;
    BallPrediction* prediction = nullptr;
    BallPrediction* rollPrediction = nullptr;
    std::int32_t gameMode = 3;
    std::int32_t flightState = 2;
    std::int32_t previousFlightState = 2;
    std::int32_t firstFlightState = 2;
    std::int32_t flightSegment = -1;
    Vec4 ballPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 flightPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 flightDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float flightWindow[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float reachTime = -1.0f;
    std::int32_t activeLocked = 0;
    std::int32_t changedThisFrame = 0;
    std::int32_t possessionSet = 0;
    std::int32_t finished = 0;
    std::int32_t finishPending = 0;
    std::int32_t takeTurns = 0;
    Vec4 dropPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 nextBouncePoint{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t headerFlag = 0;
    std::int32_t fiftyFiftyWinner = -1;
    std::int32_t preferredSlot = -1;
    std::int32_t turnSlot = 0;
    std::int32_t researchRequest[2] = {0, 0};
    std::int32_t researchAllowed[2] = {1, 1};
    float resumeTime = kUnset;
    // What the tools print: the slot that last yielded (-1 none) and the
    // player the last hand-over found.
    std::int32_t lastYield = -1;
    AiPlayer* lastTaker = nullptr;

private:
    // The launch and the flight the chase's predictions were made for.
    float predictionLaunch = kUnset;
    std::uint32_t predictionSamples = 0;
    float predictionExit = -1.0f;

    void Search();
    int ResearchTeam(int team, float limit);
    void InstallCandidate(int slot, ChaseCandidate* candidate);
    BallChaser* MakeChaser(const ChaseCandidate& candidate);
    void HandOutRoles();
    void RemoveSlot(int slot, int refreshRole);
    // A chaser of a ball leaving the pitch may hook it back in: with his
    // out-of-play chance his slot is removed and his hook tackle starts.
    bool TryKeepBallIn(int slot);
    void Yield(int slot);
    void TrackGameMode();
    void TrackFlight();
    void Recount();
    void StepChasers();
    void Prune();
    void UpdatePossession();
    bool BallIsHeld() const;
    bool StateAllowsChase() const;

    static BallChase* ms_pInstance;
};

// The contact windows of up to six players, from the ball's last launch.
class BallChaseTimingTable {
public:
    struct Slot {
        AiPlayer* player = nullptr;
        float times[2] = {0.0f, 0.0f};
    };
    static constexpr int kSlots = 6;

    static BallChaseTimingTable* Create();
    static void Destroy();
    static BallChaseTimingTable* Instance() { return ms_pInstance; }

    // The player's window [start, end] (a free slot or his own); false
    // when every slot is taken.
    bool Register(AiPlayer* player, float start, float end);
    void Unregister(const AiPlayer* player);

    Slot slots[kSlots];

private:
    static BallChaseTimingTable* ms_pInstance;
};
