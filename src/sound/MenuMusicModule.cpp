/*
 * Plays the menu music as a chain of loops on one driver voice, timed by counting frames. Read
 * builds a MusicPlaylist from two XML files, and from then on messages drive the module. Requests
 * to start or stop only set m_State; the update message acts on it and calls PlayNext whenever the
 * current loop's end frame is reached. Read replaces the playlist whole, so the configuration can
 * be loaded again. The frame source and the loop observer are shared by all instances.
 */
#include "sound/MenuMusicModule.h"

#include "foundation/Clock.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/View.h"
#include "sound/IopSoundDriver.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"
#include "sound/SoundSample.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

std::uint32_t DisplayFrame() { return View::m_instance.InternalFrameNum(); }
MenuMusicModule::FrameSource s_FrameSource = &DisplayFrame;
MenuMusicModule::LoopObserver s_LoopObserver = nullptr;

// The first child element called `element` whose "Name" is `name`, at any
// depth below the node.
const XmlNode* FindNamed(const XmlNode* node, const char* element, const char* name) {
    // Each child's descendants are searched before its next sibling, so the first match in
    // document order wins. Element names compare without regard to case, but "Name" must match
    // exactly. A null node, as from an unreadable file, gives null.
    for (const XmlNode* c = node ? node->FirstChild() : nullptr; c; c = c->NextSibling()) {
        const char* n = SoundXml::Attribute(c, "Name");
        if (c->NodeName() && strcasecmp(c->NodeName(), element) == 0 && n && std::strcmp(n, name) == 0) return c;
        if (const XmlNode* below = FindNamed(c, element, name)) return below;
    }
    return nullptr;
}

bool IsLoop(const XmlNode* c) { return c->NodeName() && strcasecmp(c->NodeName(), "Loop") == 0; }

// Playlist entries count from 1 in the file and from 0 in memory: "Index" 3 is stored as 2. A
// missing index wraps to 255, which Next replaces with loop 0 because it lies past any loop count.
void ReadPlaylist(const XmlNode* list, std::uint8_t* entries, std::uint8_t& count) {
    count = 0;
    for (const XmlNode* c = list ? list->FirstChild() : nullptr; c && count < MusicPlaylist::kMaxLoops;
         c = c->NextSibling())
        if (IsLoop(c)) entries[count++] = std::uint8_t(SoundXml::IntAttribute(c, "Index", 0) - 1);
}

}  // namespace

// ------------------------------------------------------------ MusicPlaylist

MusicPlaylist::~MusicPlaylist() {
    for (EffectSample* loop : m_Loops) delete loop;
}

// Works in two passes: the first counts the loops, so that the second can check each number
// against the count. In a new playlist a refused loop leaves a null sample and a tempo of 0, which
// Next and LoopFrames test for.
void MusicPlaylist::Build(const XmlNode* track, const XmlNode* category, const EffectSample* inherited) {
    const XmlNode* index = SoundXml::Child(track, "Index");
    int count = 0;
    for (const XmlNode* c = index ? index->FirstChild() : nullptr; c; c = c->NextSibling())
        if (IsLoop(c)) ++count;
    // With 40 loops listed the count becomes 32, and numbers 33 to 40 are refused below.
    m_LoopCount = std::uint8_t(count > kMaxLoops ? kMaxLoops : count);
    for (int i = 0; i < m_LoopCount; ++i) m_Beats[i] = 4;
    for (const XmlNode* c = index ? index->FirstChild() : nullptr; c; c = c->NextSibling()) {
        if (!IsLoop(c)) continue;
        const int number = SoundXml::IntAttribute(c, "Index", 0);
        const int bpm = SoundXml::IntAttribute(c, "BPM", 0);
        if (number < 1 || number > m_LoopCount) {
            kvoPrintf("Sound: the menu music's loop %d is not one of its %d; refused\n", number, int(m_LoopCount));
            continue;
        }
        if (bpm <= 0) {
            kvoPrintf("Sound: the menu music's loop %d has a tempo of %d; refused\n", number, bpm);
            continue;
        }
        const char* id = SoundXml::Attribute(c, "Id");
        const XmlNode* sample = nullptr;
        for (const XmlNode* s = category ? category->FirstChild() : nullptr; s && id; s = s->NextSibling()) {
            const char* sid = SoundXml::Attribute(s, "Id");
            if (s->NodeName() && strcasecmp(s->NodeName(), "Sample") == 0 && sid && std::strcmp(sid, id) == 0) {
                sample = s;
                break;
            }
        }
        if (!sample) {
            kvoPrintf("Sound: the menu music's loop %d names no sample \"%s\"\n", number, id ? id : "");
            continue;
        }
        // A number listed twice keeps the later sample. The earlier one is deleted here because
        // the playlist owns its loops.
        EffectSample*& loop = m_Loops[number - 1];
        delete loop;
        loop = new EffectSample;
        loop->Read(sample, inherited);
        m_Bpm[number - 1] = bpm;
        m_Beats[number - 1] = SoundXml::IntAttribute(c, "NUMBEATS", 4);
    }
    ReadPlaylist(SoundXml::Child(track, "PlaylistLow"), m_Low, m_LowCount);
    ReadPlaylist(SoundXml::Child(track, "PlaylistHigh"), m_High, m_HighCount);
    Reset();
}

