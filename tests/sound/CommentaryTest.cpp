// The commentator: the bank's reader, the holds and link sets that keep a
// line from being heard again too soon, the queue's stale, urgent and chained
// entries, the score lines, and the module's answers to a match's messages
// over the sound driver.
#include "foundation/EventManager.h"
#include "foundation/PackFile.h"
#include "foundation/XmlFile.h"
#include "gamedata/X5GameSettings.h"
#include "match/MatchFlowEvents.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/sif/Sif.h"
#include "render/PresentationRandom.h"
#include "sound/IopSoundDriver.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"
#include "sound/commentary/CommentaryModule.h"
#include "sound/commentary/SpeechBank.h"
#include "support/DebugCapture.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A group of `lines` lines, sample ids from `sample`, 16 bytes each from
// `offset`.
std::string Group(int id, int kind, int lines, int sample, unsigned offset = 0) {
    // NETID is written equal to ID, so the network test can name a group by its plain id. For
    // example Group(2, 1, 2, 100) gives samples 100 and 101 at offsets 0 and 16. With the default
    // offset groups share the same bytes, which does no harm where only sample ids are checked.
    std::string x = "<GROUP ID=\"" + std::to_string(id) + "\" NETID=\"" + std::to_string(id) + "\" KIND=\"" +
                    std::to_string(kind) + "\">";
    for (int i = 0; i < lines; ++i)
        x += "<LINE SAMPLE=\"" + std::to_string(sample + i) + "\" OFFSET=\"" + std::to_string(offset + 16u * unsigned(i)) +
             "\" SIZE=\"16\" TEXT=\"line " + std::to_string(sample + i) + "\"/>";
    return x + "</GROUP>";
}

// The queue's clock in seconds, moved by hand. It is a global because SetClock takes a plain
// function pointer, which could not reach a fixture member.
float s_Now = 0.0f;
float Now() { return s_Now; }

// Each test gets a new bank, but the Commentary calls are static and find their bank through
// SpeechBank::Install. A test must therefore call Load before it says anything.
class BankTest : public ::testing::Test {
protected:
    // The pack lives only until Load returns, so the bank must have read all it needs by then. A
    // failed ASSERT here leaves Load but not the calling test. Calling Load again in one test
    // reads new groups into the same bank.
    void Load(const std::string& body) {
        testsupport::TestPack pack({{"c/bank.xml", "<Commentary>" + body + "</Commentary>"}});
        ASSERT_TRUE(pack.Mounted());
        XmlFile file("c/bank.xml");
        m_Bank.Read(file.RootNode());
        SpeechBank::Install(&m_Bank);
    }
    // Fixed seeds make the random picks repeat from run to run, which the tests that count
    // outcomes rely on. The error code and the clock are shared by all tests, so both start again
    // from nought.
    void SetUp() override {
        PresentationRandom::SetSeed(7);
        Commentary::SetRollSeed(11);
        SpeechErrorCode = 0;
        s_Now = 0.0f;
        SpeechQueue::SetClock(&Now);
    }
    // The clock setting outlives the fixture, and s_Now stands still unless a test moves it, so
    // Now is taken out again.
    void TearDown() override { SpeechQueue::SetClock(nullptr); }
    // Queues the group and takes the next line (null when it says nothing).
    SpeechLine* SayNow(int id) {
        // -1 means no alternative group, and 2 queues a plain entry where 1 would queue an urgent
        // one. The line is picked when NextLine takes the entry, so one SayNow counts as one play
        // for the holds.
        Commentary::Say(id, -1, 2);
        return m_Bank.Queue()->NextLine();
    }
    SpeechBank m_Bank;
};

