// The automatic replay's director: its conditions, condition trees, the
// idiom loop and its bound, speed blends, the choice of a state's camera,
// the replay event list, and the disc's two state machine files.
#include "foundation/EventManager.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "presentation/camera/CameraComponents.h"
#include "presentation/camera/ShotSelector.h"
#include "presentation/replay/DirectorScript.h"
#include "presentation/replay/ReplayDirector.h"
#include "presentation/replay/ReplayEventList.h"
#include "render/PresentationRandom.h"
#include "stadium/ball/BallNode.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::int32_t s_Now = 0;
std::int32_t TestNow() { return s_Now; }

struct Doc {
    std::vector<std::uint8_t> image;
    XmlDocument doc;
    explicit Doc(const std::string& xml) : image(testsupport::CompileXml(xml)) {
        EXPECT_TRUE(doc.Attach(image.data(), image.size())) << xml;
    }
    const XmlNode* Root() const { return doc.RootNode(); }
};

// The camera task as the director sees it: cameras by id, resets counted.
struct StandInCameras : CameraTaskLink {
    std::vector<GameCamera*> cameras;
    std::vector<CameraSettings> selected;
    int resets = 0;
    void SelectCamera(int) override {}
    void ResetCameras(bool) override { ++resets; }
    void SelectCameraWithSettings(const CameraSettings& s) override { selected.push_back(s); }
    GameCamera* FindCamera(int id) const override {
        for (GameCamera* c : cameras)
            if (c->id == id) return c;
        return nullptr;
    }
    CameraInputDefinition* FindCameraDefinition(int) const override { return nullptr; }
};

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_Now = 1000;
        ReplayEventList::SetClock(&TestNow);
        events = std::make_unique<ReplayEventList>();
        gReplayEventList = events.get();
        ReplayDirector::SetCameraLink(&link);
        ReplayDirector::Request(ReplayDirector::kGoal, 0);
    }
    void TearDown() override {
        director.reset();
        events.reset();
        ReplayDirector::SetCameraLink(nullptr);
        ReplayEventList::SetClock(nullptr);
        for (GameCamera* c : link.cameras) delete c;
    }
    void Load(const std::string& xml) {
        doc = std::make_unique<Doc>(xml);
        director = std::make_unique<ReplayDirector>(doc->Root(), "test.xml");
    }
    void AddEvent(int kind, int frame, int team = 0, int player = 0) {
        const std::int32_t keep = s_Now;
        s_Now = frame;
        ReplayEvent e;
        e.kind = kind;
        e.team = team;
        e.player = std::int16_t(player);
        events->Add(e);
        s_Now = keep;
    }
    // The condition of one element, evaluated now.
    bool Holds(const std::string& element) {
        Doc d(element);
        std::unique_ptr<DirectorCondition> c(CreateDirectorCondition(d.Root()));
        EXPECT_NE(c, nullptr) << element;
        return c != nullptr && c->Evaluate();
    }
    StandInCameras link;
    std::unique_ptr<ReplayEventList> events;
    std::unique_ptr<Doc> doc;
    std::unique_ptr<ReplayDirector> director;
};

const XmlNode* FirstNamed(const XmlNode* node, const char* name) {
    for (const XmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
        if (std::strcmp(c->NodeName(), name) == 0) return c;
        if (const XmlNode* found = FirstNamed(c, name)) return found;
    }
    return nullptr;
}

const char kOneIdiom[] = "<R><IDIOM name=\"0\"><ONENTRY><ACTION><CHANGESTATE name=\"5\"/></ACTION></ONENTRY>"
                         "<STATE name=\"5\"/></IDIOM></R>";

