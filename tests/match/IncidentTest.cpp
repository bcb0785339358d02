// Incidents judged in a headless world: the precedence between a new
// incident and the accepted one, the card tables, the advantage rule, and
// scripted matches through fouls, dives, handballs, offside, goals, time up
// and the ball going out, with the stoppages, restarts and reports they give.
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/AiBall.h"
#include "match/AiBallOutIncident.h"
#include "match/AiDiveIncident.h"
#include "match/AiExtra.h"
#include "match/AiFoulIncident.h"
#include "match/AiGoalIncident.h"
#include "match/AiHandballIncident.h"
#include "match/AiOffsideIncident.h"
#include "match/AiRandom.h"
#include "match/AiTimeUpIncident.h"
#include "foundation/EventManager.h"
#include "match/IncidentBall.h"
#include "match/IncidentList.h"
#include "match/PadInputState.h"
#include "match/RefereeAssessments.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/TeamShape.h"

#include "AiWorldFixture.h"
#include "XmlFixture.h"
#include "support/TestFiles.h"

#include "match/MatchQuery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <ostream>

#include <string>
#include <vector>

namespace {

using namespace AiClassId;

// ---- pure judgement tables ---------------------------------------------------

// A score, the strictness and the offender's record, and the card they earn.
struct CardCase {
    float score;
    int strictness;
    int discipline;
    int card;
};

template <std::size_t N>
void CheckCards(const CardCase (&cases)[N], int (*card)(float, int, int))
{
    for (const CardCase& c : cases) {
        EXPECT_EQ(card(c.score, c.strictness, c.discipline), c.card)
            << "score " << c.score << " strictness " << c.strictness << " record " << c.discipline;
    }
}

TEST(IncidentCards, DiveCardsByStrictnessAndRecord)
{
    const CardCase cases[] = {
        // Strictness 2: all three thresholds are 60.
        {59.0f, 2, -1, 1}, {59.0f, 2, 1, 2}, {60.0f, 2, -1, -1}, {69.0f, 2, 0, -1},
        // Strictness 1 (35, 31, 25): the three bands.
        {24.0f, 1, 0, 1}, {28.0f, 1, -1, 1}, {28.0f, 1, 1, -1}, {33.0f, 1, -1, 0}, {33.0f, 1, 0, 1},
        {33.0f, 1, 1, -1}, {36.0f, 1, -1, -1},
        // Strictness 0 (10, 6, 4).
        {3.0f, 0, 1, 2}, {5.0f, 0, -1, 1}, {8.0f, 0, -1, 0}, {12.0f, 0, -1, -1},
    };
    CheckCards(cases, AiDiveIncident::CardFor);
}

TEST(IncidentCards, DiveOutcomesByStrictness)
{
    // 2 a foul on the diver, 1 waved away, 0 punished.
    EXPECT_EQ(AiDiveIncident::OutcomeFor(81.0f, 0, 0), 2);
    EXPECT_EQ(AiDiveIncident::OutcomeFor(80.0f, 0, 0), 1);
    EXPECT_EQ(AiDiveIncident::OutcomeFor(20.0f, 0, 0), 0);
    EXPECT_EQ(AiDiveIncident::OutcomeFor(45.0f, 1, 0), 1);
    EXPECT_EQ(AiDiveIncident::OutcomeFor(71.0f, 2, 0), 2);
    EXPECT_EQ(AiDiveIncident::OutcomeFor(70.0f, 2, 0), 0);
    // Inside the diver's own penalty area a dive is never punished.
    EXPECT_EQ(AiDiveIncident::OutcomeFor(5.0f, 2, 1), 1);
    EXPECT_EQ(AiDiveIncident::OutcomeFor(90.0f, 2, 1), 2);
}

TEST(IncidentCards, FoulCardsByStrictnessAndRecord)
{
    const CardCase cases[] = {
        // Strictness 1: (25, 25, 35, 40, 50, 75).
        {80.0f, 1, -1, 3}, {75.0f, 1, 0, 3}, {60.0f, 1, -1, 1}, {60.0f, 1, 1, 2}, {45.0f, 1, -1, 1},
        {45.0f, 1, 1, -1}, {37.0f, 1, -1, 0}, {37.0f, 1, 0, 1}, {37.0f, 1, 1, -1}, {30.0f, 1, -1, -1},
        // Strictness 0 and 2 move the bands.
        {84.0f, 0, -1, 1}, {85.0f, 0, -1, 3}, {65.0f, 2, -1, 3}, {27.0f, 2, 0, 1}, {24.0f, 2, 0, -1},
    };
    CheckCards(cases, AiFoulIncident::CardForScore);
}

TEST(IncidentCards, HandballCardsByPlaceStrictnessAndRecord)
{
    // In the own area (or as a keeper): a booking, none for a booked player.
    EXPECT_EQ(AiHandballIncident::CardFor(1, 0, -1), 1);
    EXPECT_EQ(AiHandballIncident::CardFor(1, 2, 1), -1);
    // Elsewhere by strictness.
    EXPECT_EQ(AiHandballIncident::CardFor(0, 0, -1), -1);
    EXPECT_EQ(AiHandballIncident::CardFor(0, 1, -1), 0);
    EXPECT_EQ(AiHandballIncident::CardFor(0, 1, 0), 1);
    EXPECT_EQ(AiHandballIncident::CardFor(0, 1, 1), -1);
    EXPECT_EQ(AiHandballIncident::CardFor(0, 2, 0), 1);
    EXPECT_EQ(AiHandballIncident::CardFor(0, 2, 1), -1);
}

TEST(IncidentCards, RestartsAndPeriodCodes)
{
    EXPECT_EQ(AiBallOutIncident::RestartFor(1, 50.0f, 0), GSTHROWIN);
    // Over the goal line that the restart team attacks: a corner.
    EXPECT_EQ(AiBallOutIncident::RestartFor(0, 53.0f, 0), GSCORNER);
    EXPECT_EQ(AiBallOutIncident::RestartFor(0, -53.0f, 0), GSGOALKICK);
    EXPECT_EQ(AiBallOutIncident::RestartFor(0, -53.0f, 1), GSCORNER);
    const int codes[][2] = {{1, 1}, {2, 3}, {3, 5}, {4, 5}, {6, 5}, {5, 7}, {7, 7}, {9, 9}, {8, 14}, {-1, 14}};
    for (const auto& c : codes) {
        EXPECT_EQ(AiTimeUpIncident::PeriodEventCode(c[0]), c[1]) << "period " << c[0];
    }
    EXPECT_EQ(AiGoalIncident::GoalType(1, 1, 0, 0, 0), 1);
    EXPECT_EQ(AiGoalIncident::GoalType(0, 4, 1, 0, 1), 8);
    EXPECT_EQ(AiGoalIncident::GoalType(0, 4, 0, 1, 0), 2);
    EXPECT_EQ(AiGoalIncident::GoalType(0, 2, 1, 1, 1), 9);
}

TEST(IncidentCards, TheDemoDiscJudgementGroupsGiveEveryCurve)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::RunToolOk("mktunables",
                                       {testsupport::SourcePath("data/demo/ai/tunables.txt"), dir.Path("out")}));
    std::vector<std::uint8_t> text = testsupport::ReadFile(dir.Path("out/Ai/RefAssessment.xml"));
    XmlText xml(std::string(text.begin(), text.end()));
    ASSERT_NE(xml.Root(), nullptr);
    DiveSuccessAssessment::Load(xml.Root()->SelectSingleNode("DiveSuccessAssessment"));
    TackleFoulAssessment::Load(xml.Root()->SelectSingleNode("TackleFoulAssessment"));
    for (const RatingCurve* curve : DiveSuccessAssessment::ms_Criteria) {
        EXPECT_NE(curve, nullptr);
    }
    for (const RatingCurve* curve : TackleFoulAssessment::ms_Criteria) {
        EXPECT_NE(curve, nullptr);
    }
    RatingTables::DestroyAll();
    EXPECT_EQ(DiveSuccessAssessment::ms_Criteria[0], nullptr);
}

