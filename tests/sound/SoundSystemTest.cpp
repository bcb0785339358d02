// The sound system over the driver: start-up (rack, faders, stream
// policies, packs), the interface's messages, output modes and busy flag,
// the stream channels' allocation, the packs of each game mode, sample
// definitions and lists, the handle allocator and the sound lock.
#include "foundation/PackFile.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/sif/Sif.h"
#include "sound/GameSfxModule.h"
#include "sound/IopSoundDriver.h"
#include "sound/MenuMusicModule.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"
#include "sound/StreamManager.h"
#include "support/DebugCapture.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The handlers below are plain functions, so they record into these statics. SetUp empties the
// three lists; a test that looks at one phase alone clears them again itself.
std::vector<int> s_Messages;
std::vector<int> s_Music;
std::vector<std::string> s_Notices;
// Indexed by the message code itself, which works because kPause is 0 and kResume is 1.
bool s_PausedAtMessage[2] = {};

void OnMessage(const void* m) {
    // A message begins with its 32-bit code, so the handler can read it without knowing what else
    // the message carries.
    const int code = *static_cast<const std::int32_t*>(m);
    if ((code == Sound::kPause || code == Sound::kResume) && Sound::Interface::Instance())
        s_PausedAtMessage[code] = Sound::Interface::Instance()->IsPaused();
    // Updates are left out, so the expected lists hold just the messages a call is tested for.
    if (code != Sound::kUpdate) s_Messages.push_back(code);
}
void OnMusic(const void* m) { s_Music.push_back(*static_cast<const std::int32_t*>(m)); }
// Written as channel and module, so "1 C" says that module C has lost channel 1.
void OnNotice(const void* n) {
    const auto* notice = static_cast<const ChannelNotice*>(n);
    s_Notices.push_back(std::to_string(notice->channel) + " " + notice->moduleName);
}

// Makes count packs with consecutive IDs: Packs(10, 10) gives IDs 10 to 19.
std::string Packs(int first, int count) {
    std::string x;
    for (int i = 0; i < count; ++i)
        x += "<MiniPak Name=\"sound/m" + std::to_string(first + i) + ".mpk\" ID=\"" + std::to_string(first + i) + "\"/>";
    return x;
}

const char kRack[] =
    "<SoundRack><FADER Name=\"CROWD\" value=\"1.0\"/><FADER Name=\"COMMENTARY\" value=\"0.5\"/>"
    "<FADER Name=\"MENUMUSIC\" value=\"0.8\"/></SoundRack>";
// Policy is the number of channels a module may hold, and a lower Priority number means a more
// important module: A (1) can take channels from B (3) and C (5), but not from D (0).
const char kPolicies[] =
    "<StreamPolicies><MODULE Name=\"PACMAN\" Policy=\"1\" Priority=\"0\"/>"
    "<MODULE Name=\"A\" Policy=\"9\" Priority=\"1\"/><MODULE Name=\"B\" Policy=\"9\" Priority=\"3\"/>"
    "<MODULE Name=\"C\" Policy=\"9\" Priority=\"5\"/><MODULE Name=\"D\" Policy=\"1\" Priority=\"0\"/>"
    "</StreamPolicies>";
// No pack file exists and no size is given: the driver loads nothing and
// reports 0, which is what the list expects.
std::string MiniPaks() {
    // Normal repeats ID 1 of the resident pack under another file name, to show which of the two
    // is found. School has ten packs, the most a mode can load, and Municiple eleven.
    return "<MiniPaks><AllModes>" + Packs(1, 1) + "</AllModes><GameMode Name=\"Menu\">" + Packs(2, 1) +
           "</GameMode><GameMode Name=\"Normal\"><MiniPak Name=\"sound/other1.mpk\" ID=\"1\"/>" + Packs(3, 1) +
           "</GameMode><GameMode Name=\"School\">" + Packs(10, 10) + "</GameMode><GameMode Name=\"Municiple\">" +
           Packs(30, 11) + "</GameMode></MiniPaks>";
}
// The samples cover a volume of -1, a pack that does not exist and an attribute name in capitals.
const char kSamples[] =
    "<Module><Sample Name=\"DEFAULT\" Pitch=\"2000\" Volume=\"9000\" Attack=\"9\"/>"
    "<Sample Name=\"a\" MiniPak=\"1\" Volume=\"-1\"/>"
    "<Sample Name=\"b\" MiniPak=\"99\"/>"
    "<Sample Name=\"c\" MiniPak=\"1\" PitchRand=\"0\" Attack=\"7\" VOLUME=\"100\"/></Module>";