// Goes back to the first entry of the high list; the loops stay loaded, so a restart needs no new
// read.
void MusicPlaylist::Reset() {
    m_Current = 0;
    m_Position = 0;
    m_InHigh = 1;
    m_EndFrame = 0;
}

// Plays one list to its end, then the other. With high entries 0 and 1 and the low entry 2, the
// calls return 0, 1, 2, 0, 1, 2.
int MusicPlaylist::Next() {
    const std::uint8_t* list = m_InHigh ? m_High : m_Low;
    const int length = m_InHigh ? m_HighCount : m_LowCount;
    int loop = length > 0 ? list[m_Position] : 0;
    // A loop that was refused, or a number past the loops, plays loop 0.
    if (loop >= m_LoopCount || !m_Loops[loop] || m_Bpm[loop] <= 0) loop = 0;
    m_Current = loop;
    // The length is tested after the step, so an empty list still takes one turn, with loop 0,
    // before the other list follows.
    if (++m_Position >= length) {
        m_Position = 0;
        m_InHigh = m_InHigh ? 0 : 1;
    }
    return loop;
}

int MusicPlaylist::LoopFrames(int loop, int fps) const {
    // A loop without a usable tempo lasts one second, which also keeps zero out of the division
    // below.
    if (loop < 0 || loop >= m_LoopCount || m_Bpm[loop] <= 0) return fps;
    // At 60 frames a second, 4 beats at 120 BPM last 60 * 4 * 60 / 120 = 120 frames. Fractions are
    // cut off: 130 BPM gives 110, not 110.77.
    return int(float(int(std::int64_t(fps) * m_Beats[loop] * 60)) / float(m_Bpm[loop]));
}

// ---------------------------------------------------------- MenuMusicModule

void MenuMusicModule::SetFrameSource(FrameSource source) { s_FrameSource = source ? source : &DisplayFrame; }
void MenuMusicModule::SetLoopObserver(LoopObserver observer) { s_LoopObserver = observer; }

// The directory must end in a slash, as the file name is joined straight on. The effects path is
// kept as a pointer, so the caller's string has to outlive the module.
MenuMusicModule::MenuMusicModule(const char* directory, const char* effectsFile) : m_EffectsFile(effectsFile) {
    std::snprintf(m_File, sizeof m_File, "%sMenuMusic.xml", directory);
}

MenuMusicModule::~MenuMusicModule() {
    delete m_pPlaylist;
    delete m_Default;
}

// The configuration is read before the handlers join the rack's lists, so the first message
// already finds the playlist built.
void MenuMusicModule::Initialise() {
    m_Fader = SoundRack::Instance().FindFader("MENUMUSIC");
    LoadConfiguration();
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &MenuMusicModule::OnMessage);
    HandlerList::Add(SoundRack::Instance().ModuleList(), handler);
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &MenuMusicModule::OnMusic);
    HandlerList::Add(SoundRack::Instance().MusicList(), handler);
}

void MenuMusicModule::LoadConfiguration() {
    XmlFile music(m_File);
    XmlFile effects(m_EffectsFile);
    if (!music.RootNode()) kvoPrintf("Sound: \"%s\" cannot be read; no menu music\n", m_File);
    Read(music.RootNode(), effects.RootNode());
}

