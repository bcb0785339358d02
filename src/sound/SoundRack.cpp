/*
 * Carries messages between the sound interface and the modules and keeps the fader table. Init
 * starts the driver, creates the stream manager, reads the faders and subscribes the rack's own
 * OnMessage to the module list; modules are added afterwards and subscribe themselves in
 * Initialise. From then on PostMessage reaches the rack as well as the modules, and the update
 * message makes the rack flush the driver's batch without waiting.
 */
#include "sound/SoundRack.h"

#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "platform/kernel/Kernel.h"
#include "sound/IopSoundDriver.h"
#include "sound/StreamManager.h"

#include <cstring>
#include <strings.h>
#include <new>

namespace {
// Each complaint is printed once a run; ResetForTest leaves these flags set.
bool s_SaidFaderIndex = false;
bool s_SaidFaderCount = false;
bool s_SaidFaderName = false;
}  // namespace

void SoundModule::SetName(const char* name) {
    std::strncpy(m_Name, name ? name : "", kNameBytes - 1);
    m_Name[kNameBytes - 1] = '\0';
}

// Built on first use and never torn down: its lists hold the modules'
// delegates to the end of the run, past the allocators' own end.
SoundRack& SoundRack::Instance() {
    static SoundRack* const s_pRack = new SoundRack;
    return *s_pRack;
}

void SoundRack::Init(const char* configFile) {
    IopSoundDriver& driver = IopSoundDriver::Instance();
    if (driver.Bind() < 0) kvoPrintf("Sound: the sound driver does not answer; the game plays silent\n");
    driver.StartDriver();
    driver.Flush(IopSoundDriver::kWait);
    driver.Flush(IopSoundDriver::kWait);
    StreamManager::Create();
    {
        XmlFile file(configFile);
        if (!file.RootNode()) kvoPrintf("SoundRack: \"%s\" cannot be read; no faders\n", configFile);
        ReadFaders(file.RootNode());
    }
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &SoundRack::OnMessage);
    HandlerList::Add(m_ModuleList, handler);
    m_Initialised = true;
}

// A module past kMaxModules is still initialised, but GetModule cannot find it. The rack keeps a
// plain pointer and does not delete it.
void SoundRack::AddModule(SoundModule* module) {
    if (!module) return;
    if (m_ModuleCount < kMaxModules) m_Modules[m_ModuleCount++] = module;
    module->Initialise();
}

// Gathers the nodes, then copies them. With 300 faders count reaches 300, nodes holds the first
// 255 and count is cut to 255. m_FaderCount stays 0 until the table is filled, and a fader without
// a value gets 0.0.
void SoundRack::ReadFaders(const XmlNode* root) {
    m_FaderCount = 0;
    if (!root) return;
    const XmlNode* nodes[kMaxFaders] = {};
    int count = 0;
    for (const XmlNode* child = root->FirstChild(); child; child = child->NextSibling()) {
        if (!child->NodeName() || strcasecmp(child->NodeName(), "FADER") != 0) continue;
        if (count < kMaxFaders) nodes[count] = child;
        ++count;
    }
    if (count > kMaxFaders) {
        // The count is kept in eight bits: a 256th fader would make it 0.
        if (!s_SaidFaderCount) {
            kvoPrintf("SoundRack: %d faders, only the first %d are kept\n", count, kMaxFaders);
            s_SaidFaderCount = true;
        }
        count = kMaxFaders;
    }
    for (int i = 0; i < count; ++i) {
        const XmlNode* node = nodes[i];
        const XmlNode* name = node->GetAttribute("Name");
        const XmlNode* value = node->GetAttribute("value");
        const char* text = name ? name->AttributeValue() : nullptr;
        if (!text) text = "";
        if (std::strlen(text) >= kFaderNameBytes && !s_SaidFaderName) {
            kvoPrintf("SoundRack: fader name \"%s\" is cut to %d characters\n", text, kFaderNameBytes - 1);
            s_SaidFaderName = true;
        }
        std::strncpy(m_FaderNames[i], text, kFaderNameBytes - 1);
        m_FaderNames[i][kFaderNameBytes - 1] = '\0';
        m_FaderValues[i] = value ? value->AttributeFloatValue() : 0.0f;
    }
    m_FaderCount = std::uint8_t(count);
}

namespace {
void SayFaderIndex(int index) {
    if (s_SaidFaderIndex) return;
    s_SaidFaderIndex = true;
    kvoPrintf("SoundRack: no fader %d\n", index);
}
}  // namespace

float SoundRack::GetFader(int index) const {
    if (index < 0 || index >= m_FaderCount) {
        SayFaderIndex(index);
        return 0.0f;
    }
    return m_FaderValues[index];
}

void SoundRack::SetFader(int index, float value) {
    if (index < 0 || index >= m_FaderCount) {
        SayFaderIndex(index);
        return;
    }
    m_FaderValues[index] = value;
}

const char* SoundRack::GetFaderName(int index) const {
    return index >= 0 && index < m_FaderCount ? m_FaderNames[index] : "";
}

// The match is case-sensitive and made against the stored name, so a name of 32 characters or
// more, cut when read, is not found by its full text. The first of two equal names wins.
int SoundRack::FindFader(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < m_FaderCount; ++i)
        if (std::strcmp(m_FaderNames[i], name) == 0) return i;
    return -1;
}

// Handlers get the address of a local, so they must copy the code and not keep the pointer.
void SoundRack::PostMessage(int code) {
    std::int32_t message = code;
    if (m_MessageObserver) m_MessageObserver(code);
    m_ModuleList.Send(&message);
}

void SoundRack::PostMusic(int code) {
    std::int32_t message = code;
    m_MusicList.Send(&message);
}

void SoundRack::PostNotice(int channel, const char* moduleName) {
    ChannelNotice notice{channel, moduleName};
    m_NoticeList.Send(&notice);
}

// 12 is Sound::kUpdate. An echo serves one status request and is then reset to -1. If the last
// Flush returned -1, the request is skipped and the echo left for a later frame.
void SoundRack::OnMessage(const void* message) {
    if (*static_cast<const std::int32_t*>(message) != 12) return;
    IopSoundDriver& driver = IopSoundDriver::Instance();
    if (m_LastSend != -1) {
        driver.RequestStatus(driver.GetEcho());
        driver.SetEcho(-1);
    }
    m_LastSend = driver.Flush(IopSoundDriver::kNoWait);
}

// The lists are destroyed and rebuilt in place, so references from ModuleList() stay good. Init
// must run again to subscribe OnMessage; the message observer is kept.
void SoundRack::ResetForTest() {
    m_ModuleList.~HandlerList();
    new (&m_ModuleList) HandlerList;
    m_NoticeList.~HandlerList();
    new (&m_NoticeList) HandlerList;
    m_MusicList.~HandlerList();
    new (&m_MusicList) HandlerList;
    m_FaderCount = 0;
    m_ModuleCount = 0;
    m_LastSend = 0;
    m_Initialised = false;
}