TEST_F(BankTest, TheReaderKeepsGroupsByIdAndDropsWhatDoesNotFit) {
    testsupport::DebugCapture debug;
    // Each misfit is just over a limit: kind 16 where 15 is the highest, 256 lines where 255 is
    // the most. In group 8 the first line ends at 4294967280 + 15 = 4294967295, which fits in 32
    // bits, and the second at 4294967280 + 17 = 4294967297, which does not.
    Load(Group(2, 1, 2, 100) + Group(5, 0, 1, 200) + Group(2, 0, 1, 300) /* twice */ + Group(6, 16, 1, 400) +
         Group(7, 1, 256, 500) + "<GROUP ID=\"8\" KIND=\"0\"><LINE SAMPLE=\"1\" OFFSET=\"4294967280\" SIZE=\"15\"/>"
         "<LINE SAMPLE=\"2\" OFFSET=\"4294967280\" SIZE=\"17\"/></GROUP><MiniPak Size=\"1234\"/>");
    EXPECT_EQ(m_Bank.GetPackSize(), 1234u);
    // The count follows the highest id kept, not the number of groups: only 2, 5 and 8 were kept.
    EXPECT_EQ(m_Bank.GetGroupCount(), 8);
    EXPECT_EQ(m_Bank.GetGroup(1), nullptr);  // never given: empty
    // Asking for an empty id inside the table is no error. An id above the count, such as 9 below,
    // sets the code to 2.
    EXPECT_EQ(SpeechErrorCode, 0);
    ASSERT_NE(m_Bank.GetGroup(2), nullptr);
    EXPECT_EQ(m_Bank.GetGroup(2)->Count(), 2);
    EXPECT_EQ(m_Bank.GetLine(m_Bank.GetGroup(2), 0)->sampleId, 100);  // the first group 2 stays
    EXPECT_EQ(m_Bank.GetGroup(6), nullptr);                            // kind 16
    EXPECT_EQ(m_Bank.GetGroup(7), nullptr);                            // 256 lines
    ASSERT_NE(m_Bank.GetGroup(8), nullptr);
    EXPECT_EQ(m_Bank.GetGroup(8)->Count(), 1);  // ends at 2^32 - 1; one byte more is dropped
    EXPECT_EQ(m_Bank.GetGroup(9), nullptr);
    EXPECT_EQ(SpeechErrorCode, 2);
    EXPECT_EQ(m_Bank.GetLine(m_Bank.GetGroup(2), 2), nullptr);
    EXPECT_EQ(m_Bank.FindLine(m_Bank.GetGroup(2), 101)->sampleId, 101);
    // Sample 200 is in the bank, but in group 5: FindLine looks only inside the group it is given.
    EXPECT_EQ(m_Bank.FindLine(m_Bank.GetGroup(2), 200), nullptr);
    for (const char* said : {"given twice", "kind 0-15", "more than 255", "past 32 bits"})
        EXPECT_NE(debug.text.find(said), std::string::npos) << said;
}

TEST_F(BankTest, AHeldGroupSaysEachLineOnceThenHoldsThem) {
    Load(Group(121, 1, 4, 3000) + Group(30, 1, 12, 4000));
    std::set<int> heard;
    // A line just said is held for 6 plays, longer than it takes to go through the other three, so
    // four plays must give four different lines.
    for (int i = 0; i < 4; ++i) {
        SpeechLine* line = SayNow(121);
        ASSERT_NE(line, nullptr) << i;
        heard.insert(line->sampleId);
    }
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(SayNow(121), nullptr);  // every line is held
    // The last said holds for 4 + max(1, 2) = 6 plays (one counted down since).
    SpeechGroup* group = m_Bank.GetGroup(121);
    // After four plays the holds stand at 3, 4, 5 and 6. The fifth call says nothing but still
    // counts them down, to 2, 3, 4 and 5, so a silent group does come back in time.
    int most = 0;
    for (int i = 0; i < 4; ++i) most = std::max(most, int(m_Bank.GetLine(group, i)->repeatHold));
    EXPECT_EQ(most, 5);
    // The extra hold is a quarter of the line count but at least 2: 12 lines give 3 where 4 lines
    // gave 2.
    SpeechLine* twelve = SayNow(30);
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(twelve->repeatHold, 15);  // 12 + 3
}

