/*
 * Turns queued speech lines into sound on one stream channel. Create chooses the language and
 * loads its speech pack, subscribes to the sound messages, then reads the speech bank, whose file
 * name needs the chosen language. After that the messages drive the module: known teams fill the
 * bank's sides, the start of a match takes a channel, and an update with an idle channel draws the
 * next line from the queue. PlayLine plays it as a slice of the loaded pack. A channel notice can
 * clear m_pChannel between messages, so code here must test it before use.
 */
#include "sound/commentary/CommentaryModule.h"

#include "foundation/EventManager.h"
#include "foundation/PackFile.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "gamedata/Languages.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiIncident.h"
#include "match/MatchFlowEvents.h"
#include "platform/kernel/Kernel.h"
#include "sound/IopSoundDriver.h"
#include "sound/SoundInterface.h"
#include "sound/commentary/SpeechBank.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

CommentaryModule* CommentaryModule::Instance = nullptr;

namespace {

// The commentary's language (the speech file's name is built from it).
char s_CommentaryLanguage[32] = {};
CommentaryModule::MadeObserver s_CommentaryMade = nullptr;

// An attribute written as -1 means the same as a missing one: both give the fallback.
std::int16_t SpeechValue(const XmlNode* element, const char* name, int fallback) {
    const int v = SoundXml::IntAttribute(element, name, fallback);
    return std::int16_t(v == -1 ? fallback : v);
}

// A line repeated from the serving console: the group of its network id.
void OnNetworkSpeech(const void* event) {
    const NetworkSoundEvent* e = static_cast<const NetworkSoundEvent*>(event);
    SpeechBank* bank = SpeechBank::Get();
    if (!e || e->kind != 1 || !bank) return;
    // Group ids run from 1 to the count, inclusive. The first group with the event's network id
    // decides, and the search ends there even when that group lacks the sample.
    for (int id = 1; id <= bank->GetGroupCount(); ++id) {
        SpeechGroup* group = bank->GetGroup(id);
        if (!group || int(group->networkId) != e->b) continue;
        if (SpeechLine* line = bank->FindLine(group, e->a)) bank->SayLine(group, line);
        return;
    }
    // Reached only when no group carried the id, so the sample is looked up across the bank and
    // said without a group.
    if (e->b == 0xFFFF)  // a team line or a name
        if (SpeechLine* line = bank->FindSample(e->a)) bank->SayLine(nullptr, line);
}

}  // namespace

// ------------------------------------------------------------ the speech pack

CommentarySpeech::~CommentarySpeech() { Unload(); }

// The name is appended to a fixed root folder, so it must be a single file name: separators, drive
// or version marks, control characters and the two dot folders are refused, as is anything longer
// than 48 characters.
bool CommentarySpeech::IsPlainPackName(const char* name) {
    if (!name || !*name || std::strlen(name) > 48) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || *c == ';' || static_cast<unsigned char>(*c) < 32) return false;
    return true;
}

void CommentarySpeech::Load(const XmlNode* element, const char* language) {
    Unload();
    ReadBase(element, true);
    // A handle left by the base's reading is given back, because the pack takes its own below.
    // From here until the pack is loaded m_Handle is -1, so the early returns leave a module that
    // plays nothing.
    if (m_Handle != -1) {
        FreeSampleHandle(m_Handle);
        m_Handle = -1;
    }
    m_SpeechPitch = SpeechValue(element, "Pitch", 2048);
    m_Pitch = m_SpeechPitch;
    m_Attack = SpeechValue(element, "Attack", 12);
    m_Release = SpeechValue(element, "Release", 5);
    m_Volume = SpeechValue(element, "Volume", 15000);
    m_LoadedSize = 0;
    if (!element) {
        kvoPrintf("Commentary: no COMMENTARY element for \"%s\"; no speech\n", language ? language : "");
        return;
    }
    const char* pak = SoundXml::Attribute(element, "PakFile");
    const char* name = SoundXml::Attribute(element, "Name");
    if (!IsPlainPackName(pak)) {
        kvoPrintf("Commentary: the speech pack \"%s\" is not a plain file name; no speech\n", pak ? pak : "");
        return;
    }
    // The driver reads the speech pack from the IOP's pack file for the
    // load; the pack it read before is named again afterwards, so that the
    // next match's packs are found where they are.
    const std::string previous = GetIopPackFile();
    SetIopPackFile((std::string("\\KOBROOT\\") + pak).c_str());
    const int handle = NewSampleHandle();
    if (handle >= 0) {
        IopSoundDriver& driver = IopSoundDriver::Instance();
        driver.RequestStatus(-1);
        // The waits keep the steps in order: earlier driver work ends before the pack is
        // requested, and the load ends before its size is read into m_LoadedSize.
        driver.Flush(IopSoundDriver::kWait);
        driver.LoadPack(handle, name ? name : "");
        UseSampleHandle(handle);
        driver.Flush(IopSoundDriver::kWait);
        driver.RequestStatus(-1);
        driver.Flush(IopSoundDriver::kWait);
        m_Handle = std::int16_t(handle);
        m_LoadedSize = driver.GetPackLoad().size;
    }
    if (!previous.empty()) SetIopPackFile(previous.c_str());
    char file[96];
    std::snprintf(file, sizeof file, "%s%sCommentary.xml", "/sound/", language ? language : "");
    XmlFile languageFile(file, false);
    const XmlNode* pack = SoundXml::Child(languageFile.RootNode(), "MiniPak");
    // The size the language file states is checked against what was loaded. A difference is logged
    // and sets error code 1, but the pack stays in use. If no handle was free, the loaded size is
    // 0 and any other stated size is reported here too.
    if (pack && std::uint32_t(SoundXml::IntAttribute(pack, "Size", 0)) != m_LoadedSize) {
        kvoPrintf("Commentary: the speech pack loaded %u bytes, %d expected\n", unsigned(m_LoadedSize),
                  SoundXml::IntAttribute(pack, "Size", 0));
        SpeechErrorCode = 1;
    }
}

