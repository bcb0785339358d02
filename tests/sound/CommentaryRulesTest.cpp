// The commentator's rules: the handlers' guards and flags, what each rule
// queues for the records it hears, the kick-off table, the score lines, and
// the context's gates and two-name memory.
#include "foundation/XmlFile.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/X5GameSettings.h"
#include "render/PresentationRandom.h"
#include "sound/commentary/CommentaryContext.h"
#include "sound/commentary/CommentaryRules.h"
#include "sound/commentary/SpeechBank.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

float s_Time = 600.0f;
int s_Minute = 10;

// Every group 1-1009 holds one line, sample id 10000 + group; the player 9's
// names are samples 30000 and 30001 (in group 1010).
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string body;
        unsigned offset = 0;
        for (int id = 1; id <= 1009; ++id) {
            // The score groups keep the sample ids the score lines look for.
            const int first = id == 572 ? 2463 : id == 603 ? 2521 : 10000 + id;
            const int count = id == 572 ? 36 : id == 603 ? 121 : 1;
            body += "<GROUP ID=\"" + std::to_string(id) + "\" NETID=\"" + std::to_string(id) + "\" KIND=\"0\">";
            for (int k = 0; k < count; ++k, offset += 16)
                body += "<LINE SAMPLE=\"" + std::to_string(first + k) + "\" OFFSET=\"" + std::to_string(offset) +
                        "\" SIZE=\"16\" TEXT=\"g" + std::to_string(id) + "\"/>";
            body += "</GROUP>";
        }
        body += "<GROUP ID=\"1010\" NETID=\"1010\" KIND=\"0\"><LINE SAMPLE=\"30000\" OFFSET=\"0\" SIZE=\"16\" TEXT=\"nine\"/>"
                "<LINE SAMPLE=\"30001\" OFFSET=\"16\" SIZE=\"16\" TEXT=\"nine!\"/></GROUP>"
                "<PLAYER ID=\"9\" NAME0=\"30000\" NAME1=\"30001\"/>";
        testsupport::TestPack pack({{"c/rules.xml", "<Commentary>" + body + "</Commentary>"}});
        ASSERT_TRUE(pack.Mounted());
        XmlFile file("c/rules.xml");
        m_Bank.Read(file.RootNode());
        SpeechBank::Install(&m_Bank);
        const std::int16_t squad[] = {9};
        m_Bank.FillSide(0, -1, squad, 1);
        PresentationRandom::SetSeed(5);
        Commentary::SetRollSeed(17);
        s_Time = 600.0f;
        s_Minute = 10;
        Commentary::SetClock([] { return s_Time; }, [] { return s_Minute; });
        SpeechQueue::SetClock([] { return s_Time; });
        gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
        m_Rules.Reset();
    }
    void TearDown() override {
        Commentary::SetClock(nullptr, nullptr);
        SpeechQueue::SetClock(nullptr);
        SpeechBank::Install(nullptr);
        gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
    }
    // What waits in the queue: group ids, names as "name" + sample id.
    std::vector<std::string> Queued() {
        std::vector<std::string> out;
        SpeechQueue* q = m_Bank.Queue();
        for (int i = 0; i < q->GetCount(); ++i) {
            const SpeechQueueEntry& e = q->At(i);
            if (e.group && m_Bank.IdOf(e.group) != 1010)
                out.push_back(std::to_string(m_Bank.IdOf(e.group)));
            else if (e.line)
                out.push_back("name" + std::to_string(e.line->sampleId));
        }
        q->Cut(true);
        return out;
    }
    SpeechBank m_Bank;
    CommentaryRules m_Rules;
};

using V = std::vector<std::string>;

TEST_F(RulesTest, TheFlagsGuardTheirHandlers) {
    // A half's end quiets kicks, receptions, restarts and tricks; the rest go on.
    m_Rules.HandlePeriod(1);
    EXPECT_TRUE(m_Rules.m_Quiet);
    Queued();
    m_Rules.m_State.pending = false;
    CommentaryRecords::Kick kick{0, 7, 0, -1, Vec4{-0.8f, 0.0f, 0.1f, 1.0f}};
    m_Rules.HandleKick(kick);
    m_Rules.HandleReceived({5, 7, 0});
    m_Rules.HandleRestart({4, 0, 7, 30.0f});
    m_Rules.HandleSkillMove(1, 7);
    EXPECT_EQ(Queued(), V{});
    EXPECT_NE(m_Rules.m_State.situation, 16);
    m_Rules.HandleSubstitution();
    EXPECT_FALSE(Queued().empty());
    // Any other phase clears it.
    m_Rules.HandlePeriod(2);
    EXPECT_FALSE(m_Rules.m_Quiet);

    // A goal holds fouls and challenges until the next kick or cutscene.
    m_Rules.HandleSide({9, 0, 9});
    EXPECT_TRUE(m_Rules.m_Hold);
    Queued();
    m_Rules.HandleIncident({1, 2, 0, 9, 0});
    EXPECT_EQ(Queued(), V{});
    m_Rules.HandleCutscene(2);  // the walk-out changes nothing
    EXPECT_TRUE(m_Rules.m_Hold);
    m_Rules.HandleCutscene(7);
    EXPECT_FALSE(m_Rules.m_Hold);
    m_Rules.HandleSide({9, 0, 9});
    m_Rules.HandleKick(kick);
    EXPECT_FALSE(m_Rules.m_Hold);
}