// The sound system is started once for the suite and lives in singletons, so tests share its
// state. SetUp and TearDown reset the records, the busy flag, the output mode and the channels; a
// test that changes a fader or loads another mode puts it back itself.
class SoundSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pPack = new testsupport::TestPack({{"sound/SoundRackConfig.xml", kRack},
                                             {"sound/StreamPolicies.xml", kPolicies},
                                             {"sound/MiniPaks.xml", MiniPaks()},
                                             {"t/samples.xml", kSamples},
                                             {"t/past.xml", "<M><Sample Name=\"x\" MiniPak=\"1\" Size=\"16\"/></M>"}});
        ASSERT_TRUE(s_pPack->Mounted());
        IopSoundDriverRegister();
        ASSERT_GE(kvoSifLoadModule("SDRDRV.IRX", 0, nullptr), 0);
        // Comes after the pack is mounted and the driver loaded, since start-up reads the
        // configuration files and talks to the driver.
        InitSoundSystem();
        SoundRack& rack = SoundRack::Instance();
        StorableHandler h;
        StorableHandlerMaker::ConstructFunctionHandler(h, &OnMessage);
        HandlerList::Add(rack.ModuleList(), h);
        StorableHandlerMaker::ConstructFunctionHandler(h, &OnMusic);
        HandlerList::Add(rack.MusicList(), h);
        StorableHandlerMaker::ConstructFunctionHandler(h, &OnNotice);
        HandlerList::Add(rack.NoticeList(), h);
    }
    static void TearDownTestSuite() {
        delete s_pPack;
        s_pPack = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(Sound::Interface::Instance(), nullptr);
        s_Messages.clear();
        s_Music.clear();
        s_Notices.clear();
        FreeAllChannels();
    }
    // The busy flag is static and would stop the guarded operations of the next test.
    void TearDown() override {
        SamplePackManager::ClearBusyForTest();
        Sound::Interface::Instance()->SetOutputMode(2);
        FreeAllChannels();
    }
    // Opens the full number of channels first, because a test may leave streaming narrowed to
    // five, then releases each one and clears its keep mark.
    static void FreeAllChannels() {
        StreamManager* streams = StreamManager::Instance();
        streams->SetOpenChannels(StreamManager::kChannels);
        for (int i = 0; i < StreamManager::kChannels; ++i) {
            streams->Release(i);
            streams->Channel(i).m_Keep = 0;
        }
    }
    // Has the same name as the namespace. Sound::kPause still works inside the class, because a
    // name before :: is looked up among namespaces and types and not among functions.
    static Sound::Interface& Sound() { return *Sound::Interface::Instance(); }
    static testsupport::TestPack* s_pPack;
};
testsupport::TestPack* SoundSystemTest::s_pPack = nullptr;