// Calling this twice does no harm, since -1 marks a pack already gone. The driver forgets the pack
// while its handle is still held, and the size of 0 makes PlayLine refuse any line that has a
// length.
void CommentarySpeech::Unload() {
    if (m_Handle == -1) return;
    IopSoundDriver::Instance().ForgetPack(m_Handle);
    FreeSampleHandle(m_Handle);
    m_Handle = -1;
    m_LoadedSize = 0;
}

int CommentarySpeech::GetPlayParameters(int& pitch, int& attack, int& release, int& volume) {
    pitch = GetPitch();
    attack = m_Attack;
    release = m_Release;
    volume = m_Volume;
    return m_Handle;
}

// ------------------------------------------------------------------ the module

CommentaryModule::CommentaryModule(const char* configFile) {
    SetName(kName);
    std::snprintf(m_ConfigFile, sizeof m_ConfigFile, "%s", configFile ? configFile : kConfigFile);
    // The module owns the bank and deletes it in the destructor; the queue is reached through the
    // bank and must not be used after it.
    m_pBank = new SpeechBank;
    m_pQueue = m_pBank->Queue();
    Instance = this;
}

CommentaryModule::~CommentaryModule() {
    StorableHandler h;
    // The handlers are built again from the same object and functions as in Subscribe, so that
    // Remove can find the entries to take out. A handler added there needs its removal here, or
    // the list would call a dead module.
    StorableHandlerMaker::ConstructHandlerImpl(h, this, &CommentaryModule::OnNotice);
    HandlerList::Remove(SoundRack::Instance().NoticeList(), h);
    StorableHandlerMaker::ConstructHandlerImpl(h, this, &CommentaryModule::OnMessage);
    HandlerList::Remove(SoundRack::Instance().ModuleList(), h);
    StorableHandler network;
    StorableHandlerMaker::ConstructFunctionHandler(network, &OnNetworkSpeech);
    HandlerList::Remove(gEventManager.m_NetworkSoundEvents, network);
    if (Instance == this) Instance = nullptr;
    // The installed bank is withdrawn before it is deleted, so SpeechBank::Get cannot return a
    // dangling pointer. Another bank installed meanwhile is left alone.
    if (SpeechBank::Get() == m_pBank) SpeechBank::Install(nullptr);
    delete m_pBank;
}

// A second call returns the existing module and ignores its argument. The language must be set by
// LoadConfiguration before LoadBank builds the file name from it. An empty bank is only logged;
// the module is still returned and the observer told.
CommentaryModule* CommentaryModule::Create(const char* configFile) {
    if (Instance) return Instance;
    CommentaryModule* module = new CommentaryModule(configFile);
    module->LoadConfiguration();
    SoundRack::Instance().AddModule(module);
    module->Subscribe();
    if (!module->LoadBank())
        kvoPrintf("Commentary: no speech bank in \"/sound/%sCommentary.xml\"\n", s_CommentaryLanguage);
    if (s_CommentaryMade) s_CommentaryMade(*module);
    return module;
}

void CommentaryModule::SetMadeObserver(MadeObserver observer) { s_CommentaryMade = observer; }