TEST_F(RulesTest, AGoalNamesTheScorerAndTheScore) {
    gMatchAdmin.m_HomeGoals = 1;
    m_Bank.Queue()->m_Lifetime = 100.0f;
    m_Rules.HandleSide({9, 0, 9});
    // The cry, then as one chain the scorer's name and the short score.
    const V said = Queued();
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], "121");
    EXPECT_EQ(said[1], "name30001");
    EXPECT_EQ(said[2], "572");
    // An own goal: the cry and the player, no score.
    m_Rules.HandleSide({1, 1, 9});
    const V own = Queued();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(own[0] == "127" || own[0] == "128");
    EXPECT_EQ(own[1], "name30000");
    EXPECT_TRUE(m_Rules.m_State.restart);
}

TEST_F(RulesTest, ThePhasesSpeak) {
    struct Case {
        int home, away, kind;
        V said;
    };
    gMatchAdmin.m_GameEndRule = 1;
    const Case cases[] = {
        {0, 0, 0, {"300"}},                  // the exhibition's kick-off
        {0, 0, 1, {"301", "437", "602"}},    // half time: no goals, nil all
        {2, 1, 1, {"301", "440", "603"}},    // some goals, the long score
        {1, 0, 2, {"448"}},                  // the home side lead into the second half
        {1, 1, 3, {"361"}},                  // level at the end
        {2, 0, 3, {}},                       // not level: the summary says it
        {2, 0, 14, {"809", "603"}},          // the final whistle and the result
    };
    for (const Case& c : cases) {
        gMatchAdmin.m_HomeGoals = std::uint8_t(c.home);
        gMatchAdmin.m_AwayGoals = std::uint8_t(c.away);
        Commentary::SetRollSeed(99);  // no lead line from the summary's roll
        m_Rules.RuleE7(c.kind);
        V said = Queued();
        if (!said.empty() && said[0] == "411") said.erase(said.begin());  // the margin, by chance
        if (c.kind == 2 && !said.empty() && said[0] == "969") said[0] = "448";  // first of two, by chance
        EXPECT_EQ(said, c.said) << c.kind << " " << c.home << "-" << c.away;
    }
}

// The log names the rule that queued a line: the summary's margin, its
// period text and the score all carry the phase's rule, not that of the
// rule heard before it.
TEST_F(RulesTest, TheSummaryIsLoggedAsThePhaseRule) {
    gMatchAdmin.m_HomeGoals = 1;  // a margin of one: the margin group's first line
    bool margin = false;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        Commentary::SetRollSeed(seed);
        Commentary::SetRule(2);
        m_Rules.RuleE7(14);
        SpeechQueue* q = m_Bank.Queue();
        ASSERT_GT(q->GetCount(), 0);
        for (int i = 0; i < q->GetCount(); ++i) {
            EXPECT_EQ(q->At(i).rule, 7) << "seed " << seed << " entry " << i;
            margin = margin || (q->At(i).group && m_Bank.IdOf(q->At(i).group) == 411);
        }
        q->Cut(true);
    }
    EXPECT_TRUE(margin);
}

// The introduction's word on the season: by the season's stage, whether a
// human side plays and where it stands in the table; nothing outside a
// season.
TEST_F(RulesTest, TheSeasonContextByStageHumanAndTable) {
    struct Case {
        int stage, band;
        bool human;
        V said;
    };
    const Case cases[] = {
        {0, 1, true, {}},          {1, 2, true, {"351"}},     {1, 1, false, {"352"}},
        {1, 3, false, {"350"}},    {2, 1, true, {"961"}},     {2, 3, true, {"962"}},
        {2, 2, true, {"353"}},     {2, 1, false, {"551"}},    {3, 1, false, {"967"}},
        {3, 3, true, {"966"}},     {3, 2, true, {"833"}},
    };
    static bool s_Human = false;
    SeasonLink link;
    link.isHumanMatch = [] { return s_Human; };
    SeasonLink::Install(link);
    for (const Case& c : cases) {
        gMatchAdmin.m_SeasonStage = c.stage;
        gMatchAdmin.m_TableBand = c.band;
        s_Human = c.human;
        m_Rules.SeasonContext();
        EXPECT_EQ(Queued(), c.said) << c.stage << " " << c.band << " " << c.human;
    }
    SeasonLink::Install(SeasonLink{});
    gMatchAdmin.m_SeasonStage = gMatchAdmin.m_TableBand = 0;
}