TEST_F(DirectorTest, ConditionsAsATable) {
    Load(kOneIdiom);
    director->Start(1);  // the second pass
    director->SetSpeed(0.5f);
    ReplayDirector::ms_FramesInState = 0;
    ReplayDirector::ms_FramesInIdiom = 100;
    BallNode ball;
    ball.m_Position = Vec4{-4100.0f, 250.0f, 900.0f, 1.0f};
    AddEvent(ReplayEvent::kGoal, 1010);
    AddEvent(ReplayEvent::kShot, 1000);
    AddEvent(ReplayEvent::kGameState, 1020, 25);
    AddEvent(ReplayEvent::kGameState, 1100, 18);
    struct Case {
        const char* element;
        bool expected;
    } cases[] = {
        {"<DEFAULT/>", true},
        {"<TIMEINSTATE operator=\"3\" seconds=\"0\"/>", true},  // from the first frame of a state
        {"<TIMEINSTATE operator=\"1\" seconds=\"0\"/>", false},
        {"<TIMEINIDIOM operator=\"0\" time=\"2\"/>", true},  // 2 s at 50 frames a second
        {"<TIMEINIDIOM operator=\"2\" time=\"2\"/>", false},
        {"<TIMEINIDIOM operator=\"7\" time=\"2\"/>", false},  // no such operator
        {"<CHANCE>0</CHANCE>", false},
        {"<CHANCE>100</CHANCE>", true},
        {"<RUNNINGATSPEED operator=\"4\" speed=\"0.5\"/>", true},
        {"<RUNNINGATSPEED operator=\"1\" speed=\"0.5\"/>", false},
        {"<REPLAYLOOP operator=\"0\" loop=\"2\"/>", true},
        {"<REPLAYLOOP operator=\"0\" loop=\"1\"/>", false},
        {"<BALLX operator=\"1\" x=\"4000\"/>", true},  // the size of x: -4100 counts as 4100
        {"<BALLY operator=\"2\" y=\"300\"/>", true},
        {"<BALLZ operator=\"3\" z=\"1000\"/>", false},
        {"<EVENTSOON event=\"9\" time=\"0.2\"/>", true},   // 10 frames ahead, a 10-frame window
        {"<EVENTSOON event=\"9\" time=\"0.18\"/>", false},  // a 9-frame window
        {"<EVENTSOON event=\"3\" time=\"1\"/>", false},    // now is not soon
        {"<EVENTNOW event=\"3\"/>", true},
        {"<EVENTNOW event=\"9\"/>", false},  // ten frames away
        {"<ISINGAMESTATE>25</ISINGAMESTATE>", true},
        {"<ISINGAMESTATE>18</ISINGAMESTATE>", false},  // not the next change
    };
    for (const Case& c : cases) EXPECT_EQ(Holds(c.element), c.expected) << c.element;

    // A ball at +41 m and -41 m both pass "x above 40 m".
    for (float x : {4100.0f, -4100.0f}) {
        ball.m_Position.x = x;
        EXPECT_TRUE(Holds("<BALLX operator=\"1\" x=\"4000\"/>")) << x;
    }
}

TEST_F(DirectorTest, CheckOnceHoldsOncePerIdiomEntry) {
    Load("<R><IDIOM name=\"0\"><ONENTRY><ACTION><CHANGESTATE name=\"5\"/></ACTION></ONENTRY>"
         "<COMMON><ACTION><WHEN><CONDITION><EVENTSOONCHECKONCE event=\"9\" time=\"2\"/></CONDITION>"
         "<ACTION><CHANGESPEED>3</CHANGESPEED></ACTION></WHEN></ACTION></COMMON><STATE name=\"5\"/></IDIOM></R>");
    AddEvent(ReplayEvent::kGoal, 1050);
    director->Start(0);
    director->Update();
    EXPECT_FLOAT_EQ(director->GetSpeed(), 3.0f);
    director->SetSpeed(1.0f);
    director->Update();  // the event is still in the window
    EXPECT_FLOAT_EQ(director->GetSpeed(), 1.0f);
    director->Start(0);  // entered again: re-armed
    director->Update();
    EXPECT_FLOAT_EQ(director->GetSpeed(), 3.0f);
}

TEST_F(DirectorTest, TreesEvaluateEveryLeafInDocumentOrder) {
    // X AND(Y) OR(Z) is (X and Y) or Z, for every combination.
    const char* value[2] = {"<NOT><DEFAULT/></NOT>", "<DEFAULT/>"};
    for (int bits = 0; bits < 8; ++bits) {
        const int x = bits & 1, y = (bits >> 1) & 1, z = (bits >> 2) & 1;
        const std::string xml = std::string("<CONDITION>") + value[x] + "<AND>" + value[y] + "</AND><OR>" + value[z] +
                                "</OR></CONDITION>";
        Doc d(xml);
        const ConditionNode node(d.Root(), nullptr);
        EXPECT_EQ(node.Evaluate(true), bool((x && y) || z)) << xml;
    }
    // No short cut: a false first leaf still lets the chance under AND draw.
    Doc d("<CONDITION><NOT><DEFAULT/></NOT><AND><CHANCE>50</CHANCE></AND><OR><CHANCE>50</CHANCE></OR></CONDITION>");
    const ConditionNode node(d.Root(), nullptr);
    PresentationRandom::SetSeed(1234);
    node.Evaluate(true);
    const std::uint32_t after = PresentationRandom::GetState();
    PresentationRandom::SetSeed(1234);
    PresentationRandom::IntFastRand(100);
    PresentationRandom::IntFastRand(100);
    EXPECT_EQ(PresentationRandom::GetState(), after);

    // A node whose first child is no condition has none of its own: false,
    // and a child that is neither AND nor OR is skipped.
    DirectorScriptSource source;
    Doc odd("<CONDITION><FOO/><OR><DEFAULT/></OR><BAR/></CONDITION>");
    const ConditionNode leafless(odd.Root(), &source);
    EXPECT_FALSE(leafless.HasLeaf());
    EXPECT_EQ(leafless.ChildCount(), 1u);
    EXPECT_TRUE(leafless.Evaluate(true));  // false, then OR true
    EXPECT_EQ(source.problems, 2);
    Doc bare("<CONDITION><FOO/></CONDITION>");
    EXPECT_FALSE(ConditionNode(bare.Root(), &source).Evaluate(true));
}