// Versions 7 and 2 ignore the label, and version 3 puts a "b" before it, so "english" becomes
// "benglish". The result is cut to fit size.
void CommentaryModule::ChooseLanguage(int gameVersion, const char* label, char* out, int size) {
    if (!label) label = "";
    if (gameVersion == 3)
        std::snprintf(out, std::size_t(size), "b%s", label);
    else if (gameVersion == 7)
        std::snprintf(out, std::size_t(size), "arabic");
    else if (gameVersion == 2)
        std::snprintf(out, std::size_t(size), "english");
    else
        std::snprintf(out, std::size_t(size), "%s", label);
}

const char* CommentaryModule::GetLanguage() const { return s_CommentaryLanguage; }

void CommentaryModule::LoadConfiguration() {
    XmlFile file(m_ConfigFile, false);
    const XmlNode* root = file.RootNode();
    if (!root) kvoPrintf("Commentary: \"%s\" cannot be read; no speech\n", m_ConfigFile);
    const Language* language = Languages::Instance().GetLanguage(char(X5GameSettings::GetLanguage()));
    ChooseLanguage(X5GameSettings::m_GameVersion, language ? language->TextLabel() : "", s_CommentaryLanguage,
                   int(sizeof s_CommentaryLanguage));
    Commentary::SetLanguageCode(X5GameSettings::GetLanguage());
    m_Fader = SoundRack::Instance().FindFader(SoundXml::Attribute(SoundXml::Child(root, "FADER"), "value"));
    const XmlNode* element = nullptr;
    // The first COMMENTARY element for the chosen language wins, compared without regard to case.
    // If none matches, Load gets null, logs it and leaves the module without speech.
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c && !element; c = c->NextSibling()) {
        const char* lang = SoundXml::Attribute(c, "Language");
        if (c->NodeName() && strcasecmp(c->NodeName(), "COMMENTARY") == 0 && lang &&
            strcasecmp(lang, s_CommentaryLanguage) == 0)
            element = c;
    }
    m_Speech.Load(element, s_CommentaryLanguage);
}

void CommentaryModule::Subscribe() {
    StorableHandler h;
    StorableHandlerMaker::ConstructHandlerImpl(h, this, &CommentaryModule::OnMessage);
    HandlerList::Add(SoundRack::Instance().ModuleList(), h);
    StorableHandlerMaker::ConstructHandlerImpl(h, this, &CommentaryModule::OnNotice);
    HandlerList::Add(SoundRack::Instance().NoticeList(), h);
    StorableHandler network;
    StorableHandlerMaker::ConstructFunctionHandler(network, &OnNetworkSpeech);
    HandlerList::Add(gEventManager.m_NetworkSoundEvents, network);
}

bool CommentaryModule::LoadBank() {
    char name[96];
    std::snprintf(name, sizeof name, "%s%sCommentary.xml", "/sound/", s_CommentaryLanguage);
    XmlFile file(name, false);
    m_pBank->Read(file.RootNode());
    SpeechBank::Install(m_pBank);
    // The bank is installed even when the file gave no groups, so a false result does not mean
    // that SpeechBank::Get is null.
    return m_pBank->GetGroupCount() > 0;
}

void CommentaryModule::OnMessage(const void* message) { HandleMessage(static_cast<const int*>(message)); }

// The notice is dereferenced at once, so it must not be null; OnMessage differs, as HandleMessage
// ignores a null message.
void CommentaryModule::OnNotice(const void* notice) { OnChannelNotice(*static_cast<const ChannelNotice*>(notice)); }

// Channels are matched by the text of the module's name. Only the pointer is dropped, and a later
// PlayLine or start of match can allocate again.
bool CommentaryModule::OnChannelNotice(const ChannelNotice& notice) {
    const bool mine = notice.moduleName && std::strcmp(notice.moduleName, m_Name) == 0;
    if (mine) m_pChannel = nullptr;
    return mine;
}

void CommentaryModule::AllocateChannel() {
    StreamManager* streams = StreamManager::Instance();
    if (!streams) return;
    StreamChannel* channel = nullptr;
    const int index = streams->Allocate(m_Name, &channel, true);
    // The members change only on success. After a failure m_pChannel stays null, and PlayLine
    // tries again with the next line.
    if (index >= 0 && channel) {
        m_pChannel = channel;
        m_ChannelIndex = index;
    }
}