// ---- the world -----------------------------------------------------------------

// The ball as a test puts it.
class ScriptedBall : public IncidentBall {
public:
    Vec4 GetPosition() const override { return position; }
    Vec4 GetVelocity() const override { return velocity; }
    AiPlayer* GetLastToucher() const override { return lastToucher; }
    AiPlayer* GetPossessor() const override { return possessor; }
    float GetTouchTime() const override { return touchTime; }
    int GetState() const override { return state; }
    int IsOutOfPlay() const override { return outOfPlay; }
    AiPlayerAction* GetTouchAt(int index) const override { return index >= 0 && index < 3 ? touches[index] : nullptr; }
    int GetFlightEnd(Vec4* where, float* secondsLeft) const override
    {
        *where = flightEnd;
        *secondsLeft = flightLeft;
        return inFlight;
    }

    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    AiPlayer* lastToucher = nullptr;
    AiPlayer* possessor = nullptr;
    float touchTime = -9e20f;
    int state = 1;
    int outOfPlay = 0;
    AiPlayerAction* touches[3] = {nullptr, nullptr, nullptr};
    int inFlight = 0;
    Vec4 flightEnd{0.0f, 0.0f, 0.0f, 1.0f};
    float flightLeft = 0.0f;
};

std::vector<IncidentReport> g_reports;
std::vector<int> g_periodCodes;
std::vector<int> g_states;

void OnReport(const void* event) { g_reports.push_back(*static_cast<const IncidentReport*>(event)); }
void OnPeriod(const void* event) { g_periodCodes.push_back(*static_cast<const int*>(event)); }
void OnState(const void* event) { g_states.push_back(static_cast<const GameStateChangeEvent*>(event)->newId); }

// Tackle curves that rate every tackle `rating`: criterion 0 rates 1 with
// importance `rating`, 1 rates 0 with importance 1 - rating, 2 rates 0 and 3
// is neutral. The foul's score is then 90 to 110 times the rating.
std::string FoulCurves(float rating)
{
    return R"(<A type="LowIsTrue" var="0" x1="1000" imp=")" + std::to_string(rating) + R"("/>)" +
           R"(<B type="HighIsTrue" var="0" x1="1000" imp=")" + std::to_string(1.0f - rating) + R"("/>)" +
           R"(<C type="HighIsTrue" imp="1" var="0" x1="1000"/>)" + R"(<D type="Transparent" imp="0" var="0"/>)";
}

// Two computer teams in normal play, a scripted ball, and logs of the
// reports, period events and game states.
class IncidentWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        gMatchData.m_Settings.m_Cards = 1;
        gMatchData.m_Settings.m_Fouls = 1;
        gMatchData.m_Settings.m_Offside = 1;
        gMatchData.m_Settings.m_Strictness = 1;
        gMatchAdmin = MatchAdmin();
        ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
        previousBall = IncidentBall::Install(&ball);
        g_reports.clear();
        g_periodCodes.clear();
        g_states.clear();
        Subscribe(false);
        home = game->teams[0];
        away = game->teams[1];
        ASSERT_EQ(home->end, 0);  // home defends -x
    }
    void TearDown() override
    {
        Subscribe(true);
        IncidentBall::Install(previousBall);
        for (AiPlayerAction*& touch : ball.touches) {
            delete touch;
            touch = nullptr;
        }
        WorldTest::TearDown();
    }
    void Subscribe(bool remove)
    {
        HandlerList* lists[] = {&gEventManager.m_IncidentEvents, &gEventManager.m_PeriodEvents,
                                &gEventManager.m_GameStateChangeEvents};
        void (*handlers[])(const void*) = {OnReport, OnPeriod, OnState};
        for (int i = 0; i < 3; ++i) {
            StorableHandler handler;
            StorableHandlerMaker::ConstructFunctionHandler(handler, handlers[i]);
            if (remove) {
                HandlerList::Remove(*lists[i], handler);
            } else {
                HandlerList::Add(*lists[i], handler);
            }
        }
    }
    // Both the world's ball and the incidents' reader at the point.
    void PutBall(float x, float z)
    {
        ball.position = Vec4{x, 0.0f, z, 1.0f};
        game->PlaceBallAt(ball.position);
        // The tests raise what the ball would: the world's own ball, put
        // outside, is taken as out of play already so that it raises nothing
        // of its own.
        if (game->ball != nullptr) {
            game->ball->stateFlags |= AiBall::kOutOfPlay;
        }
    }
    static void Put(AiPlayer* p, float x, float z)
    {
        aiworld::Teleport(p, Vec4{x, 0.0f, z, 1.0f});
        p->target = p->position;
    }
    static void LoadCurves(void (*load)(const XmlNode*), const char* group, const std::string& curves)
    {
        XmlText xml(std::string("<") + group + "><RatingRanges>" + curves + "</RatingRanges></" + group + ">");
        load(xml.Root());
    }
    // A tackle by the offender on the victim, each put at his x on the
    // pitch's long axis (z = 0): a foul is raised.
    static void RaiseTackleFoul(AiPlayer* victim, float victimX, AiPlayer* offender, float offenderX)
    {
        Put(victim, victimX, 0.0f);
        Put(offender, offenderX, 0.0f);
        new AiFoulIncident(victim, offender, 0, 0.0f);
    }
    // Every tackle rates `rating`.
    static void LoadFoulRating(float rating)
    {
        LoadCurves(TackleFoulAssessment::Load, "TackleFoulAssessment", FoulCurves(rating));
    }
    // The player's action as the newest touch of the ball.
    void Touch(AiPlayer* p, int classId)
    {
        delete ball.touches[0];
        ball.touches[0] = new aiworld::CountedAction(p, nullptr, classId);
        ball.lastToucher = p;
        ball.touchTime = AiNow();
    }
    // The incident accepted now (its delay starts now).
    template <class T>
    static T* Accepted(T* incident)
    {
        incident->timeStamp = AiNow();
        return incident;
    }
    // Steps until the state changes or the frames run out; the new state's id.
    // The restart a stoppage holds behind its replay.
    AiGameState* PendingRestart() const
    {
        AiGameState* state = game->gameState;
        return IsA(state, GSCUTSCENE) != 0 ? static_cast<GsCutscene*>(state)->FindPendingRestart() : state->nextState;
    }
    int PendingRestartId() const { return GetClassIdOf(PendingRestart()); }
    int StepUntilStateIsNot(int stateId, int frames)
    {
        for (int i = 0; i < frames && game->GetGameStateId() == stateId; ++i) {
            Step();
        }
        return game->GetGameStateId();
    }
    // Home attacks +x with everybody at -10 but the kicker, who passes from
    // the centre; the away keeper stands deepest, at 20, and the away line
    // (its second-deepest player) is at 19.
    void LineUpForOffside(AiPlayer* kicker)
    {
        for (int i = 0; i < away->players.size(); ++i) {
            Put(away->players[i], i == 0 ? 20.0f : 9.0f + static_cast<float>(i), static_cast<float>(i) - 5.0f);
        }
        away->shape->Reset();
        for (AiPlayer* p : home->players) {
            Put(p, -10.0f, p->position.z);
        }
        Put(kicker, 0.0f, 0.0f);
        PutBall(1.0f, 0.0f);
        Touch(kicker, PAGROUNDPASS);
    }
    int ReportCount(int eventKind) const
    {
        int n = 0;
        for (const IncidentReport& r : g_reports) {
            n += r.eventKind == eventKind ? 1 : 0;
        }
        return n;
    }
    const IncidentReport* LastReport(int eventKind) const
    {
        for (auto it = g_reports.rbegin(); it != g_reports.rend(); ++it) {
            if (it->eventKind == eventKind) {
                return &*it;
            }
        }
        return nullptr;
    }
    AiPlayer* Outfield(AiTeam* team, int i) const { return team->players[1 + i]; }
    IncidentList* List() const { return IncidentList::Instance(); }
    AiExtra* Referee() const { return static_cast<AiExtra*>(game->officialGroup->members[0]); }

    ScriptedBall ball;
    IncidentBall* previousBall = nullptr;
    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
};

