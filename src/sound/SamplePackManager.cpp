/*
 * Loads sample packs into the sound driver from an XML list: first the packs common to all modes,
 * then one set at a time for the current game mode. LoadPack serves both, and TransferResident
 * handles the packs that are marked resident. LoadGameMode swaps the sets, while the match and
 * front-end calls wrap it and tell the rack's modules through messages. Loading blocks the caller,
 * as the driver's answers and the transfers are waited for.
 */
#include "sound/SamplePackManager.h"

#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "platform/kernel/Kernel.h"
#include "sound/IopSoundDriver.h"
#include "sound/SoundInterface.h"
#include "sound/SoundSample.h"
#include "sound/StreamManager.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
SamplePackManager* s_pPacks = nullptr;
// A latch rather than a sign of work in progress: failed loads raise it, and only ClearBusyForTest
// lowers it.
bool s_Busy = false;
SoundMatchLink::ChooseMode s_Chooser = nullptr;
SamplePackManager::SetObserver s_SetObserver = nullptr;
const void* s_pListImage = nullptr;
std::size_t s_ListImageSize = 0;

// Indexed by mode number, so the order must follow the mode constants. LoadGameMode compares these
// names exactly with those in the pack list, so a spelling such as "Municiple" can't be changed
// here alone.
constexpr const char* kModeNames[kSoundModes] = {"None",  "Menu",   "Normal", "School", "Municiple",
                                                 "Jungle", "Circus", "Farm",   "Toilet"};

IopSoundDriver& PackDriver() { return IopSoundDriver::Instance(); }

bool IsElement(const XmlNode* n, const char* name) {
    return n && n->NodeName() && strcasecmp(n->NodeName(), name) == 0;
}

int CountChildren(const XmlNode* parent, const char* name) {
    int n = 0;
    for (const XmlNode* c = parent ? parent->FirstChild() : nullptr; c; c = c->NextSibling())
        if (IsElement(c, name)) ++n;
    return n;
}

void ReportFailure() {
    SamplePackManager::SetBusy();
    Sound::Interface::ReportLoadFailure();
}
}  // namespace

const char* SoundGameModeName(int mode) { return mode >= 0 && mode < kSoundModes ? kModeNames[mode] : ""; }

// Case matters, and a null or unknown name gives -1, which is no index into the names.
int SoundGameModeFromName(const char* name) {
    for (int i = 0; name && i < kSoundModes; ++i)
        if (std::strcmp(kModeNames[i], name) == 0) return i;
    return -1;
}

void SoundMatchLink::SetChooser(ChooseMode chooser) { s_Chooser = chooser; }
int SoundMatchLink::Choose() { return s_Chooser ? s_Chooser() : kSoundNormal; }

// Kind 0 wins over the special flag, so a special match of kind 0 is still the school. A reward
// match overrides the kind only if one of its flags is set, tested in the order 24, 23, 25: with
// 23 and 25 both set the result is the farm.
int SoundMatchLink::ModeFor(int kind, bool special, bool rewardMatch, bool reward24, bool reward23, bool reward25) {
    int mode = kSoundNormal;
    if (kind == 0)
        mode = kSoundSchool;
    else if (special || kind == 1)
        mode = kSoundMuniciple;
    else if (kind == 2)
        mode = kSoundJungle;
    if (rewardMatch) {
        if (reward24)
            mode = kSoundCircus;
        else if (reward23)
            mode = kSoundFarm;
        else if (reward25)
            mode = kSoundToilet;
    }
    return mode;
}

// The newest manager becomes the instance. The name is the one TransferResident allocates its
// channel under and OnNotice looks for.
SamplePackManager::SamplePackManager(const char* folder) {
    SetName("PACMAN");
    std::snprintf(m_File, sizeof m_File, "%sMiniPaks.xml", folder);
    s_pPacks = this;
}

SamplePackManager::~SamplePackManager() {
    // A later manager may have taken the pointer over, so only its current holder clears it.
    if (s_pPacks == this) s_pPacks = nullptr;
    delete[] m_pResident;
}

SamplePackManager* SamplePackManager::Instance() { return s_pPacks; }
bool SamplePackManager::IsBusy() { return s_Busy; }
void SamplePackManager::SetBusy() { s_Busy = true; }
void SamplePackManager::ClearBusyForTest() { s_Busy = false; }