TEST_F(BankTest, KindsDecideHoldsAndAvailability) {
    // Ids and kinds differ here: group 1 is kind 0, group 2 kind 3 (always), group 3 kind 4 (never
    // silent), group 4 kind 2 (rare) and group 5 kind 7.
    Load(Group(1, 0, 1, 10) + Group(2, 3, 1, 20) + Group(3, 4, 2, 30) + Group(4, 2, 2, 40) + Group(5, 7, 1, 50));
    // Plain and kinds 5-15 set no hold: the one line comes again and again.
    for (int id : {1, 5})
        for (int i = 0; i < 3; ++i) EXPECT_NE(SayNow(id), nullptr) << id;
    // Always: available whatever its holds, and saying it changes none.
    m_Bank.GetLine(m_Bank.GetGroup(2), 0)->repeatHold = 9;
    EXPECT_TRUE(Commentary::IsGroupAvailable(2));
    m_Bank.OnLineChosen(m_Bank.GetLine(m_Bank.GetGroup(2), 0), m_Bank.GetGroup(2));
    EXPECT_EQ(m_Bank.GetLine(m_Bank.GetGroup(2), 0)->repeatHold, 9);
    // Never silent: with both lines held it still speaks, after counting down.
    SpeechGroup* never = m_Bank.GetGroup(3);
    m_Bank.GetLine(never, 0)->repeatHold = 3;
    m_Bank.GetLine(never, 1)->repeatHold = 3;
    EXPECT_FALSE(Commentary::IsGroupAvailable(3));
    EXPECT_NE(m_Bank.ChooseLine(never), nullptr);
    EXPECT_EQ(m_Bank.GetLine(never, 0)->repeatHold, 2);
    // Rare: plays of the group do not count its holds down.
    SpeechGroup* rare = m_Bank.GetGroup(4);
    m_Bank.GetLine(rare, 1)->repeatHold = 4;
    m_Bank.OnLineChosen(m_Bank.GetLine(rare, 0), rare);
    EXPECT_EQ(m_Bank.GetLine(rare, 1)->repeatHold, 4);
    EXPECT_EQ(m_Bank.GetLine(rare, 0)->repeatHold, 4);  // 2 + max(0, 2)
    // With both holds cleared, chance alone decides whether the line is available.
    m_Bank.GetLine(rare, 0)->repeatHold = 0;
    m_Bank.GetLine(rare, 1)->repeatHold = 0;
    int available = 0;
    // Every call rolls afresh, so the same unheld line is available at one call and not at the
    // next. 400 calls should give about 100, and the limits of 60 and 140 leave wide room around
    // that.
    for (int i = 0; i < 400; ++i) available += m_Bank.IsLineAvailable(rare, 0) ? 1 : 0;
    EXPECT_GT(available, 60);  // one in four
    EXPECT_LT(available, 140);
    EXPECT_FALSE(m_Bank.IsLineAvailable(rare, 2));  // an index equal to the count
}

TEST_F(BankTest, ALinkedLineHoldsEveryMemberForFivePlays) {
    // The set joins sample 11, the second line of group 1, with sample 20, the first line of group
    // 2. All groups are kind 0 and set no repeat hold, so only the link hold can make a line
    // unavailable here.
    Load(Group(1, 0, 2, 10) + Group(2, 0, 2, 20) + Group(3, 0, 1, 30) +
         "<LINKSET><MEMBER SAMPLE=\"11\"/><MEMBER SAMPLE=\"20\"/></LINKSET>");
    ASSERT_EQ(m_Bank.GetLinkSetCount(), 1);
    SpeechLine* a = m_Bank.FindLine(m_Bank.GetGroup(1), 11);
    SpeechLine* b = m_Bank.FindLine(m_Bank.GetGroup(2), 20);
    // SayLine queues one given line instead of letting the bank pick from the group, so the linked
    // line is sure to be the one said.
    m_Bank.SayLine(m_Bank.GetGroup(1), a);
    EXPECT_EQ(m_Bank.Queue()->NextLine(), a);
    EXPECT_EQ(b->linkHold, 5);
    EXPECT_FALSE(m_Bank.IsLineAvailable(m_Bank.GetGroup(2), 0));
    // Group 3 is in no link set, so its plays only count down: 5 - 3 = 2.
    for (int i = 0; i < 3; ++i) ASSERT_NE(SayNow(3), nullptr);
    EXPECT_EQ(b->linkHold, 2);  // anything else said counts it down
}