// Over two legs the summary says where the tie stands before the score.
TEST_F(RulesTest, TheSummaryOfATwoLegTie) {
    gMatchAdmin.m_Legs = 2;
    gMatchAdmin.m_HomeGoals = 1;
    Commentary::SetRollSeed(99);
    m_Rules.PeriodSummary();
    V said = Queued();
    if (!said.empty() && said[0] == "411") said.erase(said.begin());
    ASSERT_GE(said.size(), 2u);
    EXPECT_TRUE(said[1] == "844" || said[1] == "845") << said[1];
    gMatchAdmin.m_Legs = 0;
    m_Rules.PeriodSummary();
    said = Queued();
    EXPECT_EQ(std::count(said.begin(), said.end(), "845") + std::count(said.begin(), said.end(), "844"), 0);
}

TEST_F(RulesTest, IncidentsAsRecordsInAndGroupsOut) {
    struct Case {
        CommentaryRecords::Incident in;
        V said;
        int stoppage;
        bool pending;
    };
    const Case cases[] = {
        {{1, 0, 0, 9, 0}, {"317"}, 0, false},       // offside waved away
        {{2, 1, 0, 9, 1}, {"324"}, 1, true},        // advantage played (no side line)
        {{2, 2, 0, 9, 0}, {"323", "355"}, 4, true}, // a free kick
        {{0, 9, 0, 9, 0}, {"462"}, 0, true},        // abandoned
        {{6, 0, 0, 9, 0}, {"88"}, 0, false},        // handball
    };
    for (const Case& c : cases) {
        m_Rules.Reset();
        m_Rules.RuleE3(c.in);
        EXPECT_EQ(Queued(), c.said) << c.in.kind << "/" << c.in.decision;
        EXPECT_EQ(m_Rules.m_State.stoppage, c.stoppage) << c.in.kind << "/" << c.in.decision;
        EXPECT_EQ(m_Rules.m_State.pending, c.pending) << c.in.kind << "/" << c.in.decision;
    }
    // A card waits for the booking's cutscene, which says it.
    m_Rules.Reset();
    Commentary::SetRollSeed(3);
    m_Rules.RuleE3({4, 3, 0, 9, 0});
    EXPECT_TRUE(m_Rules.m_State.pending);
    const int waiting = m_Rules.m_State.pendingGroup;
    EXPECT_EQ(waiting, 168);
    Queued();
    m_Rules.HandleCutscene(3);
    EXPECT_EQ(Queued(), V{std::to_string(waiting)});
    EXPECT_FALSE(m_Rules.m_State.pending);
}

TEST_F(RulesTest, ShotsByKindAndDistance) {
    struct Case {
        int kind;
        float distance;
        V oneOf;
    };
    const Case cases[] = {
        {0, 95.0f, {"249", "253"}},  // from far out: 249 unless the plain cry is chosen
        {0, 70.0f, {"250", "253"}},
        {1, 10.0f, {"274"}},
        {3, 10.0f, {"255"}},
        {5, 10.0f, {"257"}},
    };
    for (const Case& c : cases)
        for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
            m_Rules.Reset();
            Commentary::SetRollSeed(seed);
            CommentaryRecords::Shot shot;
            shot.kind = c.kind;
            shot.distance = c.distance;
            shot.side = 0;
            m_Rules.RuleE12(shot);
            const V said = Queued();
            ASSERT_FALSE(said.empty()) << c.kind;
            EXPECT_NE(std::find(c.oneOf.begin(), c.oneOf.end(), said[0]), c.oneOf.end()) << c.kind << " " << said[0];
        }
}

TEST_F(RulesTest, PassChainAndBuildUp) {
    // A touch count of 1 says nothing; the chain grows to 742.
    for (int n = 1; n <= 7; ++n) {
        m_Rules.Reset();
        m_Rules.SetPossession(0, 1);
        for (int p = 1; p <= n; ++p) m_Rules.CountTouch(p);
        m_Rules.m_State.receptions = 1;
        m_Rules.RuleE4({5, 1, 0});
        const V said = Queued();
        if (n == 1)  // no chain: the build-up's midfield line (no player stands anywhere)
            EXPECT_EQ(said, V{"284"}) << n;
        else
            EXPECT_EQ(said, V{std::to_string(n >= 6 ? 742 : 736 + n)}) << n;
    }
    // Nothing before minute 1.
    s_Minute = 0;
    m_Rules.Reset();
    m_Rules.SetPossession(0, 1);
    m_Rules.CountTouch(1);
    m_Rules.CountTouch(2);
    m_Rules.m_State.receptions = 3;
    m_Rules.RuleE4({5, 1, 0});
    EXPECT_EQ(Queued(), V{});
}