// ---- the precedence matrix -------------------------------------------------------

// A new incident against each accepted kind, while the accepted one's delay
// runs: the answer, whether the accepted one is removed, and which is decided.
TEST_F(IncidentWorld, PrecedenceMatrix)
{
    AiPlayer* homeMan = Outfield(home, 5);
    AiPlayer* awayMan = Outfield(away, 5);
    Put(homeMan, 10.0f, 0.0f);
    Put(awayMan, 11.0f, 0.0f);
    PutBall(52.0f, 0.0f);  // the away goal's end: a goal by a home player counts for home

    enum { kNone = 0 };
    struct Case {
        const char* what;
        int accepted;       // kind accepted and waiting
        int acceptedBy;     // 0 home, 1 away: the offender / scorer / handler
        int incoming;       // kind of the new incident
        int incomingBy;     // 0 home, 1 away
        int answer;
        bool removed;
        bool incomingDecided;
        bool acceptedDecided;
    };
    const Case cases[] = {
        {"nothing accepted", kNone, 0, AiIncident::kFoul, 0, 0, false, false, false},
        {"a foul replaces a waiting offside", AiIncident::kOffside, 0, AiIncident::kFoul, 1, 0, true, true, false},
        {"a goal replaces a waiting offside", AiIncident::kOffside, 0, AiIncident::kGoal, 0, 0, true, false, false},
        {"a ball out after an offside", AiIncident::kOffside, 0, AiIncident::kBallOut, 0, 2, false, false, false},
        {"a foul by the scoring side cancels the goal", AiIncident::kGoal, 0, AiIncident::kFoul, 0, 0, true, true,
         false},
        {"a foul by the other side after a goal", AiIncident::kGoal, 0, AiIncident::kFoul, 1, 2, false, false, false},
        {"the fouled side scores: the goal stands", AiIncident::kFoul, 1, AiIncident::kGoal, 0, 0, true, false,
         false},
        {"the offending side scores: no goal", AiIncident::kFoul, 0, AiIncident::kGoal, 0, 2, false, false, true},
        {"a second foul during a foul's delay", AiIncident::kFoul, 1, AiIncident::kFoul, 0, 2, false, false, true},
        {"the other side scores after a handball", AiIncident::kHandball, 1, AiIncident::kGoal, 0, 0, true, false,
         false},
        {"the handler's side scores", AiIncident::kHandball, 0, AiIncident::kGoal, 0, 2, false, false, true},
        {"a foul replaces a handball", AiIncident::kHandball, 0, AiIncident::kFoul, 1, 0, true, true, false},
        {"anything after a dive", AiIncident::kDive, 0, AiIncident::kGoal, 0, 2, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AiPlayer* acceptedBy = c.acceptedBy == 0 ? homeMan : awayMan;
        AiPlayer* acceptedOther = c.acceptedBy == 0 ? awayMan : homeMan;
        AiPlayer* incomingBy = c.incomingBy == 0 ? homeMan : awayMan;
        AiPlayer* incomingOther = c.incomingBy == 0 ? awayMan : homeMan;
        AiIncident* accepted = nullptr;
        switch (c.accepted) {
        case AiIncident::kOffside: {
            auto* offside = Accepted(new AiOffsideIncident(c.acceptedBy));
            offside->randomDelay = 1.0f;
            ball.touchTime = AiNow();
            accepted = offside;
            break;
        }
        case AiIncident::kGoal:
            accepted = Accepted(new AiGoalIncident(acceptedBy));
            break;
        case AiIncident::kFoul:
            accepted = Accepted(new AiFoulIncident(acceptedOther, acceptedBy, 0, 0.0f));
            break;
        case AiIncident::kHandball:
            accepted = Accepted(new AiHandballIncident(nullptr, acceptedBy));
            break;
        case AiIncident::kDive:
            accepted = Accepted(new AiDiveIncident(acceptedBy, acceptedOther));
            break;
        default:
            break;
        }
        AiIncident* incoming = nullptr;
        switch (c.incoming) {
        case AiIncident::kFoul:
            incoming = new AiFoulIncident(incomingOther, incomingBy, 0, 0.0f);
            break;
        case AiIncident::kGoal:
            incoming = new AiGoalIncident(incomingBy);
            break;
        default:
            incoming = new AiBallOutIncident(incomingBy);
            break;
        }
        ASSERT_NE(incoming, nullptr);
        EXPECT_EQ(incoming->ResolvePrecedence(), c.answer);
        if (accepted != nullptr) {
            EXPECT_EQ(List()->FindAccepted(c.accepted) == nullptr, c.removed);
            if (!c.removed && c.accepted != AiIncident::kOffside && c.accepted != AiIncident::kGoal) {
                EXPECT_EQ(static_cast<AiPlayerIncident*>(accepted)->decided != 0, c.acceptedDecided);
            }
        }
        if (c.incoming == AiIncident::kFoul) {
            EXPECT_EQ(static_cast<AiPlayerIncident*>(incoming)->decided != 0, c.incomingDecided);
        }
        List()->Clear();
    }
}

TEST_F(IncidentWorld, OutsideNormalPlayEverythingIsDropped)
{
    AiGameState* dead = AiIncident::MakeState(GSDEADBALL);
    ASSERT_NE(dead, nullptr);
    dead->MakeCurrent();
    auto* foul = new AiFoulIncident(Outfield(home, 1), Outfield(away, 1), 0, 0.0f);
    EXPECT_EQ(foul->CheckAdmissible(), AiIncident::kDrop);
    auto* timeUp = new AiTimeUpIncident;
    EXPECT_EQ(timeUp->CheckAdmissible(), AiIncident::kDrop);
}

TEST_F(IncidentWorld, WithFoulsOffOnlyFoulsOnAKeeperWithTheBallStand)
{
    gMatchData.m_Settings.m_Fouls = 0;
    AiPlayer* victim = Outfield(home, 2);
    AiPlayer* offender = Outfield(away, 2);
    EXPECT_EQ((new AiFoulIncident(victim, offender, 0, 0.0f))->CheckAdmissible(), AiIncident::kDrop);
    EXPECT_EQ((new AiDiveIncident(victim, offender))->CheckAdmissible(), AiIncident::kDrop);
    EXPECT_EQ((new AiHandballIncident(nullptr, offender))->CheckAdmissible(), AiIncident::kDrop);
    EXPECT_EQ((new AiKeeperKickIncident(nullptr, offender))->CheckAdmissible(), AiIncident::kDrop);
    AiPlayer* keeper = home->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    keeper->lastRoleId = PRKEEPERPOSSESSOR;
    EXPECT_EQ((new AiFoulIncident(keeper, offender, 0, 0.0f))->CheckAdmissible(), AiIncident::kGoOn);
    // Handling while the ball is out of play is never judged.
    gMatchData.m_Settings.m_Fouls = 1;
    ball.outOfPlay = 1;
    EXPECT_EQ((new AiHandballIncident(nullptr, offender))->CheckAdmissible(), AiIncident::kDrop);
}

// ---- the list ------------------------------------------------------------------

TEST_F(IncidentWorld, TheListWorksEverySecondCallAndExecutesOnePerCall)
{
    IncidentList* list = List();
    list->passCount = 0;
    // Two keeper-kick incidents: no card, no advantage, each a free kick.
    auto* first = new AiKeeperKickIncident(nullptr, Outfield(away, 3));
    auto* second = new AiKeeperKickIncident(nullptr, Outfield(away, 4));
    list->Update();  // call 1 rests
    EXPECT_EQ(first->timeStamp, -1.0f);
    list->Update();  // call 2: both admitted
    EXPECT_EQ(first->timeStamp, 0.0f);
    EXPECT_EQ(second->timeStamp, 0.0f);
    list->Update();
    list->Update();  // both accepted
    EXPECT_GT(first->timeStamp, 0.0f);
    EXPECT_GT(second->timeStamp, 0.0f);
    SetMatchTime(AiNow() + 1.0f);
    list->Update();
    list->Update();  // one executed
    EXPECT_EQ(list->GetDecidedCount(), 1);
    EXPECT_EQ(list->Find(AiIncident::kKeeperKick)->incident, first);
    EXPECT_EQ(list->GetPendingCount(), 1);
    EXPECT_EQ(game->GetGameStateId(), GSDEADBALL);
    list->Update();
    list->Update();  // the other one, replacing the decided record of its kind
    EXPECT_EQ(list->GetDecidedCount(), 1);
    EXPECT_EQ(list->Find(AiIncident::kKeeperKick)->incident, second);
    EXPECT_EQ(list->GetPendingCount(), 0);
    EXPECT_EQ(ReportCount(8), 2);
}

TEST_F(IncidentWorld, ReturningToNormalPlayClearsThePendingIncidents)
{
    new AiKeeperKickIncident(nullptr, Outfield(away, 3));
    AiGameState* dead = AiIncident::MakeState(GSDEADBALL);
    dead->MakeCurrent();
    EXPECT_EQ(List()->GetPendingCount(), 1);  // a stoppage keeps them
    AiIncident::MakeState(GSNORMALPLAY)->MakeCurrent();
    EXPECT_EQ(List()->GetPendingCount(), 0);
}

// ---- scripted incidents ----------------------------------------------------------

TEST_F(IncidentWorld, AFoulInTheAreaIsABookingAndAPenalty)
{
    LoadFoulRating(0.5f);  // a booking at strictness 1 (45-55)
    AiPlayer* defender = Outfield(home, 1);
    AiPlayer* forward = Outfield(away, 8);
    Put(defender, -45.0f, 2.0f);  // inside home's own area
    Put(forward, -45.5f, 2.0f);
    PutBall(-45.0f, 2.0f);
    new AiFoulIncident(forward, defender, 0, 0.4f);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSBOOKING);
    EXPECT_EQ(defender->discipline, 1);
    const auto* booking = static_cast<GsBooking*>(game->gameState);
    EXPECT_EQ(booking->bookedPlayer, defender);
    EXPECT_EQ(booking->fouledPlayer, forward);
    EXPECT_EQ(booking->GetNextStateId(), GSAUTOREPLAY);
    EXPECT_EQ(PendingRestartId(), GSPENALTY);
    EXPECT_EQ(static_cast<GsSetPiece*>(PendingRestart())->team, away);
    // The referee points to the spot; the linesman signals.
    ASSERT_TRUE(IsA(Referee()->GetActiveBehaviour(), EAREFEREESIGNAL));
    EXPECT_EQ(static_cast<EaOfficialAction*>(Referee()->action)->kind, 17);
    EXPECT_EQ(static_cast<EaOfficialAction*>(Referee()->action->followUp)->kind, 14);
    const IncidentReport* report = LastReport(4);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->playerId, defender->id);
    EXPECT_EQ(report->teamIndex, 0);
    EXPECT_EQ(report->decision, 3);
    EXPECT_EQ(report->flag, 1);
    EXPECT_EQ(report->secondPlayerId, forward->id);
    // Booking, its replay, the penalty on its spot, then play.
    EXPECT_EQ(StepUntilStateIsNot(GSBOOKING, 200), GSAUTOREPLAY);
    EXPECT_EQ(StepUntilStateIsNot(GSAUTOREPLAY, 5), GSPENALTY);
    EXPECT_FLOAT_EQ(game->GetBallPosition().x, Pitch::Instance()->penaltyAreas[home->end & 1].penaltyMarkX);
    // The computer taker shoots after 4 s.
    EXPECT_EQ(StepUntilStateIsNot(GSPENALTY, 1500), GSNORMALPLAY);
    EXPECT_EQ(g_states, (std::vector<int>{GSBOOKING, GSAUTOREPLAY, GSPENALTY, GSNORMALPLAY}));
}