// Checks what InitSoundSystem left behind. It holds in whatever order the tests run, as long as
// those that load another mode return to kSoundMenu and those that move a fader restore it.
TEST_F(SoundSystemTest, StartUpReadsFadersAndPoliciesAndLoadsTheFrontEndSet) {
    const SoundRack& rack = SoundRack::Instance();
    ASSERT_EQ(rack.GetFaderCount(), 3);
    EXPECT_EQ(Sound().FindFader("COMMENTARY"), 1);
    EXPECT_EQ(Sound().FindFader("MENUMUSIC"), 2);
    EXPECT_EQ(Sound().FindFader("menumusic"), -1);  // exact names
    EXPECT_FLOAT_EQ(Sound().GetFader(1), 0.5f);
    EXPECT_EQ(StreamManager::Instance()->GetPolicyCount(), 5);
    const SamplePackManager* packs = SamplePackManager::Instance();
    EXPECT_EQ(packs->GetMode(), kSoundMenu);
    EXPECT_EQ(packs->GetResidentCount(), 1);
    EXPECT_EQ(packs->GetModeCount(), 1);
    EXPECT_TRUE(packs->IsFrontEnd());
    EXPECT_FALSE(Sound().IsBusy());
    EXPECT_EQ(Sound().GetOutputMode(), 2);
    // The rack's modules in the order they were added.
    ASSERT_EQ(rack.GetModuleCount(), 7);
    EXPECT_STREQ(rack.GetModule(0)->GetName(), "PACMAN");
    EXPECT_STREQ(rack.GetModule(1)->GetName(), "RESIDENTMANAGER");
    // This module has no name to compare, so its type is checked instead.
    EXPECT_NE(dynamic_cast<GameSfxModule*>(rack.GetModule(2)), nullptr);  // the effects, unnamed
    EXPECT_STREQ(rack.GetModule(3)->GetName(), "CROWDREACTION_MODULE");
    EXPECT_STREQ(rack.GetModule(4)->GetName(), "CHANT_MODULE");
    EXPECT_STREQ(rack.GetModule(5)->GetName(), "WALLA_MODULE");
    EXPECT_NE(dynamic_cast<MenuMusicModule*>(rack.GetModule(6)), nullptr);
}

TEST_F(SoundSystemTest, FaderIndicesOutsideTheTableAreIgnoredAndReadZero) {
    testsupport::DebugCapture debug;
    Sound().SetFader(-1, 0.3f);
    Sound().SetFader(3, 0.3f);
    EXPECT_FLOAT_EQ(Sound().GetFader(-1), 0.0f);
    EXPECT_FLOAT_EQ(Sound().GetFader(3), 0.0f);
    Sound().SetFader(0, 1.5f);  // unclamped
    EXPECT_FLOAT_EQ(Sound().GetFader(0), 1.5f);
    // Puts back the start-up value, which the level test counts on. Four calls gave four messages,
    // so an index outside the table is still announced although nothing is stored.
    Sound().SetFader(0, 1.0f);
    EXPECT_EQ(s_Messages, (std::vector<int>{9, 9, 9, 9}));
}

TEST(SoundRackFaders, AtMost255AreReadAndLongNamesAreCut) {
    std::string xml = "<R>";
    // One fader more than can be kept: F0 to F254 fill the 255 places and F255 is left out.
    for (int i = 0; i < 256; ++i) xml += "<FADER Name=\"F" + std::to_string(i) + "\" value=\"0.5\"/>";
    xml += "</R>";
    testsupport::TestPack pack(
        {{"r.xml", xml}, {"s.xml", "<R><fader Name=\"" + std::string(40, 'N') + "\" value=\"1\"/></R>"}});
    ASSERT_TRUE(pack.Mounted());
    // A rack of its own, so that the shared one keeps its three faders.
    SoundRack rack;
    XmlFile file("r.xml");
    testsupport::DebugCapture debug;
    rack.ReadFaders(file.RootNode());
    EXPECT_EQ(rack.GetFaderCount(), 255);  // not 256 kept in eight bits (0)
    EXPECT_EQ(rack.FindFader("F254"), 254);
    EXPECT_EQ(rack.FindFader("F255"), -1);
    XmlFile second("s.xml");
    rack.ReadFaders(second.RootNode());
    // A second read replaces the first: one fader and not 256. The tag is in small letters here
    // and is read all the same.
    ASSERT_EQ(rack.GetFaderCount(), 1);
    EXPECT_EQ(std::string(rack.GetFaderName(0)), std::string(31, 'N'));
    EXPECT_NE(debug.text.find("cut to 31"), std::string::npos);
    rack.ReadFaders(nullptr);  // no file: no faders
    EXPECT_EQ(rack.GetFaderCount(), 0);
}