TEST_F(DirectorTest, IdiomLoop) {
    // Idiom 0's entry changes the idiom: idiom 7 is entered in the same
    // frame and idiom 0's common actions never run.
    Load("<R><IDIOM name=\"0\"><ONENTRY><ACTION><CHANGEIDIOM name=\"7\"/></ACTION></ONENTRY>"
         "<COMMON><ACTION><CHANGESPEED>3</CHANGESPEED></ACTION></COMMON><STATE name=\"1\"/></IDIOM>"
         "<IDIOM name=\"7\"><ONENTRY><ACTION><CHANGESTATE name=\"2\"/></ACTION></ONENTRY><STATE name=\"2\"/></IDIOM>"
         "<IDIOM name=\"8\"><ONENTRY><ACTION><STAY/></ACTION></ONENTRY>"
         "<COMMON><ACTION><WHEN><CONDITION><CHANCE>100</CHANCE></CONDITION><ACTION><STAY/></ACTION></WHEN></ACTION>"
         "</COMMON><STATE name=\"3\"/></IDIOM></R>");
    director->Start(0);
    director->Update();
    EXPECT_EQ(director->CurrentIdiomName(), 7);
    EXPECT_EQ(director->CurrentStateName(), 2);
    EXPECT_FLOAT_EQ(director->GetSpeed(), ReplayDirector::kPassSpeed);
    EXPECT_FALSE(director->ChangeIdiom(99));  // no such idiom: nothing changes
    EXPECT_EQ(director->CurrentIdiomName(), 7);

    // An idiom that never gets a state: the loop stops at its bound, the
    // common actions having run once in step 1 and 16 times in the loop.
    ASSERT_TRUE(director->ChangeIdiom(8));
    PresentationRandom::SetSeed(99);
    director->Update();
    const std::uint32_t after = PresentationRandom::GetState();
    PresentationRandom::SetSeed(99);
    int draws = 0;
    while (PresentationRandom::GetState() != after && draws < 100) {
        PresentationRandom::IntFastRand(100);
        ++draws;
    }
    EXPECT_EQ(draws, 1 + ReplayDirector::kLoopBound);
    EXPECT_EQ(director->CurrentStateName(), -1);

    // A dead-ball replay without idiom 10 keeps the idiom it had.
    ReplayDirector::Request(ReplayDirector::kDeadBall, 0);
    director->Start(0);
    EXPECT_EQ(director->CurrentIdiomName(), 8);
}

TEST_F(DirectorTest, SpeedBlends) {
    Load(kOneIdiom);
    director->Start(0);
    director->Update();
    struct Case {
        float length;
        int steps;  // updates until the target holds exactly
    } cases[] = {{4.0f, 5}, {2.5f, 4}, {0.0f, 0}, {-3.0f, 0}};
    for (const Case& c : cases) {
        director->SetSpeed(1.0f);
        director->SetSpeedBlend(0.5f, c.length);
        int n = 0;
        float previous = director->GetSpeed();
        while (director->IsBlending() && n < 100) {
            director->Update();
            ++n;
            EXPECT_LE(director->GetSpeed(), previous + 1e-6f) << c.length;  // never past the target
            EXPECT_GE(director->GetSpeed(), 0.5f - 1e-6f) << c.length;
            previous = director->GetSpeed();
        }
        EXPECT_EQ(n, c.steps) << c.length;
        EXPECT_FLOAT_EQ(director->GetSpeed(), 0.5f) << c.length;
    }
}