TEST_F(IncidentWorld, AFoulNotRatedAsOneIsReportedAndDropped)
{
    LoadFoulRating(0.0f);  // no foul
    new AiFoulIncident(Outfield(home, 6), Outfield(away, 6), 0, 0.0f);
    Step(10);
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    ASSERT_EQ(ReportCount(4), 1);
    EXPECT_EQ(LastReport(4)->decision, 0);
}

TEST_F(IncidentWorld, APunishedDiveBooksTheDiverAndGivesAFreeKick)
{
    // Without curves a dive rates 0: punished (a booking at strictness 1).
    AiPlayer* diver = Outfield(away, 7);
    AiPlayer* opponent = Outfield(home, 3);
    Put(diver, 0.0f, 5.0f);
    Put(opponent, 1.0f, 5.0f);
    PutBall(0.0f, 5.0f);
    new AiDiveIncident(diver, opponent);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSBOOKING);
    EXPECT_EQ(diver->discipline, 1);
    EXPECT_EQ(PendingRestartId(), GSFREEKICK);
    EXPECT_EQ(static_cast<GsSetPiece*>(PendingRestart())->team, home);
    ASSERT_EQ(ReportCount(3), 1);
    EXPECT_EQ(LastReport(3)->decision, 3);
    EXPECT_EQ(LastReport(3)->playerId, diver->id);
}