TEST_F(SoundSystemTest, OutputModesPostTheirMessagesAndSetTheSidePans) {
    // Mode 2 is already set, and setting the current mode again posts nothing.
    Sound().SetOutputMode(2);
    EXPECT_TRUE(s_Messages.empty());
    Sound().SetOutputMode(0);
    EXPECT_EQ(s_Messages, (std::vector<int>{9, 10}));  // then an update
    s_Messages.clear();
    Sound().SetOutputMode(1);
    EXPECT_EQ(s_Messages, (std::vector<int>{11, 9}));
    // In mode 1 both teams' sides get equal halves; back in mode 2 they mirror each other, 0.7
    // left for home and 0.3 for away.
    for (int side : {Sound::kSideHome, Sound::kSideAway}) {
        EXPECT_FLOAT_EQ(Sound().GetPan(side).left, 0.5f);
        EXPECT_FLOAT_EQ(Sound().GetPan(side).right, 0.5f);
    }
    Sound().SetOutputMode(2);
    EXPECT_FLOAT_EQ(Sound().GetPan(Sound::kSideHome).left, 0.7f);
    EXPECT_FLOAT_EQ(Sound().GetPan(Sound::kSideAway).left, 0.3f);
    EXPECT_FLOAT_EQ(Sound().GetPan(Sound::kWide).leftStep, 0.7f);
}

TEST_F(SoundSystemTest, TheBusyFlagStopsTheGuardedOperations) {
    SamplePackManager::SetBusy();
    // Kept before the guarded calls, because Update must return without counting while the flag is
    // set.
    const unsigned updates = Sound().m_Updates;
    Sound().Update();
    Sound().MusicPlay();
    Sound().PostMusicMessage(3);
    Sound().Pause();
    Sound().StartMatch();
    EXPECT_EQ(Sound().m_Updates, updates);
    EXPECT_TRUE(s_Music.empty());
    EXPECT_TRUE(s_Messages.empty());
    EXPECT_TRUE(Sound().AreStreamsSuspended());
    // A fader is not guarded: the value is stored and its message posted although the sound is
    // busy. The start-up value is put back at the end.
    Sound().SetFader(1, 0.25f);
    EXPECT_FLOAT_EQ(Sound().GetFader(1), 0.25f);
    EXPECT_EQ(s_Messages, (std::vector<int>{9}));
    Sound().SetFader(1, 0.5f);
}

TEST_F(SoundSystemTest, AMatchPostsItsMessagesInOrderAndSwitchesTheSets) {
    Sound().LoadMatchSounds();
    // Loading posts three messages and leaves the Normal set in place, before the match itself
    // begins.
    EXPECT_EQ(s_Messages, (std::vector<int>{10, 11, 2}));
    EXPECT_EQ(SamplePackManager::Instance()->GetMode(), kSoundNormal);
    s_Messages.clear();
    Sound().StartMatch();
    Sound().Pause();
    Sound().Resume();
    Sound().EndMatch();
    Sound().LeaveMatch();
    // The five calls together post these nine messages. The order matters to modules that act on
    // them, so the list is compared as a whole.
    EXPECT_EQ(s_Messages, (std::vector<int>{4, 0, 1, 5, 6, 3, 10, 11, 7}));
    EXPECT_TRUE(s_PausedAtMessage[Sound::kPause]);   // set before 0
    EXPECT_TRUE(s_PausedAtMessage[Sound::kResume]);  // cleared after 1
    EXPECT_FALSE(Sound().IsPaused());
    EXPECT_FALSE(Sound().IsInMatch());
    EXPECT_EQ(SamplePackManager::Instance()->GetMode(), kSoundMenu);
    Sound().MusicPlay();
    Sound().MusicStop();
    // Music messages go to a list of their own, and so do not appear among the module messages
    // above.
    EXPECT_EQ(s_Music, (std::vector<int>{7, 8}));
}

TEST_F(SoundSystemTest, ModesOfTenPacksLoadAndElevenStopTheSound) {
    SamplePackManager* packs = SamplePackManager::Instance();
    packs->LoadGameMode(kSoundSchool);
    EXPECT_EQ(packs->GetModeCount(), 10);
    EXPECT_FALSE(SamplePackManager::IsBusy());
    // Eleven packs are one too many. The mode ends up with none of them, not with the first ten,
    // and the busy flag stays set.
    packs->LoadGameMode(kSoundMuniciple);
    EXPECT_EQ(packs->GetModeCount(), 0);
    EXPECT_TRUE(SamplePackManager::IsBusy());
    SamplePackManager::ClearBusyForTest();
    // Returns to the front-end set, which other tests expect to find.
    packs->LoadGameMode(kSoundMenu);
}