TEST_F(BankTest, StaleEntriesUrgentOnesAndChains) {
    Load(Group(1, 0, 1, 10) + Group(2, 0, 1, 20) + Group(3, 0, 1, 30));
    SpeechQueue& q = *m_Bank.Queue();
    // An urgent entry with another behind it is skipped.
    Commentary::Say(1, -1, 1);
    Commentary::Say(2, -1, 2);
    EXPECT_EQ(q.NextLine()->sampleId, 20);
    // A lone urgent entry older than half a second is skipped; a plain one
    // waits its lifetime.
    Commentary::Say(1, -1, 1);
    s_Now = 0.6f;
    EXPECT_EQ(q.NextLine(), nullptr);
    Commentary::Say(2, -1, 2);
    // The entry was queued at 0.6 and is 99.9 seconds old, still within its lifetime. The next one
    // is queued at 100.5 and taken at 201.0, and at 100.5 seconds it is too old.
    s_Now = 100.5f;
    EXPECT_EQ(q.NextLine()->sampleId, 20);
    Commentary::Say(2, -1, 2);
    s_Now = 201.0f;
    EXPECT_EQ(q.NextLine(), nullptr);
    // A stale chain is dropped with its continuations; a stale continuation
    // is still said.
    Commentary::BeginChain();
    Commentary::Say(1, -1, 2);
    Commentary::Say(2, -1, 2);
    Commentary::EndChains();
    Commentary::Say(3, -1, 2);
    // All three entries were queued at 201.0 and are now 101 seconds old.
    s_Now = 302.0f;
    EXPECT_EQ(q.NextLine(), nullptr);  // the chain goes, then the last entry is stale too
    EXPECT_EQ(q.GetCount(), 0);
    Commentary::BeginChain();
    Commentary::Say(1, -1, 2);
    Commentary::Say(2, -1, 2);
    Commentary::EndChains();
    EXPECT_EQ(q.NextLine()->sampleId, 10);
    // The continuation is 198 seconds old, but its chain has begun, so it is said: a sentence once
    // started is finished.
    s_Now = 500.0f;
    EXPECT_EQ(q.NextLine()->sampleId, 20);
}

TEST_F(BankTest, AFullQueueLosesTheUrgentEntryOrEverythingButTheHeadChain) {
    Load(Group(1, 0, 1, 10) + Group(2, 0, 1, 20));
    SpeechQueue& q = *m_Bank.Queue();
    Commentary::BeginChain();
    for (int i = 0; i < 3; ++i) Commentary::Say(1, -1, 2);
    Commentary::EndChains();
    // The chain takes three slots and plain entries fill the rest. NextLine then frees the head's
    // slot, and one more Say fills the queue again while the chain's two continuations wait at the
    // front.
    for (int i = 3; i < SpeechQueue::kSlots; ++i) Commentary::Say(2, -1, 2);
    ASSERT_NE(q.NextLine(), nullptr);  // the chain is being spoken
    Commentary::Say(2, -1, 2);
    ASSERT_EQ(q.GetCount(), 16);
    Commentary::Say(1, -1, 1);
    EXPECT_EQ(q.GetCount(), 16);  // the urgent one is lost
    // A plain entry that finds the queue full clears it except for the continuations of the chain
    // being spoken, and is then added itself: 2 + 1 = 3.
    Commentary::Say(2, -1, 2);
    EXPECT_EQ(q.GetCount(), 3);  // the chain's two continuations and the new entry
    EXPECT_EQ(q.At(0).continuation, 1);
    EXPECT_EQ(q.At(2).continuation, 0);
    Commentary::CutQueue(1);
    EXPECT_EQ(q.GetCount(), 2);
    Commentary::ShutUp();
    EXPECT_EQ(q.GetCount(), 0);
}

TEST_F(BankTest, TheAlternativeWinsAboutOneTimeInFive) {
    Load(Group(1, 0, 1, 10) + Group(2, 0, 1, 20));
    int alternative = 0;
    for (int i = 0; i < 500; ++i) {
        // Each entry is taken straight after it is queued, so the queue never fills. One in five
        // of 500 is 100, and the limits of 60 and 135 lie well to either side.
        Commentary::Say(1, 2, 2);
        alternative += m_Bank.Queue()->NextLine()->sampleId == 20 ? 1 : 0;
    }
    EXPECT_GT(alternative, 60);
    EXPECT_LT(alternative, 135);
    // Without lines of its own the group gives way to the alternative.
    Load(Group(1, 1, 1, 10) + Group(2, 0, 1, 20));
    ASSERT_NE(SayNow(1), nullptr);
    Commentary::Say(1, 2, 2);
    EXPECT_EQ(m_Bank.Queue()->NextLine()->sampleId, 20);
}