void SamplePackManager::LoadConfiguration() {
    XmlFile file;
    OpenPackList(file);
    PackDriver().RequestStatus(-1);
    PackDriver().Flush(IopSoundDriver::kWait);
    const XmlNode* root = file.RootNode();
    if (!root) kvoPrintf("Sound: the pack list \"%s\" cannot be read; no sample packs\n", m_File);
    const XmlNode* all = nullptr;
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c && !all; c = c->NextSibling())
        if (IsElement(c, "AllModes")) all = c;
    int count = CountChildren(all, "MiniPak");
    // This also covers an unreadable list or one without "AllModes", where the null pointer must
    // not reach the loop below. The front-end set is not loaded then either.
    if (count == 0) return;
    if (count > kMaxResident) count = kMaxResident;
    delete[] m_pResident;
    m_pResident = new SamplePack[count];
    m_ResidentCount = 0;
    for (const XmlNode* c = all->FirstChild(); c && m_ResidentCount < count; c = c->NextSibling()) {
        if (!IsElement(c, "MiniPak")) continue;
        SamplePack& pack = m_pResident[m_ResidentCount++];
        if (!LoadPack(c, pack)) break;
    }
    PackDriver().RequestStatus(-1);
    PackDriver().Flush(IopSoundDriver::kWait);
    // Mode 0 means that no set is loaded, so LoadGameMode has nothing to unload before the first
    // one.
    m_Mode = 0;
    LoadFrontEndSet();
}

// Drops the records without sending the driver any forget command. The mode and the count must be
// 0 before the reload, or LoadGameMode would unload packs by handles from before the restart.
void SamplePackManager::ReloadAfterDriverRestart() {
    delete[] m_pResident;
    m_pResident = nullptr;
    m_ResidentCount = 0;
    m_ModeCount = 0;
    m_Mode = 0;
    m_pChannel = nullptr;
    m_Transfer = 0;
    LoadConfiguration();
}

// Resident packs are searched first and win over a mode pack with the same id. The pointer leads
// into the manager's own arrays, so it should not be kept across a reload or a change of mode.
const SamplePack* SamplePackManager::FindPack(int id) const {
    for (int i = 0; i < m_ResidentCount; ++i)
        if (m_pResident[i].id == id) return &m_pResident[i];
    for (int i = 0; i < m_ModeCount; ++i)
        if (m_ModePacks[i].id == id) return &m_ModePacks[i];
    return nullptr;
}

bool SamplePackManager::LoadPack(const XmlNode* element, SamplePack& pack) {
    pack = SamplePack{};
    const XmlNode* name = element->GetAttribute("Name");
    if (name && name->AttributeValue()) std::strncpy(pack.name, name->AttributeValue(), sizeof pack.name - 1);
    pack.id = std::uint8_t(SoundXml::IntAttribute(element, "ID", 0));
    pack.size = std::uint32_t(SoundXml::IntAttribute(element, "Size", 0));
    const int handle = NewSampleHandle();
    if (handle < 0) {
        ReportFailure();
        return false;
    }
    // Recorded before the load is tried, so that UnloadPack can give the handle back even if the
    // size check fails.
    pack.handle = handle;
    IopSoundDriver& driver = PackDriver();
    driver.LoadPack(handle, pack.name);
    UseSampleHandle(handle);
    // The load has to be carried out before the status is asked for, because the size compared
    // below is taken from the driver's decoded reply.
    driver.Flush(IopSoundDriver::kWait);
    driver.RequestStatus(-1);
    driver.Flush(IopSoundDriver::kWait);
    if (driver.GetPackLoad().size != pack.size) {
        kvoPrintf("Sound: pack \"%s\" loaded %u bytes, %u expected\n", pack.name, unsigned(driver.GetPackLoad().size),
                  unsigned(pack.size));
        ReportFailure();
        return false;
    }
    if (SoundXml::IntAttribute(element, "Resident", 0) != 0) {
        pack.address = std::uint32_t(SoundXml::IntAttribute(element, "Address", 0));
        pack.resident = 1;
        TransferResident(pack);
    }
    // An earlier failure makes this false as well, even if this pack loaded, and the caller's loop
    // then stops.
    return !s_Busy;
}

// Clears the two fields that TransferResident polls; notices for other modules are ignored.
void SamplePackManager::OnNotice(const void* notice) {
    const ChannelNotice* n = static_cast<const ChannelNotice*>(notice);
    if (n->moduleName && std::strcmp(n->moduleName, "PACMAN") == 0) {
        m_pChannel = nullptr;
        m_Transfer = 0;
    }
}