TEST_F(SoundSystemTest, ResidentPacksAreFoundFirstAndReloadingAModeRetakesItsHandles) {
    SamplePackManager* packs = SamplePackManager::Instance();
    packs->LoadGameMode(kSoundNormal);
    ASSERT_EQ(packs->GetModeCount(), 2);
    // ID 1 is both resident and in the Normal set, and the resident one wins. ID 2 belongs to the
    // menu set, which was dropped when Normal was loaded.
    EXPECT_EQ(packs->FindPack(1), &packs->GetResident(0));
    EXPECT_EQ(packs->FindPack(3), &packs->GetModePack(1));
    EXPECT_EQ(packs->FindPack(2), nullptr);
    // The old set's handles are freed before the new one asks for its own; otherwise a reload
    // would climb to higher numbers each time.
    const int first = packs->GetModePack(0).handle;
    packs->LoadGameMode(kSoundNormal);
    EXPECT_EQ(packs->GetModePack(0).handle, first);  // freed, then the lowest again
    EXPECT_TRUE(SampleHandles::IsUsed(first));
    packs->LoadGameMode(kSoundMenu);
    // The menu set has a single pack and takes the lowest handle, so the second one of the Normal
    // set is free again.
    EXPECT_FALSE(SampleHandles::IsUsed(first + 1));
}

TEST_F(SoundSystemTest, ChannelsGoByPolicyAndPriority) {
    StreamManager& streams = *StreamManager::Instance();
    StreamChannel* out = nullptr;
    // Free channels in index order; a module at its limit gets none.
    EXPECT_EQ(streams.Allocate("D", &out, false), 0);
    EXPECT_EQ(out, &streams.Channel(0));
    EXPECT_EQ(streams.Allocate("D", &out, false), -1);
    // C takes channels 1 to 4 and B 5 to 8, so with D on 0 the nine channels are in use.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(streams.Allocate("C", &out, false), i);
    for (int i = 5; i < 9; ++i) EXPECT_EQ(streams.Allocate("B", &out, false), i);
    // All held: B (3) takes the first channel of the least important (C, 5).
    EXPECT_EQ(streams.Allocate("B", &out, false), 1);
    EXPECT_EQ(s_Notices, (std::vector<std::string>{"1 C"}));
    // C asks: nobody is less important than 5.
    EXPECT_EQ(streams.Allocate("C", &out, false), -1);
    // A channel moving a pack is never taken.
    for (int i = 2; i < 5; ++i) streams.Channel(i).m_State = StreamChannel::kTransferring;
    EXPECT_EQ(streams.Allocate("A", &out, false), 1);  // B's first, priority 3 > 1, not C's
    // Channel 0 is the one channel not moving a pack, and its holder D has priority 0, more
    // important than A's 1.
    for (int i = 1; i < 9; ++i) streams.Channel(i).m_State = StreamChannel::kTransferring;
    EXPECT_EQ(streams.Allocate("A", &out, false), -1);  // only D's (0) is left to take
    // With no policy: -1.
    testsupport::DebugCapture debug;
    EXPECT_EQ(streams.Allocate("NOBODY", &out, false), -1);
}

TEST_F(SoundSystemTest, NarrowedStreamingGivesOutOnlyFiveChannels) {
    StreamManager& streams = *StreamManager::Instance();
    Sound().SuspendStreams();
    StreamChannel* out = nullptr;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(streams.Allocate("A", &out, false), i);
    // A may hold nine channels, so this refusal comes from the narrowing and not from its policy.
    EXPECT_EQ(streams.Allocate("A", &out, false), -1);
    EXPECT_EQ(streams.Channel(7).m_State, StreamChannel::kFree);
    Sound().ResumeStreams();
    // A keeps its five channels through the resume, so the next free one is 5.
    EXPECT_EQ(streams.Allocate("A", &out, false), 5);
}