void CommentaryModule::HandleMessage(const int* message) {
    if (!message) return;
    const Sound::Interface* sound = Sound::Interface::Instance();
    const bool inMatch = sound && sound->IsInMatch();
    switch (*message) {
    case Sound::kPause:
        if (inMatch && m_pChannel) m_pChannel->StopAndRelease();
        break;
    case Sound::kStartOfMatch:
        // A new match also clears the pitch override, then shares the full levels and the channel
        // request with kRestore.
        m_PitchOverride = -1;
        [[fallthrough]];
    case Sound::kRestore:
        m_Pan = Pan{1.0f, 1.0f, 0.0f, 0.0f};
        if (inMatch && !m_pChannel) AllocateChannel();
        break;
    case Sound::kEndOfMatch:
        if (m_pChannel) {
            m_pChannel->Resume();
            m_pChannel->StopAndRelease();
        }
        if (Sound::Interface* s = Sound::Interface::Instance()) s->Update();
        m_Pan = Pan{1.0f, 1.0f, 0.0f, 0.0f};
        break;
    case Sound::kLeavingMatch:
        // What was left to say belongs to the match that ended.
        m_pQueue->Cut(true);
        if (m_pChannel) {
            m_pChannel->StopAndRelease();
            // The channel goes back to the stream manager by its index, so the index is reset only
            // after this.
            if (StreamManager* streams = StreamManager::Instance(); streams && m_ChannelIndex >= 0)
                streams->Release(m_ChannelIndex);
        }
        m_pChannel = nullptr;
        m_ChannelIndex = -1;
        break;
    case Sound::kSuspend:
        if (inMatch) SetLevels(0, 0);
        break;
    case Sound::kUpdate: {
        // A line is drawn only when it can start at once, at most one for each update; the others
        // wait in the queue.
        if (IsChannelBusy() || !inMatch) break;
        SpeechQueueEntry entry;
        if (SpeechLine* line = m_pQueue->NextLine(&entry)) {
            PlayLine(line);
            // PlayLine sets m_pLastLine only when it has started the line, so the observer does
            // not hear of lines that were refused.
            if (m_pLastLine == line)
                if (SpeechBank::LineObserver observer = SpeechBank::GetLineObserver()) observer(line, entry);
        }
        break;
    }
    case Sound::kTeamsKnown: {
        const StaticTeamData* teams[2] = {&gMatchData.m_HomeTeam, &gMatchData.m_AwayTeam};
        for (int side = 0; side < 2; ++side) {
            std::int16_t ids[StaticTeamData::kSquadSize];
            for (int i = 0; i < StaticTeamData::kSquadSize; ++i) ids[i] = teams[side]->m_Squad[i].m_PlayerId;
            m_pBank->FillSide(side, teams[side]->m_TeamId, ids, StaticTeamData::kSquadSize);
        }
        break;
    }
    default:
        break;
    }
}

void CommentaryModule::PlayLine(SpeechLine* line) {
    // Cleared first, so that each early return below reads as "not played" to the update step.
    m_pLastLine = nullptr;
    const Sound::Interface* sound = Sound::Interface::Instance();
    if (!line || !sound || sound->GetOutputMode() == 0) return;
    if (!m_pChannel) AllocateChannel();
    // The sum is made in 64 bits so that it cannot wrap and pass the test: 4294967040 + 512 stays
    // 4294967552 and does not become 256. A slice that ends exactly at the loaded size is allowed.
    if (std::uint64_t(line->offset) + line->size > m_Speech.m_LoadedSize) {
        SpeechErrorCode = 6;
        return;
    }
    if (!m_pChannel || m_Speech.m_Handle == -1) return;
    // All lines share one sample and one handle, so the slice must be named before Start, or the
    // channel would not be given this line's part of the pack.
    IopSoundDriver::Instance().NamePackSlice(m_Speech.m_Handle, line->offset, line->size);
    m_pChannel->Start(&m_Speech, m_Pan, m_Fader, m_PitchOverride, true);
    m_pLastLine = line;
}

void CommentaryModule::SetLevels(int a, int b) {
    const Sound::Interface* sound = Sound::Interface::Instance();
    if (!sound || sound->GetOutputMode() == 0) return;
    // Levels are percentages: 50 and 100 become 0.5 and 1.0. They are kept for later lines even
    // when no channel is there, and a held channel is not touched.
    m_Pan = Pan{float(a) / 100.0f, float(b) / 100.0f, 0.0f, 0.0f};
    if (m_pChannel && m_pChannel->m_State != StreamChannel::kHeld) m_pChannel->SetPan(m_Pan);
}

void CommentaryModule::StopLine() {
    const Sound::Interface* sound = Sound::Interface::Instance();
    if (sound && sound->GetOutputMode() != 0 && m_pChannel && m_pChannel->m_State == StreamChannel::kPlaying)
        m_pChannel->Stop();
}

// A stopping channel still counts as busy, so the next line waits until the last one has ended. A
// held channel does not count.
bool CommentaryModule::IsChannelBusy() const {
    return m_pChannel &&
           (m_pChannel->m_State == StreamChannel::kPlaying || m_pChannel->m_State == StreamChannel::kStopping);
}