void SamplePackManager::TransferResident(SamplePack& pack) {
    IopSoundDriver& driver = PackDriver();
    m_Transfer = 1;
    driver.SetSampleArea(pack.address);
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &SamplePackManager::OnNotice);
    SoundRack& rack = SoundRack::Instance();
    // The handler is in place before the channel is asked for, so the notice that ends the
    // transfer can't be missed.
    HandlerList::Add(rack.NoticeList(), handler);
    StreamManager* streams = StreamManager::Instance();
    m_pChannel = nullptr;
    if (streams) streams->Allocate("PACMAN", &m_pChannel, false);
    if (m_pChannel) m_pChannel->StartPackTransfer(pack.handle);
    driver.PackTransferred();
    driver.Flush(IopSoundDriver::kWait);
    // Without a channel the transfer never starts, and one that does not
    // end within its blanks never will: either is a failed load.
    bool done = false;
    if (m_pChannel) {
        // Each pass posts message 12 and waits one vertical blank, so the wait is bounded. The
        // test after the loop still accepts a transfer that ended during the last blank.
        for (int blank = 0; blank < kTransferBlanks; ++blank) {
            if (!m_Transfer && !m_pChannel) {
                done = true;
                break;
            }
            rack.PostMessage(12);
            kvoWaitVBlank();
        }
        done = done || (!m_Transfer && !m_pChannel);
    }
    HandlerList::Remove(rack.NoticeList(), handler);
    m_Transfer = 0;
    if (!done) {
        // A channel still held here means that the transfer began but did not end.
        kvoPrintf("Sound: the transfer of pack \"%s\" did not %s\n", pack.name, m_pChannel ? "end" : "start");
        m_pChannel = nullptr;
        ReportFailure();
    }
}

// Harmless to repeat, since the handle becomes -1. The forget commands are batched before the
// number is freed, so they go ahead of any later load that reuses it.
void SamplePackManager::UnloadPack(SamplePack& pack) {
    if (pack.handle >= 0) {
        PackDriver().ForgetPack(pack.handle);
        PackDriver().ForgetSample(pack.handle);
        FreeSampleHandle(pack.handle);
    }
    pack.address = 0;
    pack.handle = -1;
}

// Unloads the current set before loading the new one, even when the mode is the same. Mode 0 only
// unloads, and a mode that the list doesn't have leaves an empty set without counting as a
// failure.
void SamplePackManager::LoadGameMode(int mode) {
    if (m_Mode != 0)
        for (int i = 0; i < m_ModeCount; ++i) UnloadPack(m_ModePacks[i]);
    m_Mode = std::uint8_t(mode);
    m_ModeCount = 0;
    if (mode <= 0 || mode >= kSoundModes) return;
    XmlFile file;
    OpenPackList(file);
    const XmlNode* root = file.RootNode();
    const XmlNode* set = nullptr;
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c && !set; c = c->NextSibling()) {
        if (!IsElement(c, "GameMode")) continue;
        const XmlNode* name = c->GetAttribute("Name");
        if (name && name->AttributeValue() && std::strcmp(name->AttributeValue(), kModeNames[mode]) == 0) set = c;
    }
    if (!set) return;
    const int count = CountChildren(set, "MiniPak");
    if (count > kModePacks) {
        kvoPrintf("Sound: game mode \"%s\" has %d packs, at most %d load\n", kModeNames[mode], count, kModePacks);
        // Refused before any pack is loaded, as the extra ones would run past m_ModePacks.
        SetBusy();
        return;
    }
    for (const XmlNode* c = set->FirstChild(); c && m_ModeCount < count; c = c->NextSibling()) {
        if (!IsElement(c, "MiniPak")) continue;
        // Counted before it loads, so a pack that fails is still unloaded at the next change of
        // mode.
        SamplePack& pack = m_ModePacks[m_ModeCount++];
        if (!LoadPack(c, pack)) break;
    }
    PackDriver().RequestStatus(-1);
    PackDriver().Flush(IopSoundDriver::kWait);
}

// Only the pointer is kept, and the list is opened again for each mode, so the image must stay
// valid until it is replaced. Null goes back to the file.
void SamplePackManager::SetPackListImage(const void* image, std::size_t size) {
    s_pListImage = image;
    s_ListImageSize = size;
}

void SamplePackManager::OpenPackList(XmlFile& file) const {
    if (s_pListImage)
        file.Attach(const_cast<void*>(s_pListImage), s_ListImageSize);
    else
        file.Load(m_File);
}

void SamplePackManager::SetSetObserver(SetObserver observer) { s_SetObserver = observer; }

void SamplePackManager::LoadMatchSet() {
    LoadGameMode(SoundMatchLink::Choose());
    if (s_SetObserver) s_SetObserver(m_Mode, m_ModeCount, s_Busy);
    SoundRack::Instance().PostMessage(11);
}

void SamplePackManager::UnloadSet(bool leavingMatch) {
    // Posted while the packs are still loaded, so the modules hear of the change before their
    // samples go.
    SoundRack::Instance().PostMessage(10);
    LoadGameMode(0);
    if (!leavingMatch) m_FrontEnd = false;
}

void SamplePackManager::LoadFrontEndSet() {
    LoadGameMode(kSoundMenu);
    if (s_SetObserver) s_SetObserver(m_Mode, m_ModeCount, s_Busy);
    SoundRack::Instance().PostMessage(11);
    // Raised last, after the load and message 11, and also when a pack failed to load.
    m_FrontEnd = true;
}