TEST_F(IncidentWorld, ADiveInTheDiversOwnAreaIsWavedAway)
{
    AiPlayer* diver = Outfield(home, 4);
    Put(diver, -46.0f, 0.0f);
    new AiDiveIncident(diver, Outfield(away, 4));
    Step(10);
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    EXPECT_EQ(diver->discipline, -1);
    ASSERT_EQ(ReportCount(3), 1);
    EXPECT_EQ(LastReport(3)->decision, 1);
}

TEST_F(IncidentWorld, ADiveThatFoolsTheRefereeBecomesAFoulOnTheDiver)
{
    gMatchData.m_Settings.m_Strictness = 2;
    const char* all = R"(<A type="LowIsTrue" imp="1" var="0" x1="1000"/>)";
    LoadCurves(DiveSuccessAssessment::Load, "DiveSuccessAssessment",
               std::string(all) + all + all + all + all + all);
    AiPlayer* diver = Outfield(away, 7);
    AiPlayer* opponent = Outfield(home, 3);
    Put(diver, 0.0f, 5.0f);
    Put(opponent, 1.0f, 5.0f);
    // The dive scores (0.7 + r) x 100 with r > 0: above 70.
    new AiDiveIncident(diver, opponent);
    Step(4);  // admitted, then assessed: the dive gives way to a new foul
    EXPECT_EQ(List()->GetPendingCount(), 1);
    EXPECT_EQ(List()->FindAccepted(0), nullptr);  // the foul is admitted, not yet accepted
    for (int i = 0; i < 100 && List()->Find(AiIncident::kFoul) == nullptr; ++i) {
        Step();
    }
    const IncidentList::DecidedRecord* decided = List()->Find(AiIncident::kFoul);
    ASSERT_NE(decided, nullptr);
    const auto* executed = static_cast<const AiFoulIncident*>(decided->incident);
    EXPECT_EQ(executed->fromDive, 1);
    EXPECT_EQ(executed->otherPlayer, diver);
    EXPECT_EQ(executed->incidentPlayer, opponent);
    EXPECT_EQ(ReportCount(3), 0);  // the fooled dive does not report
    EXPECT_EQ(ReportCount(2), 1);
}

TEST_F(IncidentWorld, ASeenHandballIsAFreeKickAndAnUnseenOneNothing)
{
    AiPlayer* handler = Outfield(home, 7);
    Put(handler, 10.0f, -5.0f);
    // The referee misses one in five: an unseen one is dropped without a
    // report, and the next is raised.
    int raised = 0;
    while (raised < 20 && List()->FindAccepted(AiIncident::kHandball) == nullptr) {
        List()->FileHandball(handler);
        ++raised;
        Step(4);
        EXPECT_LE(List()->GetPendingCount(), 1);
    }
    ASSERT_NE(List()->FindAccepted(AiIncident::kHandball), nullptr);
    EXPECT_EQ(ReportCount(6), 0);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSDEADBALL);  // a warning: no booking
    EXPECT_EQ(handler->discipline, 0);
    EXPECT_EQ(game->gameState->GetNextStateId(), GSFREEKICK);
    ASSERT_EQ(ReportCount(6), 1);
    EXPECT_EQ(LastReport(6)->decision, 2);
    EXPECT_EQ(LastReport(6)->flag, 0);
}

TEST_F(IncidentWorld, AnOffsidePlayerReceivingTheBallIsFlagged)
{
    AiPlayer* kicker = Outfield(home, 4);
    AiPlayer* runner = Outfield(home, 9);
    LineUpForOffside(kicker);
    Put(runner, 25.0f, 3.0f);  // six metres beyond the line
    for (AiPlayer* p : home->players) {
        p->cacheFlags = 0;
    }
    EXPECT_EQ(AiIsAnyTeamMateOffside(0), 1);
    AiRaiseOffsideIncident(0);
    Step(2);  // admitted: the runner is recorded
    ASSERT_EQ(List()->GetPendingCount(), 1);
    // The runner takes the pass.
    ball.possessor = runner;
    ball.touchTime = AiNow();
    PutBall(25.0f, 3.0f);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSDEADBALL);
    EXPECT_EQ(game->gameState->GetNextStateId(), GSFREEKICK);
    EXPECT_EQ(static_cast<GsSetPiece*>(game->gameState->nextState)->team, away);
    ASSERT_EQ(ReportCount(1), 1);
    EXPECT_EQ(LastReport(1)->playerId, runner->id);
    EXPECT_EQ(LastReport(1)->decision, 2);
}

TEST_F(IncidentWorld, OffsideTolerancesAndInvolvement)
{
    AiPlayer* runner = Outfield(home, 9);
    LineUpForOffside(Outfield(home, 4));
    struct Case {
        float runnerX;
        bool possesses;  // else the runner is the active chaser, with no new touch
        float after;     // seconds after the kick when judged
        int answer;
    };
    const Case cases[] = {
        {25.0f, true, 0.1f, AiIncident::kGoOn},
        {19.1f, true, 0.1f, AiIncident::kDrop},       // level within the tolerance
        {25.0f, false, 0.3f, AiIncident::kKeepWaiting},  // too soon to tell
        {25.0f, false, 0.6f, AiIncident::kGoOn},
    };
    BallChase* chase = BallChase::Instance();
    ASSERT_NE(chase, nullptr);
    const float kickTime = AiNow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runnerX);
        Put(runner, c.runnerX, 3.0f);
        away->shape->Reset();
        MatchClock::Instance()->matchTime = kickTime;
        ball.possessor = nullptr;
        ball.touchTime = kickTime;
        chase->Stop();
        auto* offside = new AiOffsideIncident(0);
        ASSERT_EQ(offside->CheckAdmissible(), AiIncident::kGoOn);
        ASSERT_NE(offside->FindRecord(runner), nullptr);
        MatchClock::Instance()->matchTime = kickTime + c.after;
        if (c.possesses) {
            ball.possessor = runner;
            ball.touchTime = AiNow();
        } else {
            // He is the active chaser of the loose ball.
            chase->slots[0] = new BallChaser(runner);
            chase->activeSlot = 0;
        }
        EXPECT_EQ(offside->Assess(), c.answer);
        List()->Clear();
    }
    chase->Stop();
    // Nobody of the away side stands offside in his own half.
    EXPECT_EQ(AiIsAnyTeamMateOffside(1), 0);
}

