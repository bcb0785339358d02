// The menu music's playlist: loops built from the track and the effects'
// category (refused indices and tempos), their lengths in frames, the order
// of the high and low playlists, and the state machine's requests.
#include "foundation/XmlFile.h"
#include "sound/MenuMusicModule.h"
#include "sound/SoundInterface.h"
#include "support/DebugCapture.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts loop definitions and two playlists into a track with the name the module looks for; a track
// called "Other" gives no playlist at all.
std::string Music(const std::string& loops, const std::string& high, const std::string& low) {
    return "<MenuMusic><Track Name=\"Yoghurt1\"><Index>" + loops + "</Index><PlaylistHigh>" + high +
           "</PlaylistHigh><PlaylistLow>" + low + "</PlaylistLow></Track></MenuMusic>";
}
// The category has three samples, which sets how many loops a track can have: an index of 33 is
// refused as "not one of its 3".
const char kEffects[] =
    "<GameSfx><Sample Name=\"DEFAULT\" Volume=\"9000\"/><Categories><Category Name=\"MenuMusic01\">"
    "<Sample Id=\"a\" MiniPak=\"13\"/><Sample Id=\"b\" MiniPak=\"13\"/><Sample Id=\"c\" MiniPak=\"13\"/>"
    "</Category></Categories></GameSfx>";
const std::string kLoops =
    "<Loop Index=\"1\" Id=\"a\" BPM=\"120\" NUMBEATS=\"8\"/><Loop Index=\"2\" Id=\"b\" BPM=\"90\" NUMBEATS=\"6\"/>"
    "<Loop Index=\"3\" Id=\"c\" BPM=\"120\" NUMBEATS=\"8\"/>";

// The observer and the frame source are plain functions without an object, so what they record and
// return has to be kept in statics.
std::vector<int> s_Loops;
void OnLoop(int loop, std::uint32_t) { s_Loops.push_back(loop); }
std::uint32_t s_Frame = 0;
std::uint32_t Frame() { return s_Frame; }

class MenuMusicTest : public ::testing::Test {
protected:
    // The pack and both files end with this function, so a test works on what Read has kept in the
    // module. Calling it again replaces the earlier playlist.
    void Load(const std::string& music) {
        testsupport::TestPack pack({{"m/MenuMusic.xml", music}, {"m/GameSfx.xml", kEffects}});
        ASSERT_TRUE(pack.Mounted());
        XmlFile m("m/MenuMusic.xml"), e("m/GameSfx.xml");
        m_Module.Read(m.RootNode(), e.RootNode());
    }
    // Both hooks are static members of the module class and would otherwise stay set for later
    // tests.
    void TearDown() override {
        MenuMusicModule::SetLoopObserver(nullptr);
        MenuMusicModule::SetFrameSource(nullptr);
    }
    MenuMusicModule m_Module{"m/", "m/GameSfx.xml"};
};

TEST_F(MenuMusicTest, PlaylistsTakeTurnsAndLoopsLastTheirBeats) {
    Load(Music(kLoops, "<Loop Index=\"1\"/><Loop Index=\"2\"/>",
               "<Loop Index=\"3\"/><Loop Index=\"1\"/><Loop Index=\"2\"/>"));
    // The module hands out a const playlist, while Next and Reset move its position.
    MusicPlaylist* list = const_cast<MusicPlaylist*>(m_Module.GetPlaylist());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->LoopCount(), 3);
    // The length is rate * beats * 60 / tempo: 50 * 8 * 60 / 120 = 200 frames.
    EXPECT_EQ(list->LoopFrames(0, 50), 200);  // 8 beats at 120 a minute
    EXPECT_EQ(list->LoopFrames(1, 50), 200);  // int(50 x 6 x 60) / 90
    EXPECT_EQ(list->LoopFrames(0, 60), 240);
    std::vector<int> order;
    // Loop indices count from 1 in the XML and from 0 here. The high playlist gives 0, 1, the low
    // one 2, 0, 1, and the sixth call is back at the high one's first entry.
    for (int i = 0; i < 6; ++i) order.push_back(list->Next());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 0}));  // high 1, high 2, low 1-3, high 1
    // Without the reset the next call would give the high playlist's second entry, loop 1, so a
    // result of 0 shows that the position went back.
    list->Reset();
    EXPECT_EQ(list->Next(), 0);
}

TEST_F(MenuMusicTest, RefusedLoopsAreSaidAndPlayedAsLoopZero) {
    testsupport::DebugCapture debug;
    Load(Music("<Loop Index=\"1\" Id=\"a\" BPM=\"120\" NUMBEATS=\"8\"/><Loop Index=\"33\" Id=\"b\" BPM=\"90\"/>"
               "<Loop Index=\"3\" Id=\"c\" BPM=\"0\" NUMBEATS=\"8\"/>",
               "<Loop Index=\"3\"/><Loop Index=\"9\"/><Loop Index=\"1\"/>", ""));
    // Refused loops do not cost the track its playlist. The tempo is the divisor of a loop's
    // length, which is why 0 cannot be accepted.
    const MusicPlaylist* list = m_Module.GetPlaylist();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(debug.text.find("loop 33 is not one of its 3; refused"), std::string::npos) << debug.text;
    EXPECT_NE(debug.text.find("loop 3 has a tempo of 0; refused"), std::string::npos) << debug.text;
    MusicPlaylist* edit = const_cast<MusicPlaylist*>(list);
    EXPECT_EQ(edit->Next(), 0);  // refused loop 3
    EXPECT_EQ(edit->Next(), 0);  // past the loops
    // The third entry names loop 1, a valid one, whose index is 0 as well; the low playlist is
    // empty.
    EXPECT_EQ(edit->Next(), 0);
}

TEST_F(MenuMusicTest, NoTrackNoMusicAndAStartWaitsForTheFrontEnd) {
    Load("<MenuMusic><Track Name=\"Other\"/></MenuMusic>");
    EXPECT_EQ(m_Module.GetPlaylist(), nullptr);
    Load(Music(kLoops, "<Loop Index=\"1\"/>", "<Loop Index=\"2\"/>"));
    MenuMusicModule::SetLoopObserver(&OnLoop);
    MenuMusicModule::SetFrameSource(&Frame);
    s_Loops.clear();
    // The handlers take a pointer to the message code, so the codes need variables whose address
    // can be passed.
    const int play = Sound::kMusicPlay, stop = Sound::kMusicStop, update = Sound::kUpdate;
    const int suspend = Sound::kSuspend, restore = Sound::kRestore;
    m_Module.OnMusic(&play);
    m_Module.OnMessage(&update);  // no front-end set loaded here: it waits
    EXPECT_EQ(m_Module.GetState(), MenuMusicModule::kStartRequested);
    EXPECT_TRUE(s_Loops.empty());
    // A suspend replaces the waiting start with a request for silence, and the next update carries
    // it out and goes idle.
    m_Module.OnMessage(&suspend);
    EXPECT_EQ(m_Module.GetState(), MenuMusicModule::kSilenceRequested);
    m_Module.OnMessage(&update);
    EXPECT_EQ(m_Module.GetState(), MenuMusicModule::kIdle);
    // No new play message is sent: the module still knows that music was wanted and asks for the
    // start again.
    m_Module.OnMessage(&restore);
    EXPECT_EQ(m_Module.GetState(), MenuMusicModule::kStartRequested);
    // A stop also cancels a start that is still waiting, so the update ends in idle without a loop
    // having been played.
    m_Module.OnMusic(&stop);
    m_Module.OnMessage(&update);
    EXPECT_EQ(m_Module.GetState(), MenuMusicModule::kIdle);
}

}  // namespace