TEST_F(DirectorTest, ChooseStateWithAndWithoutAnEvent) {
    CameraComponentFactory::Prepare();
    ShotSelector selector(&link);
    ActiveCameraState subject;
    const char* rig = "<Camera name=\"%d\"><Dynamics><Crane><FixedPos><Pos><X>%d</X><Y>500</Y><Z>-3000</Z></Pos>"
                      "</FixedPos></Crane><Pan><TargetPan><PanX><Max>10</Max><Min>-80</Min></PanX><PanY/></TargetPan>"
                      "</Pan></Dynamics></Camera>";
    std::vector<std::unique_ptr<Doc>> docs;
    for (int id : {40, 41}) {
        char xml[512];
        std::snprintf(xml, sizeof xml, rig, id, id == 40 ? -2000 : 2000);
        docs.push_back(std::make_unique<Doc>(xml));
        link.cameras.push_back(new GameCamera(CameraFrame{}, docs.back()->Root(), "test.xml"));
    }
    Load("<R><IDIOM name=\"0\"><ONENTRY><ACTION><CHOOSESTATE type=\"1\"/></ACTION></ONENTRY>"
         "<STATE name=\"40\"/><STATE name=\"41\"/><STATE name=\"42\"/></IDIOM></R>");
    director->ResolveCameras();
    EXPECT_EQ(director->Idiom(0)->States().size(), 2u);  // 42 has no camera
    EXPECT_EQ(director->GetProblems(), 1);
    for (bool withEvent : {false, true}) {
        link.selected.clear();
        const int resets = link.resets;
        if (withEvent) {
            ReplayEvent goal;
            goal.kind = ReplayEvent::kGoal;
            goal.large[0] = 5200;
            s_Now = 1100;
            events->Add(goal);
            s_Now = 1000;
        }
        director->Start(0);
        director->Update();
        ASSERT_EQ(link.selected.size(), 1u) << withEvent;
        EXPECT_EQ(director->CurrentStateName(), link.selected[0].cameraId) << withEvent;
        EXPECT_EQ(selector.RigCount(), 2u);
        EXPECT_GT(link.resets, resets);
    }
    CameraComponentFactory::Release();
}

TEST_F(DirectorTest, TargetsFollowTheEvents) {
    Load(kOneIdiom);
    ActiveCameraState subject;
    Doc target("<CHANGETARGET target=\"2\"/>");
    std::unique_ptr<DirectorAction> action(CreateDirectorAction(target.Root()));
    ASSERT_NE(action, nullptr);
    const int resets = link.resets;
    action->Execute();  // no goal ahead: nothing
    EXPECT_EQ(link.resets, resets);
    AddEvent(ReplayEvent::kGoal, 1200, 1, 7);
    action->Execute();  // no match, so no model: still the cameras are reset
    EXPECT_EQ(link.resets, resets + 1);
    EXPECT_EQ(CreateDirectorAction(Doc("<NOSUCHACTION/>").Root()), nullptr);
    // A gradual change needs its two words.
    EXPECT_EQ(CreateDirectorAction(Doc("<CHANGESPEEDGRAD>0.5</CHANGESPEEDGRAD>").Root()), nullptr);
}