TEST_F(IncidentWorld, AShotThatMissesIsShotRelated)
{
    AiPlayer* shooter = Outfield(home, 9);
    struct Case {
        int lastAction;
        float z;
        int related;
    };
    const Case cases[] = {{PASHOT, 1.0f, 1}, {PASHOT, 20.0f, 0}, {PAGROUNDPASS, 1.0f, 0}};
    for (const Case& c : cases) {
        shooter->lastActionId = c.lastAction;
        PutBall(53.0f, c.z);
        auto* out = new AiBallOutIncident(shooter);
        EXPECT_EQ(out->IsShotRelated(), c.related) << c.lastAction << " at z " << c.z;
    }
    List()->Clear();
}

TEST_F(IncidentWorld, AGoalDuringAFoulsDelay)
{
    LoadFoulRating(0.5f);  // a booking at strictness 1 (45-55)
    AiPlayer* striker = Outfield(home, 9);
    AiPlayer* defender = Outfield(away, 1);
    PutBall(40.0f, 0.0f);
    // Away fouls the striker; he scores on before the whistle: the goal stands.
    RaiseTackleFoul(striker, 40.0f, defender, 40.5f);
    Step(4);
    ASSERT_NE(List()->FindAccepted(AiIncident::kFoul), nullptr);
    PutBall(53.0f, 0.0f);
    AiRaiseGoalIncident(striker);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSGOALSCORED);
    EXPECT_EQ(gMatchAdmin.m_HomeGoals, 1);
    EXPECT_EQ(MatchAdmin::GoalScorer(gMatchAdmin.m_GoalLists[0][0]), striker->id);
    // The goal state holds the administration's record of its goal.
    ASSERT_NE(MatchQuery::GetGoalRecord(), nullptr);
    EXPECT_EQ(*MatchQuery::GetGoalRecord(), gMatchAdmin.m_GoalLists[0][0]);
    EXPECT_EQ(defender->discipline, -1);
    EXPECT_EQ(PendingRestartId(), GSKICKOFF);
    ASSERT_EQ(ReportCount(7), 1);
    EXPECT_EQ(LastReport(7)->teamIndex, 0);
    EXPECT_EQ(LastReport(7)->decision, 10);
    EXPECT_EQ(ReportCount(4), 0);
    EXPECT_EQ(StepUntilStateIsNot(GSGOALSCORED, 200), GSAUTOREPLAY);
    EXPECT_EQ(StepUntilStateIsNot(GSAUTOREPLAY, 5), GSKICKOFF);
    EXPECT_EQ(StepUntilStateIsNot(GSKICKOFF, 200), GSNORMALPLAY);
}

TEST_F(IncidentWorld, AGoalByTheOffendingSideDuringItsFoulIsDropped)
{
    LoadFoulRating(0.5f);  // a booking at strictness 1 (45-55)
    AiPlayer* victim = Outfield(away, 6);
    AiPlayer* offender = Outfield(home, 9);
    RaiseTackleFoul(victim, 30.0f, offender, 30.5f);
    Step(4);
    PutBall(53.0f, 0.0f);
    AiRaiseGoalIncident(offender);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSBOOKING);
    EXPECT_EQ(gMatchAdmin.m_HomeGoals, 0);
    EXPECT_EQ(ReportCount(7), 0);
    EXPECT_EQ(ReportCount(4), 1);
}

TEST_F(IncidentWorld, AnOwnGoalCountsForTheOpponents)
{
    AiPlayer* defender = Outfield(home, 2);
    PutBall(-53.0f, 0.0f);
    AiRaiseGoalIncident(defender);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSGOALSCORED);
    EXPECT_EQ(gMatchAdmin.m_AwayGoals, 1);
    EXPECT_TRUE(MatchAdmin::IsOwnGoal(gMatchAdmin.m_GoalLists[1][0]));
    EXPECT_EQ(static_cast<GsGoalScored*>(game->gameState)->ownGoal, 1);
    EXPECT_EQ(LastReport(7)->teamIndex, 1);
    EXPECT_EQ(LastReport(7)->ownGoal, 1);
    EXPECT_EQ(LastReport(7)->secondPlayerId, -1);
}

// A touch of the ball of the given kind, as the one-touch action it is in a
// match: the history's readers take a pass, control or shot for one.
class OneTimeTouch : public PaOneTime {
public:
    OneTimeTouch(AiCharacter* owner, int classId) : PaOneTime(owner) { SetClass(classId); }
};

TEST_F(IncidentWorld, AGoalNamesTheTeamMateWhoGaveTheScorerTheBall)
{
    // An opponent's clearance, a team-mate's pass, the scorer's control and
    // shot, as the ball records them.
    AiPlayer* scorer = Outfield(away, 9);
    AiPlayer* mate = Outfield(away, 6);
    BallTouchHistory& history = game->ball->history;
    history.Record(new OneTimeTouch(Outfield(home, 3), PAGROUNDPASS));
    history.Record(new OneTimeTouch(mate, PAGROUNDPASS));
    history.Record(new OneTimeTouch(scorer, PACONTROL));
    history.Record(new OneTimeTouch(scorer, PASHOT));
    PutBall(-53.0f, 0.0f);
    AiRaiseGoalIncident(scorer);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSGOALSCORED);
    ASSERT_NE(LastReport(7), nullptr);
    EXPECT_EQ(LastReport(7)->teamIndex, 1);
    EXPECT_EQ(LastReport(7)->ownGoal, 0);
    EXPECT_EQ(LastReport(7)->secondPlayerId, mate->id);
    history.Clear();
}

struct GoldenGoalCase {
    const char* name;
    int gameEndRule, drawRule;
    int period, nextStep;
    int nextState, periodAfter;
};

void PrintTo(const GoldenGoalCase& c, std::ostream* os) { *os << c.name; }

class GoldenGoalWorld : public IncidentWorld, public ::testing::WithParamInterface<GoldenGoalCase> {};