TEST_F(BankTest, RollFavoursNoughtTwice) {
    int counts[4] = {};
    for (int i = 0; i < 6000; ++i) {
        // Roll(4) gives 0, 1 or 2 and never 3, with 0 as likely as the other two together: about
        // 3000, 1500 and 1500 of 6000 rolls. The two asserts come before the count, so a result
        // out of range never indexes the array.
        const int r = Commentary::Roll(4);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 2);
        ++counts[r];
    }
    EXPECT_NEAR(double(counts[0]) / counts[1], 2.0, 0.25);
    EXPECT_NEAR(double(counts[2]) / counts[1], 1.0, 0.15);
}

TEST_F(BankTest, ScoresSayTheirSetsLines) {
    std::string body;
    // One group for each short draw, 566 for 0-0 up to 571 for 5-5. The ids end there because 572
    // holds the scores that are not level.
    for (int h = 0; h <= 5; ++h) body += Group(566 + h, 0, 1, 3100 + h);
    std::string s572 = "<GROUP ID=\"572\" KIND=\"0\">", s603 = "<GROUP ID=\"603\" KIND=\"0\">";
    for (int h = 0; h <= 10; ++h)
        for (int a = 0; a <= 10; ++a) {
            // Level scores have groups of their own, so these two sets leave them out. The short
            // set numbers a score 2463 + 6 * h + a, which makes 4-2 2463 + 24 + 2 = 2489. The long
            // set uses 2521 + h + 11 * a, which makes 7-2 2521 + 7 + 22 = 2550.
            if (h == a) continue;
            if (h <= 5 && a <= 5) s572 += "<LINE SAMPLE=\"" + std::to_string(2463 + 6 * h + a) + "\" OFFSET=\"0\" SIZE=\"16\"/>";
            s603 += "<LINE SAMPLE=\"" + std::to_string(2521 + h + 11 * a) + "\" OFFSET=\"0\" SIZE=\"16\"/>";
        }
    body += s572 + "</GROUP>" + s603 + "</GROUP>" + Group(583, 0, 1, 3200);
    // Long draws have a group every 12 ids: 10-10 is 602 + 120 = 722.
    for (int h = 0; h <= 10; ++h) body += Group(602 + 12 * h, 0, 1, 3300 + h);
    Load(body);
    struct Case {
        int h, a;
        bool longForm;
        // Group 572 has lines for 3-1 and 3-2 as well, yet the short form takes 3-1 from group 583
        // and says nothing for 3-2. 6-0 is past the short form's limit of 5 goals, and 11-0 past
        // the long form's limit of 10.
        int group, sample;  // 0: nothing said
    } cases[] = {{4, 2, false, 572, 2489}, {3, 3, false, 569, 3103}, {3, 1, false, 583, 3200}, {3, 2, false, 0, 0},
                 {6, 0, false, 0, 0},      {7, 2, true, 603, 2550},  {10, 10, true, 722, 3310}, {11, 0, true, 0, 0}};
    for (const Case& c : cases) {
        SpeechQueueEntry entry;
        c.longForm ? Commentary::SayScore(c.h, c.a) : Commentary::SayScoreShort(c.h, c.a);
        // The entry is asked for as well, because the line alone does not tell which group it was
        // said from.
        SpeechLine* line = m_Bank.Queue()->NextLine(&entry);
        if (!c.group) {
            EXPECT_EQ(line, nullptr) << c.h << "-" << c.a;
            continue;
        }
        ASSERT_NE(line, nullptr) << c.h << "-" << c.a;
        EXPECT_EQ(m_Bank.IdOf(entry.group), c.group) << c.h << "-" << c.a;
        EXPECT_EQ(line->sampleId, c.sample) << c.h << "-" << c.a;
    }
}