TEST_F(SoundSystemTest, AChannelWhoseSoundEndedIsKeptOrReleased) {
    StreamManager& streams = *StreamManager::Instance();
    StreamChannel* kept = nullptr;
    StreamChannel* plain = nullptr;
    ASSERT_EQ(streams.Allocate("A", &kept, true), 0);
    ASSERT_EQ(streams.Allocate("A", &plain, false), 1);
    // The states are set by hand and no voice was started. The update therefore finds channels
    // that should be playing on free voices, which it takes as the end of the sound.
    kept->m_State = StreamChannel::kPlaying;
    plain->m_State = StreamChannel::kPlaying;
    SoundRack::Instance().PostMessage(Sound::kUpdate);  // both voices are free
    EXPECT_EQ(kept->m_State, StreamChannel::kHeld);
    EXPECT_EQ(plain->m_State, StreamChannel::kFree);
    // Only the released channel gives a notice; the kept one still belongs to A, and that is
    // enough for AllIdle to say no.
    EXPECT_EQ(s_Notices, (std::vector<std::string>{"1 A"}));
    EXPECT_FALSE(streams.AllIdle());
}

TEST_F(SoundSystemTest, MonoAveragesAChannelsLevels) {
    XmlFile file("t/samples.xml");
    EffectSampleList list;
    list.Read(file.RootNode(), nullptr);
    StreamChannel channel;
    // A level is volume times pan times fader: 100 * 0.7 * 1.0 = 70 on the left and 30 on the
    // right, with fader 0 at its start-up value of 1.0.
    channel.m_pSample = list.Get(3);  // volume 100
    channel.m_Pan = {0.7f, 0.3f, 0.0f, 0.0f};
    channel.m_Fader = 0;
    int left = 0, right = 0;
    channel.Levels(left, right);
    EXPECT_EQ(left, 70);
    EXPECT_EQ(right, 30);
    Sound().SetOutputMode(1);
    // Mono gives both sides the average: (70 + 30) / 2 = 50.
    channel.Levels(left, right);
    EXPECT_EQ(left, 50);
    EXPECT_EQ(right, 50);
}

TEST_F(SoundSystemTest, SampleDefinitionsInheritTheModulesDefault) {
    XmlFile file("t/samples.xml");
    EffectSampleList list;
    // Read without a parent, so a sample takes its missing values from the family's built-in ones.
    // The second list is given this list's DEFAULT as its parent.
    list.Read(file.RootNode(), nullptr);
    ASSERT_EQ(list.GetCount(), 4);
    EffectSampleList inherited;
    inherited.Read(file.RootNode(), list.Get(0));
    const EffectSample* a = inherited.Get(1);
    EXPECT_EQ(a->m_Values.pitch, 2000);
    EXPECT_EQ(a->m_Values.volume, 9000);  // -1 keeps the inherited value
    EXPECT_EQ(a->m_Values.attack, 9);
    EXPECT_GE(a->m_Handle, 0);
    // A missing pack costs the sample its handle but does not set the busy flag, as the last check
    // shows.
    EXPECT_EQ(inherited.Get(2)->m_Handle, -1);  // no pack 99
    EXPECT_EQ(inherited.Get(3)->m_Values.attack, 7);
    EXPECT_EQ(inherited.Get(3)->m_Values.volume, 100);  // attribute names in any case
    EXPECT_EQ(inherited.Get(0)->m_Values.pitch, 2000);  // DEFAULT itself over the family's
    EXPECT_EQ(list.Get(1)->m_Values.pitch, 1881);       // no DEFAULT given: the family's
    EXPECT_EQ(inherited.Get(4), nullptr);
    EXPECT_FALSE(SamplePackManager::IsBusy());
}