TEST_P(GoldenGoalWorld, AGoalInExtraTimeEndsWhatItsRulesEnd)
{
    const GoldenGoalCase& c = GetParam();
    gMatchAdmin.m_GameEndRule = c.gameEndRule;
    gMatchAdmin.m_MultiLegDrawRule = c.drawRule;
    gMatchAdmin.m_LegFlag = gMatchAdmin.m_LaterLegFlag = std::uint8_t(c.drawRule != 0 ? 1 : 0);
    gMatchAdmin.m_RoundType = 2;
    gMatchAdmin.m_Period = c.period;
    gMatchAdmin.m_NextStep = c.nextStep;
    gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 1;
    PutBall(53.0f, 0.0f);
    AiRaiseGoalIncident(Outfield(home, 9));
    ASSERT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSGOALSCORED);
    EXPECT_EQ(PendingRestartId(), c.nextState);
    EXPECT_EQ(gMatchAdmin.m_Period, c.periodAfter);
    EXPECT_EQ(game->resultKind, c.periodAfter == 8 ? 1 : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, GoldenGoalWorld,
    ::testing::Values(
        // Rule 3 is golden goal: the match is over.
        GoldenGoalCase{"Rule3", 3, 0, 4, 7, GSENDOFMATCH, 8},
        // Rule 5 plays its extra time out: play restarts.
        GoldenGoalCase{"Rule5", 5, 0, 4, 7, GSKICKOFF, 4},
        // A final leg's extra time under a draw rule that goes on to
        // penalties, golden goal by the game-end rule: the half ends.
        GoldenGoalCase{"FinalLegDrawRule3", 3, 3, 6, 12, GSENDOFPERIOD, 7}),
    [](const ::testing::TestParamInfo<GoldenGoalCase>& info) { return std::string(info.param.name); });

TEST_F(IncidentWorld, TimeUpEndsThePeriodThenTheMatch)
{
    // The clock raises it every frame: one waits at a time.
    List()->FileTimeUp();
    List()->FileTimeUp();
    EXPECT_EQ(List()->GetPendingCount(), 1);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 50), GSENDOFPERIOD);
    EXPECT_EQ(gMatchAdmin.m_Period, 2);
    EXPECT_EQ(game->resultKind, -1);
    EXPECT_EQ(g_periodCodes, std::vector<int>{1});
    // The second half: the line-up with the ends changed (a break, 10 to
    // 11, and the second half's start, 2), a kick-off, play.
    EXPECT_EQ(StepUntilStateIsNot(GSENDOFPERIOD, 200), GSSTARTOFPERIOD);
    EXPECT_EQ(home->end, 1);
    EXPECT_EQ(StepUntilStateIsNot(GSSTARTOFPERIOD, 500), GSKICKOFF);
    EXPECT_EQ(StepUntilStateIsNot(GSKICKOFF, 200), GSNORMALPLAY);
    List()->FileTimeUp();
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 50), GSENDOFMATCH);
    EXPECT_EQ(gMatchAdmin.m_Period, 8);
    EXPECT_NE(game->resultKind, -1);
    // The end of the match (14) follows the period's end, on the end
    // state's first update, and only once.
    EXPECT_EQ(g_periodCodes, (std::vector<int>{1, 10, 11, 2, 3, 14}));
    Step(20);
    EXPECT_EQ(game->GetGameStateId(), GSENDOFMATCH);
    EXPECT_EQ(g_periodCodes, (std::vector<int>{1, 10, 11, 2, 3, 14, 10}));
}

TEST_F(IncidentWorld, ASendingOffDownToSevenPlayersEndsTheMatch)
{
    LoadFoulRating(0.6f);  // 54-66: a second booking for a booked man
    // Home has lost four men and is human-controlled, so it may still be
    // carded; a hard foul by a booked player is a second booking.
    PadInputState pad(0);
    home->AddPadState(&pad);
    for (int i = 0; i < 4; ++i) {
        Outfield(home, i)->discipline = 3;
    }
    ASSERT_EQ(AiIncident::PlayersOnPitch(home), 7);
    AiPlayer* offender = Outfield(home, 6);
    offender->discipline = 1;
    RaiseTackleFoul(Outfield(away, 6), 0.5f, offender, 0.0f);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSBOOKING);
    EXPECT_EQ(offender->discipline, 2);
    EXPECT_EQ(PendingRestartId(), GSENDOFMATCH);
    EXPECT_EQ(static_cast<GsEndOfMatch*>(PendingRestart())->concedingSide, 0);
    EXPECT_EQ(LastReport(4)->decision, 9);
    EXPECT_EQ(StepUntilStateIsNot(GSBOOKING, 200), GSAUTOREPLAY);
    EXPECT_EQ(StepUntilStateIsNot(GSAUTOREPLAY, 5), GSENDOFMATCH);
    home->RemovePadState(&pad);
}

TEST_F(IncidentWorld, ASendingOffReachesTheOffendersTeamManager)
{
    LoadFoulRating(0.6f);  // a second booking for a booked man
    AiPlayer* keeper = home->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    ASSERT_EQ(gMatchManager.GetTeamManager(0).GetDismissedKeeperId(), -1);
    keeper->discipline = 1;
    RaiseTackleFoul(Outfield(away, 6), 0.5f, keeper, 0.0f);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSBOOKING);
    EXPECT_EQ(keeper->discipline, 2);
    EXPECT_EQ(LastReport(4)->decision, 4);
    EXPECT_EQ(gMatchManager.GetTeamManager(0).GetDismissedKeeperId(), keeper->id);
    EXPECT_EQ(gMatchManager.GetTeamManager(1).GetDismissedKeeperId(), -1);
}

TEST_F(IncidentWorld, ASecondYellowTakesThePlayerOffBeforeTheRestartWithNoSubstitution)
{
    LoadFoulRating(0.6f);  // a second booking for a booked man
    AiPlayer* offender = Outfield(home, 6);
    offender->discipline = 1;
    const int id = offender->id;
    RaiseTackleFoul(Outfield(away, 6), 0.5f, offender, 0.0f);
    ASSERT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSBOOKING);
    ASSERT_EQ(offender->discipline, 2);
    EXPECT_EQ(StepUntilStateIsNot(GSBOOKING, 200), GSAUTOREPLAY);
    EXPECT_EQ(StepUntilStateIsNot(GSAUTOREPLAY, 5), GSFREEKICK);
    // Off the pitch, out of the line-up and of every role, still known to
    // his team; nobody came on for him.
    EXPECT_EQ(home->players.size(), 10);
    EXPECT_EQ(home->FindPlayerById(id, 0), nullptr);
    EXPECT_EQ(home->FindPlayerById(id, 1), offender);
    for (AiPlayer* p : home->players) {
        EXPECT_NE(p->id, id);
    }
    EXPECT_EQ(offender->teamRole, nullptr);
    EXPECT_EQ(std::count(g_states.begin(), g_states.end(), GSSUBSTITUTION), 0);
    // The restart is played by the ten left.
    EXPECT_EQ(StepUntilStateIsNot(GSFREEKICK, 400), GSNORMALPLAY);
    EXPECT_EQ(home->FindPlayerById(id, 0), nullptr);
}

TEST_F(IncidentWorld, AComputerTeamThatLostThreePlayersGetsNoMoreCards)
{
    LoadFoulRating(0.5f);  // a booking at strictness 1 (45-55)
    for (int i = 0; i < 3; ++i) {
        Outfield(away, i)->discipline = 3;
    }
    AiPlayer* offender = Outfield(away, 6);
    RaiseTackleFoul(Outfield(home, 6), 0.5f, offender, 0.0f);
    EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSDEADBALL);
    EXPECT_EQ(offender->discipline, -1);
    EXPECT_EQ(LastReport(4)->decision, 2);
}