TEST_F(BankTest, SidesAreNamedFromTheirSquads) {
    // The second PLAYER element with id 42 points at the team's recording. If it replaced the
    // first, the name would come out as "Reds".
    Load("<NAMES><LINE SAMPLE=\"19000\" OFFSET=\"0\" SIZE=\"16\" TEXT=\"Reds\"/>"
         "<LINE SAMPLE=\"20000\" OFFSET=\"16\" SIZE=\"16\" TEXT=\"Smith\"/>"
         "<LINE SAMPLE=\"20001\" OFFSET=\"32\" SIZE=\"16\" TEXT=\"Smith!\"/></NAMES>"
         "<TEAM ID=\"7\" LINE0=\"19000\" LINE1=\"19000\" LINE2=\"19000\" LINE3=\"19000\"/>"
         "<PLAYER ID=\"42\" NAME0=\"20000\" NAME1=\"20001\"/><PLAYER ID=\"42\" NAME0=\"19000\"/>" +
         Group(1, 0, 1, 10));
    // The squad holds an empty place, a player without a PLAYER element, and one with recordings.
    // Only the last can be named.
    const std::int16_t squad[] = {-1, 41, 42};
    m_Bank.FillSide(1, 7, squad, 3);
    ASSERT_NE(m_Bank.m_TeamLines[1][2], nullptr);
    EXPECT_EQ(m_Bank.TextOf(m_Bank.m_TeamLines[1][2]), "Reds");
    // The second argument picks the recording: 1 takes NAME1, which is "Smith!", where 0 would
    // take NAME0.
    Commentary::SayPlayerName(42, 1);
    Commentary::SayPlayerName(41, 0);  // no recording: never named
    SpeechLine* line = m_Bank.Queue()->NextLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(m_Bank.TextOf(line), "Smith!");
    EXPECT_EQ(m_Bank.PlayerOf(line), 42);
    EXPECT_EQ(m_Bank.Queue()->NextLine(), nullptr);
}

// ------------------------------------------------------------- the module

const char kCommentaryXml[] =
    "<C><FADER value=\"COMMENTARY\"/><COMMENTARY Language=\"arabic\" PakFile=\"x.pak\" Name=\"sound/a.mpk\"/>"
    "<COMMENTARY Language=\"english\" PakFile=\"pack_ee.pak\" Name=\"sound/english.mpk\" Pitch=\"-1\" Volume=\"9000\"/></C>";

// The module is a single instance made once for the whole suite, so the tests share its channel,
// queue and last line. A test that starts a match must leave it again, or the next one begins in
// the middle of it.
class CommentaryModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The pack is 4096 bytes. Group 3's line ends at 2048 + 2048 = 4096, the last place
        // allowed, and group 4's at 2049 + 2048 = 4097, one byte past it.
        std::string bank = "<B><MiniPak Size=\"4096\"/>" + Group(1, 0, 1, 10, 0) + Group(2, 0, 1, 20, 2048) +
                           "<GROUP ID=\"3\" KIND=\"0\"><LINE SAMPLE=\"30\" OFFSET=\"2048\" SIZE=\"2048\"/></GROUP>"
                           "<GROUP ID=\"4\" KIND=\"0\"><LINE SAMPLE=\"40\" OFFSET=\"2049\" SIZE=\"2048\"/></GROUP></B>";
        s_pPack = new testsupport::TestPack(
            {{"sound/SoundRackConfig.xml", "<R><FADER Name=\"SFX\" value=\"1.0\"/><FADER Name=\"COMMENTARY\" value=\"1.0\"/></R>"},
             {"sound/StreamPolicies.xml", "<P><MODULE Name=\"COMMENTARY_MODULE\" Policy=\"1\" Priority=\"1\"/></P>"},
             {"sound/MiniPaks.xml", "<M><AllModes/></M>"},
             {"sound/Commentary.xml", kCommentaryXml},
             {"sound/english.mpk", std::string(4096, '\0')},
             {"sound/englishCommentary.xml", bank}});
        ASSERT_TRUE(s_pPack->Mounted());
        SetIopPackFile("\\KOBROOT\\pack_ee.pak");
        // The driver has to be registered before its module is loaded by name, and loaded before
        // the sound system starts and uses it.
        IopSoundDriverRegister();
        ASSERT_GE(kvoSifLoadModule("SDRDRV.IRX", 0, nullptr), 0);
        InitSoundSystem();
        // Create has to name the speech's own pack file while it loads. Setting a different name
        // first lets a test see that the earlier one is put back.
        SetIopPackFile("\\KOBROOT\\before.pak");
        // Version 2 selects English, so this must be set before Create chooses the COMMENTARY
        // element.
        X5GameSettings::m_GameVersion = 2;
        CommentaryModule::Create();
    }
    static void TearDownTestSuite() {
        delete s_pPack;
        s_pPack = nullptr;
    }
    void SetUp() override {
        // The tests go through this pointer unchecked by way of Module(). If the suite's setup
        // stopped early, the assert ends the test before it is used.
        ASSERT_NE(CommentaryModule::Instance, nullptr);
        SpeechErrorCode = 0;
    }
    static CommentaryModule& Module() { return *CommentaryModule::Instance; }
    static SpeechLine* Line(int group) { return SpeechBank::Get()->GetLine(SpeechBank::Get()->GetGroup(group), 0); }
    static testsupport::TestPack* s_pPack;
};
testsupport::TestPack* CommentaryModuleTest::s_pPack = nullptr;