TEST_F(SoundSystemTest, ASampleEndingPastItsPackStopsTheSound) {
    XmlFile file("t/past.xml");
    EffectSampleList list;
    // The sample is 16 bytes long, while pack 1 was loaded with a size of 0, so it ends past its
    // pack. That sets the busy flag and posts message 13; TearDown clears the flag.
    list.Read(file.RootNode(), nullptr);
    EXPECT_TRUE(SamplePackManager::IsBusy());
    EXPECT_EQ(s_Messages, (std::vector<int>{13}));
}

TEST_F(SoundSystemTest, AListOfTwoAlternates) {
    EffectSample a, b;
    SoundSample* both[] = {&a, &b};
    SampleList list(both, 2);
    SoundSample* last = list.Pick();
    // The first pick may be either sample, so each pick is compared with the one before it. With
    // two entries that forces strict alternation.
    for (int i = 0; i < 20; ++i) {
        SoundSample* next = list.Pick();
        EXPECT_NE(next, last);
        last = next;
    }
    // With one entry a repeat cannot be avoided, and an empty list gives null.
    SampleList one(both, 1);
    EXPECT_EQ(one.Pick(), &a);
    EXPECT_EQ(SampleList().Pick(), nullptr);
}

TEST_F(SoundSystemTest, UpdateFromAnotherThreadSkipsWhileTheMainThreadHoldsTheLock) {
    const unsigned before = Sound().m_Updates;
    {
        std::lock_guard<std::recursive_mutex> hold(Sound::Interface::Lock());
        // Update must give up when another thread has the lock. If it waited, join would never
        // return, as this thread holds the lock until the block ends.
        std::thread([] { Sound::Interface::Instance()->Update(); }).join();
        EXPECT_EQ(Sound().m_Updates, before);
        // The mutex is recursive, so the thread that holds it can take it again.
        Sound().Update();  // the holder itself goes on
        EXPECT_EQ(Sound().m_Updates, before + 1);
    }
    std::thread([] { Sound::Interface::Instance()->Update(); }).join();
    EXPECT_EQ(Sound().m_Updates, before + 2);
}

// The challenge code is the driver's: the interface feeds and reads it.
TEST_F(SoundSystemTest, TheChallengeCodeComesFromTheDriver) {
    Sound().ResetCodeOnIop();
    // Each call adds its value and then multiplies: (0 + 30) * 2 = 60, then (60 + 0) * 3 = 180.
    // The order of the calls therefore changes the code.
    Sound().AddToCodeOnIop(30, 2);
    Sound().AddToCodeOnIop(0, 3);
    // This just queues the request. The batch goes out with the next Update, which also brings the
    // answer.
    Sound().RequestCodeFromIop();
    EXPECT_FALSE(Sound().IsCodeReady());
    Sound().Update();
    ASSERT_TRUE(Sound().IsCodeReady());
    // Taking the code clears the ready mark, so it can be taken once for each request.
    EXPECT_EQ(Sound().TakeCodeFromIop(), 180u);
    EXPECT_FALSE(Sound().IsCodeReady());
}

TEST(SampleHandles, AreReusedLowestFirstAndStopAt32767) {
    SampleHandles::Clear();
    for (int i = 0; i < 5; ++i) {
        // NewSampleHandle finds the lowest free handle but does not reserve it; until
        // UseSampleHandle marks it, the next call would return the same one.
        ASSERT_EQ(NewSampleHandle(), i);
        UseSampleHandle(i);
    }
    // Freed in falling order, so that a result of 1 could be either the lowest or the last freed;
    // the 3 that follows shows that the search goes upwards.
    FreeSampleHandle(3);
    FreeSampleHandle(1);
    EXPECT_EQ(NewSampleHandle(), 1);
    UseSampleHandle(1);
    EXPECT_EQ(NewSampleHandle(), 3);
    for (int h = 0; h <= SampleHandles::kLast; ++h) UseSampleHandle(h);
    testsupport::DebugCapture debug;
    EXPECT_EQ(NewSampleHandle(), -1);  // never a handle that reads back negative
    EXPECT_NE(debug.text.find("every sample handle"), std::string::npos);
    FreeSampleHandle(32767);
    EXPECT_EQ(NewSampleHandle(), 32767);
    SampleHandles::Clear();
}