TEST_F(RulesTest, TheKickOffTable) {
    struct Case {
        int competition, stage, admin, group;
    };
    const Case cases[] = {
        {9, 23, 0, 755},   {13, 9, 0, 793},  {13, 40, 0, 756}, {112, 23, 0, 796}, {112, 9, 0, 797},
        {76, 23, 0, 800},  {60, 9, 2, 790},  {60, 9, 0, 788},  {75, 23, 0, 804},  {75, 9, 0, 759},
        {14, 7, 0, 300},   {29, 22, 0, 808}, {150, 1, 0, 745}, {0, 9, 0, 746},    {143, 10, 0, 746},
        {255, 9, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommentaryRules::KickOffGroup(c.competition, c.stage, c.admin), c.group) << c.competition << "/" << c.stage;
}

TEST_F(RulesTest, Substitutions) {
    // No pending change (no match): by the roll, a number line or a plain change.
    m_Rules.RuleE11();
    const V said = Queued();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0] == "384" || said[0] == "556" || said[0] == "385") << said[0];
}

// A second match of the run starts with nothing left to say, but the lines
// heard in the first stay held: its opening is not the first one's again.
TEST_F(RulesTest, ANewMatchEmptiesTheQueueAndKeepsTheHolds) {
    SpeechLine* line = m_Bank.GetLine(m_Bank.GetGroup(121), 0);
    ASSERT_NE(line, nullptr);
    line->repeatHold = 4;
    line->linkHold = 5;
    Commentary::Say(300, -1, 2);
    m_Rules.Subscribe();
    EXPECT_EQ(m_Bank.Queue()->GetCount(), 0);
    EXPECT_EQ(line->repeatHold, 4);
    EXPECT_EQ(line->linkHold, 5);
    m_Rules.Unsubscribe();
}

TEST(CommentaryContext, SidesGatesAndTheTwoNameMemory) {
    for (int side : {2, -1}) {
        EXPECT_EQ(Commentary::GetGoals(side), 0);
        EXPECT_EQ(Commentary::GetOffsides(side), 0);
        EXPECT_EQ(Commentary::GetPendingSubstitutionCount(side), 0);
        EXPECT_EQ(Commentary::GetShirtNumber(side, 1), 0);
        EXPECT_EQ(Commentary::GetTeamStatPercentage(side), 0);
        EXPECT_EQ(CrowdLink::FillPercent(side), 0);
    }
    EXPECT_EQ(Commentary::GetCrowdCount(), 140);  // the stands' default, both sides

    struct Gate {
        int language, version, sample;
        bool allowed;
    };
    const Gate gates[] = {
        {102, 0, 13975, false}, {102, 0, 14010, false}, {102, 0, 14011, true}, {0, 7, 13800, true},
        {0, 7, 14005, false},   {1, 0, 13800, false},   {0, 0, 13800, true},   {0, 0, -1, false},
    };
    const int language = X5GameSettings::GetLanguage();
    const int version = X5GameSettings::m_GameVersion;
    for (const Gate& g : gates) {
        X5GameSettings::SetLanguageAndEdition(g.language, 0);
        X5GameSettings::m_GameVersion = g.version;
        EXPECT_EQ(Commentary::IsSampleAllowed(g.sample), g.allowed) << g.language << "/" << g.version << "/" << g.sample;
    }
    X5GameSettings::SetLanguageAndEdition(1, 0);
    X5GameSettings::m_GameVersion = 0;
    EXPECT_FALSE(Commentary::IsNameSampleUsable(14100));
    EXPECT_TRUE(Commentary::IsNameSampleUsable(14000));
    EXPECT_FALSE(Commentary::IsNameSampleUsable(-1));
    X5GameSettings::SetLanguageAndEdition(language, 0);
    X5GameSettings::m_GameVersion = version;

    Commentary::ResetPlayerMemory();
    EXPECT_TRUE(Commentary::IsNewPlayer(4, false));
    Commentary::RememberPlayer(4, false);
    EXPECT_FALSE(Commentary::IsNewPlayer(4, false));
    Commentary::RememberPlayer(5, false);
    EXPECT_FALSE(Commentary::IsNewPlayer(4, false));  // two slots
    Commentary::RememberPlayer(6, false);
    EXPECT_TRUE(Commentary::IsNewPlayer(4, false));  // the older slot was taken
    Commentary::RememberPlayer(8, true);
    EXPECT_FALSE(Commentary::IsNewPlayer(8, true));
    EXPECT_TRUE(Commentary::IsNewPlayer(6, true));
    Commentary::ResetPlayerMemory();
}

}  // namespace