TEST_F(CommentaryModuleTest, TheSpeechPackLoadsAndTheIopPackFileIsNamedAgain) {
    // The Arabic element comes first in the file, so this shows that the element is found by
    // language and not by position.
    EXPECT_STREQ(Module().GetLanguage(), "english");
    EXPECT_NE(Module().Speech().m_Handle, -1);
    EXPECT_EQ(Module().Speech().m_LoadedSize, 4096u);
    EXPECT_EQ(Module().Speech().GetPitch(), 2048);  // -1 keeps the default
    EXPECT_EQ(Module().Speech().GetVolume(), 9000);
    EXPECT_GE(Module().GetFader(), 0);
    EXPECT_STREQ(GetIopPackFile(), "\\KOBROOT\\before.pak");
    EXPECT_EQ(CommentaryModule::Create(), CommentaryModule::Instance);  // made once
    EXPECT_EQ(SpeechBank::Get()->GetGroupCount(), 4);
}

TEST_F(CommentaryModuleTest, LinesToTheLoadedSizePlayAndOneBytePastIsRefused) {
    Sound::Interface& sound = *Sound::Interface::Instance();
    sound.StartMatch();
    ASSERT_NE(Module().Channel(), nullptr);
    // PlayLine is called directly, past the queue and the bank's choice, so only the size check
    // decides what happens.
    Module().PlayLine(Line(3));  // ends at 4096
    EXPECT_EQ(SpeechErrorCode, 0);
    EXPECT_TRUE(Module().IsChannelBusy());
    // The channel is freed first, so that the refusal below can only come from the line's end at
    // 4097.
    Module().StopLine();
    Module().PlayLine(Line(4));
    EXPECT_EQ(SpeechErrorCode, 6);
    EXPECT_EQ(Module().GetLastLine(), nullptr);
    sound.LeaveMatch();
    EXPECT_EQ(Module().Channel(), nullptr);
}

TEST_F(CommentaryModuleTest, PauseCutsSuspendSilencesAndTheEndStartsTheNextLine) {
    Sound::Interface& sound = *Sound::Interface::Instance();
    for (int match = 0; match < 2; ++match) {  // a second match finds its channel again
        sound.StartMatch();
        ASSERT_NE(Module().Channel(), nullptr) << match;
        Commentary::Say(1, -1, 2);
        // Say only fills the queue. It is Update that takes the line and starts it on the free
        // channel.
        sound.Update();
        EXPECT_EQ(Module().GetLastLine(), Line(1));
        EXPECT_TRUE(Module().IsChannelBusy());
        SoundRack::Instance().PostMessage(Sound::kSuspend);
        EXPECT_EQ(Module().GetPan().left, 0.0f);
        EXPECT_TRUE(Module().IsChannelBusy());  // silenced, not stopped
        SoundRack::Instance().PostMessage(Sound::kRestore);
        EXPECT_EQ(Module().GetPan().left, 1.0f);
        sound.Pause();
        // Pause asks for the stop, but the channel leaves kPlaying only once the driver's answer
        // has come back, so the exchange is run to its end before the state is checked.
        for (int i = 0; i < 2; ++i) {  // the driver reports the voice stopped
            IopSoundDriver::Instance().Flush(IopSoundDriver::kWait);
            sound.Update();
        }
        ASSERT_NE(Module().Channel(), nullptr);  // kept
        EXPECT_NE(Module().Channel()->m_State, StreamChannel::kPlaying);
        sound.Resume();
        Commentary::Say(2, -1, 2);
        sound.Update();
        EXPECT_EQ(Module().GetLastLine(), Line(2));
        Commentary::Say(1, -1, 2);
        sound.EndMatch();  // the line is cut and the queued one starts at once
        EXPECT_EQ(Module().GetLastLine(), Line(1));
        EXPECT_TRUE(Module().IsChannelBusy());
        sound.LeaveMatch();
    }
}