TEST(SoundMatchLink, ChoosesTheSetByGroundAndReward) {
    struct Case {
        int kind;
        bool special, reward, r24, r23, r25;
        int mode;
    };
    // Without a reward the ground decides and the last three flags are ignored, as the row with -1
    // shows. With a reward they are tried in the order r24, r23, r25, and when none is set the
    // ground decides again.
    const Case cases[] = {
        {0, false, false, false, false, false, kSoundSchool},  {1, false, false, false, false, false, kSoundMuniciple},
        {4, true, false, false, false, false, kSoundMuniciple}, {2, false, false, false, false, false, kSoundJungle},
        {3, false, false, false, false, false, kSoundNormal},  {-1, false, false, true, true, true, kSoundNormal},
        {3, false, true, true, true, true, kSoundCircus},      {0, false, true, false, true, true, kSoundFarm},
        {2, false, true, false, false, true, kSoundToilet},    {2, false, true, false, false, false, kSoundJungle},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundMatchLink::ModeFor(c.kind, c.special, c.reward, c.r24, c.r23, c.r25), c.mode) << c.kind;
}

// A resident pack moves through a stream channel; with none to be had the
// load fails at once instead of waiting for ever.
TEST(SamplePackTransfer, WithoutAChannelIsAFailedLoad) {
    // The policy allows PACMAN a single channel, and the pack is resident with a real size, so its
    // load has to go through that channel.
    testsupport::TestPack pack(
        {{"sound/StreamPolicies.xml", "<P><MODULE Name=\"PACMAN\" Policy=\"1\" Priority=\"0\"/></P>"},
         {"sound/r.mpk", std::string(160000, '\0')},
         {"x/MiniPaks.xml", "<M><AllModes><MiniPak Name=\"sound/r.mpk\" ID=\"1\" Size=\"160000\" Resident=\"1\" "
                            "Address=\"515856\"/></AllModes></M>"}});
    ASSERT_TRUE(pack.Mounted());
    SetIopPackFile("\\KOBROOT\\pack_ee.pak");  // the IOP reads the same pack here
    IopSoundDriverRegister();
    ASSERT_GE(kvoSifLoadModule("SDRDRV.IRX", 0, nullptr), 0);
    SoundRack::Instance().Init();  // the driver, the stream channels and the per-frame send
    StreamManager* streams = StreamManager::Instance();
    ASSERT_NE(streams, nullptr);
    s_Messages.clear();
    StorableHandler h;
    StorableHandlerMaker::ConstructFunctionHandler(h, &OnMessage);
    HandlerList::Add(SoundRack::Instance().ModuleList(), h);
    StreamChannel* held = nullptr;
    // Taking the one channel under PACMAN's own name brings the module to its limit, so the load
    // cannot get another although other channels are free.
    ASSERT_EQ(streams->Allocate("PACMAN", &held, false), 0);  // PACMAN's one channel is in use
    SamplePackManager packs("/x/");
    testsupport::DebugCapture debug;
    packs.LoadConfiguration();
    EXPECT_TRUE(SamplePackManager::IsBusy());
    EXPECT_NE(debug.text.find("did not start"), std::string::npos);
    ASSERT_FALSE(s_Messages.empty());
    // The failure must be the first message posted, ahead of anything else the load may send.
    EXPECT_EQ(s_Messages.front(), Sound::kLoadFailure);
    // With its channel free the same pack moves and the load succeeds.
    SamplePackManager::ClearBusyForTest();
    streams->Release(0);
    // A second manager reads the same configuration from the start, so nothing of the failed
    // attempt is carried over.
    SamplePackManager again("/x/");
    again.LoadConfiguration();
    EXPECT_FALSE(SamplePackManager::IsBusy()) << debug.text;
    EXPECT_EQ(again.GetResident(0).resident, 1);
    // The transfer gives its channel back when the pack has moved.
    EXPECT_EQ(streams->Channel(0).m_State, StreamChannel::kFree);
    SetIopPackFile("");
    // The handler and the stream manager outlive this test unless they are taken down here.
    HandlerList::Remove(SoundRack::Instance().ModuleList(), h);
    StreamManager::DestroyForTest();
}

}  // namespace