void MenuMusicModule::Read(const XmlNode* music, const XmlNode* effects) {
    delete m_pPlaylist;
    m_pPlaylist = nullptr;
    delete m_Default;
    m_Default = nullptr;
    // Only direct children of the root are tried for the default sample, and it must be read
    // before Build passes it on as the inherited one.
    for (const XmlNode* c = effects ? effects->FirstChild() : nullptr; c; c = c->NextSibling()) {
        if (c->NodeName() && strcasecmp(c->NodeName(), "Sample") == 0 && IsDefaultSample(c)) {
            m_Default = new EffectSample;
            m_Default->Read(c, nullptr);
            break;
        }
    }
    const XmlNode* track = FindNamed(music, "Track", kTrack);
    const XmlNode* category = FindNamed(effects, "Category", kCategory);
    if (!track || !category) return;
    m_pPlaylist = new MusicPlaylist;
    m_pPlaylist->Build(track, category, m_Default);
    IopSoundDriver::Instance().Flush(IopSoundDriver::kWait);
}

// Of several requests between two updates only the last counts, as each overwrites m_State.
void MenuMusicModule::OnMusic(const void* message) {
    const int code = *static_cast<const std::int32_t*>(message);
    if (code == Sound::kMusicPlay) m_State = kStartRequested;
    else if (code == Sound::kMusicStop) m_State = kStopRequested;
}

// Needs a playlist. The end frame moves on even when there is no sample, so an empty slot passes
// as silence instead of being retried at each update.
void MenuMusicModule::PlayNext() {
    const int loop = m_pPlaylist->Next();
    EffectSample* sample = m_pPlaylist->Loop(loop);
    const std::uint32_t now = s_FrameSource();
    if (sample) PlayOnVoice(sample, kVoice, Pan{1.0f, 1.0f, 1.0f, 1.0f}, m_Fader);
    m_pPlaylist->m_EndFrame = now + std::uint32_t(m_pPlaylist->LoopFrames(loop, FramesPerSecond));
    if (s_LoopObserver) s_LoopObserver(loop, now);
}

void MenuMusicModule::OnMessage(const void* message) {
    // Messages that arrive while the flag is up are dropped, not kept for later. OnMusic has no
    // such test, so its requests still change m_State.
    if (SamplePackManager::IsBusy()) return;
    IopSoundDriver& driver = IopSoundDriver::Instance();
    switch (*static_cast<const std::int32_t*>(message)) {
    case Sound::kSuspend: m_State = kSilenceRequested; break;
    case Sound::kRestore: m_State = kStartRequested; break;
    case Sound::kFadersChanged:
        if (Sound::Interface* sound = Sound::Interface::Instance(); sound && sound->GetOutputMode() >= 1) {
            // A fader at 0.5 gives a level of 6144 on both sides.
            const int level = int(SoundRack::Instance().GetFader(m_Fader) * 12288.0f);
            driver.SetLevels(kVoice, level, level);
        }
        break;
    case Sound::kUpdate: {
        if (!m_pPlaylist) return;  // no music: silent whatever it is asked
        switch (m_State) {
        case kStartRequested: {
            const SamplePackManager* packs = SamplePackManager::Instance();
            // Until the front end's set is in, the state stays as it is and the request is tried
            // again at the next update.
            if (packs && packs->IsFrontEnd()) {
                m_pPlaylist->Reset();
                PlayNext();
                m_State = kPlaying;
            }
            break;
        }
        case kPlaying:
            // The signed difference keeps the test right when the counter wraps: with an end frame
            // of 0xFFFFFFFE and a counter of 2 it is 4, so the next loop starts.
            if (std::int32_t(s_FrameSource() - m_pPlaylist->m_EndFrame) >= 0) PlayNext();
            break;
        case kStopRequested:
            driver.ReleaseVoice(kVoice);
            m_pPlaylist->Reset();
            m_State = kIdle;
            break;
        case kSilenceRequested:
            // The levels go to zero ahead of the release, so nothing is heard of the voice while
            // it releases; a plain stop leaves them alone.
            driver.SetLevels(kVoice, 0, 0);
            driver.ReleaseVoice(kVoice);
            m_pPlaylist->Reset();
            m_State = kIdle;
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
}