TEST_F(IncidentWorld, FoulCardsForKeepersAndDeliberateFouls)
{
    AiPlayer* keeper = home->GetKeeper();
    AiPlayer* offender = Outfield(away, 8);
    // A foul on the keeper stands at once and is decided.
    auto* onKeeper = new AiFoulIncident(keeper, offender, 0, 0.0f);
    EXPECT_EQ(onKeeper->Assess(), AiIncident::kGoOn);
    EXPECT_EQ(onKeeper->decided, 1);
    // A deliberate foul on the keeper: sent off.
    onKeeper->offenderBehaviourClass = PADELIBERATEFOUL;
    EXPECT_EQ(onKeeper->DecideCard(), 3);
    // A keeper who had the ball in his hands: booked for a light foul, sent
    // off for a hard one or when already booked.
    AiPlayer* outfield = Outfield(home, 3);
    outfield->lastRoleId = PRKEEPERPOSSESSOR;
    auto* held = new AiFoulIncident(outfield, offender, 0, 0.3f);
    EXPECT_EQ(held->DecideCard(), 1);
    held->raiserValue = 0.7f;
    EXPECT_EQ(held->DecideCard(), 3);
    // Right after a keeper's kick: a booking, a second one for a booked man.
    outfield->lastRoleId = 0;
    outfield->lastActionId = PAKEEPERGROUNDPASS;
    auto* afterKick = new AiFoulIncident(outfield, offender, 0, 0.0f);
    EXPECT_EQ(afterKick->DecideCard(), 1);
    offender->discipline = 1;
    EXPECT_EQ(afterKick->DecideCard(), 2);
    // A foul that earns nothing injures a man his side cannot replace: at
    // least a booking, and decided (no advantage).
    offender->discipline = -1;
    AiPlayer* hurt = Outfield(home, 5);
    hurt->status |= AiCharacter::Injured;
    auto* injuring = new AiFoulIncident(hurt, offender, 0, 0.0f);
    injuring->score = 10.0f;
    gMatchData.m_SubstitutionsAllowed = 3;
    EXPECT_EQ(injuring->DecideCard(), -1);
    EXPECT_EQ(injuring->decided, 0);
    gMatchData.m_SubstitutionsAllowed = 0;
    EXPECT_EQ(injuring->DecideCard(), 1);
    EXPECT_EQ(injuring->decided, 1);
    hurt->status &= ~AiCharacter::Injured;
    List()->Clear();
}

TEST_F(IncidentWorld, AdvantageByThird)
{
    // Home attacks +x. The foul is at x = 10 (away's half).
    const Vec4 foulAt{10.0f, 0.0f, 0.0f, 1.0f};
    AiPlayer* mate = Outfield(home, 8);
    struct Case {
        float x;
        int team;  // whose player controls the ball
        int answer;
    };
    const Case cases[] = {
        {-30.0f, 0, 0},  // in home's own third
        {0.0f, 0, 1},    // the middle third
        {25.0f, 0, 1},   // attacking third, nearer the goal than the foul
        {0.0f, 1, 0},    // the ball is with the offenders
    };
    for (const Case& c : cases) {
        AiPlayer* controller = c.team == 0 ? mate : Outfield(away, 8);
        Put(controller, c.x, 0.0f);
        EXPECT_EQ(AiFoulIncident::AdvantageByThird(controller, home, away, foulAt), c.answer) << "x " << c.x;
    }
    // In the attacking third but behind the foul: no advantage.
    Put(mate, 20.0f, 0.0f);
    EXPECT_EQ(AiFoulIncident::AdvantageByThird(mate, home, away, Vec4{30.0f, 0.0f, 0.0f, 1.0f}), 0);
    // A foul in the offenders' area is a penalty, never advantage.
    Put(mate, 45.0f, 0.0f);
    EXPECT_EQ(AiFoulIncident::AdvantageByThird(mate, home, away, Vec4{46.0f, 0.0f, 0.0f, 1.0f}), 0);
}

TEST_F(IncidentWorld, AdvantagePlayedLetsPlayGoOn)
{
    LoadFoulRating(0.3f);  // 27-33: a foul without a card
    // The ball runs on with a home player in the middle third.
    AiPlayer* mate = Outfield(home, 9);
    Put(mate, 8.0f, 0.0f);
    ball.possessor = mate;
    // He keeps it: nobody chases the kick-off pass on.
    BallChase::Destroy();
    RaiseTackleFoul(Outfield(home, 8), 5.0f, Outfield(away, 2), 5.5f);
    for (int i = 0; i < 100 && ReportCount(4) == 0; ++i) {
        Step();
    }
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    ASSERT_EQ(ReportCount(4), 1);
    EXPECT_EQ(LastReport(4)->decision, 1);
    ASSERT_TRUE(IsA(Referee()->GetActiveBehaviour(), EAREFEREESIGNAL));
    EXPECT_EQ(static_cast<EaOfficialAction*>(Referee()->action)->kind, 4);
}

TEST_F(IncidentWorld, TheBallGoingOutRestartsPlay)
{
    struct Case {
        float x, z;
        int toucherTeam;
        int restart;
        int decision;
    };
    const Case cases[] = {
        {20.0f, 34.5f, 0, GSTHROWIN, 7},
        {-53.0f, 10.0f, 0, GSCORNER, 6},   // home put it over its own goal line
        {-53.0f, 10.0f, 1, GSGOALKICK, 8},  // away put it over home's goal line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restart);
        g_reports.clear();
        AiPlayer* toucher = Outfield(c.toucherTeam == 0 ? home : away, 5);
        Touch(toucher, PAGROUNDPASS);
        PutBall(c.x, c.z);
        AiRaiseBallOutIncident(toucher);
        Step(2);
        ASSERT_EQ(ReportCount(0), 1);  // reported when admitted
        EXPECT_EQ(LastReport(0)->decision, c.decision);
        EXPECT_EQ(StepUntilStateIsNot(GSNORMALPLAY, 100), GSDEADBALL);
        EXPECT_EQ(game->gameState->GetNextStateId(), c.restart);
        EXPECT_EQ(static_cast<GsSetPiece*>(game->gameState->nextState)->team, c.toucherTeam == 0 ? away : home);
        // The dead ball lasts until the players have walked to their places.
        EXPECT_EQ(StepUntilStateIsNot(GSDEADBALL, 800), c.restart);
        // The computer takes his throw, goal kick or corner once his role is
        // 4.5 s old.
        EXPECT_EQ(StepUntilStateIsNot(c.restart, 400), GSNORMALPLAY);
    }
    // Without a touch nobody gets a restart: dropped.
    delete ball.touches[0];
    ball.touches[0] = nullptr;
    g_reports.clear();
    AiRaiseBallOutIncident(nullptr);
    Step(10);
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    EXPECT_EQ(ReportCount(0), 0);
}

}  // namespace