TEST_F(DirectorTest, EventList) {
    // Soon and now.
    AddEvent(ReplayEvent::kGoal, 1000);
    AddEvent(ReplayEvent::kGoal, 1005, 0, 3);
    AddEvent(ReplayEvent::kGoal, 1008, 0, 4);
    const ReplayEvent* e = nullptr;
    EXPECT_TRUE(events->HasEventNow(ReplayEvent::kGoal));
    ASSERT_TRUE(events->FindSoon(ReplayEvent::kGoal, 10, &e));
    EXPECT_EQ(e->player, 3);  // the earlier of two
    EXPECT_FALSE(events->FindSoon(ReplayEvent::kGoal, 4, &e));
    EXPECT_EQ(e, nullptr);

    // The purge keeps 1,200 frames.
    s_Now = 2200;
    events->Purge();
    EXPECT_EQ(events->Count(), 3u);
    s_Now = 2201;
    events->Purge();
    EXPECT_EQ(events->Count(), 2u);

    // The match's lists, sorted into kinds.
    events = std::make_unique<ReplayEventList>();
    gReplayEventList = events.get();
    const Vec4 at{10.0f, 0.5f, -3.0f, 1.0f};
    for (int code : {3, 11, 14, 30}) {
        PlayEventRecord play(code, 10, 0, at, at, 5, 1, -1, 20.0f);
        gEventManager.m_KickEvents.Send(&play);
    }
    for (int flag : {0, 1}) {
        BallPlayedEvent pass;
        pass.flag = flag;
        pass.team = 0;
        pass.playerId = 8;
        gEventManager.m_BallPlayedEvents.Send(&pass);
    }
    for (int code : {ShotOutcomeRecord::kMiss, ShotOutcomeRecord::kGoal}) {
        ShotOutcomeRecord shot;
        shot.code = code;
        shot.team = 1;
        shot.shooterId = 9;
        gEventManager.m_ShotResultEvents.Send(&shot);
    }
    for (int decision : {2, 3}) {
        IncidentReport incident;
        incident.teamIndex = 1;
        incident.playerId = 4;
        incident.decision = decision;
        incident.secondPlayerId = 6;
        gEventManager.m_IncidentEvents.Send(&incident);
    }
    GameStateChangeEvent change{12, 25};
    gEventManager.m_GameStateChangeEvents.Send(&change);
    std::vector<int> kinds;
    for (const ReplayEvent& r : events->Events()) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<int>{2, 3, 5, 9, 27, 1}));
    const ReplayEvent& play = events->Events()[0];
    EXPECT_EQ(play.small[0], 1000);  // centimetres of the kick's origin
    EXPECT_EQ(events->Events()[1].large[2], -300);
    const ReplayEvent& booking = events->Events()[4];
    EXPECT_EQ(booking.secondTeam, 0);
    EXPECT_EQ(booking.secondPlayer, 6);
    EXPECT_EQ(booking.hasSecond, 1);
    EXPECT_EQ(events->Events()[5].team, 25);
    // Gone from the lists with the list.
    events.reset();
    gEventManager.m_BallPlayedEvents.Send(&change);
}

// The disc's two files: every name resolves, every state has a camera of
// the camera file, each idiom has a state after its entry, and the speed
// change holds its target and length after the byte count.
TEST_F(DirectorTest, TheDiscFiles) {
    CameraComponentFactory::Prepare();
    ShotSelector selector(&link);
    ActiveCameraState subject;
    const auto cameraFile = testsupport::ReadFile(testsupport::SourcePath("data/demo/pack_ee/camera/cameras.xml"));
    Doc cameras(std::string(reinterpret_cast<const char*>(cameraFile.data()), cameraFile.size()));
    for (const XmlNode* c = cameras.Root()->FirstChild(); c; c = c->NextSibling())
        link.cameras.push_back(new GameCamera(CameraFrame{}, c, "cameras.xml"));
    AddEvent(ReplayEvent::kGoal, 1100, 0, 1);
    AddEvent(ReplayEvent::kBooking, 1100, 0, 1);
    for (const char* file : {"autoreplaystatemachine.xml", "onlineautoreplaystatemachine.xml"}) {
        const auto bytes = testsupport::ReadFile(testsupport::SourcePath(std::string("data/demo/pack_ee/config/") + file));
        Load(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        EXPECT_EQ(director->GetProblems(), 0) << file;
        director->ResolveCameras();
        EXPECT_EQ(director->GetProblems(), 0) << file;
        for (int id : {0, 1, 10}) ASSERT_TRUE(director->ChangeIdiom(id)) << file << " " << id;
        for (std::size_t i = 0; i < director->IdiomCount(); ++i) {
            const int id = director->Idiom(i)->GetName();
            director->ChangeIdiom(id);
            director->Update();
            EXPECT_GE(director->CurrentStateName(), 0) << file << " idiom " << id;
        }
        const bool chances = std::strstr(reinterpret_cast<const char*>(bytes.data()), "<CHANCE>") != nullptr;
        EXPECT_EQ(chances, std::strcmp(file, "autoreplaystatemachine.xml") == 0) << file;
    }
    // The first gradual change: 8 bytes, then 0.5 over 20 frames.
    const XmlNode* grad = FirstNamed(doc->Root(), "CHANGESPEEDGRAD");
    ASSERT_NE(grad, nullptr);
    std::uint32_t words[3];
    std::memcpy(words, grad->ValueData(), sizeof words);
    float target, length;
    std::memcpy(&target, &words[1], 4);
    std::memcpy(&length, &words[2], 4);
    EXPECT_EQ(words[0], 8u);
    EXPECT_FLOAT_EQ(target, 0.5f);
    EXPECT_FLOAT_EQ(length, 20.0f);
    CameraComponentFactory::Release();
}

}  // namespace