// Global for the same reason as s_Now: the sender is a plain function pointer.
std::vector<std::pair<int, int>> s_Sent;
void Send(int sample, int network) { s_Sent.emplace_back(sample, network); }

// The serving console sends each chosen line; a client queues the line it
// is sent, from the group of that network id.
TEST_F(CommentaryModuleTest, LinesGoToTheOtherConsolesByNetworkId) {
    SpeechBank::SetNetworkSender(&Send);
    Commentary::Say(2, -1, 2);
    SpeechBank::Get()->Queue()->NextLine();
    // A line chosen without a group has no network id to send, and 0xFFFF goes out in its place.
    SpeechBank::Get()->OnLineChosen(Line(1), nullptr);
    // The sender is removed before the client half, so that lines chosen there are not added to
    // s_Sent.
    SpeechBank::SetNetworkSender(nullptr);
    EXPECT_EQ(s_Sent, (std::vector<std::pair<int, int>>{{20, 2}, {10, 0xFFFF}}));
    Sound::Interface& sound = *Sound::Interface::Instance();
    sound.StartMatch();
    NetworkSoundEvent event;
    event.kind = 1;
    // For a line, a carries the sample id and b the network id of its group, the same pair that
    // Send receives.
    event.a = 30;
    event.b = 3;
    gEventManager.m_NetworkSoundEvents.Send(&event);
    event.kind = 2;  // a crowd sound: not the commentator's
    gEventManager.m_NetworkSoundEvents.Send(&event);
    EXPECT_EQ(SpeechBank::Get()->Queue()->GetCount(), 1);
    sound.Update();
    EXPECT_EQ(Module().GetLastLine(), Line(3));
    sound.LeaveMatch();
}

TEST_F(CommentaryModuleTest, NoElementOrAPathForAPackFileMeansNoSpeech) {
    testsupport::TestPack pack({{"t/a.xml", "<C><COMMENTARY Language=\"english\" PakFile=\"../pack_ee.pak\" "
                                            "Name=\"sound/english.mpk\"/></C>"}});
    ASSERT_TRUE(pack.Mounted());
    XmlFile file("t/a.xml");
    CommentarySpeech speech;
    testsupport::DebugCapture debug;
    // Without an element the load ends at once, and the message gives the language that was asked
    // for. The handle stays at -1, which means no speech is loaded.
    speech.Load(nullptr, "klingon");
    EXPECT_EQ(speech.m_Handle, -1);
    EXPECT_NE(debug.text.find("no COMMENTARY element for \"klingon\""), std::string::npos) << debug.text;
    // The Name is that of a pack that exists, so the refusal comes from the "../" in PakFile
    // alone.
    speech.Load(SoundXml::Child(file.RootNode(), "COMMENTARY"), "english");
    EXPECT_EQ(speech.m_Handle, -1);
    EXPECT_EQ(speech.m_LoadedSize, 0u);
    EXPECT_NE(debug.text.find("not a plain file name"), std::string::npos) << debug.text;
}

TEST(CommentaryLanguage, ComesFromTheGameVersion) {
    struct Case {
        int version;
        const char* label;
        // Version 2 gives English and version 7 Arabic whatever the label says. Version 3 turns
        // "german" into "bgerman", and version 5 keeps its label as it is.
        const char* language;
    } cases[] = {{2, "french", "english"}, {7, "english", "arabic"}, {3, "german", "bgerman"}, {5, "italian", "italian"}};
    for (const Case& c : cases) {
        char out[32];
        CommentaryModule::ChooseLanguage(c.version, c.label, out, int(sizeof out));
        EXPECT_STREQ(out, c.language) << c.version;
    }
    // A pack name must be a bare file name: no empty string, no slash either way, no device prefix
    // with a colon, and not the parent directory.
    for (const char* bad : {"", "../pack_iop.pak", "a/b.pak", "cdrom0:x.pak", "\\x.pak", ".."})
        EXPECT_FALSE(CommentarySpeech::IsPlainPackName(bad)) << bad;
    EXPECT_TRUE(CommentarySpeech::IsPlainPackName("speech_english.pak"));
}

}  // namespace
